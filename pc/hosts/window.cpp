#include "pc/hosts/window.hpp"

namespace pc {

// Placeholder until the window host lands.
std::unique_ptr<Host> make_window_host(Machine&) { return nullptr; }

}  // namespace pc
