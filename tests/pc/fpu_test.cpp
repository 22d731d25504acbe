#include "pc/fpu.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "pc/machine.hpp"

namespace {

using pc::FpuDivider;
using pc::SrtTable;

// The host's correctly rounded quotient.
double native(double a, double b) {
  volatile double x = a;
  return x / b;
}

uint64_t bits(double value) { return std::bit_cast<uint64_t>(value); }

struct PublishedHit {
  double dividend;
  double divisor;
  double quotient;   // as published, to the digits given
  double tolerance;  // half a unit in the last digit published
};

TEST(FlawedDivider, ReproducesThePublishedWrongQuotients) {
  const PublishedHit hits[] = {
      {4195835, 3145727, 1.333739068902037589, 5e-19},
      {5505001, 294911, 18.66600093, 5e-9},
      {5506153, 294911, 18.66990719233938, 5e-15},
      {962306957033, 11010046, 87399.5805831329, 5e-11},
  };
  for (const auto& hit : hits) {
    const double got = pc::srt_divide(hit.dividend, hit.divisor, SrtTable::flawed);
    EXPECT_NEAR(got, hit.quotient, hit.tolerance) << hit.dividend << " / " << hit.divisor;
    // The same divisions through the corrected table are right: the flaw is the table's alone.
    EXPECT_EQ(pc::srt_divide(hit.dividend, hit.divisor, SrtTable::corrected),
              native(hit.dividend, hit.divisor))
        << hit.dividend << " / " << hit.divisor;
  }
}

TEST(FlawedDivider, HitsDependOnTheSignificandsOnly) {
  // Scaling both operands by powers of two, into the denormals too, scales the wrong quotient.
  const double flawed = pc::srt_divide(4195835, 3145727, SrtTable::flawed);
  const struct {
    int dividend_scale, divisor_scale;
  } scales[] = {{0, 0}, {-40, -30}, {100, -200}, {-1070, -1060}, {-1050, 0}, {-100, -1060}};
  for (const auto& s : scales) {
    const double a = std::ldexp(4195835.0, s.dividend_scale);
    const double b = std::ldexp(3145727.0, s.divisor_scale);
    EXPECT_EQ(pc::srt_divide(a, b, SrtTable::flawed),
              std::ldexp(flawed, s.dividend_scale - s.divisor_scale))
        << s.dividend_scale << " " << s.divisor_scale;
    EXPECT_EQ(pc::srt_divide(-a, b, SrtTable::flawed),
              -std::ldexp(flawed, s.dividend_scale - s.divisor_scale));
  }
}

TEST(FlawedDivider, PublishedCorrectCasesAreCorrectlyRounded) {
  const double cases[][2] = {{4195835, 3145728}, {4195836, 3145727}, {1, 3}, {1, 10},
                             {355, 113},         {5505001, 294912}};
  for (const auto& c : cases)
    EXPECT_EQ(bits(pc::srt_divide(c[0], c[1], SrtTable::flawed)), bits(native(c[0], c[1])))
        << c[0] << " / " << c[1];
}

TEST(FlawedDivider, SpecialOperandsAndResultsFollowIeee) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double snan = std::numeric_limits<double>::signaling_NaN();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double min_normal = std::numeric_limits<double>::min();
  const double max = std::numeric_limits<double>::max();
  const double cases[][2] = {
      {0.0, 1.0},
      {-0.0, 1.0},
      {0.0, -3.0},
      {1.0, 0.0},
      {-1.0, 0.0},
      {1.0, -0.0},
      {0.0, 0.0},
      {-0.0, -0.0},
      {inf, 2.0},
      {-inf, 2.0},
      {2.0, inf},
      {-2.0, inf},
      {inf, inf},
      {inf, -0.0},
      {0.0, inf},
      {nan, 1.0},
      {1.0, -nan},
      {snan, 1.0},
      {2.0, snan},
      {nan, -nan},
      {tiny, 2.0},
      {3 * tiny, 2.0},
      {tiny, 1.5},
      {tiny, 0.75},
      {tiny, tiny},
      {min_normal, 3.0},
      {min_normal, 1.0000001},
      {1.0, max},
      {3.0, max},
      {max, 0.5},
      {max, tiny},
      {tiny, max},
      {max, max},
      {-max, 1.0 - 0x1p-53},
      {5 * tiny, 3 * tiny},
      {0x1.fffffffffffffp-1022, 1.0 + 0x1p-52},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bits(pc::srt_divide(c[0], c[1], SrtTable::flawed)), bits(native(c[0], c[1])))
        << c[0] << " / " << c[1];
}

