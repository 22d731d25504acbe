// The window host (SDL2): text and graphics modes in a window, with mouse and keyboard.
#pragma once

#include <memory>

#include "pc/host.hpp"

namespace pc {

class Machine;

// Opens the window, or nothing when no window can be opened here.
std::unique_ptr<Host> make_window_host(Machine& machine);

}  // namespace pc
