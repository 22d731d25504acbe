#include "paginor/notation.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pc/cp437.hpp"

namespace paginor::notation {
namespace {

// Where the run of printable ASCII bytes other than "{" that starts at *from* ends (16 bytes
// at a time where the machine can: most text is such runs).
size_t ascii_run_end(std::string_view text, size_t from) {
  size_t end = from;
  const size_t n = text.size();
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F), brace = _mm_set1_epi8('{');
  for (; end + 16 <= n; end += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + end));
    // Bytes of 80h and above are negative as signed bytes, so below the blank too.
    const __m128i stop = _mm_or_si128(
        _mm_cmplt_epi8(v, space), _mm_or_si128(_mm_cmpeq_epi8(v, del), _mm_cmpeq_epi8(v, brace)));
    const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(stop));
    if (mask != 0) return end + static_cast<size_t>(std::countr_zero(mask));
  }
#endif
  for (; end < n; ++end) {
    const unsigned char d = static_cast<unsigned char>(text[end]);
    if (d < 0x20 || d >= 0x7F || d == '{') break;
  }
  return end;
}

// Gives -1 for a character that is no hexadecimal digit; decode relies on this to tell {XX} from
// the other notations.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string hex_byte(uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "{%02X}", b);
  return buf;
}

std::string code_point_name(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

// Code page bytes of the code points below U+2670 (every one the code page holds is there),
// -1 for none: a direct look-up for the characters of a French text and the box drawings.
constexpr char32_t kDirect = 0x2670;
// Built on the first call; initialization of a local static is thread-safe. The elements are
// int16_t because they must hold 0 to 255 and also -1.
const std::array<int16_t, kDirect>& direct_table() {
  static const std::array<int16_t, kDirect> table = [] {
    std::array<int16_t, kDirect> t;
    for (char32_t cp = 0; cp < kDirect; ++cp) {
      const auto b = pc::cp437::from_unicode(cp);
      t[cp] = b ? *b : -1;
    }
    return t;
  }();
  return table;
}

std::optional<uint8_t> to_cp437(char32_t cp) {
  if (cp < kDirect) {
    const int16_t b = direct_table()[cp];
    if (b < 0) return std::nullopt;
    return static_cast<uint8_t>(b);
  }
  return pc::cp437::from_unicode(cp);
}

// Decodes one source character at text[pos] to its code page byte.
struct OneChar {
  bool ok = false;
  // Stands in for a character that failed, so decode still emits one byte for it and the columns
  // stay in step with the output.
  uint8_t byte = '?';
  std::string error;
};
// Reads the character at pos, which must be below text.size(), and moves pos past it when it
// succeeds. in_line forbids the one character whose byte is the line end.
OneChar one_char(std::string_view text, size_t& pos, bool in_line) {
  OneChar out;
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  if (lead == '\t') {
    ++pos;
    return {true, 0x09, {}};
  }
  if (lead < 0x20 || lead == 0x7F) {
    ++pos;
    char buf[96];
    std::snprintf(buf, sizeof buf, "control character %s cannot stand in the text: write {%02X}",
                  code_point_name(lead).c_str(), lead);
    out.error = buf;
    return out;
  }
  if (lead < 0x80) {
    ++pos;
    return {true, lead, {}};
  }
  // Two- and three-byte sequences of the direct table, decoded here; the rest by the code page.
  const auto cont = [&](size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
  };
  char32_t quick = 0;
  size_t quick_size = 0;
  // A lead byte below C2h would be an overlong form and is left to the full decoder. For "é", C3h
  // A9h gives (3 << 6) | 29h = E9h. Two bytes reach 7FFh at most, so the table index needs no
  // further test.
  if ((lead & 0xE0) == 0xC0 && lead >= 0xC2 && cont(pos + 1)) {
    quick = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(text[pos + 1]) & 0x3F);
    quick_size = 2;
  } else if ((lead & 0xF0) == 0xE0 && cont(pos + 1) && cont(pos + 2)) {
    quick = ((lead & 0x0F) << 12) | ((static_cast<unsigned char>(text[pos + 1]) & 0x3F) << 6) |
            (static_cast<unsigned char>(text[pos + 2]) & 0x3F);
    // Below 800h the form is overlong, and from kDirect on the index would leave the table; a size
    // of 0 sends both to the full decoder.
    quick_size = quick >= 0x800 && quick < kDirect ? 3 : 0;
  }
  if (quick_size > 0) {
    const int16_t b = direct_table()[quick];
    // A character without a byte and the line-end character fall through with pos unmoved, so that
    // the slower path can form the error or allow 0Dh outside a line.
    if (b >= 0 && b != 0x0D) {
      pos += quick_size;
      return {true, static_cast<uint8_t>(b), {}};
    }
  }
  const auto cp = pc::cp437::decode_utf8(text, pos);
  if (!cp) {
    out.error = "invalid UTF-8";
    return out;
  }
  const auto byte = to_cp437(*cp);
  if (!byte) {
    std::string shown;
    pc::cp437::append_utf8(shown, *cp);
    out.error =
        "character \"" + shown + "\" (" + code_point_name(*cp) + ") has no place in code page 437";
    return out;
  }
  if (*byte == 0x0D && in_line) {
    out.error = "character \"\u266A\" is code 0Dh, the line end: it cannot stand inside a line";
    return out;
  }
  return {true, *byte, {}};
}

