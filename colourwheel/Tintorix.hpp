// Tintorix: the chromatic disc explored with the mouse in the 360 x 480 256-colour mode.
// The colour under the pointer shows in two swatches, as numbers and as six bars; three lamps
// step the disc's red, green and blue; "s" switches between the white- and black-centred disc;
// the right button picks a pixel's colour and the left one draws with it; both buttons end.
#pragma once

#include <array>
#include <cstdint>

#include "colourwheel/ColourModel.hpp"
#include "colourwheel/UnchainedVga.hpp"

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

// The colour values the bars show: red, green, blue, magenta, yellow, cyan.
struct Values {
  int16_t v[6] = {};
};

// The program's state between passes of its main loop.
struct ProgramState {
  bool sampling_mode = false;  // "nuance": the lamps resample the disc
  bool step_mode = false;      // "pas": one step a press
  MouseReading mouse;
  int last_x = 0, last_y = 0;  // where the cursor was drawn last
  uint8_t picked = 0;          // the colour the left button draws with
  Colour current;
  Values previous;  // what the bars show
  bool first_area_in_use = true;
};

// Start-up: the parameters, the mode, the screen. False when the mode cannot be set.
bool start_program(ProgramState& state, int argc, const char* const* argv);
// One pass of the main loop: buttons, then the cursor and the colour when the pointer moved.
// False once both buttons are down.
bool main_loop_pass(ProgramState& state);

// The register of the cursor's outline and of its body.
constexpr uint8_t kCursorOutline = 245;
constexpr uint8_t kCursorBody = 240;
constexpr int kCursorSize = 12;

}  // namespace tintorix
