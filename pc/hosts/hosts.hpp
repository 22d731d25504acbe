// The hosts a program shows the emulated PC on, picked by PC_DISPLAY: the terminal and the
// headless host are linked into the program; the window host is the pc-window module (SDL2),
// loaded only when a window is asked for.
#pragma once

#include <memory>
#include <string>

#include "pc/machine.hpp"

namespace pc {

// pc::machine().boot(open_host, graphics): what a program that shows the PC does first.
void boot(bool graphics = false);

// The host of `display`; a display that cannot be had ends the program with status 2.
std::unique_ptr<Host> open_host(Machine& machine, Display display, bool* mono);

// The window host, or nothing with *error saying why (no module, no window here).
std::unique_ptr<Host> open_window_host(Machine& machine, std::string* error);

}  // namespace pc
