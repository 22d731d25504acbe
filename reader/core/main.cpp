// The reader program: the emulated PC, then the reader.
#include "pc/hosts/hosts.hpp"
#include "reader/core/MEMV.hpp"

int main(int argc, char** argv) {
  pc::boot();
  volumina::ReaderMain(argc, argv);
}
