// The reader program: the emulated PC, then the reader.
#include "pc/machine.hpp"
#include "reader/core/MEMV.hpp"

int main(int argc, char** argv) {
  pc::machine().boot();
  volumina::ReaderMain(argc, argv);
}
