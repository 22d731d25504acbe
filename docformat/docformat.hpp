// The reader's appended document, defined once for everything that writes or reads it (the
// reader, paginor and the tests' document writer).
//
// Program file = executable image (L bytes, pc/exe_image) + document:
//   L + 0    39 bytes   signature: 35-character text, 0, three bytes not examined
//   L + 39    4 bytes   table end (absolute offset of the first byte after the last record)
//   L + 43   16 bytes   reserved (16 "/" in existing documents)
//   L + 59   66 x N     chapter records, sorted by name as unsigned bytes
//   table end ...       chapter texts, every byte XOR the text key
// All numbers little-endian; every stored position is absolute from the start of the file.
//
// A chapter's stored text: lines ended by CR, a run of kMaxLine bytes without CR ends a line
// too; the end line (first plain byte kEndLineMark) ends the chapter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace docformat {

// ---- constants ----

inline constexpr std::string_view kSignaturePrefix = "PAGINOR V";
// The version text, also shown on the reader's closing screen.
inline constexpr std::string_view kVersionText = "2.43";
inline constexpr std::string_view kSignatureTail = " (c) 1994 VOLUMINA.EXE";
inline constexpr std::string_view kSignatureText = "PAGINOR V2.43 (c) 1994 VOLUMINA.EXE";
static_assert(kSignatureText.size() == 35);
static_assert(kSignatureText.size() ==
              kSignaturePrefix.size() + kVersionText.size() + kSignatureTail.size());

inline constexpr uint8_t kTextKey = 0xA5;  // every stored text byte is the plain byte XOR this
inline constexpr size_t kSignatureSize = 39;
inline constexpr size_t kTableEndOffset = 39;  // from the image length
inline constexpr size_t kReservedOffset = 43;  // from the image length
inline constexpr size_t kReservedSize = 16;
inline constexpr size_t kTableOffset = 59;  // from the image length: the first record
inline constexpr size_t kRecordSize = 66;
inline constexpr size_t kNameSize = 20;

inline constexpr uint8_t kEndLineMark = 0xFE;  // first plain byte of a chapter's end line
inline constexpr uint8_t kLineEnd = 0x0D;      // CR ends every stored line
inline constexpr uint8_t kStoredLineEnd = kLineEnd ^ kTextKey;
inline constexpr size_t kMaxLine = 220;  // a longer run of text is cut here

// ---- names ----

using Name = std::array<uint8_t, kNameSize>;

// A name filled up with blanks to 20 bytes; nothing when the text is longer than 20 bytes.
std::optional<Name> pad_name(std::string_view bytes);
// The name without its blank padding.
std::string_view trimmed_name(const Name& name);
// Unsigned byte order of the names, the order of the chapter table.
bool name_less(const Name& a, const Name& b);

// ---- the document header and the chapter records ----

// The 59 bytes before the chapter table.
struct DocumentHeader {
  std::array<uint8_t, kSignatureSize> signature{};
  uint32_t table_end = 0;
  std::array<uint8_t, kReservedSize> reserved{};
};
std::array<uint8_t, kReservedSize> default_reserved();  // 16 "/"
std::array<uint8_t, kTableOffset> encode_header(const DocumentHeader& header);
DocumentHeader decode_header(std::span<const uint8_t, kTableOffset> bytes);
// A header with the signature text, the 0 after it and the given three bytes after that.
DocumentHeader make_header(uint32_t table_end, const std::array<uint8_t, 3>& signature_tail = {},
                           const std::array<uint8_t, kReservedSize>& reserved = default_reserved());
// The signature's text is this version's, with the 0 after it (bytes 36-38 are not examined).
bool signature_matches(std::span<const uint8_t> signature);

// One chapter record as stored, every byte of it kept (unused and reserved bytes included), so
// that a record read from any document is written back unchanged.
struct ChapterRecord {
  Name name{};                      //  0  blank-padded
  uint32_t text_position = 0;       // 20  absolute file offset of the stored text
  uint8_t kind = 'T';               // 24  'T' page, 'E' script
  uint8_t reserved = 0;             // 25  ignored by the reader
  uint8_t background = 0;           // 26  0 none, n: chapter "Fond" + n in three digits first
  uint8_t frame_style = 1;          // 27  1..8 box set, other values a blank border
  uint8_t frame_shadow = 0;         // 28  1 shadow
  uint16_t frame_top = 0;           // 29
  uint16_t frame_left = 0;          // 31
  uint16_t frame_bottom = 0;        // 33
  uint16_t frame_right = 0;         // 35
  uint16_t upper_attribute = 0;     // 37  top line and left side
  uint16_t lower_attribute = 0;     // 39  bottom line and right side
  uint16_t text_attribute = 0;      // 41  inside of the frame and page text
  uint16_t selected_attribute = 0;  // 43  selected button
  uint16_t button_attribute = 0;    // 45  other buttons
  uint8_t print_allowed = 0;        // 47  bit 0: may be printed
  uint8_t ignored = 0;              // 48  never used by the reader
  uint16_t status_row = 0;          // 49  0 no status
  uint16_t status_column = 0;       // 51
  uint16_t status_attribute = 0;    // 53
  uint16_t title_row = 0;           // 55  0 no title
  uint16_t title_column = 0;        // 57
  uint16_t title_attribute = 0;     // 59
  uint16_t button_open = 0;         // 61  low byte used
  uint16_t button_close = 0;        // 63  low byte used
  uint8_t show_delimiters = 0;      // 65  non-zero: delimiters visible

  bool operator==(const ChapterRecord&) const = default;
};

std::array<uint8_t, kRecordSize> encode_record(const ChapterRecord& record);
ChapterRecord decode_record(std::span<const uint8_t, kRecordSize> bytes);

// ---- stored text ----

// Text bytes between their plain and stored forms (XOR the text key goes both ways), eight
// bytes at a time.
void unscramble(std::span<const uint8_t> in, std::span<uint8_t> out);
inline void scramble(std::span<const uint8_t> in, std::span<uint8_t> out) { unscramble(in, out); }
void unscramble_in_place(std::span<uint8_t> bytes);

// The next line of stored (scrambled) text at the start of *bytes*: its length in characters and
// the bytes it takes (with its CR). complete is false when the bytes end before the line does:
// no CR within them and fewer than kMaxLine bytes.
struct StoredLine {
  size_t length = 0;
  size_t taken = 0;
  bool complete = false;
};
inline StoredLine next_stored_line(std::span<const uint8_t> bytes) {
  const size_t limit = bytes.size() < kMaxLine ? bytes.size() : kMaxLine;
  const void* cr = std::memchr(bytes.data(), kStoredLineEnd, limit);
  if (cr != nullptr) {
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(cr) - bytes.data());
    return {length, length + 1, true};
  }
  return {limit, limit, limit == kMaxLine};
}
inline bool is_end_line(std::span<const uint8_t> stored_line) {
  return !stored_line.empty() && (stored_line[0] ^ kTextKey) == kEndLineMark;
}

}  // namespace docformat
