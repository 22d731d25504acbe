// HASARD: pseudo-random generators.
//
//  - alea_stdmin: the minimal standard multiplicative generator, x <- 16807 x mod (2^31 - 1);
//    it only seeds the others.
//  - alea_Mitchell_Moore: the additive lagged-Fibonacci generator X(n) = X(n-24) + X(n-55)
//    mod 2^32 on a 64-entry circular table; the uniform source of everything else.
//  - alea_bit: single bits from a 15-bit shift register (x^15 + x + 1, period 32767).
//  - alea_random: integers 0 to a bound (alea_fixe_borne), by rejection.
//  - alea_exp, alea_normal: exponential (inversion) and normal (polar method) deviates.
//
// The whole state is in the variables below, so the library is single-threaded and not
// reentrant. Without alea_srand or alea_randomize every run gives the same sequences.
#pragma once

#include <array>
#include <cstdint>

// State of the minimal standard generator, 1 to 2147483647.
extern int32_t alea_var;
// Circular table of the lagged-Fibonacci generator.
extern std::array<uint32_t, 64> alea_tabMM;
// Indexes (0-63) of the next value, and of the values 55 and 24 places back.
extern uint16_t alea_ptMM;
extern uint16_t alea_pt55MM;
extern uint16_t alea_pt24MM;
// Shift register of the bit generator: 15 bits, never 0.
extern uint16_t alea_polyreg;
// 1 while a second normal deviate (unscaled) waits in alea_sav.
extern uint16_t alea_etat;
extern double alea_sav;
// Largest value of alea_random, and the right shift that brings a 32-bit value near it.
extern uint32_t alea_borne;
extern uint16_t alea_dec;
// Clock seed of alea_randomize: 0 until the clock has been read.
extern uint32_t alea_init;

// Next state of the minimal standard generator.
int32_t alea_stdmin();
// Uniform 0 to 4294967295.
uint32_t alea_Mitchell_Moore();
// 0 or 1.
uint8_t alea_bit();
// Normal deviate of mean moyenne and standard deviation ecart_type. Draws come in pairs: every
// second call returns the held deviate, scaled by the parameters of that call.
double alea_normal(double moyenne, double ecart_type);
// Exponential deviate of mean moyenne.
double alea_exp(double moyenne);
// Seeds everything from the interval timer and the time of day; the clock is read only on the
// first call of a run, later calls go on from the seed of the previous one.
void alea_randomize();
// Seeds everything from depart; the bound of alea_random is kept.
void alea_srand(uint32_t depart);
// Bound of alea_random, 0 standing for 4294967295.
void alea_fixe_borne(uint32_t max);
// Uniform 0 to alea_borne.
uint32_t alea_random();
