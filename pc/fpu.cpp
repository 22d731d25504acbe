// The flawed divider model. Radix-4 SRT division of the significands (dividend A and divisor D in
// [1, 2)): each step takes a digit q in {-2..2} from a table indexed by a 7-bit estimate of the
// partial remainder and the 4 divisor bits after the leading one, then n' = 4 (n - qD). The
// remainder is kept in carry-save form (sum and carry words, 4 integer bits and 63 fraction bits,
// so it lives modulo 16) and the estimate adds only the top 7 bits of both words. The table as
// shipped held 0 where the digit should be 2 in five reachable cells; a division that lands there
// loses the remainder, which wraps modulo 16. 34 steps, then a negative final remainder takes one
// unit off the quotient; the result is rounded to nearest as IEEE says. Sources: the chip maker's
// white paper on the flaw (Nov. 1994); Coe and Tang, "It Takes Six Ones To Reach a Flaw" (1995);
// Pratt, "Anatomy of the Pentium bug" (1995); the 2024 reading of the table from a die photograph.
#include "pc/fpu.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <string_view>

#include "pc/settings.hpp"

namespace pc {
namespace {

using u128 = unsigned __int128;
using i128 = __int128;

// Fixed-point remainder words: 4 integer bits (the top one the sign) and 63 fraction bits.
constexpr int kFractionBits = 63;
constexpr int kWordBits = 67;
constexpr u128 kWordMask = (u128{1} << kWordBits) - 1;
constexpr int kSteps = 34;  // digits q0..q33: the quotient to 2^-66
constexpr int kQuotientFractionBits = 2 * (kSteps - 1);

// Thresholds of the table per divisor column, in eighths: for r >= 0 the digit is 0 below P1,
// 1 below P2, 2 below U; for r < 0 it is 0 above N1, -1 above N2, -2 down to L.
constexpr int kP1[16] = {3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 6, 6};
constexpr int kP2[16] = {12, 12, 13, 14, 14, 15, 16, 16, 17, 18, 18, 19, 20, 20, 21, 22};
constexpr int kU[16] = {22, 23, 25, 26, 27, 29, 30, 31, 33, 34, 35, 37, 38, 39, 41, 42};
constexpr int kN1[16] = {-5, -5, -6, -6, -6, -6, -6, -6, -7, -7, -7, -7, -7, -7, -8, -8};
constexpr int kN2[16] = {-14, -14, -15, -16, -16, -17, -18, -18,
                         -19, -20, -20, -21, -22, -22, -23, -24};
constexpr int kL[16] = {-24, -26, -27, -28, -30, -31, -32, -34,
                        -35, -36, -38, -39, -40, -42, -43, -44};

// The 7-bit signed value of a word's top bits (sign, 3 integer bits, 3 fraction bits).
int top_eighths(u128 word) { return static_cast<int>(word >> (kWordBits - 7)); }

// A finite nonzero double as sign, significand in [2^52, 2^53) and unbiased exponent, so that
// |value| = significand * 2^(exponent - 52). Denormals are normalised.
struct Unpacked {
  bool negative;
  uint64_t significand;
  int exponent;
};

Unpacked unpack(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  Unpacked u{(bits >> 63) != 0, bits & ((uint64_t{1} << 52) - 1),
             static_cast<int>((bits >> 52) & 0x7FF)};
  if (u.exponent == 0) {
    const int shift = std::countl_zero(u.significand) - 11;
    u.significand <<= shift;
    u.exponent = -1022 - shift;
  } else {
    u.significand |= uint64_t{1} << 52;
    u.exponent -= 1023;
  }
  return u;
}

// x * 2^e for a result already on the grid of doubles, so exact: ldexp's value without libm,
// which the reader otherwise never loads. e is at least -1074; 2^e below 2^-1022 is subnormal.
double scale_exact(double x, int e) {
  const uint64_t power =
      e >= -1022 ? static_cast<uint64_t>(e + 1023) << 52 : uint64_t{1} << (e + 1074);
  return x * std::bit_cast<double>(power);
}

// Rounds magnitude * 2^exp2 (plus a nonzero tail below it when sticky) to the nearest double,
// ties to even, with gradual underflow and overflow to infinity.
double round_to_double(bool negative, u128 magnitude, int exp2, bool sticky) {
  const double sign = negative ? -1.0 : 1.0;
  if (magnitude == 0) return sign * 0.0;
  const uint64_t high = static_cast<uint64_t>(magnitude >> 64);
  const int top = high != 0 ? 64 + std::bit_width(high) - 1
                            : std::bit_width(static_cast<uint64_t>(magnitude)) - 1;
  const int exponent = top + exp2;
  if (exponent > 1023) return sign * std::numeric_limits<double>::infinity();
  const int unit = exponent - 52 < -1074 ? -1074 : exponent - 52;
  const int drop = unit - exp2;
  if (drop <= 0) return sign * scale_exact(static_cast<double>(magnitude << -drop), unit);
  if (drop > top + 1) return sign * 0.0;  // below half the smallest unit
  u128 kept = magnitude >> drop;
  const u128 rest = magnitude & ((u128{1} << drop) - 1);
  const u128 half = u128{1} << (drop - 1);
  if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) ++kept;
  return sign * scale_exact(static_cast<double>(kept), unit);
}

// The default NaN of an invalid operation (0/0, inf/inf): the x86 "indefinite", sign set.
double indefinite() { return -std::numeric_limits<double>::quiet_NaN(); }

double quiet(double nan) {
  return std::bit_cast<double>(std::bit_cast<uint64_t>(nan) | (uint64_t{1} << 51));
}

// The digit for a remainder estimate r (in eighths, -64 to 63) and a divisor column c.
int srt_quotient_digit(int r, int c, SrtTable table) {
  const int beyond = table == SrtTable::flawed ? 0 : 2;
  if (r >= 0) {
    if (r < kP1[c]) return 0;
    if (r < kP2[c]) return 1;
    if (r < kU[c]) return 2;
    return beyond;
  }
  if (r > kN1[c]) return 0;
  if (r > kN2[c]) return -1;
  if (r >= kL[c]) return -2;
  return -beyond;
}

}  // namespace

