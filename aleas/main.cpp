#include "aleas/ALEAS.hpp"
#include "pc/console.hpp"

int main() {
  pc::console::check_output_at_exit("aleas");
  return aleas::run();
}
