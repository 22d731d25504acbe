// Text output and framed windows: positions, wrapping, frame styles, drawing order, shadows.
#include "reader/screen/Grafik.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "reader/screen/Qvideo.hpp"
#include "tests/reader/reader_fixture.hpp"

namespace volumina {
namespace {

using testing::AttrAt;
using testing::BootHeadless;
using testing::CharAt;
using testing::RowText;

// A box in 1Fh everywhere.
FrameBox Blue(FrameBox box) {
  box.upper_attribute = box.interior_attribute = box.lower_attribute = 0x1F;
  return box;
}

class GrafikTest : public ::testing::Test {
 protected:
  void SetUp() override {
    probe_ = BootHeadless("", /*mouse=*/false);
    ClearScreen(0x0E);
  }
  testing::ProbeHost* probe_ = nullptr;
};

TEST_F(GrafikTest, WriteStringWrapsAtColumn80AndLeavesTheCursorOff) {
  SetCursorShape(6, 7);
  WriteString("abc", 5, 79, 0x1F);
  EXPECT_EQ(CharAt(5, 79), 'a');
  EXPECT_EQ(CharAt(5, 80), 'b');
  EXPECT_EQ(CharAt(6, 1), 'c');
  EXPECT_EQ(AttrAt(6, 1), 0x1F);
  EXPECT_EQ(AttrAt(6, 2), 0x0E);
  EXPECT_FALSE(pc::machine().video.cursor_visible());
  EXPECT_EQ(pc::machine().video.cursor_row(), 5);  // on the last character written
  EXPECT_EQ(pc::machine().video.cursor_col(), 0);
}

TEST_F(GrafikTest, WriteStringStopsAtNulOrLengthAndBelowTheScreen) {
  SetCursorShape(6, 7);
  WriteString(std::string_view("\0abc", 4), 3, 3, 0x70);
  EXPECT_EQ(RowText(3, 3, 3), "   ");
  EXPECT_FALSE(pc::machine().video.cursor_visible());

  const char name[5] = {'N', 'O', 'M', 'S', '!'};  // a full array has no NUL
  WriteString({name, sizeof name}, 4, 1, 0x70);
  EXPECT_EQ(RowText(4, 1, 6), "NOMS! ");

  WriteString("ab\0cd", 0, 0, 0x70);  // row and column 0 count as 1
  EXPECT_EQ(RowText(1, 1, 4), "ab  ");

  WriteString("xyz", 25, 79, 0x70);  // the third character would fall below row 25
  EXPECT_EQ(RowText(25, 79, 2), "xy");
  EXPECT_EQ(CharAt(1, 1), 'a');
}

TEST_F(GrafikTest, WriteRepeatedRunsOntoTheNextRows) {
  WriteRepeated('*', 2, 78, 0x4F, 5);
  EXPECT_EQ(RowText(2, 77, 4), " ***");
  EXPECT_EQ(RowText(3, 1, 3), "** ");
  EXPECT_EQ(AttrAt(3, 2), 0x4F);
  WriteRepeated('#', 7, 7, 0x4F, 0);
  EXPECT_EQ(CharAt(7, 7), ' ');
  EXPECT_EQ(AttrAt(7, 7), 0x0E);
  WriteRepeated('-', 25, 75, 0x4F, 500);  // stops at the end of the screen
  EXPECT_EQ(RowText(25, 74, 7), " ------");
  EXPECT_EQ(CharAt(1, 1), ' ');
}

TEST_F(GrafikTest, DrawFrameWithShadow) {
  DrawFrame({.top = 2,
             .left = 10,
             .height = 3,
             .width = 60,
             .upper_attribute = 0x1F,
             .interior_attribute = 0x1F,
             .lower_attribute = 0x10});
  EXPECT_EQ(CharAt(2, 10), 0xDA);
  EXPECT_EQ(CharAt(2, 11), 0xC4);
  EXPECT_EQ(CharAt(2, 69), 0xBF);
  EXPECT_EQ(CharAt(3, 10), 0xB3);
  EXPECT_EQ(CharAt(3, 69), 0xB3);
  EXPECT_EQ(CharAt(4, 10), 0xC0);
  EXPECT_EQ(CharAt(4, 69), 0xD9);
  EXPECT_EQ(RowText(3, 11, 58), std::string(58, ' '));
  for (int c = 10; c <= 69; ++c) {
    EXPECT_EQ(AttrAt(2, c), 0x1F) << c;  // the whole top row, corners too
    EXPECT_EQ(AttrAt(4, c), 0x10) << c;
  }
  EXPECT_EQ(AttrAt(3, 10), 0x1F);
  EXPECT_EQ(AttrAt(3, 30), 0x1F);
  EXPECT_EQ(AttrAt(3, 69), 0x10);
  // Shadow: column 70 of rows 3 and 4, row 5 from column 11 to 70; nothing else.
  EXPECT_EQ(AttrAt(2, 70), 0x0E);
  EXPECT_EQ(AttrAt(3, 70), 0x07);
  EXPECT_EQ(AttrAt(4, 70), 0x07);
  EXPECT_EQ(AttrAt(5, 10), 0x0E);
  for (int c = 11; c <= 70; ++c) EXPECT_EQ(AttrAt(5, c), 0x07) << c;
  EXPECT_EQ(AttrAt(5, 71), 0x0E);
  EXPECT_EQ(AttrAt(3, 71), 0x0E);
}

TEST_F(GrafikTest, ShadowKeepsTheCharactersUnderIt) {
  WriteString("OMBRE", 6, 4, 0x4E);
  DrawFrame({.top = 2, .left = 2, .height = 4, .width = 10, .upper_attribute = 0x70, .style = 2});
  EXPECT_EQ(RowText(6, 4, 5), "OMBRE");
  EXPECT_EQ(AttrAt(6, 4), 0x07);
  EXPECT_EQ(AttrAt(6, 3), 0x07);
  EXPECT_EQ(AttrAt(6, 2), 0x0E);
}

TEST_F(GrafikTest, EveryFrameStyleHasItsBoxCharacters) {
  const struct {
    int style;
    std::array<uint8_t, 8> chars;  // TL TR BL BR top bottom left right
  } cases[] = {
      {1, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3}},
      {2, {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA}},
      {3, {0xDA, 0xB7, 0xD4, 0xBC, 0xC4, 0xCD, 0xB3, 0xBA}},
      {4, {0xC9, 0xB8, 0xD3, 0xD9, 0xCD, 0xC4, 0xBA, 0xB3}},
      {5, {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xC4, 0xBA, 0xBA}},
      {6, {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3}},
      {7, {0xDB, 0xDB, 0xDF, 0xDF, 0xDB, 0xDF, 0xDB, 0xDB}},
      {8, {0xDC, 0xDC, 0xDF, 0xDF, 0xC4, 0xDF, 0xDB, 0xDB}},
      {0, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
      {9, {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
  };
  for (const auto& c : cases) {
    ClearScreen(0x0E);
    DrawFrame({.top = 3,
               .left = 5,
               .height = 4,
               .width = 6,
               .upper_attribute = 0x1F,
               .interior_attribute = 0x2F,
               .lower_attribute = 0x3F,
               .style = c.style});
    const std::array<uint8_t, 8> drawn = {CharAt(3, 5), CharAt(3, 10), CharAt(6, 5), CharAt(6, 10),
                                          CharAt(3, 7), CharAt(6, 7),  CharAt(4, 5), CharAt(5, 10)};
    EXPECT_EQ(drawn, c.chars) << "style " << c.style;
    // The inside and the shadow are drawn whatever the style.
    EXPECT_EQ(AttrAt(4, 6), 0x2F) << "style " << c.style;
    EXPECT_EQ(AttrAt(7, 11), 0x07) << "style " << c.style;
  }
}

TEST_F(GrafikTest, SmallFramesAreTwoCellsAtLeast) {
  DrawFrame(Blue({.top = 2, .left = 2, .height = 1, .width = 1}));
  EXPECT_EQ(RowText(2, 2, 2), "\xDA\xBF");
  EXPECT_EQ(RowText(3, 2, 2), "\xC0\xD9");
  EXPECT_EQ(AttrAt(2, 4), 0x07);  // height 2: the cell beside the top-right corner is shaded too
  EXPECT_EQ(AttrAt(3, 4), 0x07);
  EXPECT_EQ(AttrAt(4, 3), 0x07);
  EXPECT_EQ(AttrAt(4, 4), 0x07);
  EXPECT_EQ(AttrAt(4, 2), 0x0E);
}

TEST_F(GrafikTest, FramesAtTheScreenEdges) {
  // Right edge at column 80: frame, but no side shadow; corner shadow would be column 81.
  DrawFrame(Blue({.top = 2, .left = 71, .height = 4, .width = 10}));
  EXPECT_EQ(CharAt(2, 80), 0xBF);
  EXPECT_EQ(AttrAt(6, 80), 0x07);
  EXPECT_EQ(AttrAt(6, 72), 0x07);
  EXPECT_EQ(AttrAt(3, 1), 0x0E);  // no shadow wrapped onto the next row
  EXPECT_EQ(AttrAt(6, 1), 0x0E);

  // Right edge at column 79: corner and bottom shadow reach column 80, the side shadow does not.
  ClearScreen(0x0E);
  DrawFrame(Blue({.top = 2, .left = 70, .height = 4, .width = 10}));
  EXPECT_EQ(AttrAt(3, 80), 0x0E);
  EXPECT_EQ(AttrAt(4, 80), 0x0E);
  EXPECT_EQ(AttrAt(5, 80), 0x07);
  EXPECT_EQ(AttrAt(6, 80), 0x07);

  // Bottom row 25: no shadow row below it.
  ClearScreen(0x0E);
  DrawFrame(Blue({.top = 22, .left = 2, .height = 4, .width = 10}));
  EXPECT_EQ(CharAt(25, 2), 0xC0);
  EXPECT_EQ(AttrAt(25, 12), 0x07);
  EXPECT_EQ(AttrAt(1, 3), 0x0E);
}

TEST_F(GrafikTest, FramesThatDoNotFitAreNotDrawn) {
  const pc::Machine& m = pc::machine();
  const std::vector<uint8_t> before(m.video.text_memory(), m.video.text_memory() + 4000);
  DrawFrame(Blue({.top = 2, .left = 72, .height = 4, .width = 10}));
  DrawFrame(Blue({.top = 23, .left = 2, .height = 4, .width = 10}));
  DrawFrame(Blue({.top = 1, .left = 1, .height = 26, .width = 80, .shadow = false}));
  const std::vector<uint8_t> after(m.video.text_memory(), m.video.text_memory() + 4000);
  EXPECT_EQ(before, after);
  DrawFrame(
      Blue({.top = 1, .left = 1, .height = 25, .width = 80, .style = 2}));  // the whole screen fits
  EXPECT_EQ(CharAt(1, 1), 0xC9);
  EXPECT_EQ(CharAt(25, 80), 0xBC);
}

// The order in which rows first change on screen while a frame is drawn.
std::vector<int> RowOrderOfDrawing(testing::ProbeHost* probe, int top, int height) {
  ClearScreen(0x0E);
  std::vector<int> order;
  std::array<uint8_t, 4000> last{};
  const auto look = [&] {
    const uint8_t* memory = pc::machine().video.text_memory();
    for (int row = 0; row < 25; ++row) {
      for (int i = row * 160; i < row * 160 + 160; ++i) {
        if (memory[i] != last[static_cast<size_t>(i)]) {
          if (std::find(order.begin(), order.end(), row + 1) == order.end())
            order.push_back(row + 1);
          break;
        }
      }
    }
    std::copy_n(memory, 4000, last.begin());
  };
  look();
  order.clear();
  probe->on_clock = look;
  DrawFrame(Blue({.top = top, .left = 5, .height = height, .width = 20, .shadow = false}));
  look();
  probe->on_clock = nullptr;
  return order;
}

TEST_F(GrafikTest, SidesAreDrawnFromTheMiddleOutwardThenTopAndBottom) {
  EXPECT_EQ(RowOrderOfDrawing(probe_, 2, 7), (std::vector<int>{5, 6, 4, 7, 3, 2, 8}));
  // Even height: the upper half stops at the row under the top while the lower one runs on.
  EXPECT_EQ(RowOrderOfDrawing(probe_, 2, 8), (std::vector<int>{5, 6, 4, 7, 3, 8, 2, 9}));
  EXPECT_EQ(RowOrderOfDrawing(probe_, 10, 2), (std::vector<int>{10, 11}));
}

TEST_F(GrafikTest, VideoModeFollowsTheBios) {
  EXPECT_EQ(GetVideoMode(), 3);
  SetVideoMode(7);
  EXPECT_EQ(GetVideoMode(), 7);
  SetVideoMode(1);
  EXPECT_EQ(GetVideoMode(), 1);
  SetVideoMode(3);
  EXPECT_EQ(GetVideoMode(), 3);
}

}  // namespace
}  // namespace volumina
