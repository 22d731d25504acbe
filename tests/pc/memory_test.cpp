/*
 * Checks how the emulated memory turns segment:offset pairs into linear addresses, orders the
 * bytes of wider values and wraps at one megabyte. Values are mostly written through one address
 * form or width and read through another, so a mistake in the mapping cannot cancel itself out.
 * Each test that stores data makes its own Memory, whose bytes start at zero.
 */
#include "pc/memory.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace pc {
namespace {

TEST(MemoryTest, SegmentOffsetToLinear) {
  struct Case {
    uint16_t segment, offset;
    uint32_t linear;
  };
  // The linear address is segment * 16 + offset: 12340h + 5 is 12345h. FFFF:FFFF gives 10FFEFh,
  // above one megabyte, because linear() does not wrap; the accesses do.
  for (const Case& c : {Case{0x0000, 0x0000, 0x00000}, Case{0x1000, 0x0032, 0x10032},
                        Case{0x1234, 0x0005, 0x12345}, Case{0x1000, 0x2345, 0x12345},
                        Case{0xB800, 0x0F9E, 0xB8F9E}, Case{0xFFFF, 0xFFFF, 0x10FFEF}}) {
    EXPECT_EQ(Memory::linear(c.segment, c.offset), c.linear) << c.segment << ":" << c.offset;
    EXPECT_EQ(Memory::linear(FarPtr{c.segment, c.offset}), c.linear);
  }
}

TEST(MemoryTest, FarPtrPacksOffsetLowSegmentHigh) {
  constexpr FarPtr p{0x1234, 0xABCD};
  EXPECT_EQ(p.packed(), 0x1234ABCDu);
  EXPECT_EQ(FarPtr::unpacked(0x1234ABCD), p);
}

TEST(MemoryTest, AliasedAddressesShareTheirBytes) {
  Memory memory;
  memory.write8(FarPtr{0x1234, 0x0005}, 0x5A);
  EXPECT_EQ(memory.read8(FarPtr{0x1000, 0x2345}), 0x5A);
  EXPECT_EQ(memory.read8(0x12345), 0x5A);
  EXPECT_EQ(memory.read8(0x12346), 0x00);
}

TEST(MemoryTest, WordsAreLittleEndian) {
  Memory memory;
  memory.write32(0x500, 0x11223344);
  memory.write16(0x504, 0xA1B2);
  const std::array<uint8_t, 6> expected{0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(memory.read8(0x500 + i), expected[i]);
  // Starts in the middle of the first value and takes its bytes 22h 11h; the 32-bit read below
  // goes on into the second value.
  EXPECT_EQ(memory.read16(0x502), 0x1122);
  EXPECT_EQ(memory.read32(0x502), 0xA1B21122u);
}

// With A20 off, an access past FFFFFh lands at the bottom of memory instead of outside it.
TEST(MemoryTest, AccessesPastOneMegabyteWrap) {
  Memory memory;
  memory.write16(0xFFFFF, 0xBBAA);
  EXPECT_EQ(memory.read8(0xFFFFF), 0xAA);
  EXPECT_EQ(memory.read8(0x00000), 0xBB);
  EXPECT_EQ(memory.read8(Memory::linear(0xFFFF, 0x0010)), 0xBB);  // FFFF:0010 is 0000:0000
  EXPECT_EQ(memory.read8(0x00001), 0x00);

  std::vector<uint8_t> block(16);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i + 1);
  memory.write(FarPtr{0xFFFF, 0x0008}, block);  // linear FFFF8h: 8 bytes at the top, 8 at 0
  EXPECT_EQ(memory.read8(0xFFFF8), 1);
  EXPECT_EQ(memory.read8(0xFFFFF), 8);
  EXPECT_EQ(memory.read8(0x00000), 9);
  EXPECT_EQ(memory.read8(0x00007), 16);

  std::vector<uint8_t> back(16);
  memory.read(FarPtr{0xFFFF, 0x0008}, back);
  EXPECT_EQ(back, block);

  // Four bytes land at FFFFCh to FFFFFh and four at 0 to 3. Address 4 must keep the 13 that the
  // block write left there, its element 12.
  memory.fill(0xFFFFC, 8, 0xEE);
  EXPECT_EQ(memory.read32(0xFFFFC), 0xEEEEEEEEu);
  EXPECT_EQ(memory.read32(0x00000), 0xEEEEEEEEu);
  EXPECT_EQ(memory.read8(0x00004), 13);
}

}  // namespace
}  // namespace pc
