#include "pc/hosts/term_caps.hpp"

#include <curses.h>
#include <term.h>

namespace pc {

std::string alternate_screen_leave() {
  const char* s = tigetstr(const_cast<char*>("rmcup"));
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? std::string() : std::string(s);
}

void forget_alternate_screen() {
  enter_ca_mode = nullptr;
  exit_ca_mode = nullptr;
}

std::string cursor_motion(int row, int column) {
  if (cursor_address == nullptr) return std::string();
  const char* s = tiparm(cursor_address, row, column);
  return s == nullptr ? std::string() : std::string(s);
}

}  // namespace pc