// The bytes that may be written as themselves (after the special cases of each context).
bool plain_byte(uint8_t b) { return b >= 0x20 && b < 0xFF; }

void append_plain(std::string& out, uint8_t b) {
  if (b == '{') {
    out += "{{";
  } else if (b < 0x7F) {
    out += static_cast<char>(b);
  } else {
    out += pc::cp437::utf8(b);  // 7Fh is the house sign; DEL itself is no text
  }
}

}  // namespace

bool decode(std::string_view text, uint32_t first_column, std::string& out,
            std::vector<TextError>* errors, std::vector<uint32_t>* columns, bool in_line) {
  bool ok = true;
  uint32_t column = first_column;
  size_t pos = 0;
  const auto fail = [&](uint32_t at, std::string message) {
    ok = false;
    if (errors) errors->push_back({at, std::move(message)});
  };
  const auto emit = [&](uint8_t b, uint32_t at) {
    out += static_cast<char>(b);
    if (columns) columns->push_back(at);
  };
  while (pos < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    // Fast path: a run of printable ASCII bytes is itself, appended at once.
    if (c >= 0x20 && c < 0x7F && c != '{') {
      const size_t end = ascii_run_end(text, pos + 1);
      out.append(text.data() + pos, end - pos);
      if (columns) {
        for (size_t k = pos; k < end; ++k)
          columns->push_back(column + static_cast<uint32_t>(k - pos));
      }
      column += static_cast<uint32_t>(end - pos);
      pos = end;
      continue;
    }
    if (c != '{') {
      const uint32_t at = column;
      OneChar ch = one_char(text, pos, in_line);
      ++column;
      if (!ch.ok) fail(at, ch.error);
      emit(ch.byte, at);
      continue;
    }
    // A brace notation.
    const uint32_t at = column;
    const std::string_view rest = text.substr(pos);
    if (rest.size() >= 2 && rest[1] == '{') {
      emit('{', at);
      pos += 2;
      column += 2;
      continue;
    }
    if (rest.size() >= 2 && rest[1] == '}') {
      pos += 2;
      column += 2;
      continue;
    }
    if (rest.size() >= 4 && hex_value(rest[1]) >= 0 && hex_value(rest[2]) >= 0 && rest[3] == '}') {
      const uint8_t b = static_cast<uint8_t>(hex_value(rest[1]) * 16 + hex_value(rest[2]));
      if (b == 0x0D && in_line) {
        fail(at, "{0D} is the line end: it cannot stand inside a line");
        emit('?', at);
      } else {
        emit(b, at);
      }
      pos += 4;
      column += 4;
      continue;
    }
    // {N*C}: up to three digits, "*", one character, "}".
    size_t digits = 0;
    while (digits < 3 && 1 + digits < rest.size() && rest[1 + digits] >= '0' &&
           rest[1 + digits] <= '9') {
      ++digits;
    }
    if (digits > 0 && 1 + digits < rest.size() && rest[1 + digits] == '*' &&
        2 + digits < rest.size()) {
      const int count = std::stoi(std::string(rest.substr(1, digits)));
      size_t char_pos = pos + 2 + digits;
      OneChar ch = one_char(text, char_pos, true);
      if (char_pos < text.size() && text[char_pos] == '}') {
        if (count > 255) {
          fail(at, "run count " + std::to_string(count) + " is above 255");
        } else if (!ch.ok) {
          fail(at, ch.error);
        }
        emit(0x03, at);
        emit(count == 13 || count > 255 ? 0xFF : static_cast<uint8_t>(count), at);
        emit(ch.byte, at);
        column += columns_of(text.substr(pos, char_pos + 1 - pos));
        pos = char_pos + 1;
        continue;
      }
    }
    fail(at,
         "unknown notation after \"{\": write {{ for a brace, {XX} for a byte, {N*C} for a run");
    emit('{', at);
    ++pos;
    ++column;
  }
  return ok;
}

