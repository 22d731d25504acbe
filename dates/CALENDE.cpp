/*
 * Converts between dates, weekdays, week numbers and the French Republican calendar by way of the
 * day number, and writes dates and Roman numerals as text. Routines that check a civil date call
 * existj first, then do plain arithmetic on the result of day_number; jul2jour turns a number back
 * into a date. Outputs that report failure are written after the last check, so a refused call
 * leaves the caller's variables alone. The tables are constant, so the routines may be called in
 * any order.
 */
#include "dates/CALENDE.hpp"

#include <cstdio>
#include <cstring>

// The header declares these arrays extern before they are defined here. Without that, const and
// constexpr objects at namespace scope would have internal linkage and callers in other files
// could not link to them.
const char* const nom_jour[7] = {"Lundi",    "Mardi",  "Mercredi", "Jeudi",
                                 "Vendredi", "Samedi", "Dimanche"};
const char* const nom_mois[12] = {"janvier",   "fevrier", "mars",     "avril",
                                  "mai",       "juin",    "juillet",  "aout",
                                  "septembre", "octobre", "novembre", "décembre"};
// chiffre2rom depends on this order: symbol 2p is the one of the decimal place p, 2p + 1 its five
// and 2p + 2 its ten.
const char* const rom_chiffre[9] = {"I", "V", "X", "L", "C", "D", "M", "|))", "((|))"};
constexpr std::uint8_t deb_rep[15] = {22, 22, 22, 23, 22, 22, 22, 23, 23, 23, 23, 24, 23, 23, 23};

namespace {

using calende_detail::day_number;
using calende_detail::kFirstDay;
using calende_detail::kLastDay;

constexpr std::int32_t kFirstRepublicanDay = 2375840;  // 1 Vendemiaire I, 22 September 1792
constexpr std::int32_t kLastRepublicanDay = 2380687;   // 10 Nivose XIV, 31 December 1805

constexpr std::int32_t next_year(std::int32_t year) { return year == -1 ? 1 : year + 1; }
constexpr std::int32_t previous_year(std::int32_t year) { return year == 1 ? -1 : year - 1; }

// Below zero the remainder counts back from Sunday: -1 gives 6 and -7 gives 0.
constexpr std::uint8_t weekday(std::int32_t n) {
  // -(n + 1) rather than -n - 1: the same value, and no overflow for the smallest n.
  return static_cast<std::uint8_t>(n >= 0 ? n % 7 : 6 - (-(n + 1)) % 7);
}

constexpr std::int32_t first_monday(std::int32_t year) {
  const std::int32_t first = day_number(1, 1, year);
  const std::uint8_t index = weekday(first);
  return index == 0 ? first : first + 7 - index;
}

constexpr bool is_leap(std::int32_t annee) {
  // There is no year 0, so -1 counts as 0 and -5 as -4, both leap years.
  const std::int32_t a = annee < 0 ? annee + 1 : annee;
  if (annee <= 1582) return (a & 3) == 0;
  return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
}

constexpr std::uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// First day of each Republican year 1 to 15.
constexpr auto kRepublicanStart = [] {
  struct Table {
    std::int32_t day[16];
  } t{};
  for (int k = 1; k <= 15; ++k) t.day[k] = day_number(deb_rep[k - 1], 9, 1791 + k);
  return t;
}();

}  // namespace

std::uint8_t existj(std::uint8_t jour, std::uint8_t mois, std::int16_t annee) {
  if (jour < 1 || jour > 31 || mois < 1 || mois > 12 || annee == 0) return 1;
  if (annee == 1582 && mois == 10) return (jour >= 5 && jour <= 14) ? 1 : 0;
  // Up to 1582 February follows the Julian rule, from 1583 on the Gregorian one.
  const int length = mois == 2 ? 28 + is_leap(annee) : kMonthDays[mois - 1];
  return jour > length ? 1 : 0;
}

std::int32_t ecart_date(std::uint8_t j1, std::uint8_t m1, std::int16_t a1, std::uint8_t j2,
                        std::uint8_t m2, std::int16_t a2) {
  // Dates dropped in 1582 have no day numbers, so 15 October less 4 October of that year gives 1.
  return day_number(j1, m1, a1) - day_number(j2, m2, a2);
}

std::uint8_t ajoute_jour(std::uint8_t* j, std::uint8_t* m, std::int16_t* a, std::int32_t n) {
  if (existj(*j, *m, *a) != 0) return 1;
  // In 64 bits: a large n must be refused, not wrapped round into the range.
  const std::int64_t target = std::int64_t{day_number(*j, *m, *a)} + n;
  if (target < kFirstDay || target > kLastDay) return 1;
  return jul2jour(j, m, a, static_cast<std::int32_t>(target));
}

const char* j_txt(std::int32_t n, std::uint8_t* num) {
  *num = weekday(n);
  return nom_jour[*num];
}

