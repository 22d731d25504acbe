// The floating-point unit's divider, chosen by PC_FPU:
//  - native (default): the host processor's own divide instruction, always at run time;
//  - pentium-fdiv: a model of the first Pentiums' radix-4 SRT divider, whose quotient-digit
//    table lacked five cells, so that a few divisors give a quotient wrong from about the
//    ninth significant decimal digit on.
#pragma once

#include <cstdint>

namespace pc {

enum class FpuDivider { native, pentium_fdiv };

class Fpu {
 public:
  // The divider named by PC_FPU; a bad value stops the program (pc::bad_setting).
  Fpu();
  explicit Fpu(FpuDivider divider) : divider_(divider) {}

  FpuDivider divider() const { return divider_; }
  double divide(double dividend, double divisor);

 private:
  FpuDivider divider_;
};

// The quotient-digit table of the SRT divider: as the flawed chips shipped it, or as the
// corrected stepping has it (every cell beyond the used range holds +2 or -2).
enum class SrtTable { flawed, corrected };

// IEEE double division (round to nearest) through the SRT divider model.
double srt_divide(double dividend, double divisor, SrtTable table);

}  // namespace pc
