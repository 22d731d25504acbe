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

#include "docformat/docformat.hpp"
#include "pc/exe_image.hpp"

namespace paginor {

// The document's layout and constants are docformat's; paginor names them here.
using docformat::ChapterRecord;
using docformat::decode_record;
using docformat::default_reserved;
using docformat::encode_record;
using docformat::kEndLineMark;
using docformat::kLineEnd;
using docformat::kMaxLine;
using docformat::kNameSize;
using docformat::kRecordSize;
using docformat::kReservedOffset;
using docformat::kReservedSize;
using docformat::kSignatureSize;
using docformat::kSignatureText;
using docformat::kTableEndOffset;
using docformat::kTableOffset;
using docformat::kTextKey;
using docformat::Name;
using docformat::name_less;
using docformat::pad_name;
using docformat::scramble;
using docformat::trimmed_name;
using docformat::unscramble;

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
  uint64_t text_streamed = 0;  // text written out already, before text_area
};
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
struct [[nodiscard]] ReadResult {
  // Present when the container is usable: the signature is right and the table lies in the
  // file. Problems with single records (text positions) come with a document.
  std::optional<BoundDocument> document;
  std::vector<ReadProblem> problems;
  bool has_errors() const;
};
ReadResult read_document(std::span<const uint8_t> file);

}  // namespace paginor
