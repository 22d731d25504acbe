// The VGA's graphics side (planes, latches, sequencer, graphics controller, CRTC, DAC).
// Placeholder until the VGA lands.
#pragma once

#include <cstdint>

namespace pc {

class Vga {
 public:
  uint8_t read_port(uint16_t port);
  void write_port(uint16_t port, uint8_t value);
};

}  // namespace pc
