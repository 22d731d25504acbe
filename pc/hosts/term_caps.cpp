#include "pc/hosts/term_caps.hpp"

#include <curses.h>
#include <term.h>

namespace pc {

std::string alternate_screen_enter() {
  const char* s = tigetstr(const_cast<char*>("smcup"));
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? std::string() : std::string(s);
}

std::string alternate_screen_leave() {
  const char* s = tigetstr(const_cast<char*>("rmcup"));
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? std::string() : std::string(s);
}

}  // namespace pc
