// XMS driver, reached through interrupt 2Fh and a far call. Placeholder until the driver lands.
#pragma once

#include "pc/regs.hpp"

namespace pc {

class Xms {
 public:
  void multiplex(Regs& regs);                                     // interrupt 2Fh
  void far_call(uint16_t segment, uint16_t offset, Regs& regs);  // the driver's entry point
};

}  // namespace pc
