// The 1 MB real-mode address space in which programs keep data they pass by far pointer.
// Placeholder until the memory chip lands.
#pragma once

#include <cstdint>

namespace pc {

class Memory {
 public:
  static constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
    return (static_cast<uint32_t>(segment) << 4) + offset;
  }
};

}  // namespace pc
