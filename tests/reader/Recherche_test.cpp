// The search through the whole document (Ctrl-F, Ctrl-G) and the typing in the list dialogs,
// driven through Browse with scripted events on the headless PC.
#include "reader/tools/Recherche.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document_fixture.hpp"
#include "reader/core/LECTMR3.hpp"
#include "reader/core/MEMV.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/tools/ListDialogs.hpp"
#include "reader/tools/Printing.hpp"

namespace volumina::testing {
namespace {

std::string Filler(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "ligne " + std::to_string(i) + "\r";
  return text;
}

// Texts in code page 437: é 82h, É 90h, è 8Ah.
std::vector<FixtureChapter> Issue() {
  return {
      {.name = "Sommaire", .text = "Table {Introduction} {Articles}"},
      {.name = "Introduction", .text = "Intro {Sommaire}"},
      // The hit of line 3 holds an attribute code: the search sees the printed text.
      {.name = "Articles",
       .text = "Un article\rsur la M\x90MOIRE\r" + Filler(30) +
               "la m`031\x82moire vive, la m\x82moire\r" + "{Sommaire} pour finir"},
      {.name = "M\x82moire", .text = "Les \x82l\x8Aves et la memoire"},
      {.name = "Script", .text = "REM memoire", .kind = 'E'},
  };
}

class SearchTest : public ReaderTest {
 protected:
  void Run(const std::string& events, std::vector<FixtureChapter> chapters = Issue()) {
    ResetSearch();
    file_ = std::make_unique<TempFile>(BuildDocument(MzImage(512), std::move(chapters)));
    OpenFixture(events, file_->path());
    vars().HistoryDepth = 0;
    try {
      Browse();
    } catch (const NoEventLeft&) {
    }
  }
  static std::string Current() {
    const std::string name(vars().CurrentChapter.name, kChapterNameLength);
    return name.substr(0, name.find_last_not_of(' ') + 1);
  }
  std::unique_ptr<TempFile> file_;
};

std::string Search(const std::string& text) { return "key Ctrl-F\ntype " + text + "\nkey Enter\n"; }

TEST_F(SearchTest, FindsNamesAndTextsIgnoringCaseAndAccents) {
  file_ = std::make_unique<TempFile>(BuildDocument(MzImage(512), Issue()));
  OpenFixture("", file_->path());
  struct Case {
    const char* needle;
    std::vector<std::pair<std::string, uint32_t>> hits;  // chapter, line (0: the name)
  };
  const Case cases[] = {
      {"memoire",
       {{"Articles", 2}, {"Articles", 33}, {"Articles", 33}, {"M\x82moire", 0}, {"M\x82moire", 1}}},
      {"M\x90MOIRE VIVE", {{"Articles", 33}}},  // across the attribute code
      {"eleve", {{"M\x82moire", 1}}},
      {"{sommaire}", {{"Articles", 34}, {"Introduction", 1}}},  // buttons print in braces
      {"rem", {}},                                              // script chapters are left out
      {"introuvable", {}},
  };
  for (const Case& c : cases) {
    const std::vector<SearchHit> hits = SearchDocument(c.needle);
    std::vector<std::pair<std::string, uint32_t>> got;
    for (const SearchHit& h : hits)
      got.emplace_back(HitText({.chapter = h.chapter, .name = h.name}), h.line);
    EXPECT_EQ(got, c.hits) << c.needle;
  }
  const std::vector<SearchHit> hits = SearchDocument("vive, LA");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(HitText(hits[0]), "la m\x82moire vive, la m\x82moire");
  EXPECT_EQ(hits[0].column, 11u);
  EXPECT_EQ(vars().Page.line_count, 0u);  // the page on screen (none here) is kept
}

// The search reads the stored text itself; what it finds must be what the page's lines, cleaned
// as for printing, hold: buttons of other characters, run codes, attribute codes, a backquote
// that is no code, a NUL, a line cut at its longest, end lines first and last, no final CR.
TEST_F(SearchTest, FindsWhatThePagesLinesHold) {
  const std::string cut(kMaxLineLength - 3, 'x');
  std::vector<FixtureChapter> chapters = {
      {.name = "Angles",
       .text = "voir <Renvoi> et <autre renvoi>\r<Renvoi><Renvoi>\rfin",
       .open = '<',
       .close = '>'},
      {.name = "Codes",
       .text =
           std::string("a\x03\x05-b renvoi\r`1x0renvoi `9 renvoi\rre\x03\x02nvoi\rren\0voi", 50)},
      {.name = "Long", .text = cut + "renvoi suite\rrenvoi"},
      {.name = "Fin", .text = "\xFE renvoi\rrenvoi\r\xFE renvoi\rrenvoi", .add_end_line = false},
  };
  file_ = std::make_unique<TempFile>(BuildDocument(MzImage(512), chapters));
  OpenFixture("", file_->path());
  size_t total = 0;
  for (const std::string needle : {"renvoi", "<renvoi>", "{renvoi}", "-b", "x0r", "}{", "\xFE"}) {
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> expected;
    for (const FixtureChapter& chapter : chapters) {
      uint32_t position = 0;
      ASSERT_TRUE(FindChapter(chapter.name, false, position));
      vars().Page.top_number = 1;
      OpenChapter(position);
      uint32_t number = 0;
      for (PageLine line = vars().Page.head; line != kNoLine && number < vars().Page.line_count;
           line = NextLine(line)) {
        ++number;
        std::array<char, kPrintBufferSize> text = {};
        const LineText stored = ReadLine(line);
        std::copy(stored.chars.begin(), stored.chars.end(), text.begin());
        CleanPrintText(text, static_cast<uint8_t>(chapter.open),
                       static_cast<uint8_t>(chapter.close));
        std::string folded(text.data());
        for (char& c : folded) c = static_cast<char>(FoldChar(static_cast<uint8_t>(c)));
        for (size_t at = folded.find(needle); at != std::string::npos;
             at = folded.find(needle, at + needle.size())) {
          expected.emplace_back(chapter.name, number, static_cast<uint32_t>(at));
        }
      }
    }
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> got;
    for (const SearchHit& h : SearchDocument(needle)) {
      got.emplace_back(HitText({.chapter = h.chapter, .name = h.name}), h.line, h.column);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << needle;
    total += expected.size();
  }
  EXPECT_EQ(total, 14u);  // the cases do find something
}

TEST_F(SearchTest, ListsHitsAndOpensTheChosenOneAsALink) {
  Run(Search("memoire"));
  EXPECT_NE(RowText(5, 4, 40).find("Recherche : memoire (5)"), std::string::npos);
  EXPECT_EQ(RowText(6, 3, 40),
            "\x10"
            "Articles             sur la M\x90MOIRE    ");
  EXPECT_EQ(RowText(9, 4, 28), "M\x82moire              M\x82moire");
  EXPECT_EQ(RowText(11, 4, 20), std::string(20, ' '));
  // The second hit: line 33 at the top of the window, the first "mémoire" of it in inverse.
  Run(Search("memoire") + "key Down\nkey Enter\n");
  EXPECT_EQ(Current(), "Articles");
  EXPECT_EQ(vars().HistoryDepth, 1);
  EXPECT_EQ(vars().Page.top_number, 33u);
  EXPECT_EQ(RowText(3, 2, 27), "la m\x82moire vive, la m\x82moire");
  for (int column = 2; column <= 30; ++column) {
    const bool hit = column >= 5 && column <= 11;
    EXPECT_EQ(AttrAt(3, column), hit ? 0x71 : 0x1F) << column;
  }
  EXPECT_EQ(RowText(1, 2, 13), "    33/    34");
  // Esc goes back to where the search started.
  Run(Search("memoire") + "key Down\nkey Enter\nkey Esc\n");
  EXPECT_EQ(Current(), "Introduction");
}

TEST_F(SearchTest, CtrlGGoesToTheNextHitThenTheNextChapter) {
  const std::string start = Search("memoire") + "key Down\nkey Enter\n";
  Run(start + "key Ctrl-G\n");
  EXPECT_EQ(Current(), "Articles");
  EXPECT_EQ(vars().HistoryDepth, 1);  // in the same chapter: no link followed
  EXPECT_EQ(vars().Page.top_number, 33u);
  EXPECT_EQ(AttrAt(3, 5), 0x1F);  // the first "mémoire" of the line is plain again
  EXPECT_EQ(AttrAt(3, 22), 0x71);
  Run(start + "key Ctrl-G\nkey Ctrl-G\n");
  EXPECT_EQ(Current(), "M\x82moire");  // its name
  EXPECT_EQ(vars().HistoryDepth, 2);
  Run(start + "key Ctrl-G\nkey Ctrl-G\nkey Ctrl-G\n");
  EXPECT_EQ(vars().Page.top_number, 1u);
  EXPECT_EQ(AttrAt(3, 19), 0x71);  // "memoire" of "Les élèves et la memoire"
  Run(start + "key Ctrl-G\nkey Ctrl-G\nkey Ctrl-G\nkey Ctrl-G\n");
  EXPECT_NE(RowText(12, 1, 80).find("Pas d'autre occurrence de : memoire<\xD9"), std::string::npos);
  // Esc in the list, then Ctrl-G: the first hit.
  Run(Search("memoire") + "key Esc\nkey Ctrl-G\n");
  EXPECT_EQ(Current(), "Articles");
  EXPECT_EQ(vars().Page.top_number, 2u);
}

TEST_F(SearchTest, NoHitSaysSoAndGivesTheScreenBack) {
  Run("");
  const std::string before = [] {
    std::string cells;
    for (int row = 1; row <= 25; ++row) cells += RowText(row, 1, 80);
    return cells;
  }();
  Run(Search("xyzzy"));
  EXPECT_NE(RowText(12, 1, 80).find("Texte introuvable : xyzzy<\xD9"), std::string::npos);
  Run(Search("xyzzy") + "key Space\n");
  std::string after;
  for (int row = 1; row <= 25; ++row) after += RowText(row, 1, 80);
  EXPECT_EQ(after, before);
  EXPECT_EQ(Current(), "Introduction");
  // Esc in the entry box searches nothing.
  Run("key Ctrl-F\ntype memoire\nkey Esc\n");
  after.clear();
  for (int row = 1; row <= 25; ++row) after += RowText(row, 1, 80);
  EXPECT_EQ(after, before);
}

TEST_F(SearchTest, TheHitFarRightMovesTheWindowSideways) {
  auto chapters = Issue();
  chapters[1].text = "Intro {Sommaire}\r" + std::string(100, '.') + "cible\r";
  Run(Search("cible") + "key Enter\n", chapters);
  EXPECT_EQ(vars().Page.top_number, 2u);
  EXPECT_EQ(vars().Page.horizontal_offset, 105 - 78);
  EXPECT_EQ(RowText(3, 75, 5), "cible");
  EXPECT_EQ(AttrAt(3, 75), 0x71);
}

// Typing in the lists: the keyword index of this issue is sorted by name.
TEST_F(SearchTest, TypingInTheKeywordIndexMovesTheMarker) {
  std::vector<FixtureChapter> chapters = {{.name = "Sommaire", .text = "x"}};
  for (const char* name : {"Alpha", "Beta", "Bravo", "Delta", "\x90t\x82", "Echo"}) {
    chapters.push_back({.name = name, .text = "x"});
  }
  for (int i = 0; i < 20; ++i)
    chapters.push_back({.name = "Z" + std::to_string(10 + i), .text = "x"});
  // Alpha Beta Bravo Delta Echo Sommaire Z10.. Z29 "Été" (90h sorts after the letters)
  struct Case {
    std::string typed;
    int marker_row;
    std::string shown_first;
  };
  const Case cases[] = {
      {"type b\n", 7, "Alpha"},
      {"type BR\n", 8, "Alpha"},
      {"type br\nwait 20\ntype d\n", 9, "Alpha"},  // a pause starts again
      {"type b\ntype d\n", 7, "Alpha"},            // "bd" matches nothing: the marker stays
      {"type e\n", 10, "Alpha"},                   // "Echo" comes first in the table
      {"type et\n", 20, "Z16"},                    // "Été" is the last: the last full list
      {"type z2\n", 10, "Z16"},
      {"type z1\nkey Down\n", 13, "Alpha"},
  };
  for (const Case& c : cases) {
    Run("key Ctrl-PgDn\n" + c.typed, chapters);
    int row = 0;
    for (int r = 6; r <= 20; ++r) {
      if (CharAt(r, 31) == 0x10) row = r;
    }
    EXPECT_EQ(row, c.marker_row) << c.typed;
    EXPECT_EQ(RowText(6, 32, static_cast<int>(c.shown_first.size())), c.shown_first) << c.typed;
  }
  Run("key Ctrl-PgDn\ntype delta\nkey Enter\n", chapters);
  EXPECT_EQ(Current(), "Delta");
}

TEST_F(SearchTest, TypingInTheHistoryList) {
  auto chapters = Issue();
  // Introduction -> Sommaire -> Articles -> (back in the list) Sommaire
  Run("key Enter\nkey Tab\nkey Enter\nkey Ctrl-PgUp\ntype so\nkey Enter\n", chapters);
  EXPECT_EQ(Current(), "Sommaire");
  EXPECT_EQ(vars().HistoryDepth, 1);
}

}  // namespace
}  // namespace volumina::testing
