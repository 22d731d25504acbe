// Tintorix: the chromatic disc explored with the mouse in the 360 x 480 256-colour mode.
// The colour under the pointer shows in two swatches, as numbers and as six bars; three lamps
// step the disc's red, green and blue; "s" switches between the white- and black-centred disc;
// the right button picks a pixel's colour and the left one draws with it; both buttons end.
#pragma once

#include <array>
#include <cstdint>

namespace tintorix {

// The help, one entry a line, in UTF-8.
extern const std::array<const char*, 8> kHelpLines;

// The first parameter is missing, empty or "-h".
bool wants_help(int argc, const char* const* argv);
// Writes the help to standard output; returns the exit code that goes with it.
int print_help();

// Runs the program on its parameters (argv[0] is the program's name); returns the exit code:
// 1 after the help, 0 otherwise.
int run_tintorix(int argc, const char* const* argv);

// The register of the cursor's outline and of its body.
constexpr uint8_t kCursorOutline = 245;
constexpr uint8_t kCursorBody = 240;
constexpr int kCursorSize = 12;

}  // namespace tintorix
