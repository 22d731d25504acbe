// The floating-point unit's divider. Placeholder until the divider models land.
#pragma once

namespace pc {

class Fpu {
 public:
  double divide(double dividend, double divisor);
};

}  // namespace pc
