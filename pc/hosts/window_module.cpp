/*
 * Exports make_window_host under a C name, passing ownership to the caller.
 */
#include "pc/hosts/window_module.hpp"

#include "pc/hosts/window.hpp"

extern "C" __attribute__((visibility("default"))) pc::Host* pc_window_module_open(
    pc::Machine* machine) {
  return pc::make_window_host(*machine).release();
}
