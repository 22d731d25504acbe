// Pictures in a terminal: where the 4:3 picture lies in cells, the half blocks' colours, the
// pointer mapped back, sixel images (decoded again here), and the terminal's answers.
#include "pc/hosts/term_graphics.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace pc {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

TermPicture picture(int w, int h, std::vector<uint32_t> pixels) {
  return TermPicture{w, h, std::move(pixels)};
}

TEST(HalfBlocks, ThePictureFillsTheMiddleAtFourThree) {
  const struct {
    int columns, rows, pw, ph;
    MonitorFit fit;  // in half-cell units: a cell is one wide and two tall
  } cases[] = {
      {80, 25, 360, 480, {6, 0, 67, 50}},    // Tintorix's mode: 67 columns of 25 rows
      {120, 40, 360, 480, {6, 0, 107, 80}},  // a larger terminal: still as tall as it
      {80, 25, 320, 200, {6, 0, 67, 50}},    // every mode takes the same shape
      {200, 30, 640, 480, {60, 0, 80, 60}},  // a wide terminal: pillar-boxed
      {40, 60, 640, 400, {0, 45, 40, 30}},   // a tall one: letter-boxed
  };
  for (const auto& c : cases) {
    const MonitorFit fit = half_block_fit(c.columns, c.rows, c.pw, c.ph);
    EXPECT_EQ(fit.left, c.fit.left) << c.columns << "x" << c.rows;
    EXPECT_EQ(fit.top, c.fit.top) << c.columns << "x" << c.rows;
    EXPECT_EQ(fit.width, c.fit.width) << c.columns << "x" << c.rows;
    EXPECT_EQ(fit.height, c.fit.height) << c.columns << "x" << c.rows;
  }
  // Cells as tall as wide (a terminal that says so): the picture takes half as many columns.
  const MonitorFit square = half_block_fit(80, 25, 360, 480, 1.0);
  EXPECT_EQ(square.height, 50);
  EXPECT_EQ(square.width, 33);
}

TEST(HalfBlocks, EachHalfIsTheAverageUnderItAndBlackOutside) {
  // A 4 x 2 picture in 2 x 2 half-cell units from half-cell (1, 1): the first row of cells has
  // only its bottom half in the picture, the second only its top half.
  const TermPicture p = picture(4, 2, {kRed, kRed, kGreen, kBlue, kBlue, kBlue, kWhite, kWhite});
  const HalfBlocks b = half_blocks(p, MonitorFit{1, 1, 2, 2});
  EXPECT_EQ(b.left, 1);
  EXPECT_EQ(b.top, 0);
  ASSERT_EQ(b.columns, 2);
  ASSERT_EQ(b.rows, 2);
  EXPECT_EQ(b.at(0, 0), (HalfBlockCell{0, kRed}));
  EXPECT_EQ(b.at(1, 0), (HalfBlockCell{0, 0x008080}));  // green and blue, averaged
  EXPECT_EQ(b.at(0, 1), (HalfBlockCell{kBlue, 0}));
  EXPECT_EQ(b.at(1, 1), (HalfBlockCell{kWhite, 0}));

  // Enlarged: every unit takes its one pixel.
  const HalfBlocks big = half_blocks(picture(1, 2, {kRed, kBlue}), MonitorFit{0, 0, 3, 4});
  ASSERT_EQ(big.rows, 2);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(big.at(c, 0), (HalfBlockCell{kRed, kRed}));
    EXPECT_EQ(big.at(c, 1), (HalfBlockCell{kBlue, kBlue}));
  }
  EXPECT_TRUE(half_blocks(p, MonitorFit{}).cells.empty());
}

TEST(HalfBlocks, ThePointerUnderACellIsAPixelThatCellShows) {
  for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{120, 40}, std::pair{100, 30}}) {
    const MonitorFit fit = half_block_fit(columns, rows, 360, 480);
    for (int r = 0; r < rows; ++r)
      for (int c = fit.left; c < fit.left + fit.width; ++c) {
        const PicturePoint p = half_block_pointer(c, r, fit, 360, 480);
        // The cell's columns of pixels, and its two halves' rows.
        const int x0 = (c - fit.left) * 360 / fit.width, x1 = (c - fit.left + 1) * 360 / fit.width;
        const int y0 = (2 * r - fit.top) * 480 / fit.height;
        const int y1 = (2 * r + 2 - fit.top) * 480 / fit.height;
        ASSERT_TRUE(p.x >= x0 && p.x <= std::max(x0, x1 - 1)) << c << "," << r << ": " << p.x;
        ASSERT_TRUE(p.y >= std::max(0, y0) && p.y <= std::min(479, y1)) << c << "," << r;
      }
    // Beside the picture: the nearest edge.
    EXPECT_EQ(half_block_pointer(0, 0, fit, 360, 480).x, 0);
    EXPECT_EQ(half_block_pointer(columns - 1, rows - 1, fit, 360, 480).x, 359);
  }
  // At 80 x 25 Tintorix's red lamp (x 260-270, y 439-455) is under column 56, row 24 (1-based).
  const PicturePoint lamp = half_block_pointer(55, 23, half_block_fit(80, 25, 360, 480), 360, 480);
  EXPECT_GE(lamp.x, 260);
  EXPECT_LE(lamp.x, 270);
  EXPECT_GE(lamp.y, 439);
  EXPECT_LE(lamp.y, 455);
}

