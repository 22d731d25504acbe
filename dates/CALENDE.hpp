// CALENDE: calendar routines on one scale, the day number (Julian day number, signed 32 bits).
//
// Day number 0 is Monday 1 January -4713 of the Julian calendar. Dates follow the Julian
// calendar up to 4 October 1582 (2299160) and the Gregorian calendar from 15 October 1582
// (2299161) on. Years before Christ are negative (-1 is the year 1 before Christ) and there is
// no year 0; the range is -32768 to 32767, that is day numbers -10247088 to 13689325.
//
// Dates are always passed as day, month, year. The checking routines return 0 for success and
// 1 for failure, and on failure leave every output untouched. Out and in/out parameters are
// pointers to the caller's variables and must be valid. The routines keep no state and use
// integer arithmetic only, so they may be called from any thread.
#pragma once

#include <cstdint>

// Weekday names by weekday index: 0 is "Lundi", 6 is "Dimanche".
extern const char* const nom_jour[7];
// Month names by month - 1, in UTF-8 ("décembre" takes 9 bytes).
extern const char* const nom_mois[12];
// Roman symbols by rising value: I V X L C D M |)) ((|)).
extern const char* const rom_chiffre[9];
// Day of September on which Republican year k (1 to 15) begins, in the year 1791 + k.
extern const std::uint8_t deb_rep[15];

// Sizes of the caller's text buffers, terminator included.
constexpr int kDateTextSize = 35;   // date2asc: the longest text has 34 bytes
constexpr int kRomanTextSize = 29;  // chiffre2rom: the longest text (28888) has 28 bytes

// Day number of a date, without any check. Month 13 stands for January of the next year.
std::int32_t jour2jul(std::uint8_t jour, std::uint8_t mois, std::int16_t annee);

// 0 when the date exists, 1 when it does not (year 0, 5 to 14 October 1582, 31 April, ...).
std::uint8_t existj(std::uint8_t jour, std::uint8_t mois, std::int16_t annee);

// Date of a day number; 1 when the number lies outside -10247088 to 13689325.
std::uint8_t jul2jour(std::uint8_t* jour, std::uint8_t* mois, std::int16_t* annee,
                      std::int32_t jule);

// Days from the second date to the first; the dates are not checked.
std::int32_t ecart_date(std::uint8_t j1, std::uint8_t m1, std::int16_t a1, std::uint8_t j2,
                        std::uint8_t m2, std::int16_t a2);

// Moves the date by n days (n may be negative); 1 when the date does not exist or the result
// lies outside the range.
std::uint8_t ajoute_jour(std::uint8_t* j, std::uint8_t* m, std::int16_t* a, std::int32_t n);

// Weekday name of any day number; its index (0 Monday .. 6 Sunday) goes to *num.
const char* j_txt(std::int32_t n, std::uint8_t* num);

// Week number 1 to 53 (week 1 is the week of the year's first Monday; the days before it belong
// to the last week of the previous year), or 0 when the date does not exist.
std::uint8_t jour2semaine(std::uint8_t jour, std::uint8_t mois, std::int16_t annee);

// The Monday of week `semaine` of the year *annee; 1 when that week does not exist.
std::uint8_t semaine2jour(std::uint8_t* jour, std::uint8_t* mois, std::int16_t* annee,
                          std::uint8_t semaine);

// French text of a date, e.g. "Mardi 14 juillet 1789" or "Mercredi 15 mars 44 av. JC", into
// txt, which holds kDateTextSize bytes; 1 when the date does not exist.
std::uint8_t date2asc(std::uint8_t jour, std::uint8_t mois, std::int16_t annee, char* txt);

// Gregorian date to French Republican date (years I to XIV, month 13 for the complementary
// days), in place; 1 when the date does not exist or lies outside 22 September 1792 to
// 31 December 1805.
std::uint8_t gregor2rep(std::uint8_t* jour, std::uint8_t* mois, std::int16_t* annee);

// French Republican date to Gregorian date, in place; 1 when the Republican date is rejected.
// A day 0, a month 0 or a month above 13 counts as an offset from the start of the year.
std::uint8_t rep2gregor(std::uint8_t* jour, std::uint8_t* mois, std::int16_t* annee);

// Roman numeral of chiffre into romain, which holds kRomanTextSize bytes; 1 when chiffre <= 0.
std::uint8_t chiffre2rom(std::int16_t chiffre, char* romain);
