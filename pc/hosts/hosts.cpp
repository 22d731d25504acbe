#include "pc/hosts/hosts.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "pc/hosts/headless.hpp"
#include "pc/hosts/terminal.hpp"
#include "pc/hosts/window_module.hpp"
#include "pc/module.hpp"
#include "pc/settings.hpp"

namespace pc {

namespace {

// A graphics program with nowhere to show its picture: it runs as on a PC whose adapter cannot
// set the mode, and what it writes goes to standard output.
class NoPictureHost : public HeadlessHost {
 public:
  NoPictureHost() : HeadlessHost({}, false) {}
  bool shows_graphics() const override { return false; }
};

bool on_terminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

}  // namespace

void boot(bool graphics) { machine().boot(open_host, graphics); }

std::unique_ptr<Host> open_host(Machine& machine, Display display, bool* mono) {
  switch (display) {
    case Display::headless:
      return make_headless_host_from_file(setting("PC_EVENTS").value_or(""));
    case Display::window: {
      std::string error;
      auto host = open_window_host(machine, &error);
      if (host) return host;
      // A window only chosen because a display seemed to be there: the terminal shows the
      // picture instead.
      if (!machine.display_named() && on_terminal()) return make_terminal_host(machine, mono);
      if (!machine.display_named()) {
        std::fprintf(stderr,
                     "graphics modes cannot be shown: no window can be opened here (%s) and "
                     "standard input or output is not a terminal\n",
                     error.c_str());
        return std::make_unique<NoPictureHost>();
      }
      std::fprintf(stderr, "PC_DISPLAY=window: no window can be opened here (%s)\n", error.c_str());
      std::exit(kExitBadSetting);
    }
    case Display::terminal:
      break;
  }
  if (machine.graphics_program() && !machine.display_named() && !on_terminal()) {
    std::fprintf(stderr,
                 "graphics modes cannot be shown: no window system here (DISPLAY is not set) "
                 "and standard input or output is not a terminal\n");
    return std::make_unique<NoPictureHost>();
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
