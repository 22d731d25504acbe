/*
 * Finds where a program's executable image ends, working from its first bytes and, for ELF, from
 * its two header tables. The overload for a span wraps the memory in a ByteReader and forwards to
 * the other, so both inputs take the same path: up to six bytes are read, the format is chosen
 * from them, and an ELF file goes on to elf_length, which reads its header again from offset 0. A
 * failure comes back as error text without an image, while a file of another format is a success
 * with length 0.
 */
#include "pc/exe_image.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pc/little_endian.hpp"

namespace pc::exe_image {
namespace {

using le::get16;
using le::get32;
using le::get64;

// a + b, or nothing past 2^64.
std::optional<uint64_t> add(uint64_t a, uint64_t b) {
  // Tested before adding, because an unsigned sum would wrap to a small value and pass the bounds
  // checks that follow.
  if (a > UINT64_MAX - b) return std::nullopt;
  return a + b;
}

std::string number(uint64_t v) { return std::to_string(v); }

// The largest end of the section header table, of every program header's file image, and of
// every section that holds bytes of the file (a NOBITS section such as .bss holds none). Only the
// header and its two tables are read.
ImageLengthResult elf_length(const ByteReader& read, uint64_t file_size) {
  ImageLengthResult out;
  uint8_t header[64] = {};
  const size_t got = static_cast<size_t>(std::min<uint64_t>(file_size, sizeof header));
  // Six bytes are the least that hold the class (offset 4) and the byte order (offset 5); the full
  // header size can be checked only once the class is known.
  if (got < 6 || !read(0, {header, got})) {
    out.error = "truncated ELF header";
    return out;
  }
  const std::span<const uint8_t> f(header, got);
  const int elf_class = f[4];
  if (f[5] != 1) {
    out.error = "ELF file that is not little-endian";
    return out;
  }
  if (elf_class != 1 && elf_class != 2) {
    out.error = "ELF file of unknown class " + number(elf_class);
    return out;
  }
  const bool is64 = elf_class == 2;
  const size_t header_size = is64 ? 64 : 52;
  if (f.size() < header_size) {
    out.error = "truncated ELF header";
    return out;
  }
  const uint64_t phoff = is64 ? get64(f, 32) : get32(f, 28);
  const uint64_t shoff = is64 ? get64(f, 40) : get32(f, 32);
  const uint16_t phentsize = get16(f, is64 ? 54 : 42);
  const uint16_t phnum = get16(f, is64 ? 56 : 44);
  const uint16_t shentsize = get16(f, is64 ? 58 : 46);
  const uint16_t shnum = get16(f, is64 ? 60 : 48);

  // A table's bytes, or nothing when it does not lie in the file.
  const auto read_table = [&](uint64_t offset, uint16_t count, uint16_t entry_size,
                              size_t needed) -> std::optional<std::vector<uint8_t>> {
    // A table without entries is accepted whatever its offset and entry size say, so this test
    // comes first.
    if (count == 0) return std::vector<uint8_t>{};
    // Larger entries are fine, since entry_size is the stride, but shorter ones would let the
    // field reads below run past the last entry.
    if (entry_size < needed) return std::nullopt;
    const uint64_t size = static_cast<uint64_t>(count) * entry_size;
    const auto end = add(offset, size);
    // Checked before the allocation, so a false count cannot ask for more memory than the file is
    // long.
    if (!end || *end > file_size) return std::nullopt;
    std::vector<uint8_t> table(static_cast<size_t>(size));
    if (!read(offset, table)) return std::nullopt;
    return table;
  };
  const auto programs = read_table(phoff, phnum, phentsize, is64 ? 56 : 32);
  if (!programs) {
    out.error = "ELF program header table runs past the end of the file";
    return out;
  }
  const auto sections = read_table(shoff, shnum, shentsize, is64 ? 64 : 40);
  if (!sections) {
    out.error = "ELF section header table runs past the end of the file";
    return out;
  }

  // Cannot wrap: read_table has already found this end to lie within the file.
  uint64_t length = shnum ? shoff + static_cast<uint64_t>(shnum) * shentsize : 0;
  bool overflow = false;
  const auto extend = [&](uint64_t offset, uint64_t size) {
    const auto end = add(offset, size);
    if (!end) {
      // The lambda cannot return from elf_length, so it leaves a flag that is tested after both
      // loops.
      overflow = true;
      return;
    }
    length = std::max(length, *end);
  };
  const std::span<const uint8_t> ph(*programs);
  for (uint16_t i = 0; i < phnum; ++i) {
    const size_t at = static_cast<size_t>(i) * phentsize;
    if (is64) {
      extend(get64(ph, at + 8), get64(ph, at + 32));
    } else {
      extend(get32(ph, at + 4), get32(ph, at + 16));
    }
  }
  constexpr uint32_t kNoBits = 8;  // SHT_NOBITS (.bss): a size in memory, no bytes in the file
  const std::span<const uint8_t> sh(*sections);
  for (uint16_t i = 0; i < shnum; ++i) {
    const size_t at = static_cast<size_t>(i) * shentsize;
    if (get32(sh, at + 4) == kNoBits) continue;
    const uint64_t offset = is64 ? get64(sh, at + 24) : get32(sh, at + 16);
    const uint64_t size = is64 ? get64(sh, at + 32) : get32(sh, at + 20);
    // An empty section holds no bytes, so its offset alone must not push the end outwards.
    if (size != 0) extend(offset, size);
  }
  if (overflow) {
    out.error = "ELF header tables give an image past 2^64 bytes";
    return out;
  }
  // The length is what the headers claim and is not compared with file_size, so it can lie past
  // the end of a shortened file.
  out.image = ImageLength{is64 ? ImageKind::kElf64 : ImageKind::kElf32, length};
  return out;
}

}  // namespace

ImageLengthResult image_length(const ByteReader& read, uint64_t file_size) {
  uint8_t magic[6] = {};
  const size_t got = static_cast<size_t>(std::min<uint64_t>(file_size, sizeof magic));
  // An empty file is not read at all and falls through to kOther with length 0.
  if (got > 0 && !read(0, {magic, got})) return {std::nullopt, "unreadable header"};
  if (got >= 2 && magic[0] == 'M' && magic[1] == 'Z') {
    if (got < 6) return {std::nullopt, "truncated MZ header"};
    const uint16_t last_page_bytes = get16(magic, 2);
    const uint16_t page_count = get16(magic, 4);
    if (page_count == 0) return {std::nullopt, "MZ header with a page count of 0"};
    // Three pages with 100 bytes in the last give 2 x 512 + 100 = 1124; with 0 in the last they
    // give 1536.
    const uint64_t length = (static_cast<uint64_t>(page_count) - 1) * 512 +
                            (last_page_bytes == 0 ? 512 : last_page_bytes);
    return {ImageLength{ImageKind::kDos, length}, {}};
  }
  if (got >= 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F') {
    return elf_length(read, file_size);
  }
  return {ImageLength{ImageKind::kOther, 0}, {}};
}

ImageLengthResult image_length(std::span<const uint8_t> f) {
  struct FromMemory final : ByteReader {
    std::span<const uint8_t> f;
    bool operator()(uint64_t offset, std::span<uint8_t> into) const override {
      // Compares with the space left rather than adding offset and size, which could wrap. With 10
      // bytes, offset 8 and a request for 4, 4 > 2 fails the read.
      if (offset > f.size() || into.size() > f.size() - offset) return false;
      std::memcpy(into.data(), f.data() + offset, into.size());
      return true;
    }
  } from_memory;
  from_memory.f = f;
  return image_length(from_memory, f.size());
}

std::string_view image_kind_name(ImageKind kind) {
  switch (kind) {
    case ImageKind::kDos:
      return "DOS MZ";
    case ImageKind::kElf32:
      return "ELF 32-bit";
    case ImageKind::kElf64:
      return "ELF 64-bit";
    case ImageKind::kOther:
      return "no executable header";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

}  // namespace pc::exe_image
