#include "dates/CALENDE.hpp"

#include <cstdio>
#include <cstring>

const char* const nom_jour[7] = {"Lundi",    "Mardi",  "Mercredi", "Jeudi",
                                 "Vendredi", "Samedi", "Dimanche"};
const char* const nom_mois[12] = {"janvier",   "fevrier", "mars",     "avril",
                                  "mai",       "juin",    "juillet",  "aout",
                                  "septembre", "octobre", "novembre", "décembre"};
const char* const rom_chiffre[9] = {"I", "V", "X", "L", "C", "D", "M", "|))", "((|))"};
constexpr std::uint8_t deb_rep[15] = {22, 22, 22, 23, 22, 22, 22, 23, 23, 23, 23, 24, 23, 23, 23};

namespace {

constexpr std::int32_t kFirstDay = -10247088;          // 1 January -32768
constexpr std::int32_t kLastDay = 13689325;            // 31 December 32767
constexpr std::int32_t kLastJulianDay = 2299160;       // 4 October 1582
constexpr std::int32_t kFirstRepublicanDay = 2375840;  // 1 Vendemiaire I, 22 September 1792
constexpr std::int32_t kLastRepublicanDay = 2380687;   // 10 Nivose XIV, 31 December 1805

// The year arithmetic runs on 32 bits: the weeks of the first and last years reach into the
// years -32769 and 32768, which a 16-bit year cannot hold.
constexpr std::int32_t next_year(std::int32_t year) { return year == -1 ? 1 : year + 1; }
constexpr std::int32_t previous_year(std::int32_t year) { return year == 1 ? -1 : year - 1; }

// The day count of the date on the Julian calendar, moved onto the Gregorian calendar when it
// falls after 4 October 1582. Months 1 to 13; out-of-range values are counted, not rejected.
constexpr std::int32_t day_number(std::int32_t jour, std::int32_t mois, std::int32_t annee) {
  const std::int32_t a = annee < 0 ? annee + 1 : annee;  // astronomical year: -1 becomes 0
  const std::int32_t k = (mois == 1 || mois == 2) ? 0 : ((a & 3) == 0 ? 1 : 2);
  // Arithmetic shifts: floor division also for the negative values of month 0 and early years.
  const std::int32_t before = ((489 * mois - 481) >> 4) - k;
  const std::int32_t jule = jour + before + 1721423 + (((a - 1) * 1461) >> 2);
  if (jule <= kLastJulianDay) return jule;
  std::int32_t gregorian = jule - (a / 100 - a / 400 - 2);
  // In January and February of 1700, 1800, 1900, ... the Julian leap day is not yet counted.
  if (a % 100 == 0 && mois < 3 && a % 400 != 0) gregorian += 1;
  return gregorian;
}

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

std::int32_t jour2jul(std::uint8_t jour, std::uint8_t mois, std::int16_t annee) {
  return day_number(jour, mois, annee);
}

std::uint8_t existj(std::uint8_t jour, std::uint8_t mois, std::int16_t annee) {
  if (jour < 1 || jour > 31 || mois < 1 || mois > 12 || annee == 0) return 1;
  if (annee == 1582 && mois == 10) return (jour >= 5 && jour <= 14) ? 1 : 0;
  // Up to 1582 February follows the Julian rule, from 1583 on the Gregorian one.
  const int length = mois == 2 ? 28 + is_leap(annee) : kMonthDays[mois - 1];
  return jour > length ? 1 : 0;
}

std::uint8_t jul2jour(std::uint8_t* jour, std::uint8_t* mois, std::int16_t* annee,
                      std::int32_t jule) {
  if (jule < kFirstDay || jule > kLastDay) return 1;
  // Years are counted from 1 March, so that the leap day ends the year; doy is the day of that
  // year (0 for 1 March). All values are kept non-negative, so the divisions are floor divisions.
  std::uint32_t doy;
  std::int32_t year;
  if (jule > kLastJulianDay) {
    // Gregorian: 400-year eras from 1 March of the year 0 (day 1721120).
    const std::uint32_t z = static_cast<std::uint32_t>(jule - 1721120);
    const std::uint32_t era = z / 146097;
    const std::uint32_t doe = z - era * 146097;
    const std::uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    year = static_cast<std::int32_t>(era * 400 + yoe);
  } else {
    // Julian: 4-year cycles from 1 March of the astronomical year -32768 (day 1721118 is
    // 1 March of the year 0, 8192 cycles earlier).
    constexpr std::int32_t kCycles = 8192;
    const std::uint32_t z = static_cast<std::uint32_t>(jule - 1721118 + 1461 * kCycles);
    const std::uint32_t y = (4 * z + 3) / 1461;
    doy = z - (365 * y + y / 4);
    year = static_cast<std::int32_t>(y) - 4 * kCycles;
  }
  const std::uint32_t mp = (5 * doy + 2) / 153;  // 0 for March .. 11 for February
  const std::uint32_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::uint32_t month = mp < 10 ? mp + 3 : mp - 9;
  if (month <= 2) ++year;
  if (year <= 0) --year;  // astronomical year 0 is the year -1
  *annee = static_cast<std::int16_t>(year);
  *mois = static_cast<std::uint8_t>(month);
  *jour = static_cast<std::uint8_t>(day);
  return 0;
}

std::int32_t ecart_date(std::uint8_t j1, std::uint8_t m1, std::int16_t a1, std::uint8_t j2,
                        std::uint8_t m2, std::int16_t a2) {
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
  if (courant < debut) debut = first_monday(previous_year(annee));
  return static_cast<std::uint8_t>((courant - debut) / 7 + 1);
}

std::uint8_t semaine2jour(std::uint8_t* jour, std::uint8_t* mois, std::int16_t* annee,
                          std::uint8_t semaine) {
  if (semaine < 1 || semaine > 53 || *annee == 0) return 1;
  const std::int32_t debut = first_monday(*annee);
  const std::int32_t suivant = first_monday(next_year(*annee));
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
