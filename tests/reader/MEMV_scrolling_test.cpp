// What a long or unusual chapter looks like on the screen as it is loaded and scrolled: the
// cut of long lines, empty and end lines, the top number, the status total, End and Home, and
// a chapter too large for the memory the page may take.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "document_fixture.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/screen/Grafik.hpp"
#include "reader/screen/Virtual.hpp"
#include "reader/tools/MemvMore.hpp"

namespace volumina::testing {
namespace {

std::string Numbered(int count, const std::string& extra = "") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "ligne " + std::to_string(i) + extra + "\r";
  return text;
}

// The window of the fixture's chapters: rows 3 to 23, columns 2 to 79; status on row 1.
constexpr int kTop = 3, kBottom = 23;

class ScrollingTest : public ReaderTest {
 protected:
  // Runs Browse on a document whose "Sommaire" holds *text*, until the events are used up.
  void Run(const std::string& text, const std::string& events, bool end_line = true) {
    file_ = std::make_unique<TempFile>(BuildDocument(
        MzImage(512), {{.name = "Sommaire", .text = text, .add_end_line = end_line}}));
    OpenFixture(events, file_->path());
    vars().HistoryDepth = 0;
    try {
      Browse();
    } catch (const NoEventLeft&) {
    }
  }
  static std::string Status() { return RowText(1, 2, 13); }
  static std::string Row(int row, int count = 12) { return RowText(row, 2, count); }

