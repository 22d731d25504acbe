// FDIVTEST: the division flaw test on the emulated PC's floating-point unit (PC_FPU).
#include <cstdio>

#include "fdivtest/P5TEST.hpp"
#include "pc/console.hpp"
#include "pc/machine.hpp"

int main() {
  pc::console::check_output_at_exit("fdivtest");
  pc::machine().check_settings();  // a bad PC_* value stops the program before any output
  RunP5Test(stdout, [](double dividend, double divisor) {
    return pc::machine().fpu.divide(dividend, divisor);
  });
  return 0;
}
