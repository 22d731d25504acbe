// The terminal host's own text output: what a terminal of the xterm family shows after the bytes
// (a small model of one), and how few bytes a scroll, a digit or a colour change take.
#include "pc/hosts/term_output.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pc {
namespace {

// The sequences the writer uses, as xterm and tmux take them (back colour erase included).
class ModelTerminal {
 public:
  // The model starts full of question marks, so a cell that the first frame fails to paint shows
  // up in the comparison.
  ModelTerminal(int rows, int columns, bool back_colour_erase = true)
      : rows_(rows),
        columns_(columns),
        cells_(static_cast<size_t>(rows * columns)),
        bottom_(rows - 1),
        bce_(back_colour_erase) {
    for (auto& c : cells_) c.ch = U'?';  // whatever was there before
  }

  // Cursor, colours and scroll region last from one call to the next, but a half-read sequence
  // does not: every escape and UTF-8 character must lie whole within bytes.
  void feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = escape(bytes, i);
      } else if (b == '\r') {
        column_ = 0, wrap_ = false, ++i;
      } else if (b == '\n') {
        line_feed(), ++i;
      } else {
        char32_t c = b;
        // The lead byte tells how many continuation bytes follow, and the mask keeps its payload
        // bits. For é, C3 A9: extra is 1, C3 & 1F is 3, and (3 << 6) | 29 gives E9.
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        if (extra) c = b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) c = (c << 6) | (bytes[i + k] & 0x3F);
        put(c);
        i += 1 + extra;
      }
    }
  }

  const TermCell& at(int r, int c) const { return cells_[static_cast<size_t>(r * columns_ + c)]; }
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursor_shown() const { return cursor_shown_; }

 private:
  // A character in the last column leaves the cursor there and only notes a pending wrap. The line
  // feed comes with the next character, so filling the bottom right cell does not scroll the
  // screen by itself.
  void put(char32_t c) {
    if (wrap_) {
      column_ = 0, wrap_ = false;
      line_feed();
    }
    TermCell& cell = cells_[static_cast<size_t>(row_ * columns_ + column_)];
    // sgr_ serves as the pen: its colours and flags are copied whole, then the character is put
    // in.
    cell = sgr_;
    cell.ch = c;
    if (column_ == columns_ - 1)
      wrap_ = true;
    else
      ++column_;
  }
  // With back colour erase, an erased cell takes the pen's background; without it, the default
  // background -1. The pen's foreground and flags are not carried over in either case.
  TermCell blank() const {
    TermCell b;
    b.bg = bce_ ? sgr_.bg : static_cast<int16_t>(-1);
    return b;
  }
  // Moves the rows top_ to bottom_, both included, and leaves the cursor alone. Rows are copied
  // from the top down so that each is read before it is overwritten.
  void scroll_up(int n) {
    for (int k = 0; k < n; ++k) {
      for (int r = top_; r < bottom_; ++r)
        for (int c = 0; c < columns_; ++c)
          cells_[static_cast<size_t>(r * columns_ + c)] =
              cells_[static_cast<size_t>((r + 1) * columns_ + c)];
      for (int c = 0; c < columns_; ++c)
        cells_[static_cast<size_t>(bottom_ * columns_ + c)] = blank();
    }
  }
  void scroll_down(int n) {
    for (int k = 0; k < n; ++k) {
      // Goes from the bottom up; the other direction would spread the top row over the whole
      // region.
      for (int r = bottom_; r > top_; --r)
        for (int c = 0; c < columns_; ++c)
          cells_[static_cast<size_t>(r * columns_ + c)] =
              cells_[static_cast<size_t>((r - 1) * columns_ + c)];
      for (int c = 0; c < columns_; ++c) cells_[static_cast<size_t>(top_ * columns_ + c)] = blank();
    }
  }
  // Only the region's bottom row scrolls. Below the region the cursor steps down and stops at the
  // last screen row.
  void line_feed() {
    if (row_ == bottom_)
      scroll_up(1);
    else if (row_ < rows_ - 1)
      ++row_;
  }
  // Takes the index of the ESC and returns the index just past the sequence. Unexpected input is
  // reported as a test failure, and parsing goes on.
  size_t escape(const std::string& s, size_t i) {
    EXPECT_LT(i + 1, s.size());
    if (s[i + 1] != '[') {
      ADD_FAILURE() << "unexpected escape " << s[i + 1];
      return i + 2;
    }
    size_t j = i + 2;
    const bool priv = j < s.size() && s[j] == '?';
    if (priv) ++j;
    std::vector<int> p;
    std::string digits;
    for (; j < s.size() && (isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';'); ++j) {
      if (s[j] == ';') {
        // An omitted parameter is kept as -1, so that arg can put in the default of the command at
        // hand.
        p.push_back(digits.empty() ? -1 : std::stoi(digits));
        digits.clear();
      } else {
        digits += s[j];
      }
    }
    // The list is never empty: a bare ESC [ m gives a single -1, which sgr reads as 0.
    p.push_back(digits.empty() ? -1 : std::stoi(digits));
    const char f = s[j];
    const auto arg = [&](size_t k, int def) { return k < p.size() && p[k] >= 0 ? p[k] : def; };
    // Every sequence that gets here cancels a pending wrap, colour changes included. A character
    // written right after one at the right edge overwrites the last column instead of starting the
    // next line.
    wrap_ = false;
    if (priv) {
      for (int v : p)
        if (v == 25) cursor_shown_ = f == 'h';
    } else if (f == 'H') {
      row_ = arg(0, 1) - 1, column_ = arg(1, 1) - 1;
    } else if (f == 'G') {
      column_ = arg(0, 1) - 1;
    } else if (f == 'r') {
      // Setting the region also sends the cursor home, so the writer must place it again before
      // printing. 2;24 gives rows 1 to 23 counted from 0; no parameters give the full screen.
      top_ = arg(0, 1) - 1, bottom_ = arg(1, rows_) - 1, row_ = column_ = 0;
    } else if (f == 'S') {
      scroll_up(arg(0, 1));
    } else if (f == 'T') {
      scroll_down(arg(0, 1));
    } else if (f == 'X') {
      // Erases from the cursor without moving it, and stops at the right edge.
      for (int k = 0; k < arg(0, 1) && column_ + k < columns_; ++k)
        cells_[static_cast<size_t>(row_ * columns_ + column_ + k)] = blank();
    } else if (f == 'J') {
      EXPECT_EQ(arg(0, 0), 2);
      for (auto& c : cells_) c = blank();
    } else if (f == 'm') {
      sgr(p);
    } else {
      ADD_FAILURE() << "unexpected sequence ending in " << f;
    }
    return j + 1;
  }
  // Parameters apply from left to right, so a 0 clears the pen and later ones in the same sequence
  // build on that.
  void sgr(const std::vector<int>& p) {
    for (size_t k = 0; k < p.size(); ++k) {
      const int v = p[k] < 0 ? 0 : p[k];
      if (v == 0)
        sgr_ = TermCell{};
      else if (v == 1)
        sgr_.flags |= TermCell::kBold;
      else if (v == 4)
        sgr_.flags |= TermCell::kUnderline;
      else if (v == 5)
        sgr_.flags |= TermCell::kBlink;
      else if (v == 7)
        sgr_.flags |= TermCell::kReverse;
      else if (v == 22)
        sgr_.flags &= ~TermCell::kBold;
      else if (v == 24)
        sgr_.flags &= ~TermCell::kUnderline;
      else if (v == 25)
        sgr_.flags &= ~TermCell::kBlink;
      else if (v == 27)
        sgr_.flags &= ~TermCell::kReverse;
      else if (v >= 30 && v <= 37)
        sgr_.fg = static_cast<int16_t>(v - 30);
      else if (v >= 90 && v <= 97)
        sgr_.fg = static_cast<int16_t>(v - 90 + 8);
      else if (v >= 40 && v <= 47)
        sgr_.bg = static_cast<int16_t>(v - 40);
      else if (v >= 100 && v <= 107)
        sgr_.bg = static_cast<int16_t>(v - 100 + 8);
      else if (v == 39)
        sgr_.fg = -1;
      else if (v == 49)
        sgr_.bg = -1;
      else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
        (v == 38 ? sgr_.fg : sgr_.bg) = static_cast<int16_t>(p[k + 2]);
        // Skips the 5 and the colour index; otherwise the 5 would be taken as blink and the index
        // as a parameter of its own.
        k += 2;
      } else {
        ADD_FAILURE() << "unexpected colour parameter " << v;
      }
    }
  }

  int rows_, columns_;
  std::vector<TermCell> cells_;
  int row_ = 0, column_ = 0, top_ = 0;
  // Last row of the scroll region, itself included, as top_ is the first.
  int bottom_;
  bool wrap_ = false, cursor_shown_ = true;
  bool bce_;
  TermCell sgr_;
};

