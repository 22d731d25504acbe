// The bytes that bring a terminal of the xterm family from what it shows to a new text screen:
// the terminal's own scrolling for rows that moved, then only the changed cells, each colour
// change in one escape with the shortest parameters, nothing reset after a frame and no cursor
// motion while the cursor is hidden.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// One cell as the terminal shows it. Colours are terminal colour numbers (0-255), -1 the
// terminal's default.
struct TermCell {
  static constexpr uint8_t kBold = 1, kUnderline = 2, kBlink = 4, kReverse = 8;
  char32_t ch = U' ';
  int16_t fg = -1, bg = -1;
  uint8_t flags = 0;
  bool operator==(const TermCell&) const = default;
};

struct TermOutputCaps {
  bool back_colour_erase = true;  // erased and scrolled-in cells take the current background
  bool erase_characters = true;   // ESC [ n X
  std::string cursor_hidden = "\x1b[?25l", cursor_normal = "\x1b[?12l\x1b[?25h",
              cursor_tall = "\x1b[?12;25h";
};

class TermOutput {
 public:
  explicit TermOutput(TermOutputCaps caps = {}) : caps_(std::move(caps)) {}

  // A terminal of this size whose content is unknown: the next frame clears it first.
  void resize(int rows, int columns);
  void invalidate() { cleared_ = false; }
  // Every cell unknown, the terminal not cleared (a child program drew on it); or one row.
  void forget_cells();
  void forget_row(int row);
  // Someone else wrote to the terminal: its cursor and colours are unknown.
  void forget_state();

  // The bytes for the screen `want` (rows * columns cells, row by row). Cells with skip set are
  // left as the terminal has them. The cursor is shown at (cursor_row, cursor_column), tall
  // or not, or hidden when cursor_row < 0.
  std::string frame(const std::vector<TermCell>& want, const std::vector<bool>* skip,
                    int cursor_row, int cursor_column, bool tall);
  // Only the cursor: shown at (row, column), as before handing the terminal to someone else.
  std::string park(int row, int column);

 private:
  struct Scroll {
    int top = 0, bottom = -1, lines = 0;  // lines > 0: content moves up
  };
  Scroll find_scroll(const std::vector<TermCell>& want) const;
  void scroll(std::string& out, const Scroll& s, const std::vector<TermCell>& want);
  void move_to(std::string& out, int row, int column, const std::vector<TermCell>& want,
               const std::vector<bool>* skip);
  void colours_for(std::string& out, const TermCell& cell);
  void show_cursor(std::string& out, int visibility);
  bool looks_same(const TermCell& a, const TermCell& b) const;
  bool row_is(const std::vector<TermCell>& want, int want_row, int shown_row) const;

  TermOutputCaps caps_;
  int rows_ = 0, columns_ = 0;
  std::vector<TermCell> shown_;
  std::vector<bool> known_;
  bool cleared_ = false;
  int row_ = -1, column_ = -1;  // the terminal's cursor, -1 unknown
  TermCell sgr_;                // the terminal's current colours and attributes
  bool sgr_known_ = false;
  int visibility_ = -1;  // cursor: -1 unknown, 0 hidden, 1 normal, 2 tall
};

}  // namespace pc
