#include "reader/input/Convert.hpp"

#include "pc/little_endian.hpp"
#include "pc/machine.hpp"

namespace volumina {

void ReadWord(uint16_t file, uint16_t& value) {
  uint8_t bytes[2] = {0, 0};  // what the end of the file leaves unread counts as 0
  static_cast<void>(pc::machine().dos.read(file, bytes, sizeof bytes));
  value = pc::le::get16(bytes, 0);
}

}  // namespace volumina