// Random operands over the whole encoding (every exponent, denormals, infinities, NaNs) and over
// ordinary magnitudes: no hit in the sample, so every quotient must be the correctly rounded one.
TEST(FlawedDivider, RandomDivisionsWithoutAHitAreCorrectlyRounded) {
  std::mt19937_64 random(1994);
  for (int i = 0; i < 400000; ++i) {
    double a = std::bit_cast<double>(random());
    double b = std::bit_cast<double>(random());
    if (i % 2 != 0) {
      a = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 64) - 80);
      b = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 64) - 80);
    }
    ASSERT_EQ(bits(pc::srt_divide(a, b, SrtTable::flawed)), bits(native(a, b)))
        << std::hexfloat << a << " / " << b;
  }
}

// Hits need a divisor with a long run of ones after its column bits and a partial remainder
// that climbs towards 8/3 of the divisor: the dividends here put it just below that bound after
// a random number of digits. A hit only ever falls in the five columns with a missing cell, and
// its quotient is still right to about four decimal digits (the first eight digits never fail).
TEST(FlawedDivider, HitsStayInTheFlawedColumnsAndKeepTheLeadingDigits) {
  std::mt19937_64 random(1995);
  std::uniform_real_distribution<double> leading(0.5, 2.0);
  int hits = 0;
  for (int i = 0; i < 20000; ++i) {
    const uint64_t run_of_ones = ((uint64_t{1} << 20) - 1) << 28;  // bits 5 to 24 after the 1
    const uint64_t divisor_bits = (random() >> 12) | run_of_ones | (uint64_t{1} << 52);
    const double b = std::ldexp(static_cast<double>(divisor_bits), -52);
    const int digits = 1 + static_cast<int>(random() % 20);
    const double prefix =
        std::ldexp(std::floor(std::ldexp(leading(random), 2 * digits)), -2 * digits);
    const double below = std::ldexp(1.0, -8 - static_cast<int>(random() % 22));
    const double a = b * (prefix + 8.0 / 3.0 * std::ldexp(1.0 - below, -2 * digits));

    const double got = pc::srt_divide(a, b, SrtTable::flawed);
    const double right = native(a, b);
    if (got == right) continue;
    ++hits;
    const int column = static_cast<int>((divisor_bits >> 48) & 0xF);
    EXPECT_TRUE(column == 1 || column == 4 || column == 7 || column == 10 || column == 13)
        << std::hexfloat << a << " / " << b;
    EXPECT_LT(std::fabs(got - right) / right, 1e-4) << std::hexfloat << a << " / " << b;
    EXPECT_EQ(pc::srt_divide(a, b, SrtTable::corrected), right) << std::hexfloat << a << " / " << b;
  }
  EXPECT_GT(hits, 100) << "the sample should reach the flaw";
}

class FpuSetting : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("PC_FPU");
    pc::reset_machine();
  }
};

TEST_F(FpuSetting, ChoosesTheDivider) {
  const struct {
    const char* value;  // nullptr: unset
    FpuDivider divider;
    double quotient;  // of 4195835 / 3145727
  } cases[] = {
      {nullptr, FpuDivider::native, native(4195835, 3145727)},
      {"", FpuDivider::native, native(4195835, 3145727)},
      {"native", FpuDivider::native, native(4195835, 3145727)},
      {"pentium-fdiv", FpuDivider::pentium_fdiv, 1.3337390689020376},
  };
  for (const auto& c : cases) {
    if (c.value == nullptr)
      unsetenv("PC_FPU");
    else
      setenv("PC_FPU", c.value, 1);
    pc::reset_machine();
    EXPECT_EQ(pc::machine().fpu.divider(), c.divider) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(pc::machine().fpu.divide(4195835, 3145727), c.quotient);
  }
}

TEST_F(FpuSetting, BadValueStopsTheProgram) {
  for (const char* value : {"pentium", "NATIVE", "native "}) {
    setenv("PC_FPU", value, 1);
    EXPECT_EXIT(pc::Fpu(), ::testing::ExitedWithCode(2), "PC_FPU=") << value;
  }
}

}  // namespace