double srt_divide(double dividend, double divisor, SrtTable table) {
  if (std::isnan(dividend)) return quiet(dividend);
  if (std::isnan(divisor)) return quiet(divisor);
  const bool negative = std::signbit(dividend) != std::signbit(divisor);
  const double sign = negative ? -1.0 : 1.0;
  const double infinity = std::numeric_limits<double>::infinity();
  if (std::isinf(dividend)) return std::isinf(divisor) ? indefinite() : sign * infinity;
  if (std::isinf(divisor)) return sign * 0.0;
  if (dividend == 0) return divisor == 0 ? indefinite() : sign * 0.0;
  if (divisor == 0) return sign * infinity;

  const Unpacked a = unpack(dividend);
  const Unpacked d = unpack(divisor);
  const u128 d_fixed = u128{d.significand} << (kFractionBits - 52);
  const int column = static_cast<int>((d.significand >> 48) & 0xF);

  u128 sum = u128{a.significand} << (kFractionBits - 52);
  u128 carry = 0;
  i128 quotient = 0;  // in units of 2^-66
  for (int step = 0; step < kSteps; ++step) {
    const int estimate = ((top_eighths(sum) + top_eighths(carry) + 64) & 0x7F) - 64;
    const int q = srt_quotient_digit(estimate, column, table);
    // Carry-save addition of -qD, then both words shifted left by two (times 4, modulo 16). A
    // positive digit subtracts as the complement of qD plus a carry into the carry word's free
    // lowest bit; the split between the words that this gives is what the estimate sees.
    const u128 multiple = static_cast<u128>(q < 0 ? -q : q) * d_fixed;
    const u128 addend = q > 0 ? ~multiple & kWordMask : multiple;
    const u128 carry_in = q > 0 ? 1 : 0;
    const u128 new_sum = sum ^ carry ^ addend;
    const u128 new_carry = (((sum & carry) | (sum & addend) | (carry & addend)) << 1) | carry_in;
    sum = (new_sum << 2) & kWordMask;
    carry = (new_carry << 2) & kWordMask;
    quotient = quotient * 4 + q;
  }

  // The final remainder's sign says whether the digits overshot: then one unit comes off.
  const u128 remainder = (sum + carry) & kWordMask;
  const bool remainder_negative = (remainder >> (kWordBits - 1)) != 0;
  if (remainder_negative) --quotient;
  const bool sticky = remainder != 0;
  return round_to_double(negative, static_cast<u128>(quotient),
                         a.exponent - d.exponent - kQuotientFractionBits, sticky);
}

Fpu::Fpu() : divider_(FpuDivider::native) {
  const auto value = setting("PC_FPU");
  if (!value || *value == "native") return;
  if (*value == "pentium-fdiv") {
    divider_ = FpuDivider::pentium_fdiv;
    return;
  }
  bad_setting("PC_FPU", *value, "native or pentium-fdiv");
}

double Fpu::divide(double dividend, double divisor) {
  if (divider_ == FpuDivider::pentium_fdiv) return srt_divide(dividend, divisor, SrtTable::flawed);
  volatile double a = dividend;  // keeps the division at run time
  return a / divisor;
}

}  // namespace pc
