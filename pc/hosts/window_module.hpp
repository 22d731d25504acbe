// The pc-window module's one entry point. The module holds the window host and links SDL2; the
// rest of the PC it uses (the machine, the picture, the keys) it takes from the program, which
// exports the pc names for it (exports.list).
#pragma once

namespace pc {

class Host;
class Machine;

// Opens the window host on the machine; nullptr when no window can be opened.
using WindowModuleOpen = Host* (*)(Machine* machine);
inline constexpr char kWindowModuleOpen[] = "pc_window_module_open";

}  // namespace pc
