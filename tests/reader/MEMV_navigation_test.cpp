// The page view: commands, links, history, scrolling, buttons and the mouse, driven through
// Browse with scripted events on the headless PC.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "document_fixture.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/screen/Virtual.hpp"
#include "reader/tools/MemvMore.hpp"

namespace volumina::testing {
namespace {

std::string Numbered(int count, const std::string& extra = "") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "ligne " + std::to_string(i) + extra + "\r";
  return text;
}

std::vector<FixtureChapter> Issue() {
  std::vector<FixtureChapter> c = {
      {.name = "Sommaire", .text = "Table {Introduction} {Longue} {C}\rsuite {Aide/Help}"},
      {.name = "Introduction", .text = "Intro {Sommaire} et {Longue}"},
      {.name = "Aide/Help", .text = "Aide"},
      {.name = "F2", .text = "Touche F2"},
      {.name = "F10", .text = "Touche F10"},
      {.name = "C", .text = "Chapitre C {Sommaire}"},
      {.name = "Longue", .text = Numbered(60, " {Introduction}")},
      {.name = "Courte", .text = "un\rdeux {Sommaire}"},
  };
  // Links to themselves, for long chains of links.
  c.push_back({.name = "Boucle", .text = "{Boucle}"});
  return c;
}

class NavigationTest : public ReaderTest {
 protected:
  // Runs Browse on the issue until the events are used up; returns whether Browse returned.
  bool Run(const std::string& events, bool mouse = false,
           std::vector<FixtureChapter> chapters = Issue()) {
    file_ = std::make_unique<TempFile>(BuildDocument(MzImage(512), std::move(chapters)));
    ProbeHost* host = OpenFixture(events, file_->path(), mouse);
    host->inner().ticks_after_last_event = ticks_after_last_event_;
    // A run that never ends fails the test instead of hanging it.
    host->on_clock = [calls = 0]() mutable {
      if (++calls > kMaxServiceCalls) throw Runaway();
    };
    vars().HistoryDepth = 0;
    try {
      Browse();
      return true;
    } catch (const NoEventLeft&) {
      return false;
    }
  }
  struct Runaway : std::runtime_error {
    Runaway() : std::runtime_error("the reader runs on without reading the events") {}
  };
  static constexpr int kMaxServiceCalls = 3'000'000;
  uint64_t ticks_after_last_event_ = pc::kTicksAfterLastEvent;
  static std::string Current() {
    return std::string(vars().CurrentChapter.name, 20)
        .substr(0, vars().CurrentChapter.name[0]
                       ? std::string(vars().CurrentChapter.name).find_last_not_of(' ') + 1
                       : 0);
  }
  static std::string Target() { return vars().Page.link_target_name; }

