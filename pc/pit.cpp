#include "pc/pit.hpp"

namespace pc {

uint8_t Pit::read_port(uint16_t) { return 0xFF; }
void Pit::write_port(uint16_t, uint8_t) {}

}  // namespace pc
