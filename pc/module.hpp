// Modules: the parts of the PC that need a library most runs never use (SDL2 for the window,
// libpng for .png snapshots) are small shared objects, loaded on first use, so that a terminal
// run maps none of those libraries. They sit in lib/volumina/ beside the programs' bin/ folder,
// in the build tree as in an installed one.
#pragma once

#include <string>

namespace pc {

// The function `symbol` of the module `name` (pc-window, pc-png), the module loaded once and
// kept; nullptr with *error saying why when the module or the function cannot be had.
void* module_function(const char* name, const char* symbol, std::string* error);

}  // namespace pc
