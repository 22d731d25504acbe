/*
 * Keeps the address space in one zeroed block. Words and double words are put together from single
 * byte accesses, each masked on its own, while block copies and fills work in runs that stop at
 * the top and go on at the bottom.
 */
#include "pc/memory.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace pc {

Memory::Memory() : bytes_(static_cast<uint8_t*>(std::calloc(kSize, 1))) {
  // calloc reports failure with null, which is turned into an exception so that no Memory exists
  // without its block.
  if (!bytes_) throw std::bad_alloc();
}

uint16_t Memory::read16(uint32_t address) const {
  // A word at FFFFFh takes its low byte from there and its high byte from address 0.
  return static_cast<uint16_t>(read8(address) | (read8(address + 1) << 8));
}

void Memory::write16(uint32_t address, uint16_t value) {
  write8(address, static_cast<uint8_t>(value & 0xFF));
  write8(address + 1, static_cast<uint8_t>(value >> 8));
}

uint32_t Memory::read32(uint32_t address) const {
  // The cast comes before the shift because a 16-bit value would be promoted to signed int.
  return read16(address) | (static_cast<uint32_t>(read16(address + 2)) << 16);
}

void Memory::write32(uint32_t address, uint32_t value) {
  write16(address, static_cast<uint16_t>(value & 0xFFFF));
  write16(address + 2, static_cast<uint16_t>(value >> 16));
}

// A copy is split where it crosses the top of the address space, so it never leaves the array.
void Memory::read(uint32_t address, std::span<uint8_t> out) const {
  size_t done = 0;
  while (done < out.size()) {
    const uint32_t at = (address + static_cast<uint32_t>(done)) & kAddressMask;
    const size_t run = std::min<size_t>(out.size() - done, kSize - at);
    std::memcpy(out.data() + done, bytes_.get() + at, run);
    done += run;
  }
}

void Memory::write(uint32_t address, std::span<const uint8_t> in) {
  size_t done = 0;
  while (done < in.size()) {
    const uint32_t at = (address + static_cast<uint32_t>(done)) & kAddressMask;
    // Five bytes written to FFFFEh go as a run of 2, then a run of 3 from address 0.
    const size_t run = std::min<size_t>(in.size() - done, kSize - at);
    std::memcpy(bytes_.get() + at, in.data() + done, run);
    done += run;
  }
}

void Memory::fill(uint32_t address, size_t count, uint8_t value) {
  size_t done = 0;
  while (done < count) {
    const uint32_t at = (address + static_cast<uint32_t>(done)) & kAddressMask;
    const size_t run = std::min<size_t>(count - done, kSize - at);
    std::memset(bytes_.get() + at, value, run);
    done += run;
  }
}

}  // namespace pc