// A sixel image decoded again: its size from the raster attributes and its pixels.
struct Decoded {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  bool ok = false;
};
Decoded decode_sixel(const std::string& s) {
  Decoded d;
  const std::string start = "\x1bP0;1;0q\"1;1;";
  if (s.compare(0, start.size(), start) != 0 || s.size() < 2 || s.substr(s.size() - 2) != "\x1b\\")
    return d;
  size_t i = start.size();
  const auto number = [&] {
    int v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
    return v;
  };
  d.width = number();
  if (s[i++] != ';') return d;
  d.height = number();
  d.pixels.assign(static_cast<size_t>(d.width) * static_cast<size_t>(d.height), 0x123456);
  std::map<int, uint32_t> registers;
  const auto percent = [](int v) { return static_cast<uint32_t>((v * 255 + 50) / 100); };
  int colour = 0, x = 0, band = 0;
  while (i < s.size() - 2) {
    const char ch = s[i];
    if (ch == '#') {
      ++i;
      colour = number();
      if (s[i] == ';') {
        ++i;
        if (number() != 2) return d;
        ++i;
        const int r = number();
        ++i;
        const int g = number();
        ++i;
        const int b = number();
        registers[colour] = percent(r) << 16 | percent(g) << 8 | percent(b);
      }
    } else if (ch == '$') {
      x = 0;
      ++i;
    } else if (ch == '-') {
      x = 0;
      band += 6;
      ++i;
    } else if (ch == '!' || (ch >= 63 && ch <= 126)) {
      int count = 1;
      if (ch == '!') {
        ++i;
        count = number();
      }
      const int bits = s[i++] - 63;
      if (bits < 0 || bits > 63) return d;
      for (int k = 0; k < count; ++k, ++x)
        for (int y = 0; y < 6; ++y)
          if (bits >> y & 1) {
            if (x >= d.width || band + y >= d.height) return d;
            d.pixels[static_cast<size_t>(band + y) * static_cast<size_t>(d.width) +
                     static_cast<size_t>(x)] = registers.at(colour);
          }
    } else {
      return d;
    }
  }
  d.ok = true;
  return d;
}

// Colours as the sixel's percentages give them back.
uint32_t through_percent(uint32_t c) {
  const auto channel = [](uint32_t v) { return ((v * 100 + 127) / 255 * 255 + 50) / 100; };
  return channel(c >> 16 & 255) << 16 | channel(c >> 8 & 255) << 8 | channel(c & 255);
}

TEST(Sixel, TheCellsAskedForDecodeToTheFramesPixels) {
  // A frame of 3 x 2 cells of 5 x 7 pixels, with colours that change in every direction.
  TermPicture frame = picture(15, 14, {});
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 15; ++x)
      frame.pixels.push_back(static_cast<uint32_t>((x * 17) << 16 | (y * 18) << 8 | (x ^ y) * 9));
  const struct { int c0, r0, c1, r1; } parts[] = {{0, 0, 2, 1}, {1, 1, 2, 1}, {1, 0, 1, 0}};
  for (const auto& part : parts) {
    const Decoded d = decode_sixel(sixel_encode(frame, 5, 7, part.c0, part.r0, part.c1, part.r1));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, (part.c1 - part.c0 + 1) * 5);
    ASSERT_EQ(d.height, (part.r1 - part.r0 + 1) * 7);
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        const uint32_t want =
            frame.pixels[static_cast<size_t>(part.r0 * 7 + y) * 15 + part.c0 * 5 + x];
        ASSERT_EQ(d.pixels[static_cast<size_t>(y * d.width + x)], through_percent(want))
            << x << "," << y;
      }
  }
  // More than 256 colours: a fixed cube, every pixel still drawn near its colour.
  TermPicture many = picture(40, 10, {});
  for (int i = 0; i < 400; ++i) many.pixels.push_back(static_cast<uint32_t>(i * 40503 & 0xFFFFFF));
  const Decoded d = decode_sixel(sixel_encode(many, 40, 10, 0, 0, 0, 0));
  ASSERT_TRUE(d.ok);
  for (size_t i = 0; i < d.pixels.size(); ++i)
    for (int shift : {16, 8, 0})
      ASSERT_LE(std::abs(static_cast<int>(d.pixels[i] >> shift & 255) -
                         static_cast<int>(many.pixels[i] >> shift & 255)),
                64)
          << i;
  EXPECT_EQ(sixel_encode(frame, 5, 7, 3, 0, 3, 0), "");  // beyond the frame: nothing
}

