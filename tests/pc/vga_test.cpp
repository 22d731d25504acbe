// The VGA: BIOS mode 13h and its palette, planar and chained memory, latches, CRTC protection,
// the DAC's ports, the picture's size from the CRTC, and the BIOS character patterns.
#include <gtest/gtest.h>

#include "pc/font.hpp"
#include "pc/hosts/headless.hpp"
#include "pc/machine.hpp"

namespace pc {
namespace {

// Each test starts on a rebuilt machine already in mode 13h, so register, latch and palette
// changes made by one test cannot reach the next.
class VgaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_machine();
    machine().attach_host(make_headless_host(""));
    ASSERT_TRUE(machine().vga.set_bios_mode(0x13));
  }
  Vga& vga() { return machine().vga; }
  // Writes an indexed register: the index goes to the port and the value to the port after it.
  // This fits the sequencer (3C4h), the graphics controller (3CEh) and the CRTC (3D4h). The DAC
  // works differently, so the tests drive its ports directly.
  void out(uint16_t port, uint8_t index, uint8_t value) {
    machine().out8(port, index);
    machine().out8(static_cast<uint16_t>(port + 1), value);
  }
};

TEST_F(VgaTest, Mode13HasTheDefaultPaletteAndA320By200Picture) {
  const struct {
    uint8_t index;
    Vga::Rgb rgb;
  } cases[] = {{0, {0, 0, 0}},      {1, {0, 0, 42}},     {6, {42, 21, 0}},   {7, {42, 42, 42}},
               {9, {21, 21, 63}},   {15, {63, 63, 63}},  {16, {0, 0, 0}},    {31, {63, 63, 63}},
               {32, {0, 0, 63}},    {40, {63, 0, 0}},    {56, {31, 31, 63}}, {104, {0, 0, 28}},
               {240, {11, 16, 11}}, {245, {11, 15, 16}}, {248, {0, 0, 0}}};
  for (const auto& c : cases) EXPECT_EQ(vga().dac(c.index), c.rgb) << int(c.index);
  EXPECT_EQ(vga().display_width(), 320);
  EXPECT_EQ(vga().display_height(), 200);
  EXPECT_FALSE(vga().set_bios_mode(0x12));
}

TEST_F(VgaTest, ChainedWritesShowAtTheirLinearPosition) {
  machine().out8(0x3C8, 9);
  for (uint8_t v : {63, 0, 0}) machine().out8(0x3C9, v);
  // Offset 2245 is column 5 of row 7, since chained memory holds one byte per pixel and 320 per
  // row.
  vga().write_memory(7 * 320 + 5, 9);
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  vga().render(pixels, w, h);
  ASSERT_EQ(w * h, 320 * 200);
  // The DAC's 6-bit 63 comes out as a full FFh, with red in the top byte of 0xRRGGBB.
  EXPECT_EQ(pixels[7 * 320 + 5], 0xFF0000u);
  EXPECT_EQ(pixels[7 * 320 + 4], 0u);
  EXPECT_EQ(vga().read_memory(7 * 320 + 5), 9);
}

TEST_F(VgaTest, UnchainedPlanesFollowMapMaskAndReadMap) {
  out(0x3C4, 0x04, 0x06);  // chain-4 off
  out(0x3C4, 0x02, 0x05);  // planes 0 and 2
  vga().write_memory(100, 0xAB);
  EXPECT_EQ(vga().plane_byte(0, 100), 0xAB);
  EXPECT_EQ(vga().plane_byte(1, 100), 0x00);
  EXPECT_EQ(vga().plane_byte(2, 100), 0xAB);
  // Reads take their plane from the read map register; the map mask only governs writes.
  out(0x3CE, 0x04, 2);
  EXPECT_EQ(vga().read_memory(100), 0xAB);
  out(0x3CE, 0x04, 1);
  EXPECT_EQ(vga().read_memory(100), 0x00);
}

TEST_F(VgaTest, BitMaskZeroWritesTheLatches) {
  out(0x3C4, 0x04, 0x06);
  out(0x3C4, 0x02, 0x0F);
  // A different byte in each plane (1, 2, 3, 4) lets the final check tell which latch reached
  // which plane.
  for (int p = 0; p < 4; ++p) {
    out(0x3C4, 0x02, static_cast<uint8_t>(1 << p));
    vga().write_memory(10, static_cast<uint8_t>(p + 1));
  }
  // Read only for its side effect: it fills the four latches with 1, 2, 3, 4.
  vga().read_memory(10);
  // With no bit set in the mask, every bit comes from the latches, so the EEh written below must
  // not appear anywhere.
  out(0x3CE, 0x08, 0x00);
  out(0x3C4, 0x02, 0x0B);  // plane 2 keeps its byte
  vga().write_memory(20, 0xEE);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(vga().plane_byte(p, 20), p == 2 ? 0 : p + 1) << p;
}

