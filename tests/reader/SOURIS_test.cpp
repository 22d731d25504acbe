// The mouse interface: presence, pointer visibility and the driver's hide counter, buttons,
// cells, and the software text pointer.
#include "reader/input/SOURIS.hpp"

#include <gtest/gtest.h>

#include "reader/core/MemvVars.hpp"
#include "reader/screen/Grafik.hpp"
#include "reader/screen/Qvideo.hpp"
#include "tests/reader/reader_fixture.hpp"

namespace volumina {
namespace {

using testing::AttrAt;
using testing::BootHeadless;
using testing::CharAt;

TEST(Souris, WithoutADriverNothingHappens) {
  BootHeadless("", /*mouse=*/false);  // any poll would find no event left and throw
  EXPECT_FALSE(vars().MousePresent);
  SetPointerVisible(true);
  EXPECT_FALSE(PointerVisible());
  WaitButtonsReleased();
  WriteString("x", 1, 1, 0x07);
  // A count of 1 means hidden and 0 means shown. Neither the request to show nor the write has
  // changed the count, since no driver is present.
  EXPECT_EQ(pc::machine().mouse.hide_count(), 1);
}

TEST(Souris, ResetFindsTheDriver) {
  BootHeadless("");
  EXPECT_TRUE(vars().MousePresent);
  // After the reset the pointer is hidden both in the reader's own state and in the driver's.
  EXPECT_FALSE(PointerVisible());
  EXPECT_FALSE(pc::machine().mouse.pointer_shown());
}

constexpr FrameBox kBox{.top = 5,
                        .left = 5,
                        .height = 5,
                        .width = 20,
                        .upper_attribute = 0x1F,
                        .interior_attribute = 0x1F,
                        .lower_attribute = 0x1F};

TEST(Souris, WritesKeepHideAndShowRequestsInPairs) {
  BootHeadless("");
  SetPointerVisible(true);
  EXPECT_TRUE(pc::machine().mouse.pointer_shown());
  WriteString("abc", 1, 1, 0x07);
  DrawFrame(kBox);
  ClearScreen(0x1F);
  // Each write may hide the pointer while it draws, but must show it again as often. One show too
  // few would leave the count above 0 and the pointer lost.
  EXPECT_EQ(pc::machine().mouse.hide_count(), 0);
  EXPECT_TRUE(PointerVisible());

  SetPointerVisible(false);
  // The driver counts every hide request, so a repeated one must not reach it. Otherwise the count
  // would be 2, and the single show below would not bring the pointer back.
  SetPointerVisible(false);
  for (int i = 0; i < 5; ++i) WriteString("abc", 2, 1, 0x07);
  DrawFrame(kBox);
  EXPECT_EQ(pc::machine().mouse.hide_count(), 1);
  SetPointerVisible(true);
  EXPECT_TRUE(pc::machine().mouse.pointer_shown());
}

TEST(Souris, HiddenBeforeEverShownStillComesBackWithOneShow) {
  BootHeadless("");
  // The pointer is already hidden after the boot, so this request must leave the count at 1.
  SetPointerVisible(false);
  WriteString("abc", 1, 1, 0x07);
  SetPointerVisible(true);
  EXPECT_TRUE(pc::machine().mouse.pointer_shown());
}

TEST(Souris, TheReadersPointerInvertsTheBackground) {
  BootHeadless("");
  SetHorizontalRange(0, 639);
  SetVerticalRange(0, 199);
  // The first mask, FFFFh, keeps character and attribute. The second flips bits 4-6 of the
  // attribute, which is the high byte of the cell.
  SetTextPointer(0, 0xFFFF, 0x7000);
  ClearScreen(0x1F);
  WriteString("K", 3, 5, 0x1F);
  WriteString("L", 3, 6, 0x07);
  // Positions are in pixels, 8 to a cell and counted from 0: column 5 of row 3 is (32, 16).
  SetPointerPosition(4 * 8, 2 * 8);
  SetPointerVisible(true);
  EXPECT_EQ(CharAt(3, 5), 'K');
  // 1Fh with 70h flipped gives 6Fh; the foreground digit F is untouched.
  EXPECT_EQ(AttrAt(3, 5), 0x6F);  // blue background shows brown
  // A write under the pointer is drawn without it and the pointer put back over it.
  WriteString("M", 3, 5, 0x0F);
  EXPECT_EQ(CharAt(3, 5), 'M');
  EXPECT_EQ(AttrAt(3, 5), 0x7F);  // black shows grey
  SetPointerPosition(5 * 8, 2 * 8);
  // Moving the pointer away gives the cell its written attribute back, and the next cell turns
  // from 07h to 77h.
  EXPECT_EQ(AttrAt(3, 5), 0x0F);
  EXPECT_EQ(AttrAt(3, 6), 0x77);
  SetPointerVisible(false);
  EXPECT_EQ(AttrAt(3, 6), 0x07);
}

TEST(Souris, RangesClipThePosition) {
  BootHeadless("");
  SetHorizontalRange(0, 639);
  SetVerticalRange(0, 199);
  SetPointerPosition(1000, 1000);
  GetMouseState(vars().LeftButton, vars().RightButton, vars().PointerX, vars().PointerY);
  // 1000 is first clipped to 639 and 199, then rounded down to the start of a cell: 79 * 8 = 632
  // and 24 * 8 = 192.
  EXPECT_EQ(vars().PointerX, 632);
  EXPECT_EQ(vars().PointerY, 192);
}

TEST(Souris, ButtonsAndTheMiddleButton) {
  // Bit 0 is the left button, bit 1 the right and bit 2 the middle one. While the middle button is
  // down, both flags keep the value they had before the call: 5 with false before gives false,
  // although the left button is pressed.
  const struct {
    uint8_t buttons;
    bool before, left, right;
  } cases[] = {
      {0, true, false, false}, {1, false, true, false},  {2, false, false, true},
      {3, false, true, true},  {5, false, false, false}, {5, true, true, true},
      {4, true, true, true},   {7, false, false, false},
  };
  for (const auto& c : cases) {
    BootHeadless("");
    pc::Machine& m = pc::machine();
    m.mouse.host_update(80, 40, c.buttons, m.video);
    bool left = c.before, right = c.before;
    uint16_t x = 0, y = 0;
    GetMouseState(left, right, x, y);
    EXPECT_EQ(left, c.left) << int(c.buttons);
    EXPECT_EQ(right, c.right) << int(c.buttons);
    // The position is updated in every case, even when the middle button leaves the flags alone.
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 40);
  }
}

// A cell number is the pixel position divided by 8, plus 1: 248 gives column 32 and 104 gives row
// 14.
TEST(Souris, PointerCells) {
  const struct {
    uint16_t x, y, column, row;
  } cases[] = {{632, 192, 80, 25}, {0, 0, 1, 1}, {8, 8, 2, 2}, {248, 104, 32, 14}};
  for (const auto& c : cases) {
    vars().PointerX = c.x;
    vars().PointerY = c.y;
    UpdatePointerCell();
    EXPECT_EQ(vars().PointerColumn, c.column) << c.x;
    EXPECT_EQ(vars().PointerRow, c.row) << c.y;
  }
}

TEST(Souris, WaitButtonsReleasedReadsUntilBothAreUp) {
  // The second event releases only the left button, so the wait must go on until the last one,
  // whose position is the one kept.
  BootHeadless("mouse 16 16 left right\nmouse 24 16 right\nwait 3\nmouse 32 24\n");
  WaitButtonsReleased();
  EXPECT_FALSE(vars().LeftButton);
  EXPECT_FALSE(vars().RightButton);
  EXPECT_EQ(vars().PointerX, 32);
  EXPECT_EQ(vars().PointerY, 24);
}

}  // namespace
}  // namespace volumina
