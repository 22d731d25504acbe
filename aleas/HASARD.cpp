/*
 * Keeps the generators' state in plain globals and derives the bounded, exponential and normal
 * draws from one table of 64 values. alea_srand fills that table with alea_stdmin and resets the
 * lag indexes and the shift register; alea_randomize ends in the same call with a seed from the
 * clock. alea_Mitchell_Moore then replaces one table value a call. The draws built on it reject
 * values they can't use, so one of them may consume several.
 */
#include "aleas/HASARD.hpp"

#include <cmath>
#include <ctime>

#include "pc/machine.hpp"

namespace {

constexpr int32_t kInitialVar = 933757703;
constexpr uint16_t kPitCounter0 = 0x40;
constexpr uint16_t kPitControl = 0x43;
constexpr uint8_t kLatchCounter0 = 0x00;
constexpr double kTwoTo32 = 4294967296.0;

// 16807 x mod (2^31 - 1) from 16-bit halves, without a division: the product is split as
// inter * 2^16 + low, and 2^31 = 1 modulo the prime folds the bits above 31 back in.
constexpr int32_t stdmin_next(int32_t x) {
  const auto bits = static_cast<uint32_t>(x);
  const uint32_t bas = (bits & 0xFFFF) * 16807u;
  const int32_t haut = static_cast<int16_t>(bits >> 16) * 16807;
  const int32_t inter = haut + static_cast<int32_t>(bas >> 16);
  uint32_t r = ((static_cast<uint32_t>(inter) & 32767u) << 16 | (bas & 0xFFFF)) +
               static_cast<uint32_t>(inter >> 15);
  // A sum of 2^31 or more is reduced by the prime: adding 1 and dropping bit 31 turns 2147483648
  // into 1. A state of 0 would stay 0 for ever, so callers must avoid it.
  if ((r & 0x80000000u) != 0) r = (r + 1) & 0x7FFFFFFFu;
  return static_cast<int32_t>(r);
}

constexpr std::array<uint32_t, 64> initial_table() {
  std::array<uint32_t, 64> table{};
  int32_t x = kInitialVar;
  for (uint32_t& entry : table) {
    x = stdmin_next(x);
    entry = static_cast<uint32_t>(x);
  }
  return table;
}

}  // namespace

constinit int32_t alea_var = kInitialVar;
constinit std::array<uint32_t, 64> alea_tabMM = initial_table();
constinit uint16_t alea_ptMM = 55;
constinit uint16_t alea_pt55MM = 0;
constinit uint16_t alea_pt24MM = 31;
constinit uint16_t alea_polyreg = 1;
constinit uint16_t alea_etat = 0;
constinit double alea_sav = 0.0;
constinit uint32_t alea_borne = 4294967295u;
constinit uint16_t alea_dec = 0;
constinit uint32_t alea_init = 0;

int32_t alea_stdmin() {
  alea_var = stdmin_next(alea_var);
  return alea_var;
}

uint32_t alea_Mitchell_Moore() {
  // Indexes wrap with & 63 so that a value stored from outside can never index past the table.
  const uint32_t x = alea_tabMM[alea_pt24MM & 63] + alea_tabMM[alea_pt55MM & 63];
  alea_tabMM[alea_ptMM & 63] = x;
  alea_ptMM = (alea_ptMM + 1) & 63;
  alea_pt55MM = (alea_pt55MM + 1) & 63;
  alea_pt24MM = (alea_pt24MM + 1) & 63;
  return x;
}

uint8_t alea_bit() {
  const bool bit14 = (alea_polyreg & 0x4000) != 0;
  const bool bit0 = (alea_polyreg & 1) != 0;
  alea_polyreg = static_cast<uint16_t>((alea_polyreg << 1) & 32767);
  // The bit fed in is the exclusive-or of the old bits 14 and 0, and it is also the result: from a
  // register of 1 only bit 0 is set, so the register becomes 3 and 1 is returned.
  if (bit14 != bit0) {
    alea_polyreg |= 1;
    return 1;
  }
  return 0;
}

double alea_normal(double moyenne, double ecart_type) {
  double deviate;
  if (alea_etat == 1) {
    deviate = alea_sav;
  } else {
    double u, w, x;
    do {
      u = alea_Mitchell_Moore() * 2.0 / kTwoTo32 - 1;
      w = alea_Mitchell_Moore() * 2.0 / kTwoTo32 - 1;
      x = u * u + w * w;
    } while (x >= 1 || x == 0);
    const double f = std::sqrt(std::log(x) * -2.0 / x);
    alea_sav = f * u;
    deviate = f * w;
  }
  alea_etat = alea_etat == 0 ? 1 : 0;
  return deviate * ecart_type + moyenne;
}

double alea_exp(double moyenne) {
  double u;
  do {
    // 0 is redrawn, as its logarithm is infinite; the smallest u left, 2^-32, limits the result to
    // about 22.18 times moyenne.
    u = alea_Mitchell_Moore() / kTwoTo32;
  } while (u == 0);
  return -moyenne * std::log(u);
}

void alea_randomize() {
  while (alea_init == 0) {
    pc::Machine& pc = pc::machine();
    pc.out8(kPitControl, kLatchCounter0);
    // The PC read the time and the latched count with interrupts off; the emulated machine
    // delivers none between two port accesses, so nothing can come between them here either.
    const auto seconds = static_cast<uint32_t>(std::time(nullptr));
    const uint32_t low = pc.in8(kPitCounter0);
    const uint32_t high = pc.in8(kPitCounter0);
    alea_init = (seconds << 16 | high << 8 | low) & 0x7FFFFFFFu;
  }
  alea_var = static_cast<int32_t>(alea_init);
  alea_init = static_cast<uint32_t>(alea_stdmin());
  alea_srand(~alea_init);
}

void alea_srand(uint32_t depart) {
  alea_polyreg = static_cast<uint16_t>(depart & 32767);
  if (alea_polyreg == 0) alea_polyreg = 1;
  int32_t x = static_cast<int32_t>(depart & 0x7FFFFFFFu);
  if (x == 0) x = 1;
  alea_var = x;
  alea_etat = 0;
  alea_ptMM = 55;
  alea_pt55MM = 0;
  alea_pt24MM = 31;
  for (uint32_t& entry : alea_tabMM) entry = static_cast<uint32_t>(alea_stdmin());
  // Filling the table moved alea_var on by 64 steps; it goes back to the seed, so the next
  // alea_stdmin repeats the table's first entry.
  alea_var = x;
}

void alea_fixe_borne(uint32_t max) {
  if (max == 0) max = 4294967295u;
  alea_borne = max;
  alea_dec = 0;
  // For max = 5 the top bit is reached after 29 shifts, so a draw >> 29 gives 0 to 7 and
  // alea_random redraws 6 and 7. A probe of 0 would never end the loop, hence the replacement
  // above.
  for (uint32_t probe = max; (probe & 0x80000000u) == 0; probe <<= 1) ++alea_dec;
}

uint32_t alea_random() {
  uint32_t x;
  do {
    x = alea_Mitchell_Moore() >> alea_dec;
  } while (x > alea_borne);
  return x;
}
