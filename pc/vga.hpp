// The VGA's graphics side (planes, latches, sequencer, graphics controller, CRTC, DAC).
// Placeholder until the VGA lands.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/regs.hpp"

namespace pc {

class Vga {
 public:
  uint8_t read_port(uint16_t port);
  void write_port(uint16_t port, uint8_t value);
  // BIOS mode set for the modes the text side does not know (13h ...); false when unsupported.
  bool set_bios_mode(uint8_t mode);
  // Interrupt 10h function 11h (character generator: 1130h returns the pattern tables).
  void font_service(Regs& regs);
  // The picture of a graphics mode as 0xRRGGBB pixels, from the register state and the DAC.
  void render(std::vector<uint32_t>& pixels, int& width, int& height) const;
};

}  // namespace pc
