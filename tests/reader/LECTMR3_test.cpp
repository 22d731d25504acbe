// The page's lines read back from the chapter in any order, from the document file or from
// stored bytes in memory, and the list's ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "document_fixture.hpp"
#include "reader/core/MemvVars.hpp"

namespace volumina::testing {
namespace {

using PageTextTest = ReaderTest;

// Lines of many lengths, some over 220 characters (the reader cuts them), some empty, over far
// more than one block of the chapter.
struct LongText {
  std::string stored_plain;        // the chapter's text, CR-separated
  std::vector<std::string> lines;  // as the reader splits it
};
LongText MakeLongText() {
  LongText t;
  for (int i = 0; t.stored_plain.size() < (size_t{700} << 10); ++i) {
    std::string line = std::to_string(i) + ":" + std::string((i * 37) % 300, 'a' + i % 26);
    if (i % 11 == 0) line.clear();
    t.stored_plain += line + "\r";
    // 220 characters end a line; a CR right after them ends an empty one.
    size_t at = 0;
    for (; line.size() - at >= 220; at += 220) t.lines.push_back(line.substr(at, 220));
    t.lines.push_back(line.substr(at));
  }
  return t;
}

std::vector<std::string> Lines(const std::vector<PageLine>& order) {
  std::vector<std::string> out;
  for (PageLine l : order) out.emplace_back(ReadLine(l).view());
  return out;
}

TEST_F(PageTextTest, LinesReadBackInAnyOrder) {
  const LongText t = MakeLongText();
  TempFile file(BuildDocument(MzImage(512), {{.name = "Sommaire", .text = t.stored_plain}}));
  OpenFixture("", file.path());
  ASSERT_TRUE(OpenByName("Sommaire"));
  ASSERT_EQ(vars().Page.line_count, t.lines.size());
  std::vector<PageLine> forward, backward, shuffled;
  for (PageLine l = vars().Page.head; l != vars().Page.tail; l = NextLine(l)) forward.push_back(l);
  for (PageLine l = PreviousLine(vars().Page.tail); l != kNoLine; l = PreviousLine(l)) {
    backward.push_back(l);
  }
  shuffled = forward;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::vector<std::string> expected_backward(t.lines.rbegin(), t.lines.rend());
  EXPECT_EQ(Lines(forward), t.lines);
  EXPECT_EQ(Lines(backward), expected_backward);
  std::vector<std::string> expected_shuffled;
  for (PageLine l : shuffled) expected_shuffled.push_back(t.lines[l - 1]);
  EXPECT_EQ(Lines(shuffled), expected_shuffled);
}

TEST_F(PageTextTest, StoredBytesInMemoryGiveTheSameLines) {
  const LongText t = MakeLongText();
  const std::string stored = Scramble(t.stored_plain + "\xFE\r");
  BootHeadless("");
  ReadPageText({reinterpret_cast<const uint8_t*>(stored.data()), stored.size()});
  std::vector<std::string> expected = t.lines;
  expected.emplace_back();  // the end line
  EXPECT_EQ(PageLines(), expected);
  EXPECT_EQ(vars().Page.tail, vars().Page.line_count + 1);
}

TEST_F(PageTextTest, TheListsEnds) {
  const std::string stored = Scramble("un\rdeux\r\xFE\r");
  BootHeadless("");
  ReadPageText({reinterpret_cast<const uint8_t*>(stored.data()), stored.size()});
  EXPECT_EQ(vars().Page.head, 1u);
  EXPECT_EQ(vars().Page.tail, 3u);
  EXPECT_EQ(PreviousLine(vars().Page.head), kNoLine);
  EXPECT_EQ(NextLine(vars().Page.tail), kNoLine);
  EXPECT_EQ(NextLine(kNoLine), kNoLine);
  EXPECT_STREQ(ReadLine(kNoLine).c_str(), "");
  EXPECT_STREQ(ReadLine(vars().Page.tail).c_str(), "");
  EXPECT_STREQ(ReadLine(99).c_str(), "");
  FreePage();
  InitPage();
  EXPECT_STREQ(ReadLine(1).c_str(), "");  // a released page has no lines
}

// A long chapter shows its first window before the rest is read; what the drawing reads, even
// lines far from where the scan is, leaves the load whole.
struct FirstWindowSeen {
  uint32_t lines_read = 0;
  std::string top, other;
};
FirstWindowSeen seen;
PageLine other_line = kNoLine;

TEST_F(PageTextTest, TheFirstWindowIsDrawnWhileTheRestIsRead) {
  const LongText t = MakeLongText();
  TempFile file(BuildDocument(MzImage(512), {{.name = "Sommaire", .text = t.stored_plain}}));
  struct Case {
    uint32_t top, window_lines;
    PageLine other;  // a line the drawing reads besides the window's
  };
  for (const Case c :
       {Case{1, 21, kNoLine}, Case{1, 21, 22}, Case{2500, 2521, 1}, Case{4000, 4021, 3999}}) {
    OpenFixture("", file.path());
    uint32_t position = 0;
    ASSERT_TRUE(FindChapter("Sommaire", false, position));
    ASSERT_TRUE(
        pc::machine()
            .dos.seek(vars().DocumentFile, static_cast<int32_t>(position), pc::SeekFrom::start)
            .ok());
    seen = {};
    other_line = c.other;
    vars().Page.top_number = c.top;
    ReadPageText(vars().DocumentFile, {.lines = c.window_lines, .draw = [] {
                                         seen.lines_read = vars().Page.line_count;
                                         seen.top = ReadLine(vars().Page.top_line).view();
                                         seen.other = ReadLine(other_line).view();
                                       }});
    EXPECT_GE(seen.lines_read, c.window_lines) << c.top;
    EXPECT_LT(seen.lines_read, t.lines.size()) << c.top;  // drawn before the end was read
    EXPECT_EQ(seen.top, t.lines[c.top - 1]) << c.top;
    EXPECT_EQ(seen.other, c.other == kNoLine ? "" : t.lines[c.other - 1]) << c.top;
    ASSERT_EQ(vars().Page.line_count, t.lines.size()) << c.top;
    std::vector<std::string> expected = t.lines;
    expected.emplace_back();  // the end of the file ends the chapter with an empty end line
    EXPECT_EQ(PageLines(), expected) << c.top;
    FreePage();
    InitPage();
    pc::reset_machine();
  }
}

}  // namespace
}  // namespace volumina::testing
