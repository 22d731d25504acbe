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

// 0 when the date exists, 1 when it does not (year 0, 5 to 14 October 1582, 31 April, ...).
std::uint8_t existj(std::uint8_t jour, std::uint8_t mois, std::int16_t annee);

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

// The two conversions are defined here, so that a caller's compiler can inline them into its
// loops.
namespace calende_detail {

constexpr std::int32_t kFirstDay = -10247088;     // 1 January -32768
constexpr std::int32_t kLastDay = 13689325;       // 31 December 32767
constexpr std::int32_t kLastJulianDay = 2299160;  // 4 October 1582

// The day count of the date on the Julian calendar, moved onto the Gregorian calendar when it
// falls after 4 October 1582. The year runs on 32 bits, as the weeks at both ends of the range
// reach into the years -32769 and 32768. Months 0 to 13 and any day are counted, not checked.
constexpr std::int32_t day_number(std::int32_t jour, std::int32_t mois, std::int32_t annee) {
  const std::int32_t a = annee < 0 ? annee + 1 : annee;  // astronomical year: -1 becomes 0
  const std::int32_t k = (mois == 1 || mois == 2) ? 0 : ((a & 3) == 0 ? 1 : 2);
  // Arithmetic shifts: floor divisions also for month 0 and the years before the year 1.
  const std::int32_t before = ((489 * mois - 481) >> 4) - k;
  const std::int32_t jule = jour + before + 1721423 + (((a - 1) * 1461) >> 2);
  if (jule <= kLastJulianDay) return jule;
  // From here on a > 0, so a / 400 is centuries / 4.
  const std::int32_t centuries = a / 100;
  std::int32_t gregorian = jule - (centuries - (centuries >> 2) - 2);
  // In January and February of 1700, 1800, 1900, ... the Julian leap day is not yet counted.
  if (a == centuries * 100 && mois < 3 && (centuries & 3) != 0) gregorian += 1;
  return gregorian;
}

}  // namespace calende_detail

// Day number of a date, without any check. Month 13 stands for January of the next year.
constexpr std::int32_t jour2jul(std::uint8_t jour, std::uint8_t mois, std::int16_t annee) {
  return calende_detail::day_number(jour, mois, annee);
}

// Date of a day number; 1 when the number lies outside -10247088 to 13689325.
constexpr std::uint8_t jul2jour(std::uint8_t* jour, std::uint8_t* mois, std::int16_t* annee,
                                std::int32_t jule) {
  using namespace calende_detail;
  // One unsigned comparison for both limits, without overflow for any jule.
  if (static_cast<std::uint32_t>(jule) - static_cast<std::uint32_t>(kFirstDay) >
      static_cast<std::uint32_t>(kLastDay - kFirstDay))
    return 1;
  // Years are counted from 1 March, so that the leap day ends them, and from a century year
  // far enough back that every count is non-negative and the divisions are floor divisions:
  // Gregorian days from 1 March of the year 0 (day 1721120), Julian days from 1 March of the
  // astronomical year -32800, 328 centuries of 36525 days before that of the year 0 (day
  // 1721118). Both calendars are worked out and one is taken, without a branch, so that loops
  // over many dates can be vectorized; within a century both have a leap year every fourth year.
  const bool gregorian = jule > kLastJulianDay;
  const std::uint32_t gregorian_days = 4 * static_cast<std::uint32_t>(jule - 1721120) + 3;
  const std::uint32_t julian_days = static_cast<std::uint32_t>(jule - 1721118 + 328 * 36525);
  const std::uint32_t century =
      gregorian ? gregorian_days / 146097 : julian_days / 36525 - 328;  // wraps below the year 0
  // Four times the day of the century, plus 3.
  const std::uint32_t day_of_century =
      gregorian ? (gregorian_days % 146097) | 3 : 4 * (julian_days % 36525) + 3;
  // The year of the century and the day of the year by one 64-bit multiplication, then the
  // month and the day by one 32-bit one.
  const std::uint64_t p = std::uint64_t{2939745} * day_of_century;
  const std::uint32_t day_of_year = static_cast<std::uint32_t>(p) / 2939745 / 4;
  const std::uint32_t m = 2141 * day_of_year + 197913;
  const bool january_or_february = day_of_year >= 306;
  std::int32_t year = static_cast<std::int32_t>(
      100 * century + static_cast<std::uint32_t>(p >> 32) + january_or_february);
  year -= year <= 0;  // the astronomical year 0 is the year -1
  *annee = static_cast<std::int16_t>(year);
  *mois = static_cast<std::uint8_t>((m >> 16) - (january_or_february ? 12 : 0));
  *jour = static_cast<std::uint8_t>((m & 0xFFFF) / 2141 + 1);
  return 0;
}
