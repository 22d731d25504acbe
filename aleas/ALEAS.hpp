// ALEAS: informal tests of the HASARD generators, printed in French on standard output.
#pragma once

#include <array>
#include <cstdint>

namespace aleas {

// Buffon's needle: hits of `throws` needles of length 2 on lines 2 apart; 2 * throws / hits
// comes near pi. Two uniform draws a throw: the angle, then the centre's position.
int32_t buffon_hits(int32_t throws);

// One counter per ordered combination of three dice, indexed by r1 + 6 r2 + 36 r3 (0 to 5 each,
// in the order drawn).
using DiceCounts = std::array<int32_t, 216>;
// Adds `throws` throws of three dice drawn with alea_random (whose bound must be 5).
void throw_dice(DiceCounts& counts, int32_t throws);

// A counter's value and index; the lowest index wins a tie.
struct DiceExtreme {
  int32_t count;
  int32_t index;
};
DiceExtreme smallest_count(const DiceCounts& counts);
DiceExtreme largest_count(const DiceCounts& counts);

// The three dice of a combination as shown, 1 to 6 each: the third throw first.
std::array<int32_t, 3> combination(int32_t index);

// Chi-square of the counters against equal chances, over `throws` throws.
double chi_square(const DiceCounts& counts, int32_t throws);

// The whole demonstration, with its two waits for a key. Returns the exit code.
int run();

}  // namespace aleas