// What the eye sees: a blank shows only its background.
void expect_shows(const ModelTerminal& t, const std::vector<TermCell>& want, int rows, int columns,
                  const char* what) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      // A blank's foreground is not compared, because the writer may erase it or leave it in
      // another text colour. Underline and reverse make the foreground visible, so such blanks are
      // compared in full.
      const TermCell& got = t.at(r, c);
      const TermCell& w = want[static_cast<size_t>(r * columns + c)];
      const bool blank = w.ch == U' ' && !(w.flags & (TermCell::kUnderline | TermCell::kReverse));
      if (blank) {
        ASSERT_EQ(got.ch, U' ') << what << " at " << r << "," << c;
        ASSERT_EQ(got.bg, w.bg) << what << " at " << r << "," << c;
      } else {
        ASSERT_EQ(got, w) << what << " at " << r << "," << c << " char " << static_cast<int>(w.ch);
      }
    }
}

constexpr int kRows = 25, kColumns = 80;

// Colours are palette indexes, with -1 for the terminal's default.
TermCell cell(char32_t ch, int fg, int bg, uint8_t flags = 0) {
  TermCell c;
  c.ch = ch;
  c.fg = static_cast<int16_t>(fg);
  c.bg = static_cast<int16_t>(bg);
  c.flags = flags;
  return c;
}

