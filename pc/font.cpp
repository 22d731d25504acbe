#include "pc/font.hpp"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "pc/cp437.hpp"

namespace pc {
namespace {

std::vector<uint8_t> read_gz(const std::string& path) {
  std::vector<uint8_t> out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  uint8_t buffer[16384];
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.insert(out.end(), buffer, buffer + n);
  gzclose(f);
  return out;
}

// Decodes a PSF font into glyph bitmaps and a Unicode -> glyph map.
bool parse_psf(const std::vector<uint8_t>& d, int want_height, std::vector<uint8_t>* glyphs,
               std::map<char32_t, size_t>* unicode, size_t* count) {
  const auto u32 = [&](size_t o) {
    return static_cast<uint32_t>(d[o] | d[o + 1] << 8 | d[o + 2] << 16 | d[o + 3] << 24);
  };
  size_t header, glyph_count, bytes_per_glyph, height;
  bool has_table, v2;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    v2 = false;
    header = 4;
    glyph_count = (d[2] & 1) ? 512 : 256;
    has_table = (d[2] & 6) != 0;
    height = bytes_per_glyph = d[3];
  } else if (d.size() >= 32 && u32(0) == 0x864AB572) {
    v2 = true;
    header = u32(8);
    glyph_count = u32(16);
    bytes_per_glyph = u32(20);
    height = u32(24);
    has_table = (u32(12) & 1) != 0;
    if (u32(28) != 8) return false;
  } else {
    return false;
  }
  if (static_cast<int>(height) != want_height || !has_table) return false;
  const size_t table = header + glyph_count * bytes_per_glyph;
  if (table > d.size()) return false;
  glyphs->assign(d.begin() + static_cast<long>(header), d.begin() + static_cast<long>(table));
  *count = glyph_count;
  size_t pos = table;
  for (size_t g = 0; g < glyph_count && pos < d.size(); ++g) {
    bool in_sequence = false;
    while (pos < d.size()) {
      if (v2) {
        if (d[pos] == 0xFF) {
          ++pos;
          break;
        }
        if (d[pos] == 0xFE) {
          in_sequence = true;
          ++pos;
          continue;
        }
        std::string_view text(reinterpret_cast<const char*>(d.data()), d.size());
        auto cp = cp437::decode_utf8(text, pos);
        if (cp && !in_sequence) unicode->emplace(*cp, g);
      } else {
        if (pos + 1 >= d.size()) {
          pos = d.size();
          break;
        }
        const char32_t cp = d[pos] | d[pos + 1] << 8;
        pos += 2;
        if (cp == 0xFFFF) break;
        if (cp == 0xFFFE) {
          in_sequence = true;
          continue;
        }
        if (!in_sequence) unicode->emplace(cp, g);
      }
    }
  }
  return true;
}

Cp437Font load(int height) {
  Cp437Font font;
  font.height = height;
  font.patterns.assign(static_cast<size_t>(256 * height), 0);
  const std::string dir = "/usr/share/consolefonts/";
  const std::string h = std::to_string(height);
  for (const std::string& name : {"Uni2-VGA" + h, "Lat15-VGA" + h, "Uni1-VGA" + h}) {
    std::vector<uint8_t> glyphs;
    std::map<char32_t, size_t> unicode;
    size_t count = 0;
    if (!parse_psf(read_gz(dir + name + ".psf.gz"), height, &glyphs, &unicode, &count)) continue;
    for (int ch = 0; ch < 256; ++ch) {
      char32_t cp = cp437::kToUnicode[ch];
      if (ch == 0 || ch == 0xFF) cp = 0x20;
      auto it = unicode.find(cp);
      if (it == unicode.end()) continue;
      std::copy_n(glyphs.begin() + static_cast<long>(it->second * height), height,
                  font.patterns.begin() + ch * height);
    }
    font.loaded = true;
    break;
  }
  return font;
}

}  // namespace

const Cp437Font& cp437_font(int height) {
  static std::map<int, std::unique_ptr<Cp437Font>> fonts;
  auto& slot = fonts[height];
  if (!slot) slot = std::make_unique<Cp437Font>(load(height));
  return *slot;
}

}  // namespace pc
