#include "pc/xms.hpp"

namespace pc {

void Xms::multiplex(Regs&) {}
void Xms::far_call(uint16_t, uint16_t, Regs&) {}

}  // namespace pc
