// The graphics layer on the emulated VGA: the mode's validation, blocks, lines, text, copies.
#include "colourwheel/UnchainedVga.hpp"

#include <gtest/gtest.h>

#include "pc/font.hpp"
#include "pc/hosts/headless.hpp"
#include "pc/machine.hpp"

namespace tintorix {
namespace {

// The empty script means no mouse or key events arrive. A reset machine is in text mode 3, which
// the refusal cases rely on.
void fresh_machine() {
  pc::reset_machine();
  pc::machine().attach_host(pc::make_headless_host(""));
}

// The tests share a one-page mode of 360 by 554 pixels, taller than the 480 lines displayed.
class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_machine();
    ASSERT_TRUE(set_unchained_mode(7, 360, 554, 1));
  }
  // What the planes hold at a pixel, seen without the layer.
  static uint8_t pixel(int x, int y) {
    // Four neighbouring pixels share one address, one in each plane, and a line takes 360 / 4 = 90
    // bytes. Pixel (5, 7) is in plane 1 at offset 7 x 90 + 1 = 631.
    return pc::machine().vga.plane_byte(x & 3, static_cast<uint16_t>(y * 90 + x / 4));
  }
};

// Besides the minimum of 360 by 480, all pages together must fit the 65536 addresses of a plane.
// At 90 bytes a line, 728 lines take 65520 and fit, 729 take 65610 and do not; two pages of 554
// lines would need 99720.
TEST(UnchainedMode, Validation) {
  const struct {
    int mode, width, height, pages;
    bool ok;
  } cases[] = {
      {7, 360, 554, 1, true},  {7, 360, 554, 2, false},  {7, 552, 554, 1, false},
      {7, 360, 729, 1, false}, {7, 360, 728, 1, true},   {7, 367, 480, 1, true},
      {7, 359, 480, 1, false}, {7, 360, 479, 1, false},  {7, 360, 554, 0, false},
      {8, 360, 554, 1, false}, {-1, 360, 554, 1, false}, {7, 544, 480, 1, true},
      {7, 544, 728, 1, false},  // 97 KB
  };
  for (const auto& c : cases) {
    fresh_machine();
    EXPECT_EQ(set_unchained_mode(c.mode, c.width, c.height, c.pages), c.ok)
        << c.mode << " " << c.width << "x" << c.height << " pages " << c.pages;
    EXPECT_EQ(pc::machine().video.mode(), c.ok ? 0x13 : 3);  // nothing changed on a refusal
  }
  // A width that is no multiple of 8 is rounded down: 367 / 8 = 45, the value of the CRTC offset
  // register, which counts pairs of bytes here. That makes 90 bytes a line and 90 x 554 = 49860 a
  // page.
  fresh_machine();
  ASSERT_TRUE(set_unchained_mode(7, 367, 554, 1));
  EXPECT_EQ(screen_state().bytes_per_line, 90);
  EXPECT_EQ(screen_state().page_size, 49860u);
  EXPECT_EQ(pc::machine().vga.crtc(0x13), 45);
}

TEST_F(LayerTest, ThePictureIs360By480FromTheRegisters) {
  EXPECT_EQ(pc::machine().vga.display_width(), 360);
  EXPECT_EQ(pc::machine().vga.display_height(), 480);
  fill_block(5, 7, 5, 7, 3);
  set_dac(3, 0, 63, 0);
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  pc::machine().vga.render(pixels, w, h);
  // Rendered pixels are 0xRRGGBB, with the six-bit level 63 widened to 255.
  EXPECT_EQ(pixels[7 * 360 + 5], 0x00FF00u);
  EXPECT_EQ(pixels[7 * 360 + 6], 0x000000u);
}

TEST_F(LayerTest, BlocksFillTheSameRectangleFromEitherCorner) {
  const struct {
    int x1, y1, x2, y2;
  } corners[] = {{3, 10, 13, 12}, {13, 12, 3, 10}, {13, 10, 3, 12}, {3, 12, 13, 10}};
  // A new colour for every case keeps an earlier fill from passing for the current one. Columns 3
  // to 13 cover a partial group of four at each end and whole groups between, and the loops look
  // one row or more past every edge.
  uint8_t colour = 1;
  for (const auto& c : corners) {
    fill_block(c.x1, c.y1, c.x2, c.y2, colour);
    for (int y = 9; y <= 13; ++y)
      for (int x = 0; x <= 16; ++x) {
        const bool inside = x >= 3 && x <= 13 && y >= 10 && y <= 12;
        EXPECT_EQ(pixel(x, y) == colour, inside) << x << "," << y;
      }
    ++colour;
  }
  // Here the left and right edge masks apply to the same byte and must be combined, or pixel 4 or
  // 7 would be overwritten.
  fill_block(5, 0, 6, 0, 9);  // both ends in one group of four
  EXPECT_EQ(pixel(4, 0), 0);
  EXPECT_EQ(pixel(5, 0), 9);
  EXPECT_EQ(pixel(6, 0), 9);
  EXPECT_EQ(pixel(7, 0), 0);
}

