// Kept apart from the terminal host: <term.h> defines macros (lines, columns ...) that clash
// with ordinary names.
#include <curses.h>
#include <term.h>

#include <string>

namespace pc {

// The terminal's string to leave its alternate screen (empty when it has none).
std::string alternate_screen_leave() {
  const char* s = tigetstr(const_cast<char*>("rmcup"));
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? std::string() : std::string(s);
}

// Curses switches to the alternate screen when it starts, ends, stops and continues; without
// these strings it keeps to the one screen the host draws on.
void forget_alternate_screen() {
  enter_ca_mode = nullptr;
  exit_ca_mode = nullptr;
}

// The terminal's sequence that puts the cursor at a row and column (0-based).
std::string cursor_motion(int row, int column) {
  if (cursor_address == nullptr) return std::string();
  const char* s = tiparm(cursor_address, row, column);
  return s == nullptr ? std::string() : std::string(s);
}

}  // namespace pc