// A reader-like page: a status row, a framed window of numbered lines, a key bar.
std::vector<TermCell> page(int top_line) {
  std::vector<TermCell> s(kRows * kColumns, cell(U' ', 7, 0));
  const std::string status = " " + std::to_string(top_line) + "/ 2000";
  for (int c = 0; c < kColumns; ++c)
    s[c] = cell(c < static_cast<int>(status.size()) ? status[c] : U' ', 16, 248);
  for (int r = 1; r < 24; ++r) {
    s[r * kColumns] = cell(U'│', 248, 19);
    s[r * kColumns + 79] = cell(U'│', 248, 19);
    // Row r shows line top_line + r - 1, so raising top_line by one moves the text of rows 2 to 23
    // up one row, and only row 23 needs new text.
    const std::string text = "Ligne " + std::to_string(top_line + r - 1) + " : un texte ordinaire.";
    for (int c = 1; c < 79; ++c)
      s[r * kColumns + c] =
          cell(c - 1 < static_cast<int>(text.size()) ? text[c - 1] : U' ', 231, 19);
  }
  for (int c = 0; c < kColumns; ++c) s[24 * kColumns + c] = cell(c % 7 ? U'─' : U'█', 16, 37);
  return s;
}

TEST(TermOutput, ALineDownIsAScrollOneRowAndTheStatusDigits) {
  TermOutput out;
  out.resize(kRows, kColumns);
  ModelTerminal t(kRows, kColumns);
  // A cursor row of -1 asks for a hidden cursor.
  t.feed(out.frame(page(1), nullptr, -1, 0, false));
  expect_shows(t, page(1), kRows, kColumns, "first screen");
  for (int top = 2; top <= 12; ++top) {
    const std::string bytes = out.frame(page(top), nullptr, -1, 0, false);
    t.feed(bytes);
    expect_shows(t, page(top), kRows, kColumns, "after Down");
    EXPECT_LE(bytes.size(), 150u) << top;
    // The region is the framed window, rows 1 to 23 from 0; the status row and key bar stay
    // outside and must not move.
    EXPECT_NE(bytes.find("\x1b[2;24r"), std::string::npos) << "no scroll: " << top;
    // A reset would drop both colours, which would then have to be sent again.
    EXPECT_EQ(bytes.find("\x1b[0m"), std::string::npos) << "a reset: " << top;
    EXPECT_EQ(bytes.find("\x1b[m"), std::string::npos) << "a reset: " << top;
    EXPECT_NE(bytes.back(), 'H') << "the hidden cursor moved at the end: " << top;
  }
  // And back up: the terminal scrolls the other way.
  const std::string up = out.frame(page(11), nullptr, -1, 0, false);
  t.feed(up);
  expect_shows(t, page(11), kRows, kColumns, "after Up");
  // One row the other way; the count of 1 is left out.
  EXPECT_NE(up.find("\x1b[T"), std::string::npos);
  // Nothing changed: nothing sent.
  EXPECT_EQ(out.frame(page(11), nullptr, -1, 0, false), "");
}

