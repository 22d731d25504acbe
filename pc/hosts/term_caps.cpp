/*
 * Reads the terminfo description for the terminal host and hands it on as plain strings, numbers
 * and flags. The queries rest on what read_terminal_description or open_curses_screen loaded last,
 * so one of these must have succeeded first.
 */
#include "pc/hosts/term_caps.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstring>

namespace pc {

bool read_terminal_description() {
  TERMINAL* before = cur_term;
  int error = 0;
  const bool read = setupterm(nullptr, STDOUT_FILENO, &error) == OK;
  // A new description has taken the old one's place in cur_term, so the old one is freed. If
  // cur_term has not changed, it is still in use and must stay.
  if (before != nullptr && before != cur_term) del_curterm(before);
  return read;
}

SCREEN* open_curses_screen(FILE* out, FILE* in) {
  TERMINAL* first = cur_term;
  SCREEN* screen = newterm(nullptr, out, in);
  if (screen != nullptr && first != nullptr && first != cur_term) del_curterm(first);
  return screen;
}

void terminal_size(int* row_count, int* column_count) {
  // setupterm has asked the terminal already, and let LINES and COLUMNS have their say.
  *row_count = LINES > 0 ? LINES : 25;
  *column_count = COLS > 0 ? COLS : 80;
}

bool has_colour_caps() {
  return max_colors > 0 && max_pairs > 0 &&
         ((set_foreground != nullptr && set_background != nullptr) ||
          (set_a_foreground != nullptr && set_a_background != nullptr) ||
          set_color_pair != nullptr);
}

namespace {

// A terminfo string as the host writes it itself: without the $<...> delays, which are for
// curses' output routine to turn into waits and mean nothing to today's terminals.
std::string without_delays(const char* s) {
  std::string out;
  // tigetstr gives null for a missing capability and -1 for a name that is no string capability;
  // both come out empty.
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return out;
  for (; *s != 0; ++s) {
    // "ab$<5>c" gives "abc": s lands on the > and the loop steps over it. A "$<" without a > is
    // copied as it stands.
    if (s[0] == '$' && s[1] == '<') {
      const char* end = std::strchr(s + 2, '>');
      if (end != nullptr) {
        s = end;
        continue;
      }
    }
    out += *s;
  }
  return out;
}

std::string capability(const char* name) {
  return without_delays(tigetstr(const_cast<char*>(name)));
}

}  // namespace

std::string alternate_screen_leave() { return capability("rmcup"); }

std::string cursor_motion(int row, int column) {
  if (cursor_address == nullptr) return std::string();
  return without_delays(tiparm(cursor_address, row, column));
}

int colour_count() { return max_colors > 0 ? max_colors : 0; }
int colour_pair_count() { return max_pairs > 0 ? max_pairs : 0; }

bool takes_ansi_output(bool* back_colour_erase, bool* erase_characters, std::string* hidden,
                       std::string* normal, std::string* tall) {
  // Each string must match exactly, apart from delays. On this return the out parameters are left
  // untouched.
  if (capability("cup") != "\x1b[%i%p1%d;%p2%dH" || capability("csr") != "\x1b[%i%p1%d;%p2%dr" ||
      capability("indn") != "\x1b[%p1%dS" || capability("rin") != "\x1b[%p1%dT")
    return false;
  *back_colour_erase = tigetflag(const_cast<char*>("bce")) > 0;
  *erase_characters = capability("ech") == "\x1b[%p1%dX";
  *hidden = capability("civis");
  *normal = capability("cnorm");
  *tall = capability("cvvis");
  if (tall->empty()) *tall = *normal;
  return !hidden->empty() && !normal->empty();
}

}  // namespace pc
