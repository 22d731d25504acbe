/*
 * Converts a document's header, chapter records and names between structs and the fixed-size byte
 * arrays they are stored as, and applies the XOR that masks text. Each encode function has a
 * decode function that reads the same offsets, so a layout change must be made in both. Decoding
 * copies fields without judging them; the signature has its own test. Nothing here does file
 * access or keeps state between calls.
 */
#include "docformat/docformat.hpp"

#include "pc/little_endian.hpp"

namespace docformat {
namespace {

using pc::le::get16;
using pc::le::get32;
using pc::le::put16;
using pc::le::put32;

}  // namespace

// An overlong name is refused, not cut; an empty one becomes all spaces.
std::optional<Name> pad_name(std::string_view bytes) {
  if (bytes.size() > kNameSize) return std::nullopt;
  Name name;
  name.fill(' ');
  std::memcpy(name.data(), bytes.data(), bytes.size());
  return name;
}

// The view points into the caller's Name, so it must not outlive it. A name of spaces only gives
// an empty view, and trailing spaces that were part of the original name are lost with the
// padding.
std::string_view trimmed_name(const Name& name) {
  size_t n = kNameSize;
  while (n > 0 && name[n - 1] == ' ') --n;
  return {reinterpret_cast<const char*>(name.data()), n};
}

// The padding takes part in the comparison: "AB" sorts before "ABC" because a space (32) is below
// "C" (67).
bool name_less(const Name& a, const Name& b) {
  return std::memcmp(a.data(), b.data(), kNameSize) < 0;  // memcmp compares unsigned bytes
}

std::array<uint8_t, kReservedSize> default_reserved() {
  std::array<uint8_t, kReservedSize> r;
  r.fill('/');
  return r;
}

std::array<uint8_t, kTableOffset> encode_header(const DocumentHeader& h) {
  // Zero-filled first, so a byte that no field covers is written as 0.
  std::array<uint8_t, kTableOffset> b{};
  std::memcpy(b.data(), h.signature.data(), kSignatureSize);
  put32(&b[kTableEndOffset], h.table_end);
  std::memcpy(&b[kReservedOffset], h.reserved.data(), kReservedSize);
  return b;
}

DocumentHeader decode_header(std::span<const uint8_t, kTableOffset> b) {
  DocumentHeader h;
  std::memcpy(h.signature.data(), b.data(), kSignatureSize);
  h.table_end = get32(b, kTableEndOffset);
  std::memcpy(h.reserved.data(), b.data() + kReservedOffset, kReservedSize);
  return h;
}

DocumentHeader make_header(uint32_t table_end, const std::array<uint8_t, 3>& signature_tail,
                           const std::array<uint8_t, kReservedSize>& reserved) {
  DocumentHeader h;
  std::memcpy(h.signature.data(), kSignatureText.data(), kSignatureText.size());
  // signature_matches wants a zero straight after the text.
  h.signature[35] = 0;
  std::memcpy(h.signature.data() + 36, signature_tail.data(), 3);
  h.table_end = table_end;
  h.reserved = reserved;
  return h;
}

bool signature_matches(std::span<const uint8_t> s) {
  // The strict size test comes first because the last test reads one byte past the text. Bytes
  // after that zero are not compared, so the tail may vary.
  return s.size() > kSignatureText.size() &&
         std::memcmp(s.data(), kSignatureText.data(), kSignatureText.size()) == 0 &&
         s[kSignatureText.size()] == 0;
}

std::array<uint8_t, kRecordSize> encode_record(const ChapterRecord& r) {
  std::array<uint8_t, kRecordSize> b{};
  std::memcpy(b.data(), r.name.data(), kNameSize);
  put32(&b[20], r.text_position);
  b[24] = r.kind;
  b[25] = r.reserved;
  b[26] = r.background;
  b[27] = r.frame_style;
  b[28] = r.frame_shadow;
  // From here the 16-bit fields sit at odd offsets, packed without alignment gaps.
  put16(&b[29], r.frame_top);
  put16(&b[31], r.frame_left);
  put16(&b[33], r.frame_bottom);
  put16(&b[35], r.frame_right);
  put16(&b[37], r.upper_attribute);
  put16(&b[39], r.lower_attribute);
  put16(&b[41], r.text_attribute);
  put16(&b[43], r.selected_attribute);
  put16(&b[45], r.button_attribute);
  b[47] = r.print_allowed;
  b[48] = r.ignored;
  put16(&b[49], r.status_row);
  put16(&b[51], r.status_column);
  put16(&b[53], r.status_attribute);
  put16(&b[55], r.title_row);
  put16(&b[57], r.title_column);
  put16(&b[59], r.title_attribute);
  put16(&b[61], r.button_open);
  put16(&b[63], r.button_close);
  b[65] = r.show_delimiters;
  return b;
}

ChapterRecord decode_record(std::span<const uint8_t, kRecordSize> b) {
  ChapterRecord r;
  std::memcpy(r.name.data(), b.data(), kNameSize);
  r.text_position = get32(b, 20);
  r.kind = b[24];
  r.reserved = b[25];
  r.background = b[26];
  r.frame_style = b[27];
  r.frame_shadow = b[28];
  r.frame_top = get16(b, 29);
  r.frame_left = get16(b, 31);
  r.frame_bottom = get16(b, 33);
  r.frame_right = get16(b, 35);
  r.upper_attribute = get16(b, 37);
  r.lower_attribute = get16(b, 39);
  r.text_attribute = get16(b, 41);
  r.selected_attribute = get16(b, 43);
  r.button_attribute = get16(b, 45);
  r.print_allowed = b[47];
  r.ignored = b[48];
  r.status_row = get16(b, 49);
  r.status_column = get16(b, 51);
  r.status_attribute = get16(b, 53);
  r.title_row = get16(b, 55);
  r.title_column = get16(b, 57);
  r.title_attribute = get16(b, 59);
  r.button_open = get16(b, 61);
  r.button_close = get16(b, 63);
  r.show_delimiters = b[65];
  return r;
}

// XOR undoes itself, so the same call also scrambles. Only the shorter length is processed;
// surplus output bytes stay untouched.
void unscramble(std::span<const uint8_t> in, std::span<uint8_t> out) {
  const size_t n = in.size() < out.size() ? in.size() : out.size();
  // The multiplication repeats the key in all eight bytes, so the host's byte order does not
  // matter.
  constexpr uint64_t kWideKey = 0x0101010101010101ull * kTextKey;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, in.data() + i, 8);
    word ^= kWideKey;
    std::memcpy(out.data() + i, &word, 8);
  }
  // Handles the last 0 to 7 bytes: with n = 19, the words cover 0 to 15 and this loop 16 to 18.
  for (; i < n; ++i) out[i] = in[i] ^ kTextKey;
}

// Works because each word is read whole before being written back to the same place.
void unscramble_in_place(std::span<uint8_t> bytes) { unscramble(bytes, bytes); }

}  // namespace docformat