  std::unique_ptr<TempFile> file_;
};

std::string Padded(std::string text, size_t width = 12) {
  text.resize(width, ' ');
  return text;
}

TEST_F(ScrollingTest, LinesOnTheFirstScreen) {
  const std::string l220(220, 'a');
  struct Case {
    std::string text;
    bool end_line;
    std::vector<std::string> rows;  // from the window's first row; the rest blank
    const char* status;
    const char* why;
  };
  const std::vector<Case> cases = {
      {l220 + "b\rc",
       true,
       {"aaaaaaaaaaaa", "b", "c"},
       "     1/     3",
       "221 characters: 220 and 1"},
      {l220 + "\rc",
       true,
       {"aaaaaaaaaaaa", "", "c"},
       "     1/     3",
       "220 characters and CR: the CR ends an empty line"},
      {"un\r\r", true, {"un", ""}, "     1/     2", "an empty last line counts"},
      {"\xFE\r\xFE"
       "x\run\rdeux",
       true,
       {"un", "deux"},
       "     1/     2",
       "end lines before the first line are skipped"},
      {"un\rdeux\r\xFE\rtrois",
       true,
       {"un", "deux"},
       "     1/     2",
       "an end line in the text ends the chapter"},
      {"un\rdeux\rtrois",
       false,
       {"un", "deux"},
       "     1/     3",
       "without an end line the end of the file ends the chapter, and its last line is the "
       "list's tail, which the window never shows"},
  };
  for (const Case& c : cases) {
    Run(c.text, "", c.end_line);
    EXPECT_EQ(Status(), c.status) << c.why;
    for (int row = kTop; row <= kBottom; ++row) {
      const size_t k = static_cast<size_t>(row - kTop);
      EXPECT_EQ(Row(row), Padded(k < c.rows.size() ? c.rows[k] : "")) << c.why << ", row " << row;
    }
    pc::reset_machine();
  }
}

TEST_F(ScrollingTest, TheTopNumberChoosesTheFirstRow) {
  struct Case {
    uint32_t top;
    const char* first_row;
    const char* status;
  };
  for (const Case& c :
       {Case{30, "ligne 30", "    30/    60"}, Case{60, "ligne 60", "    60/    60"},
        Case{61, "ligne 1", "     1/    60"}}) {
    file_ = std::make_unique<TempFile>(
        BuildDocument(MzImage(512), {{.name = "Sommaire", .text = Numbered(60)}}));
    OpenFixture("", file_->path());
    uint32_t position = 0;
    ASSERT_TRUE(FindChapter("Sommaire", false, position));
    vars().Page.top_number = c.top;
    OpenChapter(position);
    ShowStatus(vars().Page.cursor_number, vars().Page.line_count);
    EXPECT_EQ(Row(kTop), Padded(c.first_row)) << c.top;
    EXPECT_EQ(Status(), c.status) << c.top;
    pc::reset_machine();
  }
}

// A chapter of several blocks shows its first window before the rest is read; the screen it
// ends with is the one a whole load gives, whatever line the window starts at.
TEST_F(ScrollingTest, ALongChapterOpensAtItsTopNumber) {
  struct Case {
    uint32_t top;
    const char* first_row;
    const char* last_row;
    const char* status;
  };
  const int kLines = 30000;  // about 360 KB: the first window is drawn before the end is read
  file_ = std::make_unique<TempFile>(
      BuildDocument(MzImage(512), {{.name = "Sommaire", .text = Numbered(kLines)}}));
  for (const Case& c : {Case{1, "ligne 1", "ligne 21", "     1/ 30000"},
                        // Lines 11840-11849 end the first block: drawing reads them back.
                        Case{11840, "ligne 11840", "ligne 11860", " 11840/ 30000"},
                        Case{20000, "ligne 20000", "ligne 20020", " 20000/ 30000"},
                        Case{29990, "ligne 29990", "", " 29990/ 30000"},
                        Case{30001, "ligne 1", "ligne 21", "     1/ 30000"}}) {
    OpenFixture("", file_->path());
    uint32_t position = 0;
    ASSERT_TRUE(FindChapter("Sommaire", false, position));
    vars().Page.top_number = c.top;
    OpenChapter(position);
    ShowStatus(vars().Page.cursor_number, vars().Page.line_count);
    EXPECT_EQ(Row(kTop), Padded(c.first_row)) << c.top;
    EXPECT_EQ(Row(kBottom), Padded(c.last_row)) << c.top;
    EXPECT_EQ(Status(), c.status) << c.top;
    EXPECT_STREQ(ReadLine(kLines).c_str(), "ligne 30000") << c.top;
    EXPECT_STREQ(ReadLine(1).c_str(), "ligne 1") << c.top;
    pc::reset_machine();
  }
}

TEST_F(ScrollingTest, EndUpAndHomeOnALongChapter) {
  struct Case {
    const char* keys;
    const char* first_row;
    const char* last_row;
    const char* status;
  };
  const int kLines = 2500;
  const std::vector<Case> cases = {
      {"key End", "ligne 2480", "ligne 2500", "  2500/  2500"},
      // Up first takes the hidden cursor to the top row, then scrolls one line.
      {"key End\nkey Up", "ligne 2479", "ligne 2499", "  2479/  2500"},
      {"key End\nkey Up\nkey Up", "ligne 2478", "ligne 2498", "  2478/  2500"},
      {"key End\nkey PgUp", "ligne 2459", "ligne 2479", "  2459/  2500"},
      {"key End\nkey Home", "ligne 1", "ligne 21", "     1/  2500"},
      {"key End\nkey Home\nkey End", "ligne 2480", "ligne 2500", "  2500/  2500"},
      {"key End\nkey End", "ligne 2480", "ligne 2500", "  2500/  2500"},
      {"key Down\nkey End", "ligne 2480", "ligne 2500", "  2500/  2500"},
      {"key End\nkey Down", "ligne 2480", "ligne 2500", "  2500/  2500"},
  };
  for (const Case& c : cases) {
    Run(Numbered(kLines), c.keys);
    EXPECT_EQ(Row(kTop), Padded(c.first_row)) << c.keys;
    EXPECT_EQ(Row(kBottom), Padded(c.last_row)) << c.keys;
    EXPECT_EQ(Status(), c.status) << c.keys;
    pc::reset_machine();
  }
}

// The screen and the page state after a command, to compare two ways of reaching them.
struct Outcome {
  std::array<uint8_t, 4000> screen{};
  PageState page;
  int x = 0, y = 0;
};
Outcome Observe() {
  Outcome o;
  const uint8_t* screen = pc::machine().video.memory_at(0xB800);
  std::copy(screen, screen + 4000, o.screen.begin());
  o.page = vars().Page;
  GetCursor(o.x, o.y);
  return o;
}
void ExpectSame(const Outcome& a, const Outcome& b, const std::string& why) {
  EXPECT_EQ(a.screen, b.screen) << why;
  EXPECT_EQ(a.page.top_line, b.page.top_line) << why;
  EXPECT_EQ(a.page.top_number, b.page.top_number) << why;
  EXPECT_EQ(a.page.cursor_line, b.page.cursor_line) << why;
  EXPECT_EQ(a.page.cursor_number, b.page.cursor_number) << why;
  EXPECT_EQ(a.page.cursor_row, b.page.cursor_row) << why;
  EXPECT_EQ(a.page.cursor_column, b.page.cursor_column) << why;
  EXPECT_EQ(a.page.button_row, b.page.button_row) << why;
  EXPECT_EQ(a.page.button_column, b.page.button_column) << why;
  EXPECT_STREQ(a.page.link_target_name, b.page.link_target_name) << why;
  EXPECT_EQ(a.x, b.x) << why;
  EXPECT_EQ(a.y, b.y) << why;
}

// End as a walk: LineDown without rendering until the cursor line is the last line.
void EndByWalking() {
  HideCursor();
  DeselectButton();
  ClearPage(static_cast<uint8_t>(vars().CurrentChapter.text_attribute));
  for (;;) {
    const PageLine next = NextLine(vars().Page.cursor_line);
    if (vars().Page.cursor_line == kNoLine || next == kNoLine || next == vars().Page.tail) break;
    LineDown(false, false);
  }
  RedrawWindow();
  SelectButton(false);
}

TEST_F(ScrollingTest, EndLandsWhereWalkingToTheLastLineLands) {
  struct Page_ {
    std::string text;
    bool end_line;
    const char* why;
  };
  const std::vector<Page_> pages = {
      {"", true, "an empty page"},
      {"seul {Sommaire}", true, "one line"},
      {Numbered(21, " {Sommaire}"), true, "as many lines as rows"},
      {Numbered(22, " {Sommaire}"), true, "one line more than rows"},
      {Numbered(300, " {Sommaire}"), true, "buttons on every line"},
      {Numbered(300), false, "no end line, no button"},
      {Numbered(40) + "{Sommaire}\r" + Numbered(5), true, "a button near the end only"},
  };
  // Where the cursor, the top line and the selected button are before End.
  const std::vector<std::string> befores = {"", "key Down", "key Down\nkey Down\nkey Up",
                                            "key PgDn\nkey Tab", "key Tab\nkey Tab\nkey Tab"};
  for (const Page_& p : pages) {
    for (const std::string& before : befores) {
      const std::string why = std::string(p.why) + " after \"" + before + "\"";
      Run(p.text, before, p.end_line);
      GoEnd();
      const Outcome jumped = Observe();
      pc::reset_machine();
      Run(p.text, before, p.end_line);
      EndByWalking();
      ExpectSame(jumped, Observe(), why);
      pc::reset_machine();
    }
  }
}

TEST_F(ScrollingTest, AChapterTooLargeForTheMemoryLeavesAnEmptyPage) {
  // Room for the index of 1,000 lines, and a chapter of 3,000.
  SetPageMemoryLimit(1000 * sizeof(uint32_t));
  Run(Numbered(3000), "key Enter");
  SetPageMemoryLimit(kPageMemoryLimit);
  EXPECT_EQ(vars().Page.head, kNoLine);
  EXPECT_EQ(vars().Page.line_count, 0u);
  EXPECT_EQ(Row(kTop), Padded(""));
  EXPECT_EQ(Status().substr(6), "       ");  // no total for an empty page
  // The box was shown before the key.
  pc::reset_machine();
  SetPageMemoryLimit(1000 * sizeof(uint32_t));
  Run(Numbered(3000), "");
  SetPageMemoryLimit(kPageMemoryLimit);
  EXPECT_EQ(RowText(12, 28, 24), "Pas assez de m\x82moire !<\xD9");
  // A chapter that fits is read in full.
  pc::reset_machine();
  SetPageMemoryLimit(1000 * sizeof(uint32_t));
  Run(Numbered(998), "");
  SetPageMemoryLimit(kPageMemoryLimit);
  EXPECT_EQ(Status(), "     1/   998");
}

}  // namespace
}  // namespace volumina::testing
