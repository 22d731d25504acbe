// The image length of program files: DOS MZ pages, ELF header tables, anything else.
#include "pc/exe_image.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string_view>
#include <tuple>
#include <vector>

namespace pc::exe_image {
namespace {

// A literal with zero bytes inside must be passed as a string_view with its length, or it is cut
// at the first of them.
std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(ImageLength, DosRule) {
  struct Case {
    uint16_t last_page_bytes, pages;
    uint64_t length;
  };
  // A last-page count of 0 means the pages are all full: 200 * 512 = 102400. Otherwise the last
  // page counts only its stated bytes: 129 * 512 + 511 = 66559.
  const Case cases[] = {
      {0, 200, 200 * 512},  // more than 64 KB, last-page count 0: a full last page
      {0x1FF, 130, 129 * 512 + 0x1FF},
      {1, 1, 1},
      {0, 1, 512},
  };
  for (const Case& c : cases) {
    // Six bytes are enough for the DOS rule. The length is what the header states, even where the
    // file itself is shorter, as it is in three of these four cases.
    std::vector<uint8_t> f = {'M',
                              'Z',
                              static_cast<uint8_t>(c.last_page_bytes),
                              static_cast<uint8_t>(c.last_page_bytes >> 8),
                              static_cast<uint8_t>(c.pages),
                              static_cast<uint8_t>(c.pages >> 8)};
    const auto r = image_length(f);
    ASSERT_TRUE(r.image) << r.error;
    EXPECT_EQ(r.image->kind, ImageKind::kDos);
    EXPECT_EQ(r.image->length, c.length);
  }
  EXPECT_FALSE(image_length(bytes(std::string_view("MZ\0\0\0\0", 6))).image);  // page count 0
  EXPECT_FALSE(image_length(bytes("MZ\1")).image);                             // truncated
}

// A file with neither signature is not an error: it has an image of length 0, so a document in it
// starts at the first byte. A lone "M" is too short to be a DOS program.
TEST(ImageLength, AnyOtherFileIsZero) {
  EXPECT_EQ(image_length(bytes("")).image->length, 0u);
  EXPECT_EQ(image_length(bytes("PAGINOR")).image->length, 0u);
  EXPECT_EQ(image_length(bytes("M")).image->kind, ImageKind::kOther);
}

// A little ELF file: header, program headers, sections, section header table.
struct ElfBuilder {
  // Selects the layout and must be set before build, which takes field offsets, field widths and
  // entry sizes from it.
  bool is64 = true;
  std::vector<uint8_t> f;
  // Writes the low size bytes of v, lowest first, and grows the file if needed. A size above 8
  // would shift by 64 bits or more, which C++ leaves undefined.
  void put(size_t at, uint64_t v, size_t size) {
    if (f.size() < at + size) f.resize(at + size);
    for (size_t i = 0; i < size; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // phdrs: (offset, filesz); shdrs: (type, offset, size)
  std::vector<uint8_t> build(std::vector<std::pair<uint64_t, uint64_t>> phdrs,
                             std::vector<std::tuple<uint32_t, uint64_t, uint64_t>> shdrs,
                             uint64_t phoff, uint64_t shoff, size_t file_size) {
    // Clears what an earlier build left behind. Fields not written below stay zero.
    f.assign(file_size, 0);
    f[0] = 0x7F;
    f[1] = 'E';
    f[2] = 'L';
    f[3] = 'F';
    // Byte 4 is the ELF class, 2 for 64-bit and 1 for 32-bit. Byte 5 is the byte order, where 1
    // means little-endian and so agrees with put.
    f[4] = is64 ? 2 : 1;
    f[5] = 1;
    const size_t phentsize = is64 ? 56 : 32, shentsize = is64 ? 64 : 40;
    if (is64) {
      put(32, phoff, 8);
      put(40, shoff, 8);
      put(54, phentsize, 2);
      put(56, phdrs.size(), 2);
      put(58, shentsize, 2);
      put(60, shdrs.size(), 2);
    } else {
      put(28, phoff, 4);
      put(32, shoff, 4);
      put(42, phentsize, 2);
      put(44, phdrs.size(), 2);
      put(46, shentsize, 2);
      put(48, shdrs.size(), 2);
    }
    for (size_t i = 0; i < phdrs.size(); ++i) {
      const size_t at = phoff + i * phentsize;
      // Type 1 is a loadable segment.
      put(at, 1, 4);
      if (is64) {
        put(at + 8, phdrs[i].first, 8);
        put(at + 32, phdrs[i].second, 8);
      } else {
        put(at + 4, phdrs[i].first, 4);
        put(at + 16, phdrs[i].second, 4);
      }
    }
    for (size_t i = 0; i < shdrs.size(); ++i) {
      const size_t at = shoff + i * shentsize;
      put(at + 4, std::get<0>(shdrs[i]), 4);
      if (is64) {
        put(at + 24, std::get<1>(shdrs[i]), 8);
        put(at + 32, std::get<2>(shdrs[i]), 8);
      } else {
        put(at + 16, std::get<1>(shdrs[i]), 4);
        put(at + 20, std::get<2>(shdrs[i]), 4);
      }
    }
    f.resize(std::max(f.size(), file_size));
    return f;
  }
};

TEST(ImageLength, ElfLargestEndOfTablesSegmentsAndSections) {
  for (bool is64 : {true, false}) {
    ElfBuilder b;
    b.is64 = is64;
    // The section header table ends at 0x400 + 4 entries; a segment reaches 0x900; a section
    // reaches 0xA00; a NOBITS section (.bss) reaching far beyond holds no bytes of the file.
    const uint64_t shoff = 0x400;
    // The candidates are 0x500 for the table's end (0x4A0 in 32-bit), 0x900 for the segment and
    // 0xA00 for the section. Counting the type 8 section would give 0x100900. The file is 0xB00
    // long, so a result that merely repeats the file size fails too.
    const auto f = b.build({{0, 0x200}, {0x800, 0x100}},
                           {{0, 0, 0}, {1, 0x900, 0x100}, {8, 0x900, 0x100000}, {3, 0x300, 0}},
                           0x40, shoff, 0xB00);
    const auto r = image_length(f);
    ASSERT_TRUE(r.image) << r.error;
    EXPECT_EQ(r.image->kind, is64 ? ImageKind::kElf64 : ImageKind::kElf32);
    EXPECT_EQ(r.image->length, 0xA00u);

    // When the section header table is last, it decides.
    ElfBuilder c;
    c.is64 = is64;
    const size_t entry = is64 ? 64 : 40;
    // The section ends at 0x300, where the table starts. Two entries take it to 0x380 in 64-bit
    // and 0x350 in 32-bit.
    const auto g =
        c.build({{0, 0x200}}, {{0, 0, 0}, {1, 0x200, 0x100}}, 0x40, 0x300, 0x300 + 2 * entry);
    EXPECT_EQ(image_length(g).image->length, 0x300 + 2 * entry);
  }
}

TEST(ImageLength, ElfProblems) {
  ElfBuilder b;
  auto f = b.build({{0, 0x200}}, {}, 0x40, 0, 0x200);
  f[5] = 2;  // big-endian
  EXPECT_FALSE(image_length(f).image);
  // Restores the byte order, so that the next refusal can come only from the shortened file.
  f[5] = 1;
  // The 64-byte header still fits in 0x50 bytes, but the single 56-byte entry at 0x40 would end at
  // 0x78.
  f.resize(0x50);  // the program header table runs past the end
  EXPECT_FALSE(image_length(f).image);
  // The literal is split because "E" is a hexadecimal digit and would be read as part of \x7F. The
  // six bytes end long before the table fields.
  EXPECT_FALSE(image_length(bytes("\x7F"
                                  "ELF\2\1"))
                   .image);
}

TEST(ImageLength, ThisTestProgramEndsWhereItsFileEnds) {
  // On Linux this path opens the running program itself. It gives the rule a file made by a real
  // linker, and holds as long as nothing is appended to the program.
  std::ifstream in("/proc/self/exe", std::ios::binary);
  const std::vector<uint8_t> self((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  const auto r = image_length(self);
  ASSERT_TRUE(r.image) << r.error;
  EXPECT_EQ(r.image->kind, ImageKind::kElf64);
  EXPECT_EQ(r.image->length, self.size());
}

}  // namespace
}  // namespace pc::exe_image
