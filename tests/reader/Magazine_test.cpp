// The sample issue as the reader shows it: every framed page keeps its text off the frame, and
// the key names and accented capitals are spelled one way.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "document_fixture.hpp"
#include "reader/core/LECTMR3.hpp"
#include "reader/core/MEMV.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/screen/Virtual.hpp"

namespace volumina::testing {
namespace {

struct ShownLine {
  std::string chapter;
  uint32_t number;
  std::string cells;  // the characters as shown, invisible cells as blanks
  int width;          // the window's
};

// Every line of every framed page of the issue, rendered as the page shows it at offset 0.
std::vector<ShownLine> ShownLines() {
  BootHeadless("");
  StartModules();
  InitPage();
  OpenDocument(VOLUMINA_MAGAZINE);
  EXPECT_TRUE(vars().DocumentOpen);
  std::vector<ShownLine> lines;
  const uint32_t count = (vars().TableEnd - vars().TableStart) / kChapterRecordSize;
  for (uint32_t k = 1; k <= count; ++k) {
    const std::optional<uint32_t> read = ReadChapterRecord(k);
    if (!read) break;
    const uint32_t position = *read;
    const ChapterRecord record = vars().LookupRecord;
    const bool framed = record.frame_top >= 1 && record.frame_left >= 1 &&
                        record.frame_bottom <= 25 && record.frame_right <= 80;
    if (record.kind != 'T' || !framed) continue;
    vars().Page.top_number = 1;
    vars().LookupRecord = record;
    OpenChapter(position, false);
    const RenderStyle style = CurrentRenderStyle();
    const std::string name(record.name, strnlen(record.name, kChapterNameLength));
    uint32_t number = 0;
    for (PageLine line = vars().Page.head; line != kNoLine && number < vars().Page.line_count;
         line = NextLine(line)) {
      ++number;
      std::array<uint8_t, kPageColumns* 2> cells = {};
      RenderText(cells.data(), ReadLine(line).c_str(), style);
      std::string shown;
      for (int c = 0; c < kPageColumns; ++c) {
        const uint8_t ch = cells[c * 2], attribute = cells[c * 2 + 1];
        const bool invisible = ch == 0 || ch == ' ' || (attribute & 0x0F) == (attribute >> 4);
        shown += invisible ? ' ' : static_cast<char>(ch);
      }
      lines.push_back({name, number, shown, vars().Window.width});
    }
  }
  FreePage();
  pc::reset_machine();
  return lines;
}

TEST(Magazine, NoTextTouchesAFrame) {
  for (const ShownLine& line : ShownLines()) {
    const size_t last = line.cells.find_last_not_of(' ');
    if (last == std::string::npos) continue;
    // A line wider than the window is a wide table, read by moving sideways.
    if (static_cast<int>(last) >= line.width) continue;
    const bool right = static_cast<int>(last) == line.width - 1;
    const bool left = line.cells[0] != ' ';
    EXPECT_FALSE(left || right) << line.chapter << " line " << line.number << ": "
                                << line.cells.substr(0, line.width);
  }
}

// The French key names the help uses, and capitals with the accent the code page has (É, not À:
// "A propos" keeps its A).
TEST(Magazine, OneSpellingOfKeysAndAccentedCapitals) {
  const char* const unwanted[] = {
      "Echap",    "Ctrl-PgDn",   "Ctrl-PgUp", "Ctrl-Home",   "Etats-Unis", "Eglise",
      "Equinoxe", "Ecrire",      "Epreuve",   "ENIGME",      "ETENDUE",    "MOTS-CLES",
      "NUMERO",   "GENERATEURS", "REFORMES",  "REPUBLICAIN", "L'ECRAN",
  };
  const std::vector<ShownLine> lines = ShownLines();
  ASSERT_GT(lines.size(), 500u);
  for (const ShownLine& line : lines) {
    for (const char* word : unwanted) {
      EXPECT_EQ(line.cells.find(word), std::string::npos)
          << line.chapter << " line " << line.number << ": " << word;
    }
  }
}

}  // namespace
}  // namespace volumina::testing
