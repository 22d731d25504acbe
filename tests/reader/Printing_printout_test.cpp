// The byte stream of a printout and the cleaning of its text, without the screen.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "reader/core/LECTMR3.hpp"
#include "reader/core/MemvVars.hpp"
#include "reader/tools/Printing.hpp"

namespace volumina {
namespace {

// A page as a complete load leaves it: the lines, then the empty end line (the reader's one
// page, read from its stored form).
class TestPage {
 public:
  // Only one TestPage may exist at a time, as constructor and destructor both free the single page
  // in vars(). line_count_ counts the given lines and leaves out the end line.
  explicit TestPage(const std::vector<std::string>& lines) : line_count_(lines.size()) {
    std::string stored;
    for (const auto& line : lines) stored += line + "\r";
    stored += "\xFE\r";
    // XOR with the same key undoes itself, so this yields the stored form ReadPageText expects. It
    // runs last because the line ends and the end mark are encoded too.
    for (char& c : stored) c = static_cast<char>(c ^ kTextKey);
    FreePage();
    InitPage();
    ReadPageText({reinterpret_cast<const uint8_t*>(stored.data()), stored.size()});
  }
  ~TestPage() {
    FreePage();
    InitPage();
  }
  PageLine head() const { return vars().Page.head; }
  uint32_t line_count() const { return static_cast<uint32_t>(line_count_); }

 private:
  size_t line_count_;
};

class StringSink : public PrintSink {
 public:
  void Progress(uint32_t done, uint32_t total) override { progress.emplace_back(done, total); }
  size_t Write(std::string_view record) override {
    // The inner min keeps the unsigned subtraction from wrapping once bytes has reached room. A
    // record that does not fit is stored in part, and the smaller return value tells the caller
    // so.
    const size_t stored = std::min(record.size(), room - std::min(room, bytes.size()));
    bytes.append(record.substr(0, stored));
    ++records;
    return stored;
  }
  // records starts at 0 and only grows, so the default of -1 never matches and the printout runs
  // to its end.
  bool Interrupted() override { return records == interrupt_after; }

