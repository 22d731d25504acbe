// Programmable interval timer (8253/8254), counter 0. Placeholder until the timer chip lands.
#pragma once

#include <cstdint>

namespace pc {

class Pit {
 public:
  uint8_t read_port(uint16_t port);              // 40h-43h
  void write_port(uint16_t port, uint8_t value);  // 40h-43h
};

}  // namespace pc
