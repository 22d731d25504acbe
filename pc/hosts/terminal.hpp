// The terminal host (ncursesw): shows the text screen in the terminal, reads keys and the xterm
// mouse into BIOS codes and driver state, and gives the terminal back on every way out.
#pragma once

#include <memory>

#include "pc/host.hpp"

namespace pc {

class Machine;

// Opens the terminal; *mono is set when it shows no colours (the machine then starts in mode 7).
// Ends the program with status 2 when standard input or output is not a terminal.
std::unique_ptr<Host> make_terminal_host(Machine& machine, bool* mono);

}  // namespace pc
