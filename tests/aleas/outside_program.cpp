// Uses HASARD through its shared library only: no emulated PC is linked here.
#include <cstdio>

#include "aleas/HASARD.hpp"

int main() {
  int failures = 0;
  auto expect = [&](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "failed: %s\n", what);
      ++failures;
    }
  };
  alea_var = 1;
  expect(alea_stdmin() == 16807, "alea_stdmin from 1");
  const unsigned first = alea_tabMM[31] + alea_tabMM[0];
  expect(alea_Mitchell_Moore() == first, "first lagged-Fibonacci value");
  alea_fixe_borne(5);
  expect(alea_dec == 29, "alea_dec for 5");
  alea_randomize();  // reads the timer of the library's own emulated PC
  expect(alea_init != 0, "alea_randomize");
  for (int i = 0; i < 1000; ++i) expect(alea_random() <= 5, "alea_random bound");
  return failures == 0 ? 0 : 1;
}
