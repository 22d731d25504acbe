// The page buffer: markup rendered into 132-cell lines, scrolling, and the window's copy.
#include "reader/screen/Virtual.hpp"

#include <gtest/gtest.h>

#include <string>

#include "document_fixture.hpp"
#include "reader/core/MemvVars.hpp"

namespace volumina::testing {
namespace {

// Checks how one line of page text with its markup becomes 132 character-and-attribute cells, how
// whole lines move in the page buffer, and how the visible part reaches the screen. The rendering
// tests need no machine: they pass text and a style to RenderText and compare the cells, mostly
// through Render, which splits them into two strings. The scrolling test works on the shared page
// buffer in vars(), and the last test boots a headless machine, because ShowPage writes to display
// memory.
constexpr RenderStyle kColour{0x1F, 0x4F, '{', '}', false, false};

struct Rendered {
  std::string chars;
  std::string attrs;  // one byte per cell
};
// Splits the interleaved cells, character at the even byte and attribute at the odd one, so each
// half can be compared as a string. A text with an embedded zero byte can't come through here as a
// literal, since the conversion to std::string stops at it.
Rendered Render(const std::string& text, RenderStyle style = kColour) {
  uint8_t cells[kPageColumns * 2];
  RenderText(cells, text.c_str(), style);
  Rendered r;
  for (int i = 0; i < kPageColumns; ++i) {
    r.chars.push_back(static_cast<char>(cells[i * 2]));
    r.attrs.push_back(static_cast<char>(cells[i * 2 + 1]));
  }
  return r;
}
// Appending byte by byte keeps zero attributes such as those of the mono test, which a string
// literal would be cut at.
std::string Attrs(std::initializer_list<int> a) {
  std::string s;
  for (int v : a) s.push_back(static_cast<char>(v));
  return s;
}

TEST(VirtualRender, MarkupCodes) {
  struct Case {
    std::string text;
    std::string chars;  // the first cells
    std::string attrs;  // their attributes
    int tail_attr;      // attribute of the filling blanks
    const char* why;
  };
  // Codes are three decimal digits: 078 is 4Eh, and 299 - 256 = 43. A hidden delimiter repeats the
  // background digit as foreground, so 1Fh gives 11h and 121 (79h) gives 77h.
  const Case cases[] = {
      {"`078AB", "AB ", Attrs({0x4E, 0x4E, 0x4E}), 0x4E, "attribute code 078, no cell"},
      {"`299x", "x", Attrs({43}), 43, "299 modulo 256"},
      {"`1x2y", "y", Attrs({(1 * 100 + ('x' - '0') * 10 + 2) & 0xFF}), -1, "only d1 is tested"},
      {"`3a`", "3a", Attrs({0x1F, 0x1F}), 0x1F, "other backquotes show the next character"},
      {"a\tb", "a    b", Attrs({0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F}), 0x1F, "a tab is 4 blanks"},
      {"\x03\xFF-x", std::string(13, '-') + "x", std::string(14, '\x1F'), 0x1F,
       "run count FFh: 13"},
      {"{but}x", "{but}x", Attrs({0x11, 0x4F, 0x4F, 0x4F, 0x11, 0x1F}), 0x1F,
       "hidden delimiters in the outside colour, label in the button attribute"},
      {"`121{b}", "{b}", Attrs({0x77, 0x4F, 0x77}), 0x79,
       "a button keeps the attribute outside it"},
      {"`07", "", "", 0x1F, "an attribute code cut by the end of the line stops there"},
      {"ab\x03\x05", "ab", Attrs({0x1F, 0x1F}), 0x1F, "a run code cut by the end of the line"},
      {"ab`", "ab", Attrs({0x1F, 0x1F}), 0x1F, "a lone backquote at the end"},
  };
  for (const auto& c : cases) {
    const Rendered r = Render(c.text);
    EXPECT_EQ(r.chars.substr(0, c.chars.size()), c.chars) << c.why;
    EXPECT_EQ(r.attrs.substr(0, c.attrs.size()), c.attrs) << c.why;
    // A tail of -1 skips this check.
    if (c.tail_attr >= 0) {
      EXPECT_EQ(static_cast<uint8_t>(r.attrs[131]), c.tail_attr) << c.why;
    }
    // Everything after the expected prefix must be blank, so a cut code can't leave stray
    // characters.
    EXPECT_EQ(r.chars.substr(c.chars.size()), std::string(132 - c.chars.size(), ' ')) << c.why;
  }
}

TEST(VirtualRender, LinesFillExactly132Cells) {
  // Overlong input is clipped: 40 tabs would need 160 cells, and a run of 13 plus 125 letters
  // would need 138, leaving room for 119.
  EXPECT_EQ(Render(std::string(200, 'x')).chars, std::string(132, 'x'));
  EXPECT_EQ(Render(std::string(40, '\t')).chars, std::string(132, ' '));
  EXPECT_EQ(Render("\x03\xFF-" + std::string(125, 'y')).chars,
            std::string(13, '-') + std::string(119, 'y'));
  const Rendered empty = Render("");
  EXPECT_EQ(empty.chars, std::string(132, ' '));
  EXPECT_EQ(empty.attrs, std::string(132, '\x1F'));
}

TEST(VirtualRender, ARunCountOfZeroFillsTheRestOfTheLine) {
  // Page lines end with two NULs, so a zero count byte inside a run code is told from the end.
  const char filled[] = {'a', '\x03', '\x00', '=', 'b', 0, 0};
  uint8_t cells[kPageColumns * 2];
  RenderText(cells, filled, kColour);
  EXPECT_EQ(cells[0], 'a');
  EXPECT_EQ(cells[2], '=');
  EXPECT_EQ(cells[(kPageColumns - 1) * 2], '=');
  const char cut[] = {'a', '\x03', '\x00', 0, 0};  // the character is missing: the line ends
  RenderText(cells, cut, kColour);
  EXPECT_EQ(cells[2], ' ');
}

TEST(VirtualRender, MonoModeAttributes) {
  RenderStyle mono = kColour;
  mono.mono = true;
  const Rendered r = Render("`078a{b}c", mono);
  // The attribute code takes no effect in mono: text stays 07h, the label is 0Fh and hidden
  // delimiters are 00h.
  EXPECT_EQ(r.attrs.substr(0, 5), Attrs({0x07, 0x00, 0x0F, 0x00, 0x07}));
  mono.show_delimiters = true;
  EXPECT_EQ(Render("{b}", mono).attrs.substr(0, 3), Attrs({0x07, 0x0F, 0x07}));
}

TEST(VirtualRender, ScrollMovesWholeLines) {
  ClearPage(0x1F);
  for (int line = 1; line <= kPageLines; ++line) {
    // Marks the first cell of each line with its own letter, A to Y, so a move shows which line
    // landed where.
    vars().PageBuffer[(line - 1) * kPageColumns * 2] = static_cast<uint8_t>('A' + line - 1);
  }
  ScrollPage(1, 0x1F, true);
  EXPECT_EQ(vars().PageBuffer[0], 'B');
  EXPECT_EQ(vars().PageBuffer[23 * kPageColumns * 2], 'Y');
  EXPECT_EQ(vars().PageBuffer[24 * kPageColumns * 2], 'Y');  // left behind for the caller
  // Moving down by two brings the B from index 0 to index 2.
  ScrollPage(2, 0x1F, false);
  EXPECT_EQ(vars().PageBuffer[2 * kPageColumns * 2], 'B');
  // A count of zero blanks the page in the given attribute.
  ScrollPage(0, 0x30, true);
  EXPECT_EQ(vars().PageBuffer[0], ' ');
  EXPECT_EQ(vars().PageBuffer[1], 0x30);
}

TEST(VirtualRender, ShowPageCopiesTheWindowAtTheOffset) {
  // Both retrace settings must give the same screen.
  for (const bool retrace : {false, true}) {
    BootHeadless("");
    StartMemvVars();
    vars().RetraceMode = retrace;
    vars().Window = PageWindow{3, 4, 12, 3, 2, 10};
    uint8_t cells[kPageColumns * 2];
    RenderText(cells, "0123456789abcdefghij", kColour);
    std::copy(cells, cells + sizeof cells, vars().PageBuffer.begin());
    vars().Page.horizontal_offset = 5;
    ShowPage();
    // Offset 5 skips the digits 0 to 4, and ten cells fill columns 3 to 12; columns 2 and 13 must
    // stay untouched.
    EXPECT_EQ(RowText(3, 3, 10), "56789abcde") << retrace;
    EXPECT_EQ(CharAt(3, 2), ' ');
    EXPECT_EQ(CharAt(3, 13), ' ');
    EXPECT_EQ(AttrAt(3, 3), 0x1F);
    pc::reset_machine();
  }
}

}  // namespace
}  // namespace volumina::testing