TEST_F(VgaTest, CrtcProtectionKeepsTheTimingRegisters) {
  // Bit 7 of register 11h locks registers 0 to 7. Register 11h itself stays writable, which is how
  // the lock is lifted again below.
  out(0x3D4, 0x11, 0x8E);  // protected
  out(0x3D4, 0x01, 0x59);
  out(0x3D4, 0x07, 0xFF);
  EXPECT_EQ(vga().crtc(0x01), 0x4F);
  EXPECT_EQ(vga().crtc(0x07), 0x1F);  // bit 4 of the overflow is writable anyway, and was set
  out(0x3D4, 0x11, 0x0E);
  out(0x3D4, 0x01, 0x59);
  EXPECT_EQ(vga().crtc(0x01), 0x59);
}

TEST_F(VgaTest, PictureSizeFollowsDisplayEndOffsetAndScanLines) {
  // Lifts the protection; otherwise the writes to registers 01h and 07h in the loop would be
  // ignored.
  out(0x3D4, 0x11, 0x0E);
  const struct {
    uint8_t horizontal_end, vertical_end, overflow, max_scan;
    int width, height;
  } cases[] = {
      {0x4F, 0x8F, 0x1F, 0x41, 320, 200},  // mode 13h: doubled lines
      {0x59, 0xDF, 0x3E, 0x40, 360, 480},  // the same lines shown once, bit 8 from the overflow
      {0x4F, 0xDF, 0x3E, 0x41, 320, 240},
      {0x4F, 0x8F, 0x1F, 0xC0, 320, 200},  // double scan
  };
  for (const auto& c : cases) {
    out(0x3D4, 0x01, c.horizontal_end);
    out(0x3D4, 0x12, c.vertical_end);
    out(0x3D4, 0x07, c.overflow);
    out(0x3D4, 0x09, c.max_scan);
    EXPECT_EQ(vga().display_width(), c.width);
    EXPECT_EQ(vga().display_height(), c.height);
  }
}

TEST_F(VgaTest, DacTakesThreeSixBitComponentsAndAdvances) {
  const Vga::Rgb before = vga().dac(201);
  machine().out8(0x3C8, 200);
  // The top two bits are dropped, so FFh is stored as 63 and 40h as 0. The first three bytes
  // complete entry 200; the last two wait for a third.
  for (uint8_t v : {0xFF, 0x40, 0x3F, 1, 2}) machine().out8(0x3C9, v);
  EXPECT_EQ(vga().dac(200), (Vga::Rgb{63, 0, 63}));
  EXPECT_EQ(vga().dac(201), before);  // two components only: not yet written
  machine().out8(0x3C9, 3);
  EXPECT_EQ(vga().dac(201), (Vga::Rgb{1, 2, 3}));
  machine().out8(0x3C7, 200);
  EXPECT_EQ(machine().in8(0x3C9), 63);
  EXPECT_EQ(machine().in8(0x3C9), 0);
  EXPECT_EQ(machine().in8(0x3C9), 63);
  EXPECT_EQ(machine().in8(0x3C9), 1);
}

TEST_F(VgaTest, FontServiceGivesTheCodePagePatterns) {
  const Cp437Font& font = cp437_font(8);
  ASSERT_TRUE(font.loaded);
  for (const uint8_t table : {3, 4}) {
    Regs r;
    r.ax = 0x1130;
    r.set_bh(table);
    machine().int86(0x10, r);
    EXPECT_EQ(r.cx, 8);
    // Table 3 holds characters 0 to 127 and table 4 the upper half, each pattern taking 8
    // consecutive bytes from ES:BP.
    const uint8_t first = table == 3 ? 0 : 128;
    for (int ch = 0; ch < 128; ++ch)
      for (int row = 0; row < 8; ++row)
        ASSERT_EQ(machine().memory.read8(FarPtr{r.es, static_cast<uint16_t>(r.bp + ch * 8 + row)}),
                  font.glyph(static_cast<uint8_t>(first + ch))[row])
            << ch << " " << row;
  }
}

}  // namespace
}  // namespace pc
