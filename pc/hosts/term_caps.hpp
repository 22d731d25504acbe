// What the terminal host reads from the terminfo entry, kept apart from it: <term.h> defines
// macros (lines, columns ...) that clash with ordinary names.
#pragma once

#include <string>

namespace pc {

// The terminal's strings to enter and leave its alternate screen (empty when it has none).
// Valid once curses has read the terminal's entry.
std::string alternate_screen_enter();
std::string alternate_screen_leave();

}  // namespace pc