namespace {

// Stops the copy of a printable ASCII run: controls, DEL and above (negative as signed bytes), "{".
#if defined(__SSE2__)
inline uint32_t stop_mask(__m128i v) {
  const __m128i stop = _mm_or_si128(
      _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F)), _mm_cmpeq_epi8(v, _mm_set1_epi8('{'))));
  return static_cast<uint32_t>(_mm_movemask_epi8(stop));
}
#endif

inline bool run_byte(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '{'; }

// Copies the printable ASCII run at p (up to e) to o, 16 bytes at a time where it can, while o is
// at most *room* (the output has 16 bytes from there). Both move past what was copied.
inline void copy_run(const char*& p, const char* e, char*& o, const char* room) {
#if defined(__SSE2__)
  while (e - p >= 16 && o <= room) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
    const uint32_t mask = stop_mask(v);
    if (mask != 0) {
      const auto k = static_cast<size_t>(std::countr_zero(mask));
      p += k;
      o += k;
      return;
    }
    p += 16;
    o += 16;
  }
#endif
  while (p < e && o < room + 16 && run_byte(static_cast<unsigned char>(*p))) *o++ = *p++;
}

inline bool continuation(const char* p, const char* e) {
  return p < e && (static_cast<unsigned char>(*p) & 0xC0) == 0x80;
}

// One character the quick way (what one_char() gives without an error, for the common cases):
// TAB, printable ASCII, and the two- and three-byte sequences of the direct table.
inline bool quick_char(const char*& p, const char* e, const std::array<int16_t, kDirect>& direct,
                       uint8_t& byte) {
  const auto lead = static_cast<unsigned char>(*p);
  if (lead == '\t' || (lead >= 0x20 && lead < 0x7F)) {
    byte = lead;
    ++p;
    return true;
  }
  char32_t cp;
  size_t size;
  if (lead >= 0xC2 && lead < 0xE0 && continuation(p + 1, e)) {
    cp = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(p[1]) & 0x3Fu);
    size = 2;
  } else if ((lead & 0xF0) == 0xE0 && continuation(p + 1, e) && continuation(p + 2, e)) {
    cp = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(p[1]) & 0x3Fu) << 6) |
         (static_cast<unsigned char>(p[2]) & 0x3Fu);
    if (cp < 0x800 || cp >= kDirect) return false;
    size = 3;
  } else {
    return false;
  }
  const int16_t b = direct[cp];
  if (b < 0 || b == 0x0D) return false;
  byte = static_cast<uint8_t>(b);
  p += size;
  return true;
}

}  // namespace

