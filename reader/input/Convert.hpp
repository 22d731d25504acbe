// Convert: reading little-endian numbers from an open file.
#pragma once

#include <cstdint>

namespace volumina {

// Reads two bytes at the file's current position: value = second * 256 + first. Bytes missing
// at the end of the file count as 0.
void ReadWord(uint16_t file, uint16_t& value);

}  // namespace volumina
