#include "pc/vga.hpp"

namespace pc {

uint8_t Vga::read_port(uint16_t) { return 0xFF; }
void Vga::write_port(uint16_t, uint8_t) {}
bool Vga::set_bios_mode(uint8_t) { return false; }
void Vga::font_service(Regs&) {}
void Vga::render(std::vector<uint32_t>& pixels, int& width, int& height) const {
  pixels.clear();
  width = height = 0;
}

}  // namespace pc
