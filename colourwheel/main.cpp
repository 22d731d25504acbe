// Tintorix's entry point: the help needs no display; the rest runs on the emulated PC.
#include "colourwheel/Tintorix.hpp"
#include "pc/hosts/hosts.hpp"
#include "pc/machine.hpp"

int main(int argc, char** argv) {
  if (tintorix::wants_help(argc, argv)) return tintorix::print_help();
  pc::boot(true);
  pc::machine().terminate(tintorix::run_tintorix(argc, argv));
}
