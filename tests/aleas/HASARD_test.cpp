/*
 * Checks the generators of HASARD against the standard library's minimal standard engine, against
 * recurrences worked out here, and against known values. The generators keep their state in global
 * variables, which the tests read and set directly. The fixture therefore puts back a snapshot of
 * the starting state before each test. Seeding fills a 64-entry table through alea_stdmin, the
 * lagged sum of alea_Mitchell_Moore runs on that table, and alea_random draws from that sum within
 * the bound set by alea_fixe_borne.
 */
#include "aleas/HASARD.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <random>
#include <set>
#include <vector>

#include "pc/machine.hpp"

namespace {

// 2^31 - 1, the modulus of the minimal standard generator, whose multiplier is 16807.
constexpr uint32_t kPrime = 2147483647;

// A copy of the generators' global state, the bound and the randomize seed included.
struct State {
  int32_t var;
  std::array<uint32_t, 64> tab;
  uint16_t pt, pt55, pt24, polyreg, etat, dec;
  double sav;
  uint32_t borne, init;

  // The values must follow the order of the fields: several neighbours share a type, so two
  // swapped ones would still compile.
  static State capture() {
    return {alea_var,  alea_tabMM, alea_ptMM, alea_pt55MM, alea_pt24MM, alea_polyreg,
            alea_etat, alea_dec,   alea_sav,  alea_borne,  alea_init};
  }
  void restore() const {
    alea_var = var;
    alea_tabMM = tab;
    alea_ptMM = pt;
    alea_pt55MM = pt55;
    alea_pt24MM = pt24;
    alea_polyreg = polyreg;
    alea_etat = etat;
    alea_dec = dec;
    alea_sav = sav;
    alea_borne = borne;
    alea_init = init;
  }
};

// The state the program starts with, taken before any test runs.
const State initial_state = State::capture();

class Hasard : public ::testing::Test {
 protected:
  void SetUp() override { initial_state.restore(); }
  // A test may install a clock that refers to its own local variables, so the machine must not
  // keep it for the next test.
  void TearDown() override { pc::reset_machine(); }
};

// The table already holds the 64 values that follow 933757703, while alea_var still holds the seed
// itself. The next slot written is 55, so the lags of 24 and 55 point at slots 31 and 0.
TEST_F(Hasard, InitialStateIsTheDocumentedOne) {
  EXPECT_EQ(alea_var, 933757703);
  std::minstd_rand0 reference(933757703);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(alea_tabMM[i], reference()) << "entry " << i;
  EXPECT_EQ(alea_tabMM[0], 16807ull * 933757703 % kPrime);
  EXPECT_EQ(alea_ptMM, 55);
  EXPECT_EQ(alea_pt55MM, 0);
  EXPECT_EQ(alea_pt24MM, 31);
  EXPECT_EQ(alea_polyreg, 1);
  EXPECT_EQ(alea_etat, 0);
  EXPECT_EQ(alea_sav, 0.0);
  EXPECT_EQ(alea_borne, 4294967295u);
  EXPECT_EQ(alea_dec, 0);
  EXPECT_EQ(alea_init, 0u);
}

TEST_F(Hasard, StdminCheckValuesFromStateOne) {
  alea_var = 1;
  EXPECT_EQ(alea_stdmin(), 16807);
  EXPECT_EQ(alea_stdmin(), 282475249);
  EXPECT_EQ(alea_stdmin(), 1622650073);
  // Three draws came before and these are 9996 more, so the next is the 10000th, the generator's
  // usual check value.
  for (int i = 4; i < 10000; ++i) alea_stdmin();
  EXPECT_EQ(alea_stdmin(), 1043618065);
  EXPECT_EQ(alea_var, 1043618065);
}

TEST_F(Hasard, StdminIsTheMinimalStandardOverLongRuns) {
  // Seeds near both ends of the range, where the 16-bit halves carry and fold.
  for (uint32_t seed : {1u, 2u, 16807u, 65535u, 65536u, 933757703u, 2147483646u}) {
    SCOPED_TRACE(seed);
    alea_var = static_cast<int32_t>(seed);
    std::minstd_rand0 reference(seed);
    for (int i = 0; i < 200000; ++i) {
      const auto expected = static_cast<int32_t>(reference());
      ASSERT_EQ(alea_stdmin(), expected) << "draw " << i;
    }
  }
}

// 2147483647 is zero modulo the prime, so multiplying cannot leave it; it stays in this form and
// does not become 0.
TEST_F(Hasard, StdminKeepsTheTopStateFixed) {
  alea_var = 2147483647;
  EXPECT_EQ(alea_stdmin(), 2147483647);
  EXPECT_EQ(alea_stdmin(), 2147483647);
}

TEST_F(Hasard, MitchellMooreFirstValueBeforeSeeding) {
  // Worked out before the call, which moves the pointers; the sum wraps at 32 bits.
  const uint32_t expected = alea_tabMM[31] + alea_tabMM[0];
  EXPECT_EQ(alea_Mitchell_Moore(), expected);
  EXPECT_EQ(alea_tabMM[55], expected);
  EXPECT_EQ(alea_ptMM, 56);
  EXPECT_EQ(alea_pt55MM, 1);
  EXPECT_EQ(alea_pt24MM, 32);
}

TEST_F(Hasard, MitchellMooreFollowsTheLaggedSumAcrossTableWraps) {
  // X(0..54) are the table's first entries; X(55) on are the outputs.
  std::vector<uint32_t> x(alea_tabMM.begin(), alea_tabMM.begin() + 55);
  for (int n = 55; n < 20000; ++n) {
    const uint32_t expected = x[n - 24] + x[n - 55];
    ASSERT_EQ(alea_Mitchell_Moore(), expected) << "X(" << n << ")";
    x.push_back(expected);
  }
  // The pointers wrap at 64 on their own, so the distance is taken modulo 64: 5 - 45 = -40 gives
  // 24.
  EXPECT_EQ((alea_ptMM - alea_pt24MM) & 63, 24);
  EXPECT_EQ((alea_ptMM - alea_pt55MM) & 63, 55);
}

// alea_var gets the low 31 bits of the seed and the register its low 15; either becomes 1 when its
// part is 0.
TEST_F(Hasard, SrandMasksItsSeed) {
  struct Case {
    uint32_t depart;
    int32_t var;
    uint16_t polyreg;
  };
  const Case cases[] = {
      {0, 1, 1},                         // 0 seeds like 1
      {2147483648u, 1, 1},               // only bit 31: like 1
      {65536, 65536, 1},                 // stdmin gets 65536, the register's 15 bits are 0
      {32768, 32768, 1},                 // bit 15 is not part of the register
      {4294967295u, 2147483647, 32767},  // every bit
      {123456789, 123456789, 123456789 & 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depart);
    alea_srand(c.depart);
    EXPECT_EQ(alea_var, c.var);
    EXPECT_EQ(alea_polyreg, c.polyreg);
    // The standard engine takes the seed modulo the prime, and 2147483647 is stdmin's fixed point.
    std::minstd_rand0 reference(static_cast<uint32_t>(c.var));
    for (int i = 0; i < 64; ++i) {
      ASSERT_EQ(alea_tabMM[i], c.var == 2147483647 ? kPrime : reference()) << "entry " << i;
    }
    EXPECT_EQ(alea_ptMM, 55);
    EXPECT_EQ(alea_pt55MM, 0);
    EXPECT_EQ(alea_pt24MM, 31);
  }
}

TEST_F(Hasard, SrandRepeatsSequencesDropsTheHeldDeviateAndKeepsTheBound) {
  alea_fixe_borne(1000);
  alea_srand(42);
  std::vector<uint32_t> first;
  for (int i = 0; i < 100; ++i) first.push_back(alea_random());
  // One call makes two deviates and holds the second. Reseeding must drop it, or the next normal
  // value would belong to the old sequence.
  alea_normal(0.0, 1.0);
  ASSERT_EQ(alea_etat, 1);

  alea_srand(42);
  EXPECT_EQ(alea_etat, 0);
  EXPECT_EQ(alea_borne, 1000u);
  // 1000 needs 10 bits, and 32 - 10 = 22.
  EXPECT_EQ(alea_dec, 22);
  std::vector<uint32_t> second;
  for (int i = 0; i < 100; ++i) second.push_back(alea_random());
  EXPECT_EQ(first, second);
}

TEST_F(Hasard, BitsFromTheInitialRegister) {
  // Pins the exact sequence from register 1; the period test below would accept any register of
  // maximal length.
  const std::vector<int> expected = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1};
  std::vector<int> bits;
  for (size_t i = 0; i < expected.size(); ++i) bits.push_back(alea_bit());
  EXPECT_EQ(bits, expected);
}

