// Kept apart from the terminal host: <term.h> defines macros (lines, columns ...) that clash
// with ordinary names.
#include <curses.h>
#include <term.h>

#include <string>

namespace pc {

// The terminal's strings to enter and leave its alternate screen (empty when it has none).
std::string alternate_screen_enter() {
  const char* s = tigetstr(const_cast<char*>("smcup"));
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? std::string() : std::string(s);
}

std::string alternate_screen_leave() {
  const char* s = tigetstr(const_cast<char*>("rmcup"));
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? std::string() : std::string(s);
}

}  // namespace pc
