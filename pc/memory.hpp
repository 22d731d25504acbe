// The 1 MB real-mode address space in which programs keep the data they pass by far pointer.
//
// Addresses are segment:offset pairs (linear = segment x 16 + offset) or linear byte addresses.
// The address line A20 is off, as on an 8086: a linear address past FFFFFh wraps to the bottom
// (FFFF:0010 is 0000:0000). Words and double words are little-endian. Every byte starts at 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace pc {

// A real-mode far pointer. In memory (and in a 32-bit register pair) it is the offset in the low
// word and the segment in the high word.
struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;

  constexpr uint32_t packed() const { return (static_cast<uint32_t>(segment) << 16) | offset; }
  static constexpr FarPtr unpacked(uint32_t value) {
    return {static_cast<uint16_t>(value >> 16), static_cast<uint16_t>(value & 0xFFFF)};
  }
  constexpr bool operator==(const FarPtr&) const = default;
};

class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;  // 1 MB
  static constexpr uint32_t kAddressMask = kSize - 1;

  // segment x 16 + offset, before any wrap: FFFF:FFFF gives 10FFEFh.
  static constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
    return (static_cast<uint32_t>(segment) << 4) + offset;
  }
  static constexpr uint32_t linear(FarPtr p) { return linear(p.segment, p.offset); }

  Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  uint8_t read8(uint32_t address) const { return bytes_[address & kAddressMask]; }
  void write8(uint32_t address, uint8_t value) { bytes_[address & kAddressMask] = value; }
  uint16_t read16(uint32_t address) const;
  void write16(uint32_t address, uint16_t value);
  uint32_t read32(uint32_t address) const;
  void write32(uint32_t address, uint32_t value);

  // Block copies between the real-mode space and the host, wrapping at 1 MB byte by byte.
  void read(uint32_t address, std::span<uint8_t> out) const;
  void write(uint32_t address, std::span<const uint8_t> in);
  void fill(uint32_t address, size_t count, uint8_t value);

  uint8_t read8(FarPtr p) const { return read8(linear(p)); }
  void write8(FarPtr p, uint8_t value) { write8(linear(p), value); }
  void read(FarPtr p, std::span<uint8_t> out) const { read(linear(p), out); }
  void write(FarPtr p, std::span<const uint8_t> in) { write(linear(p), in); }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  // calloc: fresh zero pages from the system, touched only where the programs write.
  std::unique_ptr<uint8_t[], Free> bytes_;
};

}  // namespace pc