  std::string bytes;
  std::vector<std::pair<uint32_t, uint32_t>> progress;
  size_t room = SIZE_MAX;
  int records = 0;
  int interrupt_after = -1;
};

std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

const std::string kRule = std::string(78, '\xC4') + "\r\n\r\n";

std::string Header(const char* previous, const char* current, const char* page) {
  std::string text;
  // A null name stands for an empty history and leaves this part out. The literal is split because
  // c and d are hex digits and would otherwise be read as part of the \x82 escape.
  if (previous != nullptr)
    text = std::string(
               "Pr\x82"
               "c\x82"
               "dent: ") +
           previous;
  return text + " Courant : " + current + " Page : " + page + "\r\n";
}

std::string Body(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

Printout Of(const TestPage& page, const char* previous) {
  Printout p;
  p.head = page.head();
  p.line_count = page.line_count();
  p.previous_name = previous;
  p.current_name = "Article             ";
  p.button_open = '[';
  p.button_close = ']';
  return p;
}

// A page holds 63 lines. The form feed follows the 63rd line at once, even when it is the last,
// but a new header waits for another line: 63 lines end with a form feed and no second header, 64
// bring the header for page 2, and 126 end with a second form feed.
TEST(PrintoutTest, PagesOfTenSixtyThreeAndSixtyFourLines) {
  const char* kPrevious = "Sommaire            ";
  const char* kCurrent = "Article             ";
  const std::string first_header = Header(kPrevious, kCurrent, "     1");
  const struct {
    int lines;
    std::string expected;
  } cases[] = {
      {10, first_header + kRule + Body(1, 10)},
      {63, first_header + kRule + Body(1, 63) + "\x0C\r\n"},
      {64, first_header + kRule + Body(1, 63) + "\x0C\r\n" + Header(kPrevious, kCurrent, "     2") +
               kRule + Body(64, 64)},
      {126, first_header + kRule + Body(1, 63) + "\x0C\r\n" +
                Header(kPrevious, kCurrent, "     2") + kRule + Body(64, 126) + "\x0C\r\n"},
  };
  for (const auto& c : cases) {
    const TestPage page(NumberedLines(c.lines));
    StringSink sink;
    EXPECT_EQ(WritePrintout(Of(page, kPrevious), sink), PrintEnd::done);
    EXPECT_EQ(sink.bytes, c.expected) << c.lines << " lines";
    ASSERT_FALSE(sink.progress.empty());
    EXPECT_EQ(sink.progress.back(), std::make_pair(uint32_t(c.lines), uint32_t(c.lines)));
  }
}

TEST(PrintoutTest, EmptyHistoryHeaderAndShortNames) {
  const TestPage page({"only"});
  Printout p = Of(page, nullptr);
  p.current_name = "Court";  // a name shorter than 20 characters is padded
  StringSink sink;
  EXPECT_EQ(WritePrintout(p, sink), PrintEnd::done);
  // "Court" gets 15 blanks to reach 20 characters, and the page number is right-aligned in six.
  EXPECT_EQ(sink.bytes, " Courant : Court                Page :      1\r\n" + kRule + "only\r\n");
}

TEST(PrintoutTest, EmptyPagePrintsHeaderAndRule) {
  // Only the name is set, so the defaults of Printout must describe a page without lines.
  Printout p;
  p.current_name = "Vide                ";
  StringSink sink;
  EXPECT_EQ(WritePrintout(p, sink), PrintEnd::done);
  EXPECT_EQ(sink.bytes, " Courant : Vide                 Page :      1\r\n" + kRule);
}

TEST(PrintoutTest, MarkupIsRemovedButtonsBracedRunsExpanded) {
  // `112 and `014 go as four characters each, while `x stays because no digit follows. Code 03 is
  // followed by a count and a character, so 03 05 - gives five dashes; a count of FF yields far
  // fewer than 255 signs.
  const TestPage page({"`112Voir `014[Suite]`112 ici", "\x03\x05-x\x03\xFF=", "a\tb `x"});
  StringSink sink;
  EXPECT_EQ(WritePrintout(Of(page, nullptr), sink), PrintEnd::done);
  EXPECT_EQ(sink.bytes, Header(nullptr, "Article             ", "     1") + kRule +
                            "Voir {Suite} ici\r\n-----x=============\r\na\tb `x\r\n");
}

TEST(PrintoutTest, StopsAfterTheRecordAtWhichTheUserInterrupts) {
  const TestPage page(NumberedLines(5));
  StringSink sink;
  sink.interrupt_after = 4;  // header, rule, lines 1 and 2
  EXPECT_EQ(WritePrintout(Of(page, nullptr), sink), PrintEnd::interrupted);
  EXPECT_EQ(sink.bytes, Header(nullptr, "Article             ", "     1") + kRule + Body(1, 2));
}

TEST(PrintoutTest, ShortWriteStopsAndKeepsWhatWasStored) {
  const TestPage page(NumberedLines(5));
  StringSink sink;
  // The header takes 47 bytes, which leaves 53 for the 82 of the rule.
  sink.room = 100;
  EXPECT_EQ(WritePrintout(Of(page, nullptr), sink), PrintEnd::short_write);
  EXPECT_EQ(sink.bytes.size(), 100u);
  EXPECT_EQ(sink.records, 2);  // the rule did not fit; nothing after it was tried
}

TEST(ReplaceMarkupTest, ActsOnEveryOccurrence) {
  const struct {
    const char* text;
    const char* pattern;
    char action;
    const char* expected;
  } cases[] = {
      {"a`012b`199c", "`0", 'C', "ab`199c"},
      {"ab`0", "`0", 'C', "ab"},   // fewer than four characters at the end
      {"``0120x", "`0", 'C', ""},  // what closes up around a deletion is looked at again
      {"[x] [y]", "[", 'A', "{x] {y]"},
      {"{x}", "{", 'A', "{x}"},  // a replaced character is not looked at again
      {"[x]", "]", 'B', "[x}"},
      {"abc", "", 'C', "abc"},
      {"abc", "b", 'Z', "abc"},
  };
  // C deletes four characters from the match on, A writes { and B writes }; an unknown action or
  // an empty pattern changes nothing. In "``0120x" the first deletion leaves "`0x", which matches
  // again and goes as well. After A the search moves on, or replacing { by { would never end.
  for (const auto& c : cases) {
    std::array<char, kPrintBufferSize> text = {};
    std::strcpy(text.data(), c.text);
    ReplaceMarkup(text, c.pattern, c.action);
    EXPECT_STREQ(text.data(), c.expected) << c.text << " " << c.pattern << " " << c.action;
  }
}

TEST(ReplaceMarkupTest, LongExpansionKeepsTheLineEnd) {
  // 73 runs of 78 characters are far more than the print buffer holds.
  std::string line;
  // Hex 4E is 78, so 219 bytes of source text stand for 73 * 78 = 5694 characters. The excess is
  // cut at kPrintBufferSize, yet the line end still follows and the next line prints as usual.
  for (int i = 0; i < 73; ++i) line += "\x03\x4Ex";
  const TestPage page({line, "next"});
  StringSink sink;
  EXPECT_EQ(WritePrintout(Of(page, nullptr), sink), PrintEnd::done);
  EXPECT_TRUE(sink.bytes.ends_with(kRule + std::string(kPrintBufferSize, 'x') + "\r\nnext\r\n"));
}

}  // namespace
}  // namespace volumina