TEST(Sixel, TheImageStartsAtACellAndThePointerMapsBack) {
  // 80 x 24 cells of 10 x 20 pixels: 800 x 480; the 360 x 480 mode at 4:3 is 640 x 480 from
  // x 80, cell 8.
  const SixelLayout l = sixel_layout(80, 24, 10, 20, 360, 480);
  EXPECT_EQ(l.left, 8);
  EXPECT_EQ(l.top, 0);
  EXPECT_EQ(l.columns, 64);
  EXPECT_EQ(l.rows, 24);
  EXPECT_EQ(l.fit.left, 0);
  EXPECT_EQ(l.fit.width, 640);
  EXPECT_EQ(l.fit.height, 480);
  const TermPicture p = picture(2, 1, {kRed, kBlue});
  const SixelLayout small = sixel_layout(7, 3, 4, 8, 2, 1);  // 28 x 24: 28 x 21 from y 1
  const TermPicture f = sixel_frame(p, small);
  ASSERT_EQ(f.width, small.columns * 4);
  ASSERT_EQ(f.height, small.rows * 8);
  EXPECT_EQ(f.pixels[0], 0u);  // above the picture: black
  EXPECT_EQ(f.pixels[static_cast<size_t>((small.fit.top + 1) * f.width + small.fit.left)], kRed);
  EXPECT_EQ(f.pixels[static_cast<size_t>((small.fit.top + 1) * f.width + small.fit.left +
                                         small.fit.width - 1)],
            kBlue);

  // The pointer: the middle of cell (8 + 32, 12) is pixel (325, 250) of the image, (182, 250).
  const PicturePoint at = sixel_pointer(40, 12, l, 360, 480);
  EXPECT_EQ(at.x, 182);
  EXPECT_EQ(at.y, 250);
  EXPECT_EQ(sixel_pointer(0, 0, l, 360, 480).x, 0);
  EXPECT_EQ(sixel_pointer(79, 23, l, 360, 480).x, 359);
}

TEST(GraphicsAnswers, TakenFromTheInputTheRestStays) {
  const struct {
    std::string bytes;
    bool attributes, sixel;
    int cell_w, cell_h;
    std::string rest;
  } cases[] = {
      {"\x1b[?62;4;6c", true, true, 0, 0, ""},
      {"\x1b[?1;2c", true, false, 0, 0, ""},  // no 4 among the parameters: no sixel
      {"\x1b[?4c", true, false, 0, 0, ""},    // 4 as the class, not an extension
      {"\x1b[6;20;10t\x1b[?64;4c", true, true, 10, 20, ""},
      {"a\x1b[Ab\x1b[?62;9c\r", true, false, 0, 0, "a\x1b[Ab\r"},  // the user's keys stay
      {"\x1b_Gi=31;OK\x1b\\\x1b[?62c", true, false, 0, 0, ""},
      {"x\x1b[?62;4", false, false, 0, 0, "x\x1b[?62;4"},  // cut: waits for the rest
      {"\x1b_Gi=31;OK", false, false, 0, 0, "\x1b_Gi=31;OK"},
  };
  for (const auto& c : cases) {
    GraphicsAnswers a;
    std::string bytes = c.bytes;
    take_graphics_answers(bytes, a);
    EXPECT_EQ(a.attributes, c.attributes) << c.bytes;
    EXPECT_EQ(a.sixel, c.sixel) << c.bytes;
    EXPECT_EQ(a.cell_w, c.cell_w) << c.bytes;
    EXPECT_EQ(a.cell_h, c.cell_h) << c.bytes;
    EXPECT_EQ(bytes, c.rest) << c.bytes;
  }
  // A cut answer completed by the next read.
  GraphicsAnswers a;
  std::string bytes = "\x1b[?62;";
  take_graphics_answers(bytes, a);
  EXPECT_FALSE(a.attributes);
  bytes += "4c";
  take_graphics_answers(bytes, a);
  EXPECT_TRUE(a.attributes);
  EXPECT_TRUE(a.sixel);
  EXPECT_EQ(bytes, "");
}

}  // namespace
}  // namespace pc
