// The image length of a program file: where the executable image ends and anything appended
// to it (the reader's document) begins.
//   MZ (DOS):  with p the page count at offset 4 and b the last-page byte count at offset 2,
//              L = (p - 1) x 512 + b, b = 0 standing for a full page of 512; 32 bits and more.
//   7Fh "ELF": L = the largest of the section header table's end, every program header's
//              offset + file size, every section's offset + size that has bytes in the file
//              (32- and 64-bit, little-endian).
//   any other file: L = 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pc::exe_image {

enum class ImageKind { kDos, kElf32, kElf64, kOther };

struct ImageLength {
  ImageKind kind = ImageKind::kOther;
  uint64_t length = 0;
};

// The image length, or an error text for a header that gives none: a truncated or big-endian
// ELF header, header tables that run past the end of the file, an MZ page count of 0.
struct [[nodiscard]] ImageLengthResult {
  std::optional<ImageLength> image;
  std::string error;
};
ImageLengthResult image_length(std::span<const uint8_t> file);
// The same from a file read piece by piece: only the headers and their tables are read (a few
// KB, whatever the size of the image). *read* fills *into* from *offset*, false when it cannot.
class ByteReader {
 public:
  virtual bool operator()(uint64_t offset, std::span<uint8_t> into) const = 0;

 protected:
  ~ByteReader() = default;
};
ImageLengthResult image_length(const ByteReader& read, uint64_t file_size);

std::string_view image_kind_name(ImageKind kind);  // "DOS MZ", "ELF 64-bit", ...

}  // namespace pc::exe_image
