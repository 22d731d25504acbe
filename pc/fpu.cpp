#include "pc/fpu.hpp"

namespace pc {

double Fpu::divide(double dividend, double divisor) {
  volatile double a = dividend;  // keeps the division at run time
  return a / divisor;
}

}  // namespace pc