  std::unique_ptr<TempFile> file_;
};

TEST_F(NavigationTest, StartsOnIntroductionWithItsFirstButtonSelected) {
  Run("");
  EXPECT_EQ(Current(), "Introduction");
  EXPECT_EQ(Target(), "Sommaire");
  EXPECT_EQ(vars().Page.button_row, 1);
  EXPECT_EQ(vars().Page.button_column, 7);
  EXPECT_EQ(RowText(3, 2, 28), "Intro {Sommaire} et {Longue}");
  EXPECT_EQ(AttrAt(3, 9), 0x4F);   // selected
  EXPECT_EQ(AttrAt(3, 23), 0x1E);  // another button
  EXPECT_EQ(AttrAt(3, 8), 0x11);   // hidden delimiter
  EXPECT_EQ(RowText(1, 40, 20), "Introduction        ");
}

TEST_F(NavigationTest, WithoutIntroductionStartsOnSommaire) {
  auto chapters = Issue();
  chapters.erase(chapters.begin() + 1);
  Run("", false, chapters);
  EXPECT_EQ(Current(), "Sommaire");
}

TEST_F(NavigationTest, WithoutSommaireBrowseReturnsAfterTheBox) {
  auto chapters = Issue();
  chapters.erase(chapters.begin());
  EXPECT_TRUE(Run("key Enter", false, chapters));
  EXPECT_NE(RowText(12, 1, 80).find("Sommaire             n'est pas un chapitre"),
            std::string::npos);
}

TEST_F(NavigationTest, TabAndShiftTabWrapAround) {
  struct Case {
    const char* keys;
    const char* target;
  };
  for (const Case c : {Case{"key Tab", "Longue"}, Case{"key Tab\nkey Tab", "Sommaire"},
                       Case{"key BackTab", "Longue"}, Case{"key Backspace", "Longue"},
                       Case{"key BackTab\nkey BackTab", "Sommaire"}}) {
    Run(c.keys);
    EXPECT_EQ(Target(), c.target) << c.keys;
    pc::reset_machine();
  }
}

TEST_F(NavigationTest, ButtonInTheWindowsFirstCellIsFoundBothWays) {
  auto chapters = Issue();
  chapters[1].text = "{Sommaire} x";
  for (const char* keys : {"", "key Tab", "key BackTab"}) {
    Run(keys, false, chapters);
    EXPECT_EQ(Target(), "Sommaire") << keys;
    EXPECT_EQ(vars().Page.button_column, 1) << keys;
    pc::reset_machine();
  }
}

TEST_F(NavigationTest, EnterFollowsTheLinkAndEscGoesBack) {
  Run("key Tab\nkey Enter");
  EXPECT_EQ(Current(), "Longue");
  EXPECT_EQ(vars().HistoryDepth, 1);
  EXPECT_EQ(std::string(vars().History[1].name), "Introduction        ");
  EXPECT_EQ(vars().History[1].button_column, 21);
  pc::reset_machine();
  Run("key Tab\nkey Enter\nkey Esc");
  EXPECT_EQ(Current(), "Introduction");
  EXPECT_EQ(Target(), "Longue");  // the button the user left by
  EXPECT_EQ(vars().HistoryDepth, 0);
}

TEST_F(NavigationTest, EscWithAnEmptyHistoryShowsSommaire) {
  for (const char* keys : {"key Esc", "key Esc\nkey Esc"}) {
    Run(keys);
    EXPECT_EQ(Current(), "Sommaire") << keys;
    EXPECT_EQ(Target(), "Introduction") << keys;
    pc::reset_machine();
  }
}

TEST_F(NavigationTest, FiftyOneLinksThenFiftyBacks) {
  // Sommaire -> Introduction -> Longue (via the first link on line 1), then Boucle 49 times.
  auto chapters = Issue();
  chapters[6].text = "{Boucle}";
  std::string events = "key Tab\nkey Enter\n";           // Introduction -> Longue
  events += "key Enter\n";                               // Longue -> Boucle
  for (int i = 0; i < 49; ++i) events += "key Enter\n";  // Boucle -> Boucle
  Run(events, false, chapters);
  EXPECT_EQ(vars().HistoryDepth, 50);
  // 51 links: the first entry (Introduction) was lost; entry 1 is now Longue.
  EXPECT_EQ(std::string(vars().History[0].name), "Sommaire            ");
  EXPECT_EQ(std::string(vars().History[1].name), "Longue              ");
  EXPECT_EQ(std::string(vars().History[50].name), "Boucle              ");
  pc::reset_machine();
  std::string back = events;
  for (int i = 0; i < 50; ++i) back += "key Esc\n";
  Run(back, false, chapters);
  EXPECT_EQ(Current(), "Longue");
  EXPECT_EQ(vars().HistoryDepth, 0);
  pc::reset_machine();
  Run(back + "key Esc\n", false, chapters);
  EXPECT_EQ(Current(), "Sommaire");
}

TEST_F(NavigationTest, GoingBackRestoresScrollButtonAndOffset) {
  // In Longue: scroll down 30 lines, right 3 columns, select the button of the top line, follow.
  std::string events = "key Tab\nkey Enter\n";
  for (int i = 0; i < 30; ++i) events += "key Down\n";
  events += "key Right\nkey Right\nkey Right\nkey Tab\nkey Enter\n";
  Run(events);
  ASSERT_EQ(Current(), "Introduction");
  const HistoryEntry left = vars().History[vars().HistoryDepth];
  EXPECT_EQ(left.horizontal_offset, 3);
  pc::reset_machine();
  Run(events + "key Esc\n");
  EXPECT_EQ(Current(), "Longue");
  EXPECT_EQ(vars().Page.top_number, left.top_number);
  EXPECT_EQ(vars().Page.button_row, left.button_row);
  EXPECT_EQ(vars().Page.button_column, left.button_column);
  EXPECT_EQ(vars().Page.horizontal_offset, 3);
  EXPECT_EQ(Target(), "Introduction");
  EXPECT_EQ(RowText(3, 2, 5), "ne " + std::to_string(left.top_number).substr(0, 2));
}

TEST_F(NavigationTest, DownOnShortPagesAndAtTheEndChangesNothing) {
  auto chapters = Issue();
  chapters[1].text = "un\rdeux {Sommaire}";
  Run("key Down\nkey Down", false, chapters);
  EXPECT_EQ(vars().Page.top_number, 1u);
  EXPECT_EQ(RowText(3, 2, 2), "un");
  pc::reset_machine();
  std::string to_end = "key Tab\nkey Enter\nkey End\n";
  Run(to_end);
  const uint32_t top = vars().Page.top_number;
  EXPECT_EQ(top, 60u - 21 + 1);
  EXPECT_EQ(RowText(23, 2, 8), "ligne 60");
  pc::reset_machine();
  Run(to_end + "key Down\nkey Down");
  EXPECT_EQ(vars().Page.top_number, top);
  EXPECT_EQ(RowText(23, 2, 8), "ligne 60");
  pc::reset_machine();
  Run(to_end + "key Home");
  EXPECT_EQ(vars().Page.top_number, 1u);
  EXPECT_EQ(RowText(3, 2, 7), "ligne 1");
}

TEST_F(NavigationTest, ScrollingDropsTheButtonThatLeavesTheWindow) {
  // Longue: every line has a button; the first is selected on row 1.
  // One Down takes the cursor to the bottom row and scrolls a line.
  Run("key Tab\nkey Enter\nkey Down");
  EXPECT_EQ(vars().Page.top_number, 2u);
  EXPECT_EQ(RowText(3, 2, 8), "ligne 2 ");
  EXPECT_EQ(vars().Page.button_row, 1);  // the next button below, now on row 1
  EXPECT_EQ(AttrAt(3, 12), 0x4F);
  pc::reset_machine();
  Run("key Tab\nkey Enter\nkey PgDn\nkey PgUp");
  EXPECT_EQ(vars().Page.top_number, 1u);
  EXPECT_EQ(vars().Page.button_row, 1);
}

TEST_F(NavigationTest, FunctionKeysAndOneCharacterChapters) {
  struct Case {
    const char* key;
    const char* chapter;
  };
  for (const Case c :
       {Case{"key F1", "Aide/Help"}, Case{"key F2", "F2"}, Case{"key F10", "F10"},
        Case{"key F3", "Introduction"}, Case{"key C", "C"}, Case{"key x", "Introduction"}}) {
    Run(c.key);
    EXPECT_EQ(Current(), c.chapter) << c.key;
    pc::reset_machine();
  }
}

TEST_F(NavigationTest, CtrlHomeEmptiesTheHistory) {
  Run("key Tab\nkey Enter\nkey Ctrl-Home");
  EXPECT_EQ(Current(), "Sommaire");
  EXPECT_EQ(vars().HistoryDepth, 0);
  EXPECT_EQ(Target(), "Introduction");
}

TEST_F(NavigationTest, AltF1SwitchesMonoModeInPlace) {
  Run("key Alt-F1");
  EXPECT_TRUE(vars().MonoMode);
  EXPECT_EQ(Current(), "Introduction");
  EXPECT_EQ(AttrAt(3, 2), 0x07);
  EXPECT_EQ(AttrAt(3, 9), 0x7F);   // selected button
  EXPECT_EQ(AttrAt(3, 23), 0x0F);  // other button
  EXPECT_EQ(AttrAt(2, 1), 0x07);   // frame
  pc::reset_machine();
  Run("key Alt-F1\nkey Alt-F1");
  EXPECT_FALSE(vars().MonoMode);
  EXPECT_EQ(AttrAt(3, 9), 0x4F);
}

TEST_F(NavigationTest, MonoButtonsWithEqualAttributesAllShowSelected) {
  auto chapters = Issue();
  chapters[1].button = chapters[1].selected = 0x4F;
  // Freshly drawn buttons are 0Fh; one painted back after its selection takes 7Fh.
  Run("key Alt-F1\nkey Tab", false, chapters);
  EXPECT_EQ(AttrAt(3, 9), 0x7F);
  EXPECT_EQ(AttrAt(3, 23), 0x7F);
}

TEST_F(NavigationTest, QuitQuestionByKey) {
  EXPECT_FALSE(Run("key Alt-x\nwait 1\nkey N"));
  EXPECT_EQ(Current(), "Introduction");
  pc::reset_machine();
  EXPECT_FALSE(Run("key Alt-x"));
  EXPECT_EQ(RowText(13, 24, 31), "     Voulez-vous quitter ?     ");
  EXPECT_EQ(RowText(14, 31, 17), "[O]ui       [N]on");
  EXPECT_EQ(AttrAt(14, 44), 0x7F);
  EXPECT_EQ(AttrAt(12, 20), 0x7F);
  pc::reset_machine();
  EXPECT_TRUE(Run("key Alt-x\nwait 1\nkey o"));
  EXPECT_EQ(RowText(14, 24, 31), " Je fais le m\x82nage en m\x82moire. ");
  EXPECT_EQ(vars().Page.head, kNoLine);
}

// Script chapters that link to each other (or to themselves) and read no key go round for
// ever; Esc or Alt-X between two hops still reach the quit question.
TEST_F(NavigationTest, ALoopOfScriptLinksStillHearsEscAndAltX) {
  const std::vector<std::vector<FixtureChapter>> loops = {
      {{.name = "A", .text = "BOUTON A", .kind = 'E'}},
      {{.name = "A", .text = "BOUTON B", .kind = 'E'},
       {.name = "B", .text = "BOUTON A", .kind = 'E'}},
  };
  for (const auto& loop : loops) {
    for (const char* key : {"Esc", "Alt-x"}) {
      std::vector<FixtureChapter> chapters = {{.name = "Sommaire", .text = "{A}"}};
      chapters.insert(chapters.end(), loop.begin(), loop.end());
      pc::reset_machine();
      EXPECT_FALSE(Run(std::string("key Enter\nkey ") + key + "\n", false, chapters))
          << loop.size() << " " << key;
      EXPECT_EQ(RowText(13, 24, 31), "     Voulez-vous quitter ?     ")
          << loop.size() << " " << key;
      pc::reset_machine();
      EXPECT_TRUE(Run(std::string("key Enter\nkey ") + key + "\nwait 1\nkey o\n", false, chapters));
    }
    // Left alone, the loop waits for a key like any page: the run ends when no event is left.
    pc::reset_machine();
    std::vector<FixtureChapter> chapters = {{.name = "Sommaire", .text = "{A}"}};
    chapters.insert(chapters.end(), loop.begin(), loop.end());
    EXPECT_FALSE(Run("key Enter\n", false, chapters));
  }
  // A script that calls nothing goes back; when it is "Sommaire" itself, back is the script
  // again.
  const std::vector<FixtureChapter> back_to_itself = {
      {.name = "Sommaire", .text = "REM rien", .kind = 'E'}};
  pc::reset_machine();
  EXPECT_FALSE(Run("key Esc\n", false, back_to_itself));
  EXPECT_EQ(RowText(13, 24, 31), "     Voulez-vous quitter ?     ");
  pc::reset_machine();
  EXPECT_TRUE(Run("key Alt-x\nwait 1\nkey o\n", false, back_to_itself));
}

// Driver units of a cell's top-left corner.
std::string At(int column, int row, const char* buttons = "") {
  return "mouse " + std::to_string((column - 1) * 8) + " " + std::to_string((row - 1) * 8) + " " +
         buttons + "\n";
}

// A mouse button held down over a chapter with no window repeats its action on every tick; when
// no event is left the run still ends.
TEST_F(NavigationTest, AButtonHeldWithNoEventLeftEndsTheRun) {
  std::vector<FixtureChapter> chapters = {{.name = "Sommaire",
                                           .text = "x",
                                           .frame_top = 0,
                                           .frame_left = 0,
                                           .frame_bottom = 0,
                                           .frame_right = 0}};
  EXPECT_FALSE(Run("mouse 32767 0 right\n", true, chapters));
  // Held over buttons that lead to each other, it follows them again and again, each chapter
  // loaded from the file: the reader never waits, and still the run ends.
  const std::vector<FixtureChapter> two = {{.name = "Sommaire", .text = "{A}"},
                                           {.name = "A", .text = "{Sommaire}"}};
  pc::reset_machine();
  ticks_after_last_event_ = 100;  // a hop a tick, each hop a whole page drawn
  EXPECT_FALSE(Run(At(3, 3, "left"), true, two));
}

TEST_F(NavigationTest, QuitQuestionByMouse) {
  EXPECT_TRUE(Run("key Alt-x\nwait 1\n" + At(32, 14, "left") + At(32, 14), true));
}

TEST_F(NavigationTest, ClicksOnButtons) {
  struct Case {
    int column;
    const char* chapter;
    const char* why;
  };
  // "Intro {Sommaire} et {Longue}" from column 2: "{" of Sommaire at 8, "}" at 17.
  for (const Case c :
       {Case{8, "Sommaire", "the opening character"}, Case{12, "Sommaire", "inside the label"},
        Case{17, "Introduction", "the closing character"}, Case{25, "Longue", "another button"},
        Case{40, "Introduction", "plain text"}}) {
    Run(At(c.column, 3, "left") + At(c.column, 3), true);
    EXPECT_EQ(Current(), c.chapter) << c.why;
    pc::reset_machine();
  }
}

TEST_F(NavigationTest, ClickWithAHorizontalOffset) {
  // Two columns to the right: "{Longue}" opens at window column 20, screen column 21 - 2 = 19.
  Run("key Right\nkey Right\nwait 1\n" + At(20, 3, "left") + At(20, 3), true);
  EXPECT_EQ(Current(), "Longue");
}

TEST_F(NavigationTest, BarLineAndEdgeRowsByMouse) {
  struct Case {
    std::string events;
    const char* chapter;
    uint32_t top;
    const char* why;
  };
  const std::string longue = "key Tab\nkey Enter\nwait 1\n";
  const std::vector<Case> cases = {
      {At(74, 25, "left") + At(74, 25), "Aide/Help", 1, "Aide F1"},
      {At(67, 25, "left") + At(67, 25), "Sommaire", 1, "^Home"},
      {At(47, 25, "left") + At(47, 25), "Sommaire", 1, "Esc"},
      {At(33, 25, "left") + At(33, 25) + At(43, 25, "left") + At(43, 25), "Longue", 1,
       "Tab, Enter"},
      {longue + At(8, 25, "left") + At(8, 25), "Longue", 40, "Fin"},
      {longue + At(13, 25, "left") + At(13, 25), "Longue", 22, "PgDn"},
      {longue + At(30, 23, "left") + At(30, 23), "Longue", 2, "the window's bottom row"},
      {longue + At(30, 23, "right") + At(30, 23), "Longue", 22, "right on the bottom row"},
      {longue + At(30, 10, "right") + At(30, 10), "Introduction", 1, "right in the window: Esc"},
  };
  for (const auto& c : cases) {
    Run(c.events, true);
    EXPECT_EQ(Current(), c.chapter) << c.why;
    EXPECT_EQ(vars().Page.top_number, c.top) << c.why;
    pc::reset_machine();
  }
}

TEST_F(NavigationTest, CtrlLeftAndRightMoveHalfAWindowSideways) {
  auto chapters = Issue();
  // A 128-column table: each cell shows the last digit of its column.
  std::string wide;
  for (int column = 1; column <= 128; ++column) wide += static_cast<char>('0' + column % 10);
  chapters[1].text = wide + "\r{Sommaire}";
  struct Case {
    std::string keys;
    uint16_t offset;
  };
  const Case cases[] = {
      {"key Ctrl-Right\n", 39},
      {"key Ctrl-Right\nkey Ctrl-Right\n", 54},  // 132 - 78: as far as Right goes
      {"key Ctrl-Right\nkey Ctrl-Right\nkey Ctrl-Right\n", 54},
      {"key Ctrl-Right\nkey Ctrl-Right\nkey Ctrl-Left\n", 15},
      {"key Right\nkey Ctrl-Left\n", 0},
      {"key Ctrl-Left\n", 0},
  };
  for (const Case& c : cases) {
    Run(c.keys, false, chapters);
    EXPECT_EQ(vars().Page.horizontal_offset, c.offset) << c.keys;
    EXPECT_EQ(RowText(3, 2, 10), wide.substr(c.offset, 10)) << c.keys;
    pc::reset_machine();
  }
}

TEST_F(NavigationTest, StatusShowsLineNumberCountAndPrintMark) {
  auto chapters = Issue();
  chapters[1].print_allowed = 1;
  chapters[1].text = Numbered(345);
  std::string events;
  // The first Down takes the cursor to the bottom row (line 22), each further one a line.
  for (int i = 0; i < 31; ++i) events += "key Down\n";
  Run(events, false, chapters);
  EXPECT_EQ(RowText(1, 2, 15), "    52/   345 \x9E");
}

// Chapters whose status and title colours mono mode cannot show (green on green, magenta), one
// of them on a background whose banner row stays around its frame.
std::vector<FixtureChapter> ColouredStatus() {
  auto chapters = Issue();
  for (FixtureChapter& c : chapters) {
    c.status_attribute = 0x22;
    c.title_attribute = 0x5E;
  }
  chapters[1].background = 1;  // Introduction
  chapters[1].status_row = 24;
  chapters.push_back({.name = "Fond001",
                      .text = "`113\xFE bandeau",
                      .frame_top = 0,
                      .frame_left = 0,
                      .frame_bottom = 26,
                      .frame_right = 81,
                      .status_row = 0,
                      .title_row = 0});
  return chapters;
}

TEST_F(NavigationTest, StatusAndTitleInMonoMode) {
  struct Case {
    const char* events;
    bool mono_from_start;  // as /NB sets it
    uint8_t status, title;
  };
  const Case cases[] = {
      {"key Tab\nkey Enter\n", true, 0x70, 0x70},  // Longue
      {"key Tab\nkey Enter\nkey Alt-F1\n", false, 0x70, 0x70},
      {"key Tab\nkey Enter\nkey Alt-F1\nkey Alt-F1\n", false, 0x22, 0x5E},
  };
  for (const Case& c : cases) {
    pc::reset_machine();
    vars().MonoMode = c.mono_from_start;
    std::vector<FixtureChapter> chapters = ColouredStatus();
    file_ = std::make_unique<TempFile>(BuildDocument(MzImage(512), chapters));
    OpenFixture(c.events, file_->path());
    vars().MonoMode = c.mono_from_start;
    vars().HistoryDepth = 0;
    try {
      Browse();
    } catch (const NoEventLeft&) {
    }
    ASSERT_EQ(Current(), "Longue") << c.events;
    // The whole status, the count and print mark too, and the title.
    EXPECT_EQ(RowText(1, 2, 15), "     1/    60  ") << c.events;
    EXPECT_EQ(RowText(1, 40, 20), "Longue              ") << c.events;
    for (int column = 2; column <= 15; ++column) EXPECT_EQ(AttrAt(1, column), c.status) << column;
    EXPECT_EQ(AttrAt(1, 40), c.title) << c.events;
  }
  vars().MonoMode = false;
}

TEST_F(NavigationTest, AltF1DrawsTheBackgroundAndKeepsTheView) {
  // On Introduction, which has a background: its banner row is drawn again in mono, the view
  // and the counter stay.
  Run("key Alt-F1\nkey Tab\n", false, ColouredStatus());
  EXPECT_EQ(Current(), "Introduction");
  EXPECT_EQ(RowText(1, 1, 9), "\xFE bandeau");
  EXPECT_EQ(AttrAt(1, 1), 0x07);
  EXPECT_EQ(RowText(24, 2, 15), "     1/     1  ");
  EXPECT_EQ(AttrAt(24, 2), 0x70);
  EXPECT_EQ(Target(), "Longue");  // the button selected before Alt-F1 was the first one
  pc::reset_machine();
  Run("key Alt-F1\nkey Alt-F1\n", false, ColouredStatus());
  EXPECT_EQ(AttrAt(1, 1), 0x71);
  EXPECT_EQ(AttrAt(24, 2), 0x22);
  pc::reset_machine();
  // On a long page scrolled down: the same top line, cursor row and counter after Alt-F1.
  std::string events = "key Tab\nkey Enter\n";
  for (int i = 0; i < 5; ++i) events += "key Down\nkey Right\n";
  Run(events, false, ColouredStatus());
  ASSERT_EQ(Current(), "Longue");
  EXPECT_EQ(RowText(1, 2, 15), "    26/    60  ");
  const PageState before = vars().Page;
  const std::string window = RowText(3, 2, 78);
  pc::reset_machine();
  Run(events + "key Alt-F1\n", false, ColouredStatus());
  EXPECT_EQ(RowText(1, 2, 15), "    26/    60  ");
  EXPECT_EQ(RowText(3, 2, 78), window);
  EXPECT_EQ(vars().Page.top_number, before.top_number);
  EXPECT_EQ(vars().Page.cursor_row, before.cursor_row);
  EXPECT_EQ(vars().Page.horizontal_offset, 5);
  EXPECT_EQ(vars().Page.button_row, before.button_row);
  vars().MonoMode = false;
}

TEST_F(NavigationTest, CtrlHomeShowsTheContentsStatusAndTitle) {
  Run("key Tab\nkey Enter\nkey Down\nkey Ctrl-Home\n");
  EXPECT_EQ(Current(), "Sommaire");
  EXPECT_EQ(RowText(1, 2, 15), "     1/     2  ");
  EXPECT_EQ(RowText(1, 40, 20), "Sommaire            ");
}

TEST_F(NavigationTest, GoingBackShowsTheCounterItShowed) {
  // Longue scrolled down: the cursor on the bottom row, then a link and back, by Esc and by
  // the history list.
  std::string events = "key Tab\nkey Enter\n";
  for (int i = 0; i < 3; ++i) events += "key Down\n";
  Run(events);
  const std::string status = RowText(1, 2, 15);
  EXPECT_EQ(status, "    24/    60  ");
  for (const char* back : {"key Esc\n", "key Ctrl-PgUp\ntype L\nkey Enter\n"}) {
    pc::reset_machine();
    Run(events + "key Tab\nkey Enter\n" + back);
    EXPECT_EQ(Current(), "Longue") << back;
    EXPECT_EQ(RowText(1, 2, 15), status) << back;
    EXPECT_EQ(vars().Page.cursor_row, 23) << back;
  }
}

TEST(MessageBoxGeometry, KindsAndSizes) {
  BootHeadless("key Enter");
  MessageBox("Pas assez de m\x82moire !", 'E');
  EXPECT_EQ(CharAt(11, 26), 0xDA);
  EXPECT_EQ(CharAt(11, 53), 0xBF);
  EXPECT_EQ(CharAt(13, 26), 0xC0);
  EXPECT_EQ(RowText(12, 28, 24), "Pas assez de m\x82moire !<\xD9");
  EXPECT_EQ(AttrAt(12, 28), 0x7C);
  BootHeadless("");
  MessageBox("vingt caracteres ici", 'i');  // returns at once
  EXPECT_EQ(CharAt(11, 28), 0xDA);
  EXPECT_EQ(CharAt(11, 51), 0xBF);
  EXPECT_EQ(RowText(12, 30, 20), "vingt caracteres ici");
  EXPECT_EQ(AttrAt(12, 30), 0x7F);
  pc::reset_machine();
}

}  // namespace
}  // namespace volumina::testing