std::optional<QuickLine> decode_line_quick(std::string_view text, char* out, size_t capacity) {
  if (capacity < 16) return std::nullopt;
  const std::array<int16_t, kDirect>& direct = direct_table();
  const char* const begin = text.data();
  const char* p = begin;
  const char* const e = begin + text.size();
  char* o = out;
  // Every step writes at most 16 bytes.
  char* const last_room = out + capacity - 16;
  while (true) {
    if (o > last_room) return std::nullopt;
    copy_run(p, e, o, last_room);
    if (o > last_room) return std::nullopt;
    const auto done = [&] {
      return QuickLine{static_cast<size_t>(p - begin), static_cast<size_t>(o - out)};
    };
    if (p == e) return done();
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\n') return done();
    if (c == '\r') {
      if (p + 1 == e || p[1] == '\n') return done();
      return std::nullopt;
    }
    if (c == '{') {
      const size_t left = static_cast<size_t>(e - p);
      if (left >= 2 && p[1] == '{') {
        *o++ = '{';
        p += 2;
        continue;
      }
      if (left >= 2 && p[1] == '}') {
        p += 2;
        continue;
      }
      if (left >= 4 && hex_value(p[1]) >= 0 && hex_value(p[2]) >= 0 && p[3] == '}') {
        const int b = hex_value(p[1]) * 16 + hex_value(p[2]);
        if (b == 0x0D) return std::nullopt;
        *o++ = static_cast<char>(b);
        p += 4;
        continue;
      }
      // {N*C}
      size_t digits = 0;
      int count = 0;
      while (digits < 3 && 1 + digits < left && p[1 + digits] >= '0' && p[1 + digits] <= '9') {
        count = count * 10 + (p[1 + digits] - '0');
        ++digits;
      }
      if (digits == 0 || 2 + digits >= left || p[1 + digits] != '*' || count > 255) {
        return std::nullopt;
      }
      const char* q = p + 2 + digits;
      uint8_t ch;
      if (!quick_char(q, e, direct, ch) || q == e || *q != '}') return std::nullopt;
      *o++ = 0x03;
      *o++ = static_cast<char>(count == 13 ? 0xFF : count);
      *o++ = static_cast<char>(ch);
      p = q + 1;
      continue;
    }
    uint8_t b;
    if (!quick_char(p, e, direct, b)) return std::nullopt;
    *o++ = static_cast<char>(b);
  }
}

