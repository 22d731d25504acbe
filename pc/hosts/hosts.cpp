#include "pc/hosts/hosts.hpp"

#include <cstdio>
#include <cstdlib>

#include "pc/hosts/headless.hpp"
#include "pc/hosts/terminal.hpp"
#include "pc/hosts/window_module.hpp"
#include "pc/module.hpp"
#include "pc/settings.hpp"

namespace pc {

void boot(bool graphics) { machine().boot(open_host, graphics); }

std::unique_ptr<Host> open_host(Machine& machine, Display display, bool* mono) {
  switch (display) {
    case Display::headless:
      return make_headless_host_from_file(setting("PC_EVENTS").value_or(""));
    case Display::window: {
      std::string error;
      auto host = open_window_host(machine, &error);
      if (!host) {
        std::fprintf(stderr, "PC_DISPLAY=window: no window can be opened here (%s)\n",
                     error.c_str());
        std::exit(kExitBadSetting);
      }
      return host;
    }
    case Display::terminal:
      break;
  }
  return make_terminal_host(machine, mono);
}

std::unique_ptr<Host> open_window_host(Machine& machine, std::string* error) {
  const auto open =
      reinterpret_cast<WindowModuleOpen>(module_function("pc-window", kWindowModuleOpen, error));
  if (open == nullptr) return nullptr;
  std::unique_ptr<Host> host(open(&machine));
  if (!host) *error = "the window system refuses a window";
  return host;
}

}  // namespace pc
