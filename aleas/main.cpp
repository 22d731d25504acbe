#include "aleas/ALEAS.hpp"
#include "pc/console.hpp"
#include "pc/machine.hpp"

int main() {
  pc::console::check_output_at_exit("aleas");
  pc::machine().check_settings();  // a bad PC_* value stops the program before any output
  return aleas::run();
}
