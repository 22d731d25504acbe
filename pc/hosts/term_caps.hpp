// What the terminal host reads from the terminfo entry, kept apart from it: <term.h> defines
// macros (lines, columns ...) that clash with ordinary names.
#pragma once

#include <cstdio>
#include <string>

typedef struct screen SCREEN;

namespace pc {

// Reads the entry of the terminal TERM names, for the functions below, in place of one read
// before (never while curses' screen is open); false when there is none usable.
bool read_terminal_description();
// Curses' screen on out and in, which reads the entry anew (the first one is let go).
SCREEN* open_curses_screen(FILE* out, FILE* in);
// The terminal's size in rows and columns as the entry and the terminal itself say.
void terminal_size(int* row_count, int* column_count);
// Whether the terminal has colours curses can set.
bool has_colour_caps();

// Valid once the terminal's entry is read.
// The terminal's string to leave its alternate screen (empty when it has none).
std::string alternate_screen_leave();
// The terminal's sequence that puts the cursor at a row and column (0-based; empty without one).
std::string cursor_motion(int row, int column);

// The terminal's count of colours and of colour pairs (0 when it has no colours), as curses
// would give them once its colours are started.
int colour_count();
int colour_pair_count();

// Whether the terminal takes the xterm family's cursor, margin and scroll sequences, and so the
// host's own output; with what else it has.
bool takes_ansi_output(bool* back_colour_erase, bool* erase_characters, std::string* cursor_hidden,
                       std::string* cursor_normal, std::string* cursor_tall);

}  // namespace pc