namespace {

// The UTF-8 of the code page bytes 7Fh-FEh, at most three bytes each.
struct Utf8Of {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<uint8_t, 256> size{};
};
const Utf8Of& utf8_of() {
  static const Utf8Of table = [] {
    Utf8Of t;
    for (int b = 0; b < 256; ++b) {
      const std::string_view u = pc::cp437::utf8(static_cast<uint8_t>(b));
      t.size[b] = static_cast<uint8_t>(std::min<size_t>(u.size(), 4));
      for (size_t k = 0; k < t.size[b]; ++k) t.bytes[b][k] = u[k];
    }
    return t;
  }();
  return table;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

inline char* put_hex(char* o, uint8_t b) {
  o[0] = '{';
  o[1] = kHexDigits[b >> 4];
  o[2] = kHexDigits[b & 15];
  o[3] = '}';
  return o + 4;
}

inline char* put_utf8(char* o, const Utf8Of& table, uint8_t b) {
  std::memcpy(o, table.bytes[b].data(), 4);
  return o + table.size[b];
}

}  // namespace

char* encode_line_to(char* out, std::string_view bytes, bool keep_if_blank) {
  const size_t n = bytes.size();
  char* o = out;
  if (n == 0) {
    if (keep_if_blank) {
      *o++ = '{';
      *o++ = '}';
    }
    return o;
  }
  const Utf8Of& table = utf8_of();
  const char* const data = bytes.data();
  const char* const e = data + n;
  for (size_t k = 0; k < n; ++k) {
    const auto b = static_cast<uint8_t>(data[k]);
    // A run of printable ASCII other than an "@" that starts the line or a blank that ends it:
    // what append_encoded_line() writes as itself (the run's last blank gets its notation).
    if (run_byte(b) && (k > 0 || b != '@') && (b != ' ' || k + 1 < n)) {
      const char* p = data + k;
      copy_run(p, e, o, out + encoded_line_room(n) - 16);
      if (p == e && p[-1] == ' ') {
        --p;
        --o;  // the last blank gets its notation
      }
      k = static_cast<size_t>(p - data) - 1;
      continue;
    }
    const bool last = k + 1 == n;
    if (k == 0 && (b == '@' || b == 0xFE)) {
      o = put_hex(o, b);  // "@" would start a directive; FEh first is an end line
    } else if (b == 0x03 && k + 2 < n && static_cast<uint8_t>(data[k + 1]) != 0x0D &&
               plain_byte(static_cast<uint8_t>(data[k + 2]))) {
      const uint8_t stored = static_cast<uint8_t>(data[k + 1]);
      const unsigned count = stored == 0xFF ? 13 : stored;
      *o++ = '{';
      if (count >= 100) *o++ = static_cast<char>('0' + count / 100);
      if (count >= 10) *o++ = static_cast<char>('0' + count / 10 % 10);
      *o++ = static_cast<char>('0' + count % 10);
      *o++ = '*';
      const uint8_t ch = static_cast<uint8_t>(data[k + 2]);
      if (ch < 0x7F) {
        *o++ = static_cast<char>(ch);
      } else {
        o = put_utf8(o, table, ch);
      }
      *o++ = '}';
      k += 2;
    } else if ((b == ' ' || b == '\t') && last) {
      o = put_hex(o, b);  // editors drop trailing blanks
    } else if (b == '\t') {
      *o++ = '\t';
    } else if (b == '{') {
      *o++ = '{';
      *o++ = '{';
    } else if (b >= 0x20 && b < 0x7F) {
      *o++ = static_cast<char>(b);
    } else if (plain_byte(b)) {
      o = put_utf8(o, table, b);  // 7Fh is the house sign; DEL itself is no text
    } else {
      o = put_hex(o, b);
    }
  }
  return o;
}

std::string encode_line(std::string_view bytes, bool keep_if_blank) {
  std::string out;
  out.reserve(bytes.size() + 8);
  append_encoded_line(out, bytes, keep_if_blank);
  return out;
}

void append_encoded_line(std::string& out, std::string_view bytes, bool keep_if_blank) {
  const size_t n = bytes.size();
  if (n == 0) {
    if (keep_if_blank) out += "{}";
    return;
  }
  for (size_t k = 0; k < n; ++k) {
    const uint8_t b = static_cast<uint8_t>(bytes[k]);
    // Fast path: a run of printable ASCII that neither starts the line nor ends it with a blank.
    if (k > 0 && b > 0x20 && b < 0x7F && b != '{') {
      size_t end = ascii_run_end(bytes, k + 1);
      if (end == n && bytes[end - 1] == ' ') --end;  // the last blank gets its notation
      out.append(bytes.data() + k, end - k);
      k = end - 1;
      continue;
    }
    const bool last = k + 1 == n;
    if (k == 0 && (b == '@' || b == 0xFE)) {
      out += hex_byte(b);  // "@" would start a directive; FEh first is an end line
    } else if (b == 0x03 && k + 2 < n && static_cast<uint8_t>(bytes[k + 1]) != 0x0D &&
               plain_byte(static_cast<uint8_t>(bytes[k + 2]))) {
      const uint8_t count = static_cast<uint8_t>(bytes[k + 1]);
      out += '{';
      out += std::to_string(count == 0xFF ? 13 : count);
      out += '*';
      const uint8_t ch = static_cast<uint8_t>(bytes[k + 2]);
      if (ch < 0x7F) {
        out += static_cast<char>(ch);
      } else {
        out += pc::cp437::utf8(ch);
      }
      out += '}';
      k += 2;
    } else if ((b == ' ' || b == '\t') && last) {
      out += hex_byte(b);  // editors drop trailing blanks
    } else if (b == '\t') {
      out += '\t';
    } else if (plain_byte(b)) {
      append_plain(out, b);
    } else {
      out += hex_byte(b);
    }
  }
}

// For header values: blanks at either end are escaped, so " a " gives "{20}a{20}". Unlike
// encode_line it writes a tab as {09}, leaves a leading "@" alone and does not form runs.
std::string encode_value(std::string_view bytes) {
  if (bytes.empty()) return "{}";
  std::string out;
  const size_t n = bytes.size();
  for (size_t k = 0; k < n; ++k) {
    const uint8_t b = static_cast<uint8_t>(bytes[k]);
    if (b == ' ' && (k == 0 || k + 1 == n)) {
      out += "{20}";
    } else if (plain_byte(b)) {
      append_plain(out, b);
    } else {
      out += hex_byte(b);
    }
  }
  return out;
}

uint32_t columns_of(std::string_view utf8) {
  uint32_t n = 0;
  for (unsigned char c : utf8) {
    // Continuation bytes have the form 10xxxxxx; counting the others gives the number of
    // characters in valid UTF-8.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace paginor::notation