TEST_F(Hasard, BitRegisterHasPeriod32767FromAnyNonZeroState) {
  for (uint16_t start : {1, 2, 0x4000, 0x5555, 32767}) {
    SCOPED_TRACE(start);
    alea_polyreg = start;
    int ones = 0;
    // 32767 is the number of non-zero 15-bit states. The limit in the loop ends it after 32768
    // steps if the start never comes back.
    int period = 0;
    do {
      ones += alea_bit();
      ++period;
      ASSERT_NE(alea_polyreg, 0);
      ASSERT_LT(alea_polyreg, 32768);
    } while (alea_polyreg != start && period <= 32767);
    EXPECT_EQ(period, 32767);
    EXPECT_EQ(ones, 16384);  // a maximal-length sequence has one more 1 than 0s
  }
}

// The shift leaves as many bits as the bound needs: 5 and 7 take 3 bits, so 29, and 8 takes 4, so
// 28. Zero means the full 32-bit range.
TEST_F(Hasard, BoundSetsShiftAndRange) {
  struct Case {
    uint32_t max;
    uint32_t borne;
    uint16_t dec;
  };
  const Case cases[] = {
      {5, 5, 29},
      {0, 4294967295u, 0},
      {1, 1, 31},
      {7, 7, 29},
      {8, 8, 28},
      {2147483648u, 2147483648u, 0},
      {2147483647, 2147483647, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    alea_fixe_borne(c.max);
    EXPECT_EQ(alea_borne, c.borne);
    EXPECT_EQ(alea_dec, c.dec);
  }
}

TEST_F(Hasard, RandomStaysWithinSmallBoundsAndReachesEveryValue) {
  // The bound is inclusive, hence max + 1 values. Three bits reach 7 and seven bits reach 127, so
  // for 5, 6 and 100 the shift alone would not be enough.
  for (uint32_t max : {1u, 5u, 6u, 100u}) {
    SCOPED_TRACE(max);
    alea_fixe_borne(max);
    std::set<uint32_t> seen;
    for (int i = 0; i < 20000; ++i) {
      const uint32_t x = alea_random();
      ASSERT_LE(x, max);
      seen.insert(x);
    }
    EXPECT_EQ(seen.size(), max + 1);
  }
}

TEST_F(Hasard, RandomWithoutBoundIsTheUniformGenerator) {
  alea_fixe_borne(0);
  // Taken after the bound is set, so that restoring it replays the same draws without a bound.
  const State before = State::capture();
  std::vector<uint32_t> uniform;
  for (int i = 0; i < 100; ++i) uniform.push_back(alea_Mitchell_Moore());
  before.restore();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(alea_random(), uniform[i]);
}

TEST_F(Hasard, NormalHoldsItsSecondDeviateUnscaled) {
  alea_srand(7);
  const double first = alea_normal(0.0, 1.0);
  ASSERT_EQ(alea_etat, 1);
  const double held = alea_sav;
  // An unchanged pointer after the next call shows that no uniform value was drawn.
  const uint16_t pointer = alea_ptMM;
  // The held deviate comes whatever the parameters, and draws no uniform value.
  EXPECT_DOUBLE_EQ(alea_normal(10.0, 2.0), held * 2.0 + 10.0);
  EXPECT_EQ(alea_ptMM, pointer);
  EXPECT_EQ(alea_etat, 0);

  // Scaling: the same draws from the same state, with another mean and deviation.
  alea_srand(7);
  EXPECT_DOUBLE_EQ(alea_normal(3.0, 0.5), first * 0.5 + 3.0);
}

TEST_F(Hasard, DistributionsHaveTheirMoments) {
  alea_srand(2024);
  constexpr int kDraws = 200000;
  double sum = 0, squares = 0;
  for (int i = 0; i < kDraws; ++i) {
    const double x = alea_normal(1.0, 3.0);
    sum += x;
    // Squared about the requested mean, not the measured one. The tolerances are at least seven
    // standard errors wide: 3 / sqrt(200000) is about 0.007 against 0.05.
    squares += (x - 1.0) * (x - 1.0);
  }
  EXPECT_NEAR(sum / kDraws, 1.0, 0.05);
  EXPECT_NEAR(std::sqrt(squares / kDraws), 3.0, 0.05);

  sum = 0;
  for (int i = 0; i < kDraws; ++i) {
    const double x = alea_exp(5.0);
    ASSERT_GE(x, 0.0);
    sum += x;
  }
  EXPECT_NEAR(sum / kDraws, 5.0, 0.1);
}

TEST_F(Hasard, ExpScalesWithItsMean) {
  alea_srand(99);
  const double unit = alea_exp(1.0);
  alea_srand(99);
  EXPECT_DOUBLE_EQ(alea_exp(4.0), 4.0 * unit);
}

// 16807^-1 modulo the prime, to recover the clock seed from alea_init.
uint64_t inverse_16807() {
  // By Fermat's little theorem the inverse is 16807^(p - 2), found by repeated squaring. The
  // factors stay below 2^31, so the products fit in 64 bits.
  uint64_t result = 1, base = 16807, exponent = kPrime - 2;
  for (; exponent != 0; exponent >>= 1, base = base * base % kPrime) {
    if (exponent & 1) result = result * base % kPrime;
  }
  return result;
}

TEST_F(Hasard, RandomizeReadsTheClockOnceARun) {
  // 5000 input clocks after start: counter 0 (mode 3, 65536) reads 65536 - 10000.
  int clock_reads = 0;
  pc::machine().pit.use_clock([&] {
    ++clock_reads;
    return uint64_t{4'190'500};
  });
  const uint16_t latched = 65536 - 10000;
  // The second may change during the call, so the time is taken on both sides and either value is
  // accepted.
  const auto seconds_before = static_cast<uint32_t>(std::time(nullptr));
  alea_randomize();
  const auto seconds_after = static_cast<uint32_t>(std::time(nullptr));
  EXPECT_EQ(clock_reads, 1);
  ASSERT_NE(alea_init, 0u);

  // alea_init is the clock seed passed once through stdmin.
  const auto seed = static_cast<uint32_t>(alea_init * inverse_16807() % kPrime);
  // The low 16 bits of the seed are the timer count, and the 15 above them come from the seconds.
  EXPECT_EQ(seed & 0xFFFF, latched);
  EXPECT_TRUE((seed >> 16) == (seconds_before & 0x7FFF) || (seed >> 16) == (seconds_after & 0x7FFF))
      << (seed >> 16);
  const uint32_t first_init = alea_init;
  // Kept before alea_srand overwrites the table; equal tables show that randomize seeds with the
  // complement of alea_init.
  std::array<uint32_t, 64> table = alea_tabMM;
  alea_srand(~first_init);
  EXPECT_EQ(alea_tabMM, table);

  // The second call goes on from alea_init without the clock.
  alea_randomize();
  EXPECT_EQ(clock_reads, 1);
  // A single step of the standard engine from the first value gives the second.
  const uint32_t second_init = std::minstd_rand0(first_init)();
  EXPECT_EQ(alea_init, second_init);
  table = alea_tabMM;
  alea_srand(~second_init);
  EXPECT_EQ(alea_tabMM, table);
}

}  // namespace
