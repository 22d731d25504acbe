// Tintorix's entry point: the help needs no display; the rest runs on the emulated PC.
#include "colourwheel/Tintorix.hpp"
#include "pc/machine.hpp"

int main(int argc, char** argv) {
  if (tintorix::wants_help(argc, argv)) return tintorix::print_help();
  pc::Machine& machine = pc::machine();
  machine.boot(true);
  machine.terminate(tintorix::run_tintorix(argc, argv));
}
