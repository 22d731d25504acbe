// Character patterns of the code page, read from a console font that the system ships
// (PSF version 1 or 2, gzip-compressed, with a Unicode table), so that no glyph is drawn by hand.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

struct Cp437Font {
  int height = 0;                 // scan lines per character (8 wide)
  std::vector<uint8_t> patterns;  // 256 x height bytes, code page order, bit 7 = leftmost pixel
  bool loaded = false;            // false: no font found, patterns are blank
  const uint8_t* glyph(uint8_t ch) const {
    return patterns.data() + static_cast<size_t>(ch) * height;
  }
};

// The 8-pixel-wide font of this height (8, 14 or 16), loaded once.
const Cp437Font& cp437_font(int height);

}  // namespace pc
