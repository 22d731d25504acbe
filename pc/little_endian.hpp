// Little-endian numbers in byte buffers, as the PC's file formats store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pc::le {

// The caller must ensure at + 1 is inside the span, as indexing is unchecked. Bytes 34h 12h give
// 1234h.
inline uint16_t get16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
inline uint32_t get32(std::span<const uint8_t> b, size_t at) {
  // Each byte is widened before shifting, so a high byte of 80h or more never shifts into an int's
  // sign bit.
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline uint64_t get64(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint64_t>(get32(b, at)) | (static_cast<uint64_t>(get32(b, at + 4)) << 32);
}
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Needs room for four bytes at p.
inline void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace pc::le
