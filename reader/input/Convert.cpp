#include "reader/input/Convert.hpp"

#include "pc/machine.hpp"

namespace volumina {

void ReadWord(uint16_t file, uint16_t& value) {
  uint8_t bytes[2] = {0, 0};  // what the end of the file leaves unread counts as 0
  pc::machine().dos.read(file, bytes, sizeof bytes);
  value = static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
}

}  // namespace volumina
