/*
 * Builds the escape sequences that bring a terminal from what it shows to a wanted grid of cells,
 * sending as little as it can. shown_ and known_ model the screen, row_ and column_ the cursor,
 * and sgr_ the colours in force; each step that adds bytes updates this model as if they had
 * arrived, so the returned strings must be written whole and in order. resize sets the grid before
 * the first frame, which then clears the screen, tries one scroll and rewrites the cells that
 * differ. When something else has written to the terminal, the forget methods mark the matching
 * part of the model as unknown.
 */
#include "pc/hosts/term_output.hpp"

#include <algorithm>
#include <map>

#include "pc/cp437.hpp"

namespace pc {

namespace {

void append_number(std::string& out, int n) { out += std::to_string(n); }

using cp437::append_utf8;

// The shortest parameters for a colour: 30-37 and 90-97 (40-47, 100-107) where the colour is
// one of the first sixteen, the 256-colour form only beyond them.
void append_colour(std::string& out, int colour, bool background) {
  // A negative colour is the terminal's default. Colour 12 gives 94 as a foreground and 104 as a
  // background.
  if (colour < 0) {
    out += background ? "49" : "39";
  } else if (colour < 8) {
    append_number(out, (background ? 40 : 30) + colour);
  } else if (colour < 16) {
    append_number(out, (background ? 100 : 90) + colour - 8);
  } else {
    out += background ? "48;5;" : "38;5;";
    append_number(out, colour);
  }
}

// Underline and reverse video are visible even on a space, so a cell with either is not treated as
// blank.
constexpr uint8_t kShownOnBlanks = TermCell::kUnderline | TermCell::kReverse;

bool is_blank(const TermCell& c) { return c.ch == U' ' && !(c.flags & kShownOnBlanks); }

}  // namespace

void TermOutput::resize(int rows, int columns) {
  rows_ = std::max(rows, 0);
  columns_ = std::max(columns, 0);
  shown_.assign(static_cast<size_t>(rows_ * columns_), TermCell{});
  known_.assign(shown_.size(), false);
  // The old contents cannot be relied on at the new size, so the next frame starts by clearing the
  // screen.
  cleared_ = false;
  forget_state();
}

// Makes the next frame send the cells again without clearing the screen first, as cleared_ is left
// alone.
void TermOutput::forget_cells() { known_.assign(shown_.size(), false); }

void TermOutput::forget_row(int row) {
  if (row < 0 || row >= rows_) return;
  std::fill_n(known_.begin() + row * columns_, columns_, false);
}

void TermOutput::forget_state() {
  // -1 matches no real position or visibility, so the next move is absolute and the cursor's shape
  // is sent again; the next colours are sent from scratch. The cells stay known.
  row_ = column_ = -1;
  sgr_known_ = false;
  visibility_ = -1;
}

// A blank shows only its background: its foreground, bold and blink do not matter.
bool TermOutput::looks_same(const TermCell& a, const TermCell& b) const {
  if (is_blank(a) && is_blank(b)) return a.bg == b.bg;
  return a == b;
}

bool TermOutput::row_is(const std::vector<TermCell>& want, int want_row, int shown_row) const {
  const size_t w = static_cast<size_t>(want_row * columns_),
               s = static_cast<size_t>(shown_row * columns_);
  // An unknown cell counts as different, so a row is reused only when all of it is certain.
  for (int c = 0; c < columns_; ++c)
    if (!known_[s + c] || !looks_same(want[w + c], shown_[s + c])) return false;
  return true;
}

// The longest run of rows the terminal already shows a few rows higher or lower, when at least
// two rows would be sent again otherwise.
TermOutput::Scroll TermOutput::find_scroll(const std::vector<TermCell>& want) const {
  Scroll best;
  // Starting at 1 means that only runs of two rows or more win. On a tie the earlier find, with
  // the smaller shift, is kept.
  int best_rows = 1;
  std::vector<bool> same(static_cast<size_t>(rows_));
  for (int r = 0; r < rows_; ++r) same[static_cast<size_t>(r)] = row_is(want, r, r);
  // A shift of rows_ - 1 would leave only one row in common, too few for a run, so the loop stops
  // before it.
  for (int k = 1; k < rows_ - 1; ++k) {
    for (int sign : {1, -1}) {
      const int shift = k * sign;
      int run = 0;
      // The extra round at r == rows_ fits nothing and so closes a run that reaches the last row.
      for (int r = 0; r <= rows_; ++r) {
        const int from = r + shift;
        const bool fits = r < rows_ && from >= 0 && from < rows_ && !same[static_cast<size_t>(r)] &&
                          row_is(want, r, from);
        if (fits) {
          ++run;
          continue;
        }
        if (run > best_rows) {
          best_rows = run;
          // The region has to hold both the source and the target rows. With 25 rows, wanted rows
          // 0 to 23 found at 1 to 24 give shift 1 and the region 0 to 24; the opposite move gives
          // shift -1 and the same region.
          const int first = r - run, last = r - 1;
          best =
              shift > 0 ? Scroll{first, last + shift, shift} : Scroll{first + shift, last, shift};
        }
        run = 0;
      }
    }
  }
  return best;
}

void TermOutput::scroll(std::string& out, const Scroll& s, const std::vector<TermCell>& want) {
  const int n = s.lines > 0 ? s.lines : -s.lines;
  // The rows left empty lie at the bottom after scrolling up and at the top after scrolling down:
  // region 0 to 24 moved up by 1 exposes row 24.
  const int exposed_first = s.lines > 0 ? s.bottom - n + 1 : s.top;
  // The rows scrolled in take the current background: the one most of them will show.
  std::map<int, int> backgrounds;
  for (int r = exposed_first; r < exposed_first + n; ++r)
    for (int c = 0; c < columns_; ++c)
      ++backgrounds[want[static_cast<size_t>(r * columns_ + c)].bg];
  int fill_bg = -1, most = -1;
  // The map runs in ascending order and only a larger count replaces the choice, so a tie goes to
  // the lowest colour.
  for (const auto& [bg, count] : backgrounds)
    if (count > most) fill_bg = bg, most = count;
  if (caps_.back_colour_erase &&
      !(sgr_known_ && sgr_.bg == fill_bg && !(sgr_.flags & kShownOnBlanks))) {
    TermCell fill;
    fill.bg = static_cast<int16_t>(fill_bg);
    // Keeping the current foreground avoids sending a change that a blank would not show.
    fill.fg = sgr_known_ ? sgr_.fg : static_cast<int16_t>(-1);
    colours_for(out, fill);
  }
  // The margins confine the scroll to the region and are reset straight after it, since move_to
  // relies on them being the whole screen. Rows 0 to 24 up by one give ESC [ 1 ; 25 r, ESC [ S,
  // ESC [ r.
  out += "\x1b[";
  append_number(out, s.top + 1);
  out += ';';
  append_number(out, s.bottom + 1);
  out += 'r';
  out += "\x1b[";
  if (n > 1) append_number(out, n);
  out += s.lines > 0 ? 'S' : 'T';
  out += "\x1b[r";
  row_ = column_ = -1;  // the margins' changes home the cursor on some terminals, not on others
  TermCell blank;
  // Without back-colour erase the new rows come in the default background, whatever colour is in
  // force.
  blank.bg = caps_.back_colour_erase && sgr_known_ ? sgr_.bg : static_cast<int16_t>(-1);
  blank.fg = sgr_known_ ? sgr_.fg : static_cast<int16_t>(-1);
  const auto at = [&](int r) { return static_cast<size_t>(r * columns_); };
  if (s.lines > 0) {
    // Rows are copied in the direction of the scroll, top row first here and bottom row first
    // below, so that each source row is read before it is overwritten.
    for (int r = s.top; r + n <= s.bottom; ++r)
      for (int c = 0; c < columns_; ++c) {
        shown_[at(r) + c] = shown_[at(r + n) + c];
        known_[at(r) + c] = known_[at(r + n) + c];
      }
  } else {
    for (int r = s.bottom; r - n >= s.top; --r)
      for (int c = 0; c < columns_; ++c) {
        shown_[at(r) + c] = shown_[at(r - n) + c];
        known_[at(r) + c] = known_[at(r - n) + c];
      }
  }
  for (int r = exposed_first; r < exposed_first + n; ++r)
    for (int c = 0; c < columns_; ++c) {
      // The exposed rows are recorded as the blanks they now are, so frame sends only the cells
      // that should differ from that.
      shown_[at(r) + c] = blank;
      known_[at(r) + c] = sgr_known_ || !caps_.back_colour_erase;
    }
}

void TermOutput::colours_for(std::string& out, const TermCell& cell) {
  TermCell target = cell;
  if (is_blank(cell)) {
    if (sgr_known_ && sgr_.bg == cell.bg && !(sgr_.flags & kShownOnBlanks)) return;
    // A blank needs only its background, so the current foreground, bold and blink are carried
    // over to keep the change short.
    if (sgr_known_) target.fg = sgr_.fg, target.flags = sgr_.flags & ~kShownOnBlanks;
  }
  if (sgr_known_ && sgr_.fg == target.fg && sgr_.bg == target.bg && sgr_.flags == target.flags)
    return;
  static constexpr struct {
    uint8_t flag;
    const char *on, *off;
  } kFlags[] = {{TermCell::kBold, "1", "22"},
                {TermCell::kUnderline, "4", "24"},
                {TermCell::kBlink, "5", "25"},
                {TermCell::kReverse, "7", "27"}};
  const auto join = [](std::string& s, const std::string& part) {
    if (!s.empty()) s += ';';
    s += part;
  };
  // From scratch: everything off, then what the cell has.
  std::string fresh = "0";
  for (const auto& f : kFlags)
    if (target.flags & f.flag) join(fresh, f.on);
  // Joining an empty part adds just the separator, and append_colour then writes the number behind
  // it.
  if (target.fg >= 0) join(fresh, ""), append_colour(fresh, target.fg, false);
  if (target.bg >= 0) join(fresh, ""), append_colour(fresh, target.bg, true);
  std::string params = fresh;
  if (sgr_known_) {
    std::string change;
    for (const auto& f : kFlags)
      if ((target.flags ^ sgr_.flags) & f.flag) join(change, target.flags & f.flag ? f.on : f.off);
    if (target.fg != sgr_.fg) join(change, ""), append_colour(change, target.fg, false);
    if (target.bg != sgr_.bg) join(change, ""), append_colour(change, target.bg, true);
    // The shorter form wins. Going from foreground 7 to 12 needs 94 against 0;94, so the change is
    // sent; going from bold 7 on 4 to all defaults needs 22;39;49 against 0, so the reset is.
    if (change.size() < fresh.size()) params = change;
  }
  out += "\x1b[";
  out += params;
  out += 'm';
  sgr_ = target;
  sgr_known_ = true;
}

void TermOutput::move_to(std::string& out, int row, int column, const std::vector<TermCell>& want,
                         const std::vector<bool>* skip) {
  if (row_ == row && column_ == column) return;
  if (row_ == row && column_ >= 0 && column > column_ && column - column_ <= 3) {
    // A short gap of cells already right in the current colours: sending them again is shorter.
    std::string glyphs;
    bool cheap = true;
    for (int c = column_; c < column && cheap; ++c) {
      const size_t i = static_cast<size_t>(row * columns_ + c);
      const TermCell& cell = want[i];
      // The cells passed over are really written again, so each must be known, outside skip and
      // drawn in the colours in force.
      cheap =
          known_[i] && (!skip || !(*skip)[i]) && looks_same(cell, shown_[i]) && sgr_known_ &&
          (is_blank(cell) ? sgr_.bg == cell.bg && !(sgr_.flags & kShownOnBlanks)
                          : cell.fg == sgr_.fg && cell.bg == sgr_.bg && cell.flags == sgr_.flags);
      if (cheap) append_utf8(glyphs, cell.ch);
    }
    // ESC [ n G takes at least four bytes, so up to four bytes of glyphs are no longer than the
    // jump. Three ASCII characters fit, two three-byte box characters do not.
    if (cheap && glyphs.size() <= 4) {
      out += glyphs;
      column_ = column;
      return;
    }
  }
  // The shortest move that is certain is taken. The test for row_ >= 0 below matters: an unknown
  // row of -1 would otherwise pass for the row above row 0.
  if (row_ == row && column == 0) {
    out += '\r';
  } else if (row_ >= 0 && row == row_ + 1 && column == 0) {
    out += "\r\n";  // the scrolling margins are the whole screen: this never scrolls
  } else if (row_ == row) {
    out += "\x1b[";
    append_number(out, column + 1);
    out += 'G';
  } else {
    out += "\x1b[";
    append_number(out, row + 1);
    if (column > 0) {
      out += ';';
      append_number(out, column + 1);
    }
    out += 'H';
  }
  row_ = row;
  column_ = column;
}

void TermOutput::show_cursor(std::string& out, int visibility) {
  // 0 is hidden, 1 normal and 2 tall; -1, the unknown state, equals none of them and so forces the
  // sequence out.
  if (visibility_ == visibility) return;
  out += visibility == 0 ? caps_.cursor_hidden
                         : (visibility == 2 ? caps_.cursor_tall : caps_.cursor_normal);
  visibility_ = visibility;
}

std::string TermOutput::frame(const std::vector<TermCell>& want, const std::vector<bool>* skip,
                              int cursor_row, int cursor_column, bool tall) {
  std::string out;
  // A grid of another size gives an empty string and leaves the model alone; resize has to come
  // first.
  if (want.size() != shown_.size()) return out;
  if (cursor_row < 0) show_cursor(out, 0);
  if (!cleared_) {
    // Attributes are reset before the erase because some terminals clear to the current
    // background. The screen is then all default cells with the cursor at home, which the model
    // below records.
    out += "\x1b[0m\x1b[H\x1b[2J";
    sgr_ = TermCell{};
    sgr_known_ = true;
    row_ = column_ = 0;
    shown_.assign(shown_.size(), TermCell{});
    known_.assign(shown_.size(), true);
    cleared_ = true;
  }
  // A scroll moves whole rows and would carry the skipped cells along, so it is tried only when
  // there are none.
  if (!skip) {
    const Scroll s = find_scroll(want);
    if (s.lines != 0) scroll(out, s, want);
  }
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < columns_; ++c) {
      const size_t i = static_cast<size_t>(r * columns_ + c);
      if (skip && (*skip)[i]) continue;
      if (known_[i] && looks_same(want[i], shown_[i])) continue;
      // A run of blanks in one background is erased at once where erasing takes that colour.
      int run = 1;
      if (caps_.back_colour_erase && caps_.erase_characters && is_blank(want[i])) {
        while (c + run < columns_) {
          const size_t j = i + static_cast<size_t>(run);
          if ((skip && (*skip)[j]) || !is_blank(want[j]) || want[j].bg != want[i].bg) break;
          ++run;
        }
      }
      move_to(out, r, c, want, skip);
      colours_for(out, want[i]);
      // Erasing 20 blanks takes the five bytes of ESC [ 20 X. It leaves the cursor in place, so
      // column_ stays and a further move may be needed; shorter runs are therefore written as
      // spaces.
      if (run >= 6) {
        out += "\x1b[";
        append_number(out, run);
        out += 'X';
        for (int k = 0; k < run; ++k) {
          shown_[i + static_cast<size_t>(k)] = want[i + static_cast<size_t>(k)];
          known_[i + static_cast<size_t>(k)] = true;
        }
        // The loop's own increment adds the last step past the run.
        c += run - 1;
        continue;
      }
      append_utf8(out, want[i].ch);
      shown_[i] = want[i];
      known_[i] = true;
      if (++column_ >= columns_) row_ = column_ = -1;  // at the margin the next move is unclear
    }
  }
  // The cursor is placed after the cells, as drawing moves it, and is shown only once it is there.
  if (cursor_row >= 0) {
    move_to(out, std::min(cursor_row, rows_ - 1), std::min(cursor_column, columns_ - 1), want,
            skip);
    show_cursor(out, tall ? 2 : 1);
  }
  return out;
}

std::string TermOutput::park(int row, int column) {
  std::string out;
  // The position also stays unknown afterwards, so the next frame begins with an absolute move.
  row_ = column_ = -1;  // an absolute move: what comes after may not know where we were
  out += "\x1b[";
  append_number(out, row + 1);
  out += ';';
  append_number(out, column + 1);
  out += 'H';
  show_cursor(out, 1);
  return out;
}

}  // namespace pc
