// The appended document of the reader: where it starts in the program file, its signature, the
// 66-byte chapter records, and the scrambled text area.
//
// Program file = executable image (L bytes) + document:
//   L + 0    39 bytes   signature: 35-character text, 0, three bytes not examined
//   L + 39    4 bytes   table end (absolute offset of the first byte after the last record)
//   L + 43   16 bytes   reserved (16 "/" in existing documents)
//   L + 59   66 x N     chapter records, sorted by name as unsigned bytes
//   table end ...       chapter texts, every byte XOR the text key
// All numbers little-endian; every stored position is absolute from the start of the file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/exe_image.hpp"

namespace paginor {

// Document constants, shared by every writer and reader of documents.
inline constexpr std::string_view kSignatureText = "PAGINOR V2.43 (c) 1994 VOLUMINA.EXE";
static_assert(kSignatureText.size() == 35);
inline constexpr uint8_t kTextKey = 0xA5;
inline constexpr size_t kSignatureSize = 39;
inline constexpr size_t kTableEndOffset = 39;  // from the image length
inline constexpr size_t kReservedOffset = 43;  // from the image length
inline constexpr size_t kReservedSize = 16;
inline constexpr size_t kTableOffset = 59;  // from the image length
inline constexpr size_t kRecordSize = 66;
inline constexpr size_t kNameSize = 20;
inline constexpr uint8_t kEndLineMark = 0xFE;  // first byte of a chapter's end line
inline constexpr uint8_t kLineEnd = 0x0D;      // CR ends every stored line
inline constexpr size_t kMaxLine = 220;        // the reader cuts longer runs of text here

using Name = std::array<uint8_t, kNameSize>;

// A name filled up with blanks to 20 bytes; nothing when the text is longer than 20 bytes.
std::optional<Name> pad_name(std::string_view bytes);
// The name without its blank padding.
std::string_view trimmed_name(const Name& name);

// One chapter record as stored, every byte of it kept (unused and reserved bytes included), so that
// a record read from any document is written back unchanged.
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

// Unsigned byte order of the names, the order of the chapter table.
bool name_less(const Name& a, const Name& b);

// The image length of the program file the document goes after (shared with the reader).
using pc::exe_image::image_kind_name;
using pc::exe_image::image_length;
using pc::exe_image::ImageKind;
using pc::exe_image::ImageLength;
using pc::exe_image::ImageLengthResult;

// The document bytes that go after an image of image_length bytes. The records are sorted here;
// their text positions must already be relative to the start of the text area (the writer adds
// the table end); text_area holds the plain (unscrambled) texts.
struct DocumentContents {
  std::array<uint8_t, 3> signature_tail{};  // signature bytes 36-38
  std::array<uint8_t, kReservedSize> reserved{};
  std::vector<ChapterRecord> records;
  std::span<const uint8_t> text_area;
};
std::array<uint8_t, kReservedSize> default_reserved();
// Nothing when the file would pass 4 GiB (positions are 32 bits).
std::optional<std::vector<uint8_t>> write_document(const DocumentContents& parts,
                                                   uint64_t image_length);
// The same document without its text area: signature, table end, reserved bytes and the sorted
// table. The scrambled text area follows it (scramble() in pieces while writing).
std::optional<std::vector<uint8_t>> write_document_head(const DocumentContents& parts,
                                                        uint64_t image_length);

// A bound file read back.
struct BoundDocument {
  ImageLength image;
  uint64_t file_size = 0;
  std::array<uint8_t, kSignatureSize> signature{};
  uint32_t table_end = 0;
  std::array<uint8_t, kReservedSize> reserved{};
  std::vector<ChapterRecord> records;  // table order
  uint64_t table_start() const { return image.length + kTableOffset; }
};
struct ReadProblem {
  bool error = true;  // false: a warning
  std::string message;
};
struct ReadResult {
  // Present when the container is usable: the signature is right and the table lies in the
  // file. Problems with single records (text positions) come with a document.
  std::optional<BoundDocument> document;
  std::vector<ReadProblem> problems;
  bool has_errors() const;
};
ReadResult read_document(std::span<const uint8_t> file);

// Text bytes between their plain and stored forms (XOR the text key goes both ways).
void unscramble(std::span<const uint8_t> in, std::span<uint8_t> out);
inline void scramble(std::span<const uint8_t> in, std::span<uint8_t> out) { unscramble(in, out); }

}  // namespace paginor
