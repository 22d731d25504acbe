// Cursor, cell attributes, clearing, scrolling, whole-screen copies and the key reader.
#include "reader/screen/Qvideo.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "reader/screen/Grafik.hpp"
#include "tests/reader/reader_fixture.hpp"

namespace volumina {
namespace {

using testing::AttrAt;
using testing::BootHeadless;
using testing::CharAt;
using testing::RowText;

// Copies the 80 by 25 cells, two bytes each (character, then attribute), which makes 4000 bytes.
// Being a copy, it keeps its contents while later calls draw on the screen.
std::vector<uint8_t> Screen() {
  const uint8_t* memory = pc::machine().video.text_memory();
  return {memory, memory + 4000};
}

TEST(Qvideo, ClearScreenGivesABlueScreenWithTheCursorHome) {
  BootHeadless("", false);
  // Text in another attribute and a moved cursor come first, so that a call which cleared nothing
  // or left the cursor alone would fail.
  WriteString("texte", 10, 10, 0x4F);
  SetCursor(40, 12);
  ClearScreen(0x1F);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(CharAt(row, column), ' ') << row << "," << column;
      ASSERT_EQ(AttrAt(row, column), 0x1F) << row << "," << column;
    }
  }
  int x = 0, y = 0;
  GetCursor(x, y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
}

TEST(Qvideo, CursorPositionIsOneBasedColumnFirst) {
  BootHeadless("", false);
  SetCursor(80, 25);
  // The video model counts rows and columns from 0, so column 80 of row 25 is read back as 79 and
  // 24.
  EXPECT_EQ(pc::machine().video.cursor_row(), 24);
  EXPECT_EQ(pc::machine().video.cursor_col(), 79);
  int x = 0, y = 0;
  SetCursor(7, 3);
  GetCursor(x, y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 3);
}

TEST(Qvideo, SetCellAttributeKeepsTheCharacterAndTheCursor) {
  BootHeadless("", false);
  WriteString("A", 4, 9, 0x07);
  SetCursor(2, 2);
  // The arguments are attribute, column, row, while WriteString takes the row first: (9, 4) here
  // is the cell written at (4, 9).
  SetCellAttribute(0x5E, 9, 4);
  EXPECT_EQ(CharAt(4, 9), 'A');
  EXPECT_EQ(AttrAt(4, 9), 0x5E);
  int x = 0, y = 0;
  GetCursor(x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);
}

TEST(Qvideo, CursorShapes) {
  const struct {
    uint8_t mode, start, end, want_start, want_end;
  } cases[] = {
      {3, 0, 0, 6, 7}, {7, 0, 0, 11, 12}, {3, 1, 7, 1, 7}, {7, 6, 7, 6, 7}, {1, 0, 0, 6, 7},
  };
  for (const auto& c : cases) {
    BootHeadless("", false);
    SetVideoMode(c.mode);
    SetCursorShape(c.start, c.end);
    const auto& video = pc::machine().video;
    EXPECT_EQ(video.cursor_start(), c.want_start) << "mode " << int(c.mode);
    EXPECT_EQ(video.cursor_end(), c.want_end) << "mode " << int(c.mode);
    EXPECT_TRUE(video.cursor_visible());
    HideCursor();
    EXPECT_FALSE(video.cursor_visible());
  }
}

class ScrollTest : public ::testing::Test {
 protected:
  // Rows 1-6 of columns 1-5 hold "1aaaa", "2bbbb", ...; the corner cell (2, 2) has 3Ah.
  void SetUp() override {
    BootHeadless("", false);
    ClearScreen(0x07);
    for (int row = 1; row <= 6; ++row) {
      WriteString(std::string(1, char('0' + row)) + std::string(4, char('a' + row - 1)), row, 1,
                  0x07);
    }
    SetCellAttribute(0x3A, 2, 2);
  }
};

TEST_F(ScrollTest, UpFillsWithTheAttributeOfTheCornerCell) {
  // The arguments are line count, width, height, then the column and row of the top left corner.
  ScrollUp(1, 3, 4, 2, 2);  // columns 2-4, rows 2-5
  EXPECT_EQ(RowText(1, 1, 5), "1aaaa");
  // Columns 2-4 take the "ccc" of row 3, while the digit in column 1 and the "b" in column 5 lie
  // outside the rectangle and stay.
  EXPECT_EQ(RowText(2, 1, 5), "2cccb");
  EXPECT_EQ(RowText(4, 1, 5), "4eeed");
  EXPECT_EQ(RowText(5, 1, 5), "5   e");
  EXPECT_EQ(RowText(6, 1, 5), "6ffff");
  // The move itself overwrites the corner cell with one in 07h, so its 3Ah has to be read before
  // the rows shift.
  for (int column = 2; column <= 4; ++column) EXPECT_EQ(AttrAt(5, column), 0x3A);
  EXPECT_EQ(AttrAt(5, 5), 0x07);
  int x = 0, y = 0;
  GetCursor(x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);
}

TEST_F(ScrollTest, DownFillsTheTopRows) {
  // Rows 2 and 3 move to rows 4 and 5, whose "ddd" and "eee" are lost, and the two rows left free
  // are blanked.
  ScrollDown(2, 3, 4, 2, 2);
  EXPECT_EQ(RowText(2, 1, 5), "2   b");
  EXPECT_EQ(RowText(3, 1, 5), "3   c");
  EXPECT_EQ(RowText(4, 1, 5), "4bbbd");
  EXPECT_EQ(RowText(5, 1, 5), "5ccce");
  EXPECT_EQ(AttrAt(3, 3), 0x3A);
}

TEST_F(ScrollTest, ZeroLinesBlanksTheRectangle) {
  // A count of 0 clears the whole rectangle instead of moving nothing.
  ScrollUp(0, 3, 4, 2, 2);
  for (int row = 2; row <= 5; ++row) EXPECT_EQ(RowText(row, 2, 3), "   ") << row;
  EXPECT_EQ(RowText(6, 1, 5), "6ffff");
  // A rectangle one row high and five columns wide: the digit in column 1 goes too.
  ScrollDown(0, 5, 1, 1, 6);
  EXPECT_EQ(RowText(6, 1, 5), "     ");
}

TEST(Qvideo, CopyScreenRoundTrip) {
  for (const uint16_t mode : {3, 7}) {
    BootHeadless("", true);
    SetVideoMode(mode);
    // The first mask keeps the cell and the second flips its three background bits, so a visible
    // pointer changes one attribute byte in screen memory. That makes it show up in the
    // comparisons below.
    SetTextPointer(0, 0xFFFF, 0x7000);
    SetPointerVisible(true);
    DrawFrame({.top = 3,
               .left = 3,
               .height = 10,
               .width = 40,
               .upper_attribute = 0x1F,
               .interior_attribute = 0x17,
               .lower_attribute = 0x10,
               .style = 2});
    WriteString("\x82t\x82", 5, 5, 0x1E);
    // This snapshot includes the pointer, because it reads the memory directly.
    const std::vector<uint8_t> drawn = Screen();
    ScreenImage image{};
    // Direction 0 saves the screen into the image and 1 writes the image back.
    CopyScreen(image, 0);
    SetPointerVisible(false);
    const std::vector<uint8_t> without_pointer = Screen();
    // The image holds the screen without the pointer drawn over it.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), without_pointer.begin())) << mode;
    // The pointer has to be visible again before the copy back, since the final comparison is with
    // a snapshot that contains it.
    SetPointerVisible(true);
    ClearScreen(0x4F);
    DrawFrame(
        {.top = 1, .left = 1, .height = 25, .width = 80, .upper_attribute = 0x70, .shadow = false});
    CopyScreen(image, 1);
    EXPECT_EQ(Screen(), drawn) << "mode " << mode;
  }
}

TEST(Qvideo, CopyScreenUsesTheMonochromeMemoryInMode7) {
  BootHeadless("", false);
  SetVideoMode(7);
  ScreenImage image{};
  image.fill(0);
  // The image has the layout of screen memory: byte 0 is the character of cell (1, 1) and byte 1
  // its attribute.
  image[0] = 'M';
  image[1] = 0x70;
  CopyScreen(image, 1);
  EXPECT_NE(pc::machine().video.memory_at(0xB000), nullptr);
  EXPECT_EQ(pc::machine().video.memory_at(0xB000)[0], 'M');
  EXPECT_EQ(AttrAt(1, 1), 0x70);
}

TEST(Qvideo, ReadKeyGivesCharactersAndScanCodes) {
  // ReadKey returns true when the code is a scan code, for keys without a character, and false
  // when it is a character. The Greek alpha arrives as E0h, its code page 437 value, and must
  // still count as a character.
  const struct {
    const char* event;
    bool extended;
    uint16_t code;
  } cases[] = {
      {"key F1", true, 0x3B},        {"key a", false, 0x61},       {"key Alt-A", true, 0x1E},
      {"key Ctrl-PgDn", true, 0x76}, {"key Shift-F1", true, 0x54}, {"key F12", true, 0x86},
      {"key Alt-F1", true, 0x68},    {"key Esc", false, 0x1B},     {"type \u03b1", false, 0xE0},
      {"key Enter", false, 0x0D},    {"key BackTab", true, 0x0F},  {"key Del", true, 0x53},
  };
  for (const auto& c : cases) {
    BootHeadless(c.event, false);
    uint16_t code = 0;
    EXPECT_EQ(ReadKey(code), c.extended) << c.event;
    EXPECT_EQ(code, c.code) << c.event;
  }
}

// Gives a result that the queued "z" could not produce, so the test can tell which reader
// answered.
bool FakeReader(uint16_t& code) {
  code = 0x2A;
  return true;
}

TEST(Qvideo, TheKeyReaderCanBeReplaced) {
  BootHeadless("key z", false);
  uint16_t code = 0;
  SetKeyReader(FakeReader);
  EXPECT_TRUE(ReadKey(code));
  EXPECT_EQ(code, 0x2A);
  // The replacement stays in force until another reader is set. The fake one took nothing from the
  // queue, so the "z" is still there for the BIOS reader.
  SetKeyReader(BiosKeyReader);
  EXPECT_FALSE(ReadKey(code));
  EXPECT_EQ(code, 'z');
}

TEST(Qvideo, ReadKeyWaitsForAKeyWithoutSpinning) {
  // The key comes 30 ticks later: the reader blocks until then, a tick at a time.
  testing::ProbeHost* probe = BootHeadless("wait 30\nkey x", false);
  uint16_t code = 0;
  EXPECT_FALSE(ReadKey(code));
  EXPECT_EQ(code, 'x');
  // Exactly 30 ticks have passed: the reader neither returned early nor let the clock run on after
  // the key came.
  EXPECT_EQ(probe->inner().clock_ticks(), 30u);
}

}  // namespace
}  // namespace volumina
