// The keyword index and the history list, driven by keys and clicks on the headless PC.
#include "reader/tools/ListDialogs.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "reader/core/MemvVars.hpp"
#include "tools_fixture.hpp"

namespace volumina::testing {
namespace {

// The name is padded with spaces to the full chapter name length, the form in which the lists show
// it and the records hold it.
std::string Name(int number) {
  char name[24];
  std::snprintf(name, sizeof name, "C%02d", number);
  std::string text = name;
  text.resize(kChapterNameLength, ' ');
  return text;
}

// Entries first .. first + visible - 1 on rows 6 onward, blank rows after them, the marker on
// *marker_row* alone.
void ExpectList(int first, int visible, int marker_row) {
  // Rows 6 to 20 make a window of fifteen entries, so a *visible* of 15 means that no row is
  // blank. Checking column 31 in the other rows as well catches a marker left behind after a move.
  for (int row = 6; row <= 20; ++row) {
    const int i = row - 6;
    const std::string expected = i < visible ? Name(first + i) : std::string(20, ' ');
    EXPECT_EQ(RowText(row, 32, 20), expected) << "row " << row;
    EXPECT_EQ(AttrAt(row, 32), 0x70) << "row " << row;
    EXPECT_EQ(CharAt(row, 31), row == marker_row ? 0x10 : ' ') << "row " << row;
  }
  EXPECT_EQ(AttrAt(marker_row, 31), 0x7F);
}

// The events on one line, for the trace of a failure.
std::string OneLine(std::string events) {
  for (char& c : events) {
    if (c == '\n') c = ';';
  }
  return events;
}

std::string Keys(const char* key, int times) {
  std::string events;
  for (int i = 0; i < times; ++i) events += std::string("key ") + key + "\n";
  return events;
}

// A left click on row 21 at *column*. The key after it, which the lists ignore, keeps the next
// click from being taken by the keyboard poll that follows the release.
std::string Click(int column) {
  // The mouse works in pixels counted from 0, eight to a cell. Column 44 starts at x = 43 * 8 =
  // 344, and row 21 at y = 160.
  const std::string at = std::to_string((column - 1) * 8) + " " + std::to_string(20 * 8);
  return "mouse " + at + " left\nmouse " + at + "\nkey F2\n";
}

class ListsTest : public ToolsTest {};

TEST_F(ListsTest, KeywordIndexMovesAndScrolls) {
  // The selected entry is first + marker_row - 6. PgDn on 40 chapters shows 16 to 30 with the
  // marker at the bottom, on entry 30; a second one is held at 40 - 15 + 1 = 26. End puts entry 40
  // alone on the top row, and Up from there brings in the entry before it while the marker stays
  // on row 6.
  const struct {
    int chapters;
    std::string events;
    int first, visible, marker_row;
  } cases[] = {
      {40, "", 1, 15, 6},
      {10, "", 1, 10, 6},
      {40, Keys("Down", 14), 1, 15, 20},
      {40, Keys("Down", 15), 2, 15, 20},
      {40, "key PgDn\n", 16, 15, 20},
      {40, "key PgDn\nkey PgDn\n", 26, 15, 20},  // stops on the last entry
      {40, "key Up\nkey PgUp\n", 1, 15, 6},
      {10, Keys("Down", 9), 1, 10, 15},
      {10, Keys("Down", 10) + "key PgDn\n", 1, 10, 15},
      {40, "key End\n", 40, 1, 6},
      {40, "key End\nkey Down\nkey PgDn\n", 40, 1, 6},
      {40, "key End\nkey Up\n", 39, 2, 6},
      {40, "key PgDn\nkey PgDn\nkey Home\n", 1, 15, 6},
      {40, "key PgDn\nkey PgUp\n", 1, 15, 6},
      {40, Click(44) + Click(44), 1, 15, 8},  // the down arrow of the hint, twice
      {40, Click(46), 16, 15, 20},            // the down triangle: PgDn
      {40, "key PgDn\n" + Click(42) + Click(40), 1, 15, 6},
  };
  for (const auto& c : cases) {
    Open(NumberedChapters(c.chapters), c.events);
    // No event closes the list, so it runs out of input and throws. The screen then still shows
    // the open list, and ExpectList can read it.
    EXPECT_THROW(KeywordIndex(), NoEventLeft);
    SCOPED_TRACE(std::to_string(c.chapters) + " chapters: " + OneLine(c.events));
    ExpectList(c.first, c.visible, c.marker_row);
  }
}

TEST_F(ListsTest, KeywordIndexBox) {
  Open(NumberedChapters(3), "");
  EXPECT_THROW(KeywordIndex(), NoEventLeft);
  EXPECT_EQ(RowText(5, 32, 23), " Mots-Cl\x82s r\x82pertori\x82s ");
  // The hint doubles as a row of buttons, and the clicks in the other tests rely on its columns:
  // 34 to 38 for Esc, 40 for PgUp, 42 for Up, 44 for Down, 46 for PgDn and 48 to 52 for Enter.
  EXPECT_EQ(RowText(21, 34, 19), "[Esc] \x1E \x18 \x19 \x1F [<\xC4\xD9]");
  EXPECT_EQ(AttrAt(21, 34), 0x0F);
  EXPECT_EQ(CharAt(4, 30), 0xDA);  // frame style 1 from row 4, column 30
  EXPECT_EQ(CharAt(22, 55), 0xD9);
}

TEST_F(ListsTest, KeywordIndexResult) {
  const struct {
    std::string events;
    bool chosen;
    int chapter;  // 0: no position
  } cases[] = {
      {"key Esc\n", false, 0},
      {"mouse 100 100 right\nmouse 100 100\n", false, 0},
      {Click(36), false, 0},  // "[Esc]"
      {"key Enter\n", true, 1},
      {"key Down\nkey Down\nkey Enter\n", true, 3},
      {"key End\nkey Enter\n", true, 40},
      {"key x\nkey F1\nkey Down\n" + Click(50), true, 2},  // other keys do nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(OneLine(c.events));
    Open(NumberedChapters(40), c.events);
    // Puts a chapter on the screen, so that the comparison after the dialog has something to find
    // restored.
    ShowChapter("C05");
    const std::string before = ScreenBytes();
    // A value that no case expects. Leaving the list by Esc or by the right button must overwrite
    // it with 0 rather than keep it.
    vars().Page.link_target_position = 12345;
    EXPECT_EQ(KeywordIndex(), c.chosen);
    uint32_t expected = 0;
    if (c.chapter > 0) {
      // The expected position is looked up by name, so the test does not depend on where the
      // fixture places the texts.
      ASSERT_TRUE(FindChapter(Name(c.chapter), false, expected));
      EXPECT_EQ(std::string(vars().LookupRecord.name), Name(c.chapter));
    }
    EXPECT_EQ(vars().Page.link_target_position, expected);
    // The screen must come back byte for byte, and the cursor depth must be 0, whether a chapter
    // was chosen or not.
    EXPECT_EQ(ScreenBytes(), before);
    EXPECT_EQ(vars().CursorDepth, 0);
  }
}

// History entries 1 to depth named C01, C02, ...
void FillHistory(int depth) {
  // Entries count from 1, and entry 0 is left alone. The copy takes the padded name and its
  // closing zero.
  for (int k = 1; k <= depth; ++k) std::strcpy(vars().History[k].name, Name(k).c_str());
  vars().HistoryDepth = static_cast<uint16_t>(depth);
}

TEST_F(ListsTest, HistoryListMovesAndScrolls) {
  // The keys move as in the keyword index. With three entries, Up on the first does nothing and
  // the third Down stops on row 8. With twenty, End and two Ups show entries 18 to 20 with the
  // marker on row 6.
  const struct {
    int depth;
    std::string events;
    int first, visible, marker_row;
  } cases[] = {
      {3, "", 1, 3, 6},
      {3, "key Up\n" + Keys("Down", 3), 1, 3, 8},
      {40, "key PgDn\n", 16, 15, 20},
      {40, Keys("Down", 15), 2, 15, 20},
      {20, "key End\n", 20, 1, 6},
      {20, "key End\nkey Up\nkey Up\n", 18, 3, 6},
      {40, "key PgDn\nkey Home\n", 1, 15, 6},
  };
  for (const auto& c : cases) {
    // A single chapter is enough even for 40 history entries: the list shows the stored names
    // whether or not the document has such chapters.
    Open(NumberedChapters(1), c.events);
    FillHistory(c.depth);
    EXPECT_THROW(HistoryList(), NoEventLeft);
    SCOPED_TRACE("depth " + std::to_string(c.depth) + ": " + OneLine(c.events));
    EXPECT_EQ(RowText(5, 32, 23), "      Historique       ");
    ExpectList(c.first, c.visible, c.marker_row);
  }
}

TEST_F(ListsTest, HistoryListResult) {
  // Choosing an entry cuts the history back to it, so the new depth is the number of that entry.
  // After PgDn the first entry shown is 16 and the marker is 14 rows below it, which gives 30. Esc
  // leaves the depth as it was.
  const struct {
    int depth;
    std::string events;
    bool chosen;
    int depth_after;
  } cases[] = {
      {3, "key Esc\n", false, 3},
      {3, "key Enter\n", true, 1},
      {3, "key End\nkey Enter\n", true, 3},
      {40, "key PgDn\nkey Enter\n", true, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(OneLine(c.events));
    Open(NumberedChapters(1), c.events);
    FillHistory(c.depth);
    const std::string before = ScreenBytes();
    EXPECT_EQ(HistoryList(), c.chosen);
    EXPECT_EQ(vars().HistoryDepth, c.depth_after);
    EXPECT_EQ(ScreenBytes(), before);
  }
}

TEST_F(ListsTest, HistoryKeepsDuplicates) {
  Open(NumberedChapters(1), "");
  FillHistory(3);
  // Entry 3 gets the name of entry 1. The list must show it on both rows, 6 and 8, instead of
  // merging the two.
  std::strcpy(vars().History[3].name, Name(1).c_str());
  EXPECT_THROW(HistoryList(), NoEventLeft);
  EXPECT_EQ(RowText(6, 32, 20), Name(1));
  EXPECT_EQ(RowText(8, 32, 20), Name(1));
}

}  // namespace
}  // namespace volumina::testing
