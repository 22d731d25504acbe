/*
 * Builds a 256-character bitmap font in code page order by merging several PSF console fonts.
 * cp437_font serves a height from its cache and calls load on the first request; load walks the
 * files listed by sources_for, unpacks each with read_gz, decodes it with parse_psf and copies
 * only the characters that are still missing. A file that is absent, malformed or of another
 * height is skipped, so the result may be partly or wholly blank.
 */
#include "pc/font.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>

#include "pc/cp437.hpp"

namespace pc {
namespace {

std::vector<uint8_t> read_gz(const std::string& path) {
  std::vector<uint8_t> out;
  gzFile f = gzopen(path.c_str(), "rb");
  // A file that cannot be opened gives an empty vector, which parse_psf rejects by its size
  // checks.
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
    // Version 1 glyphs are 8 pixels wide, one byte per scan line, so the height is also the
    // glyph's size in bytes.
    height = bytes_per_glyph = d[3];
  } else if (d.size() >= 32 && u32(0) == 0x864AB572) {
    v2 = true;
    header = u32(8);
    glyph_count = u32(16);
    bytes_per_glyph = u32(20);
    height = u32(24);
    has_table = (u32(12) & 1) != 0;
    // Only 8-pixel-wide fonts fit, because load copies exactly one byte per scan line.
    if (u32(28) != 8) return false;
  } else {
    return false;
  }
  // Every rejection happens before the outputs are written, so they stay untouched when this
  // returns false.
  if (static_cast<int>(height) != want_height) return false;
  // The Unicode table follows the bitmaps: a version 1 font of 256 glyphs, 16 lines high, has it
  // at 4 + 256 x 16 = 4100.
  const size_t table = header + glyph_count * bytes_per_glyph;
  if (table > d.size()) return false;
  glyphs->assign(d.begin() + static_cast<long>(header), d.begin() + static_cast<long>(table));
  *count = glyph_count;
  if (!has_table) return true;
  size_t pos = table;
  for (size_t g = 0; g < glyph_count && pos < d.size(); ++g) {
    // After a sequence marker the code points combine into one character, so they are skipped up
    // to the glyph's terminator; none of them stands for the glyph alone.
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
        // emplace keeps the first glyph listed for a code point; later duplicates are ignored.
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

// Where the patterns come from, best first; a character missing from one is taken from the next.
// A font without a Unicode table is in a known code page: 865 differs from 437 only at 9Bh, 9Dh
// and AFh, which are then left to the fonts after it.
struct FontSource {
  // File name without directory and .psf.gz, borrowed from the static list in sources_for.
  const char* name;
  bool code_page_865;
};

std::vector<FontSource> sources_for(int height) {
  const std::string h = std::to_string(height);
  static const std::string uni2 = "Uni2-VGA", greek = "FullGreek-VGA", lat15 = "Lat15-VGA";
  static std::vector<std::string> names;  // keeps the c_str() pointers alive
  std::vector<FontSource> out;
  const auto add = [&](const std::string& name, bool cp865) {
    names.push_back(name);
    out.push_back({names.back().c_str(), cp865});
  };
  // Growing the vector would move the strings, and short ones keep their characters inside the
  // object, so pointers taken earlier in this call would dangle. Eight covers the at most four
  // names added per call.
  names.reserve(names.size() + 8);
  if (height == 16) add("default8x16", false);
  if (height == 8) add("cp865-8x8", true);
  add(uni2 + h, false);
  add(greek + h, false);
  add(lat15 + h, false);
  return out;
}

// Shapes a font may hold under a neighbouring code point.
char32_t alias(char32_t cp) {
  switch (cp) {
    case 0x25BA:
      return 0x25B6;  // ► as ▶
    case 0x25C4:
      return 0x25C0;  // ◄ as ◀
    default:
      // Zero means that there is no substitute.
      return 0;
  }
}

Cp437Font load(int height) {
  Cp437Font font;
  font.height = height;
  font.patterns.assign(static_cast<size_t>(256 * height), 0);
  std::array<bool, 256> have{};
  // Marked as present so that no font draws anything for them; their patterns stay zero.
  have[0] = have[0x20] = have[0xFF] = true;  // blanks
  const std::string dir = "/usr/share/consolefonts/";
  for (const FontSource& source : sources_for(height)) {
    std::vector<uint8_t> glyphs;
    std::map<char32_t, size_t> unicode;
    size_t count = 0;
    if (!parse_psf(read_gz(dir + source.name + ".psf.gz"), height, &glyphs, &unicode, &count))
      continue;
    font.loaded = true;
    for (int ch = 0; ch < 256; ++ch) {
      if (have[ch]) continue;
      // count is one past the last glyph and means "not found"; the test below then leaves the
      // character to the next font.
      size_t glyph = count;
      if (source.code_page_865) {
        // Without a Unicode table the glyph's index is the character code itself.
        if (ch != 0x9B && ch != 0x9D && ch != 0xAF) glyph = static_cast<size_t>(ch);
      } else {
        auto it = unicode.find(cp437::kToUnicode[ch]);
        if (it == unicode.end() && alias(cp437::kToUnicode[ch]))
          it = unicode.find(alias(cp437::kToUnicode[ch]));
        if (it != unicode.end()) glyph = it->second;
      }
      if (glyph >= count) continue;
      // With height 16, character 41h (65) is written at byte 65 x 16 = 1040.
      std::copy_n(glyphs.begin() + static_cast<long>(glyph * height), height,
                  font.patterns.begin() + ch * height);
      have[ch] = true;
    }
  }
  return font;
}

}  // namespace

const Cp437Font& cp437_font(int height) {
  static std::map<int, std::unique_ptr<Cp437Font>> fonts;
  // The font is held by pointer and never removed, so a returned reference stays valid as other
  // heights are added. A blank font from a failed load is cached too and not tried again.
  auto& slot = fonts[height];
  if (!slot) slot = std::make_unique<Cp437Font>(load(height));
  return *slot;
}

}  // namespace pc