TEST(TermOutput, ColourChangesTakeOneEscapeWithTheShortestParameters) {
  const struct {
    TermCell before, after;
    const char* escape;
  } cases[] = {
      {cell(U'a', 7, 0), cell(U'b', 9, 0), "\x1b[91m"},
      {cell(U'a', 7, 0), cell(U'b', 7, 12), "\x1b[104m"},
      {cell(U'a', 7, 0), cell(U'b', 231, 19), "\x1b[38;5;231;48;5;19m"},
      {cell(U'a', 7, 0, TermCell::kBlink), cell(U'b', 7, 0), "\x1b[25m"},
      {cell(U'a', 7, 0), cell(U'b', 7, 0, TermCell::kReverse | TermCell::kBold), "\x1b[1;7m"},
      {cell(U'a', 3, 5, TermCell::kBold | TermCell::kUnderline | TermCell::kBlink),
       cell(U'b', -1, -1), "\x1b[0m"},
  };
  for (const auto& c : cases) {
    TermOutput out;
    out.resize(1, 2);
    // Painting both cells in the old style leaves the terminal's pen there, so the second frame
    // has just one style change to make.
    out.frame({c.before, c.before}, nullptr, -1, 0, false);
    const std::string bytes = out.frame({c.before, c.after}, nullptr, -1, 0, false);
    EXPECT_NE(bytes.find(c.escape), std::string::npos) << bytes;
    // Starts looking past the colour escape's own introducer, so a second escape after it is
    // caught, while a cursor move ahead of it is allowed.
    EXPECT_EQ(bytes.find("\x1b[", bytes.find(c.escape) + 2), std::string::npos)
        << "one escape only: " << bytes;
  }
}

// Random screens one after another, some shifted, some with cells kept: the terminal always
// shows the screen asked for, and the cursor where it is shown.
TEST(TermOutput, ScreensAfterScreensShowWhatIsAsked) {
  // The fixed seed gives the same screens on every run, so a failure can be repeated.
  std::mt19937 random(7);
  const int rows = 12, columns = 20;
  for (bool bce : {true, false}) {
    TermOutputCaps caps;
    caps.back_colour_erase = bce;
    TermOutput out(caps);
    out.resize(rows, columns);
    // Writer and model must agree on back colour erase, or erased cells would differ in
    // background.
    ModelTerminal t(rows, columns, bce);
    std::vector<TermCell> screen(rows * columns);
    for (int round = 0; round < 300; ++round) {
      const int kind = static_cast<int>(random() % 4);
      if (kind == 0) {  // a shift of some rows
        // Shifts run from -2 to 2 over rows 1 to 10. With 2, row 1 takes row 3, while rows 9 and
        // 10 have no source inside and keep their content.
        const int shift = static_cast<int>(random() % 5) - 2;
        std::vector<TermCell> moved = screen;
        for (int r = 1; r < rows - 1; ++r) {
          const int from = r + shift;
          if (from >= 1 && from < rows - 1)
            for (int c = 0; c < columns; ++c) moved[r * columns + c] = screen[from * columns + c];
        }
        screen = moved;
      }
      const int changes = kind == 3 ? rows * columns : static_cast<int>(random() % 12);
      for (int k = 0; k < changes; ++k) {
        TermCell& c = screen[random() % screen.size()];
        // Two draws in three are spaces, which makes runs of blanks likely.
        c.ch = random() % 3 ? U' ' : static_cast<char32_t>(U'a' + random() % 26);
        if (random() % 9 == 0) c.ch = U'é';
        // Foregrounds run from -1 to 16: the default, the sixteen basic colours and one that needs
        // the 38;5 form. Backgrounds are -1, 59, 119 or 179.
        c.fg = static_cast<int16_t>(static_cast<int>(random() % 18) - 1);
        c.bg = static_cast<int16_t>(static_cast<int>(random() % 4) * 60 - 1);
        c.flags = static_cast<uint8_t>(random() % 16 == 0 ? random() % 16 : 0);
      }
      const bool shown = random() % 2;
      const int cr = static_cast<int>(random() % rows), cc = static_cast<int>(random() % columns);
      // The model keeps its contents here, so the frame after an invalidation must come out right
      // over an old screen.
      if (round % 50 == 49) out.invalidate();
      t.feed(out.frame(screen, nullptr, shown ? cr : -1, cc, false));
      expect_shows(t, screen, rows, columns, bce ? "with bce" : "without bce");
      EXPECT_EQ(t.cursor_shown(), shown);
      if (shown) {
        EXPECT_EQ(t.row(), cr);
        EXPECT_EQ(t.column(), cc);
      }
    }
  }
}

}  // namespace
}  // namespace pc
