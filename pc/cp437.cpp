/*
 * Converts between code page 437 bytes and Unicode, with UTF-8 as the outside text form. The first
 * lookup builds one shared table holding the UTF-8 text of each byte and a reverse list sorted for
 * binary search. Bytes going out are indexed directly, while code points coming in are searched
 * for. The UTF-8 decoder works apart from the table and moves the caller's position itself.
 */
#include "pc/cp437.hpp"

#include <algorithm>
#include <utility>

namespace pc::cp437 {
namespace {

struct Tables {
  std::array<std::string, 256> utf8;
  std::array<std::pair<char32_t, uint8_t>, 256> reverse;  // sorted by code point
};

// Built once on first use and kept until the program ends, so the views that utf8() returns stay
// valid.
const Tables& tables() {
  static const Tables t = [] {
    Tables out;
    for (int b = 0; b < 256; ++b) {
      append_utf8(out.utf8[b], kToUnicode[b]);
      out.reverse[b] = {kToUnicode[b], static_cast<uint8_t>(b)};
    }
    // 00h displays as a blank too; the blank itself maps back to 20h.
    out.reverse[0] = {0x0000, 0x00};
    // Sorting has to follow the change to entry 0. Pairs compare by code point, then byte, which
    // is the order from_unicode() relies on.
    std::sort(out.reverse.begin(), out.reverse.end());
    return out;
  }();
  return t;
}

}  // namespace

std::string_view utf8(uint8_t byte) { return tables().utf8[byte]; }

std::optional<uint8_t> from_unicode(char32_t cp) {
  const auto& rev = tables().reverse;
  // Byte 0 is the lowest partner for cp, so the search lands on the first entry with that code
  // point, if there is one.
  auto it = std::lower_bound(rev.begin(), rev.end(), std::pair<char32_t, uint8_t>{cp, 0});
  if (it == rev.end() || it->first != cp) return std::nullopt;
  return it->second;
}

// For example, U+00E9 takes the second branch and gives C3 A9. Surrogates and values past 10FFFFh
// are not checked here.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Needs pos < text.size(). On malformed input pos moves by one byte only, so the caller can go on
// and pick up the next valid lead byte.
std::optional<char32_t> decode_utf8(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  int extra;
  char32_t cp;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    ++pos;
    return std::nullopt;
  }
  if (text.size() - pos <= static_cast<size_t>(extra)) {
    ++pos;
    return std::nullopt;
  }
  for (int i = 1; i <= extra; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return std::nullopt;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 2h, 82h, 20ACh.
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms, such as C0 80 for 0, along with surrogates and values beyond Unicode.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += extra + 1;
  return cp;
}

std::string to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) out += utf8(b);
  return out;
}

}  // namespace pc::cp437