std::uint8_t jour2semaine(std::uint8_t jour, std::uint8_t mois, std::int16_t annee) {
  if (existj(jour, mois, annee) != 0) return 0;
  const std::int32_t courant = day_number(jour, mois, annee);
  std::int32_t debut = first_monday(annee);
  // 1 January 2015, a Thursday, comes before Monday 5 January, so it is counted from 6 January
  // 2014: 360 / 7 + 1 = week 52.
  if (courant < debut) debut = first_monday(previous_year(annee));
  return static_cast<std::uint8_t>((courant - debut) / 7 + 1);
}

std::uint8_t semaine2jour(std::uint8_t* jour, std::uint8_t* mois, std::int16_t* annee,
                          std::uint8_t semaine) {
  if (semaine < 1 || semaine > 53 || *annee == 0) return 1;
  const std::int32_t debut = first_monday(*annee);
  const std::int32_t suivant = first_monday(next_year(*annee));
  // The quotient is the number of weeks in the year. 2014 has 364 / 7 = 52, so week 53 is refused;
  // 1582, shortened by ten days, has 51.
  if ((suivant - debut) / 7 < semaine) return 1;
  // The Monday lies before the next year's first Monday, so within the year and the range.
  return jul2jour(jour, mois, annee, debut + (semaine - 1) * 7);
}

std::uint8_t date2asc(std::uint8_t jour, std::uint8_t mois, std::int16_t annee, char* txt) {
  if (existj(jour, mois, annee) != 0) return 1;
  std::uint8_t index;
  const char* name = j_txt(day_number(jour, mois, annee), &index);
  if (annee >= 0) {
    std::snprintf(txt, kDateTextSize, "%s %d %s %d", name, jour, nom_mois[mois - 1], annee);
  } else {
    std::snprintf(txt, kDateTextSize, "%s %d %s %d av. JC", name, jour, nom_mois[mois - 1],
                  -static_cast<int>(annee));
  }
  return 0;
}

std::uint8_t gregor2rep(std::uint8_t* jour, std::uint8_t* mois, std::int16_t* annee) {
  if (existj(*jour, *mois, *annee) != 0) return 1;
  const std::int32_t jule = day_number(*jour, *mois, *annee);
  if (jule < kFirstRepublicanDay || jule > kLastRepublicanDay) return 1;
  int year = 1;
  while (year < 14 && kRepublicanStart.day[year + 1] <= jule) ++year;
  const std::int32_t d = jule - kRepublicanStart.day[year];
  // 31 December 1805 is 99 days after the start of year 14: month 99 / 30 + 1 = 4, day 99 - 90 + 1
  // = 10. Offsets from 360 on fall in month 13.
  const std::int32_t month = d / 30 + 1;
  *jour = static_cast<std::uint8_t>(d - 30 * (month - 1) + 1);
  *mois = static_cast<std::uint8_t>(month);
  *annee = static_cast<std::int16_t>(year);
  return 0;
}

std::uint8_t rep2gregor(std::uint8_t* jour, std::uint8_t* mois, std::int16_t* annee) {
  const int j = *jour, m = *mois, a = *annee;
  if (a < 1 || a > 14) return 1;
  if (j > 30) return 1;
  if (a == 14 && (m > 4 || (m == 4 && j > 10))) return 1;
  // Years 3, 7 and 11 start 366 days before the next entry of kRepublicanStart, so their month 13
  // has a sixth day.
  if (m == 13 && (j > 6 || (j == 6 && a != 3 && a != 7 && a != 11))) return 1;
  return jul2jour(jour, mois, annee, kRepublicanStart.day[a] + 30 * (m - 1) + j - 1);
}

std::uint8_t chiffre2rom(std::int16_t chiffre, char* romain) {
  if (chiffre <= 0) return 1;
  // How each decimal digit is written: '1' the one symbol, '5' the five, 'X' the ten.
  static constexpr const char* kDigitForms[10] = {"",  "1",  "11",  "111",  "15",
                                                  "5", "51", "511", "5111", "1X"};
  char text[kRomanTextSize];
  std::size_t length = 0;
  int power = 10000;
  // 1994 is written place by place as M, CM, XC and IV. In the ten thousands the digit is at most
  // 3, so the form holds just '1' and the index stops at 8, the last symbol.
  for (int p = 4; p >= 0; --p, power /= 10) {
    const int digit = chiffre / power % 10;
    for (const char* form = kDigitForms[digit]; *form != '\0'; ++form) {
      const int symbol = 2 * p + (*form == '1' ? 0 : *form == '5' ? 1 : 2);
      const std::size_t size = std::strlen(rom_chiffre[symbol]);
      std::memcpy(text + length, rom_chiffre[symbol], size);
      length += size;
    }
  }
  text[length] = '\0';
  std::memcpy(romain, text, length + 1);
  return 0;
}
