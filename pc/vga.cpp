#include "pc/vga.hpp"

namespace pc {

uint8_t Vga::read_port(uint16_t) { return 0xFF; }
void Vga::write_port(uint16_t, uint8_t) {}

}  // namespace pc
