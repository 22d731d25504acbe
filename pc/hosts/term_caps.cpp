#include "pc/hosts/term_caps.hpp"

#include <curses.h>
#include <term.h>

namespace pc {

std::string alternate_screen_leave() {
  const char* s = tigetstr(const_cast<char*>("rmcup"));
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? std::string() : std::string(s);
}

std::string cursor_motion(int row, int column) {
  if (cursor_address == nullptr) return std::string();
  const char* s = tiparm(cursor_address, row, column);
  return s == nullptr ? std::string() : std::string(s);
}

int colour_count() { return max_colors > 0 ? max_colors : 0; }
int colour_pair_count() { return max_pairs > 0 ? max_pairs : 0; }

namespace {

std::string capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return (s == nullptr || s == reinterpret_cast<char*>(-1)) ? std::string() : std::string(s);
}

}  // namespace

bool takes_ansi_output(bool* back_colour_erase, bool* erase_characters, std::string* hidden,
                       std::string* normal, std::string* tall) {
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
