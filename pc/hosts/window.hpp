// The window host (SDL2): text and graphics modes in a window, with mouse and keyboard.
//
// The picture is the one a VGA shows (text modes with the 8 x 16 font at 640 x 400, CGA
// colours, blinking characters and cursor; graphics modes from the VGA's registers and DAC),
// shown at the monitor's 4:3 whatever the mode (360 x 480 with wide pixels, 320 x 200 and
// 640 x 400 taller), scaled to fit with the nearest pixel and letter-boxed. The mouse goes to the
// driver in its units (8 per text cell; pixels in graphics modes), keys to the BIOS buffer as a PC
// keyboard gives them. While nothing happens the host sleeps in the window system's event wait.
// Closing the window ends the program with exit status 0.
#pragma once

#include <memory>

#include "pc/host.hpp"

namespace pc {

class Machine;

// Opens the window, or nothing when no window can be opened here.
std::unique_ptr<Host> make_window_host(Machine& machine);

// Where a point of the window falls on the emulated screen, in mouse driver units, for a
// picture of picture_w x picture_h shown at 4:3 in a window_w x window_h window (points outside
// the picture go to its nearest edge); text_columns is 0 in graphics modes.
struct DriverPoint {
  int x = 0, y = 0;
};
DriverPoint window_to_driver(int window_x, int window_y, int window_w, int window_h, int picture_w,
                             int picture_h, int text_columns);

}  // namespace pc