TEST_F(LayerTest, LinesIncludeBothEndsAndStepByTheAccumulator) {
  // The step is 196605 div 10 = 19660. From 32768 the sum reaches 72088 at x 2 and carries,
  // leaving 6552; at x 5 it is 65532, just short of a carry, which therefore comes at x 6. A
  // factor of 65536 without truncation would carry at x 5 already.
  draw_line(10, 3, 0, 0, 5);  // drawn from the end with the smaller y
  // 11 pixels along x; the fraction 3 x 65535 div 10 added to one half carries at x 2, 6 and 9.
  const int expected_y[11] = {0, 0, 1, 1, 1, 1, 2, 2, 2, 3, 3};
  for (int x = 0; x <= 10; ++x)
    for (int y = 0; y <= 3; ++y) EXPECT_EQ(pixel(x, y) == 5, expected_y[x] == y) << x << "," << y;
  draw_line(20, 30, 20, 20, 6);
  for (int y = 20; y <= 30; ++y) EXPECT_EQ(read_point(20, y), 6);
  draw_line(40, 10, 30, 20, 7);
  EXPECT_EQ(read_point(40, 10), 7);
  EXPECT_EQ(read_point(30, 20), 7);
  EXPECT_EQ(read_point(35, 15), 7);
}

TEST_F(LayerTest, DacKeepsTheLowSixBits) {
  set_dac(17, -1, 64, 0x7F);
  EXPECT_EQ(pc::machine().vga.dac(17), (pc::Vga::Rgb{63, 0, 63}));
}

TEST_F(LayerTest, CharacterCodesFromTheSecondTable) {
  const pc::Cp437Font& font = pc::cp437_font(8);
  ASSERT_TRUE(font.loaded);
  // Where char is signed, 200 is stored as a negative value, so the layer has to treat it as
  // unsigned to find the glyph. The zero ends the text before the given length of 4 is used up.
  const char text[] = {static_cast<char>(200), 'A', 0, 'B'};
  print_text(text, 4, 16, 40, 9, 2);
  const pc::Memory& memory = pc::machine().memory;
  for (int row = 0; row < 8; ++row) {
    // Pattern 72 of the second table is character 200 of the code page.
    const uint8_t bits = memory.read8(pc::Memory::linear(screen_state().font_high) + 72 * 8 + row);
    EXPECT_EQ(bits, font.glyph(200)[row]);
    for (int col = 0; col < 8; ++col) {
      EXPECT_EQ(read_point(16 + col, 40 + row), (bits & (0x80 >> col)) ? 9 : 2);
      EXPECT_EQ(read_point(24 + col, 40 + row), (font.glyph('A')[row] & (0x80 >> col)) ? 9 : 2);
    }
  }
  EXPECT_EQ(read_point(32, 40), 0);  // stopped at the zero
  fill_block(0, 60, 20, 70, 4);
  // Clear bits of the pattern leave the block's colour 4 in place, where print_text would paint a
  // background.
  print_text_transparent("A", 1, 0, 60, 8);
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col)
      EXPECT_EQ(read_point(col, 60 + row), (font.glyph('A')[row] & (0x80 >> col)) ? 8 : 4);
}

TEST_F(LayerTest, CopiesKeepAlignmentOrCopyNothing) {
  // Each column carries its own x as its colour, so a copied pixel tells which column it came
  // from.
  for (int x = 13; x <= 30; ++x) fill_block(x, 5, x, 8, static_cast<uint8_t>(x));
  // Source and target must agree in x modulo 4, that is, in plane: 13 and 14 do not, while 13 and
  // 17 below do.
  EXPECT_FALSE(copy_block(0, 13, 5, 30, 8, 0, 14, 100));
  for (int x = 0; x < 40; ++x) EXPECT_EQ(read_point(x, 100), 0);
  EXPECT_FALSE(copy_block(1, 13, 5, 30, 8, 0, 13, 100));  // one page only
  EXPECT_FALSE(copy_block(0, 13, 5, 30, 8, 1, 13, 100));

  fill_block(0, 200, 50, 210, 77);
  ASSERT_TRUE(copy_block(0, 13, 5, 30, 8, 0, 17, 200));
  // Pixels 16 and 35 share groups of four with the copied columns 17 to 34 and must keep 77.
  for (int x = 12; x <= 35; ++x) {
    const bool copied = x >= 17 && x <= 34;
    EXPECT_EQ(read_point(x, 200), copied ? x - 4 : 77) << x;
    EXPECT_EQ(read_point(x, 203), copied ? x - 4 : 77) << x;
  }
  EXPECT_EQ(read_point(20, 204), 77);
  // With a mask left at 0, later writes would take every bit from the latches instead of the
  // written byte.
  EXPECT_EQ(pc::machine().vga.graphics(0x08), 0xFF);  // the bit mask is given back
}

TEST_F(LayerTest, PagesBeyondTheCountAreIgnored) {
  set_active_page(3);
  EXPECT_EQ(screen_state().active_page, 0);
  EXPECT_EQ(screen_state().active_start, 0);
}

TEST_F(LayerTest, MouseServicesInPixels) {
  set_horizontal_range(1, 348);
  set_vertical_range(1, 468);
  // Ranges are inclusive, and a position outside them is pulled to the nearest limit.
  place_pointer(400, 0);
  const MouseReading m = read_mouse();
  EXPECT_EQ(m.x, 348);
  EXPECT_EQ(m.y, 1);
  EXPECT_EQ(m.buttons, 0);
}

}  // namespace
}  // namespace tintorix
