// Console services of the DOS C run-time, for the console programs (dates, aleas, fdivtest,
// xmsdemo). Output is plain stdio (UTF-8 on this platform); input follows the console contract:
//  - a key read without echo is one key press on a terminal, the next byte of stdin otherwise;
//  - formatted input reads as scanf does ("%d" skips blanks, takes the number, leaves the rest);
//  - flushing discards the keys typed ahead on a terminal, and up to and including the next line
//    end when stdin is not a terminal;
//  - stdout is flushed before every read.
#pragma once

#include <cstdint>

namespace pc::console {

// getch(): one key without echo. Returns the character (0-255), or -1 at the end of input.
// On a terminal, a key that sends an escape sequence (arrows, function keys) counts as one press
// and yields 0 followed by nothing: the rest of the sequence is dropped.
int read_key();

// getch() after a number typed with formatted input: the line end that closed the number
// belongs to that input, not to the key. DOS read keys past the run-time's line buffer, so the
// key never saw it: on a terminal the buffered line is dropped, off one the line end is skipped.
int read_key_after_number();

// kbhit(): true when a key (or, off a terminal, a byte) is waiting. Never blocks.
bool key_waiting();

// fflush(stdin) as the DOS run-time did it.
void flush_input();

// scanf("%d", &value): true when a number was read; false on a non-number or the end of input
// (the offending character is left unread, as scanf leaves it).
bool read_int(int& value);
bool read_long(long& value);

// Makes the end of the program check its standard output: when something written there was
// lost (a full disk, say), the program says so on standard error, naming itself, and ends with
// status 1 whatever it would have ended with, as standard tools do. Called first in main.
void check_output_at_exit(const char* program);

// clock(): processor time in clock ticks of 18.2 a second since the program started.
constexpr double kClockTicksPerSecond = 18.2;
long clock_ticks();

}  // namespace pc::console
