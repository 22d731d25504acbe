/*
 * Calls three calendar routines and exits with 1 at the first wrong result, otherwise prints the
 * date and exits 0.
 */
#include <cstdio>
#include <cstring>
#include <dates/CALENDE.hpp>

int main() {
  char text[kDateTextSize];
  char roman[kRomanTextSize];
  if (jour2jul(1, 1, 2000) != 2451545) return 1;
  if (date2asc(14, 7, 1789, text) != 0 || std::strcmp(text, "Mardi 14 juillet 1789") != 0) return 1;
  if (chiffre2rom(1994, roman) != 0 || std::strcmp(roman, "MCMXCIV") != 0) return 1;
  std::puts(text);
  return 0;
}
