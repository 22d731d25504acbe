/*
 * Checks the date routines against known dates, the calendars' own rules and std::chrono. Dates
 * are turned into a day number that runs without a gap, so the missing year 0 and the ten days
 * dropped in October 1582 are both tested as steps of one. Routines that can refuse return 0 on
 * success and 1 on refusal, except jour2semaine, which returns 0 for a date that does not exist.
 * Tables hold the boundary cases, and loops over long ranges compare the routines with each other.
 */
#include "dates/CALENDE.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kFirstDay = -10247088;  // 1 January -32768
constexpr std::int32_t kLastDay = 13689325;    // 31 December 32767
// Day number of 1 January 1970, the day std::chrono counts as 0. 1 January 2000 is 10957 days
// later, and 2440588 + 10957 = 2451545, the number expected for it below.
constexpr std::int32_t kUnixEpochDay = 2440588;

struct Date {
  int jour, mois, annee;
  bool operator==(const Date&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Date& d) {
  return os << d.jour << "/" << d.mois << "/" << d.annee;
}

// Narrows the ints to the parameter types of jour2jul, so a table value must fit: day and month in
// 0 to 255, year in -32768 to 32767. Nothing checks that the date exists, which lets the month 13
// cases through.
std::int32_t day_of(const Date& d) {
  return jour2jul(static_cast<std::uint8_t>(d.jour), static_cast<std::uint8_t>(d.mois),
                  static_cast<std::int16_t>(d.annee));
}

// Out variables preset to a value no routine writes, to see that a failure leaves them alone.
struct Out {
  std::uint8_t jour = 99, mois = 99;
  std::int16_t annee = 9999;
  Date date() const { return {jour, mois, annee}; }
  bool untouched() const { return jour == 99 && mois == 99 && annee == 9999; }
};

// Fills the variables for routines that write their result over the date they read. After a
// refusal, compare with the input date: untouched() only knows the 99 and 9999 presets.
Out preset(const Date& d) {
  Out o;
  o.jour = static_cast<std::uint8_t>(d.jour);
  o.mois = static_cast<std::uint8_t>(d.mois);
  o.annee = static_cast<std::int16_t>(d.annee);
  return o;
}

// Month lengths from the calendars' own rules: Julian leap years every fourth (astronomical)
// year up to 1582, Gregorian ones from 1583.
int month_length(int mois, int annee) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mois != 2) return kDays[mois - 1];
  // Shifts years before Christ by one because there is no year 0: -1 becomes 0 and -5 becomes -4,
  // both divisible by 4 and so leap, while -4 becomes -3 and is not.
  const int a = annee < 0 ? annee + 1 : annee;
  // The century rule applies only after 1582: 1500 is leap because 1500 % 4 is 0, whereas 1700
  // fails on % 100 and also on % 400, which leaves 100, so its February has 28 days.
  const bool leap = annee <= 1582 ? a % 4 == 0 : (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
  return leap ? 29 : 28;
}

// The day number is 0 on 1 January -4713 and goes up by one per existing day. Neighbouring pairs
// test the joins: 4 and 15 October 1582 give 2299160 and 2299161. The last case goes one past
// kLastDay, since jour2jul returns a bare number with no sign of refusal.
TEST(Jour2jul, KnownDayNumbers) {
  const struct {
    Date date;
    std::int32_t day;
  } cases[] = {
      {{1, 1, 1}, 1721424},
      {{31, 12, -1}, 1721423},
      {{1, 1, -4713}, 0},
      {{4, 10, 1582}, 2299160},
      {{15, 10, 1582}, 2299161},
      {{1, 1, 2000}, 2451545},
      {{31, 12, 32767}, 13689325},
      {{1, 1, -32768}, kFirstDay},
      {{14, 7, 1789}, 2374674},
      {{28, 2, 1700}, 2342031},
      {{1, 3, 1700}, 2342032},  // Julian leap day of 1700 skipped
      {{1, 3, 1600}, 2305508},
      {{29, 2, 1600}, 2305507},
      // Month 13 is January of the next year, also across the year 0 and past 32767.
      {{1, 13, 1999}, 2451545},
      {{1, 13, -1}, 1721424},
      {{1, 13, 32767}, 13689326},
  };
  for (const auto& c : cases) EXPECT_EQ(day_of(c.date), c.day) << c.date;
}

// existj answers 0 for a date that exists and 1 for one that does not, the reverse of a C++ bool.
// The cases set 29 February against the leap rules, then probe both edges of the gap of 5 to 14
// October 1582.
TEST(Existj, Validity) {
  const struct {
    Date date;
    int result;
  } cases[] = {
      {{29, 2, 1900}, 1},   {{29, 2, 2000}, 0},  {{29, 2, 1500}, 0},  {{29, 2, 1700}, 1},
      {{29, 2, 1582}, 1},   {{29, 2, -1}, 0},    {{29, 2, -5}, 0},    {{29, 2, -4}, 1},
      {{4, 10, 1582}, 0},   {{5, 10, 1582}, 1},  {{10, 10, 1582}, 1}, {{14, 10, 1582}, 1},
      {{15, 10, 1582}, 0},  {{31, 10, 1582}, 0}, {{30, 11, 1582}, 0}, {{31, 4, 2000}, 1},
      {{30, 4, 2000}, 0},   {{31, 12, 1999}, 0}, {{1, 1, 0}, 1},      {{15, 6, 0}, 1},
      {{0, 1, 2000}, 1},    {{32, 1, 2000}, 1},  {{1, 0, 2000}, 1},   {{1, 13, 2000}, 1},
      {{31, 12, 32767}, 0}, {{1, 1, -32768}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(existj(static_cast<std::uint8_t>(c.date.jour), static_cast<std::uint8_t>(c.date.mois),
                     static_cast<std::int16_t>(c.date.annee)),
              c.result)
        << c.date;
  }
}

TEST(Jul2jour, DatesAndLimits) {
  const struct {
    std::int32_t day;
    Date date;
  } cases[] = {
      {2299160, {4, 10, 1582}},    {2299161, {15, 10, 1582}}, {0, {1, 1, -4713}},
      {1721423, {31, 12, -1}},     {1721424, {1, 1, 1}},      {13689325, {31, 12, 32767}},
      {kFirstDay, {1, 1, -32768}}, {2298884, {1, 1, 1582}},   {2299238, {31, 12, 1582}},
      {-1, {31, 12, -4714}},       {2451545, {1, 1, 2000}},
  };
  for (const auto& c : cases) {
    Out o;
    EXPECT_EQ(jul2jour(&o.jour, &o.mois, &o.annee, c.day), 0) << c.day;
    EXPECT_EQ(o.date(), c.date) << c.day;
  }
  // One day past each end, then the extremes of the type, where adding or subtracting an offset
  // before testing the range could overflow. jul2jour must return 1 and write none of the three
  // variables.
  for (std::int32_t day : {kLastDay + 1, kFirstDay - 1, std::numeric_limits<std::int32_t>::max(),
                           std::numeric_limits<std::int32_t>::min()}) {
    Out o;
    EXPECT_EQ(jul2jour(&o.jour, &o.mois, &o.annee, day), 1) << day;
    EXPECT_TRUE(o.untouched()) << day;
  }
}

// Every day number of the range: to a date and back, the date valid, each date the successor of
// the one before, and the weekdays in an unbroken cycle.
TEST(Jul2jour, WalksTheWholeRange) {
  Out o;
  // Gives previous its first value. The loop starts on the same day again so that kFirstDay also
  // gets the round trip and existj checks.
  ASSERT_EQ(jul2jour(&o.jour, &o.mois, &o.annee, kFirstDay), 0);
  Date previous = o.date();
  std::uint8_t previous_weekday;
  j_txt(kFirstDay, &previous_weekday);
  for (std::int32_t n = kFirstDay; n <= kLastDay; ++n) {
    ASSERT_EQ(jul2jour(&o.jour, &o.mois, &o.annee, n), 0) << n;
    const Date d = o.date();
    ASSERT_EQ(jour2jul(o.jour, o.mois, o.annee), n) << d;
    ASSERT_EQ(existj(o.jour, o.mois, o.annee), 0) << d;
    std::uint8_t weekday;
    j_txt(n, &weekday);
    if (n == kFirstDay) continue;
    ASSERT_EQ(weekday, (previous_weekday + 1) % 7) << d;
    previous_weekday = weekday;
    const Date p = previous;
    previous = d;
    // The reform joins 4 October to 15 October 1582. This has to come before the checks below,
    // which would take the jump inside one month for an error, as 15 is neither 4 + 1 nor 1.
    if (p == Date{4, 10, 1582}) {
      ASSERT_EQ(d, (Date{15, 10, 1582}));
      continue;
    }
    if (d.jour == p.jour + 1 && d.mois == p.mois && d.annee == p.annee) continue;
    // A new month: the day before was the last of its month, and the day after that is refused.
    ASSERT_EQ(d.jour, 1) << d;
    // month_length works without the tested routines, so a leap rule wrong in both conversions
    // alike would still show here.
    ASSERT_EQ(p.jour, month_length(p.mois, p.annee)) << p;
    if (p.jour < 31) {
      ASSERT_EQ(existj(static_cast<std::uint8_t>(p.jour + 1), static_cast<std::uint8_t>(p.mois),
                       static_cast<std::int16_t>(p.annee)),
                1)
          << p;
    }
    if (p.mois < 12) {
      ASSERT_EQ(d, (Date{1, p.mois + 1, p.annee})) << p;
    } else {
      // Year -1 is followed by year 1; without this case -1 + 1 would demand a year 0, which
      // existj refuses.
      ASSERT_EQ(d, (Date{1, 1, p.annee == -1 ? 1 : p.annee + 1})) << p;
    }
  }
  EXPECT_EQ(previous, (Date{31, 12, 32767}));
}

// The Gregorian part against the standard library's proleptic Gregorian calendar.
TEST(Jour2jul, MatchesStdChronoFromTheReformOn) {
  using namespace std::chrono;
  // The comparison can only start here: std::chrono applies Gregorian rules to earlier dates too,
  // while the routines use the Julian calendar for them.
  const sys_days first{year{1582} / October / 15};
  const sys_days last{year{32767} / December / 31};
  for (sys_days day = first; day <= last; day += days{1}) {
    const year_month_day ymd{day};
    const auto jour = static_cast<std::uint8_t>(static_cast<unsigned>(ymd.day()));
    const auto mois = static_cast<std::uint8_t>(static_cast<unsigned>(ymd.month()));
    const auto annee = static_cast<std::int16_t>(static_cast<int>(ymd.year()));
    // sys_days counts from 1 January 1970 and is negative before it: 15 October 1582 is -141427,
    // and -141427 + 2440588 = 2299161.
    const std::int32_t expected = day.time_since_epoch().count() + kUnixEpochDay;
    const Date date{jour, mois, annee};
    ASSERT_EQ(jour2jul(jour, mois, annee), expected) << date;
    Out o;
    ASSERT_EQ(jul2jour(&o.jour, &o.mois, &o.annee, expected), 0);
    ASSERT_EQ(o.date(), date);
  }
}

TEST(EcartDate, SignedDifference) {
  EXPECT_EQ(ecart_date(1, 1, 2000, 31, 12, 1999), 1);
  EXPECT_EQ(ecart_date(31, 12, 1999, 1, 1, 2000), -1);
  EXPECT_EQ(ecart_date(15, 10, 1582, 4, 10, 1582), 1);
  EXPECT_EQ(ecart_date(1, 1, 1, 31, 12, -1), 1);
  EXPECT_EQ(ecart_date(31, 12, 32767, 1, 1, -32768), kLastDay - kFirstDay);
}

// ajoute_jour changes the date in place and returns 0, or returns 1 and leaves it alone. The
// starting date is checked even when no day is added: 10 October 1582 plus 0 is refused.
TEST(AjouteJour, MovesOrRefuses) {
  const struct {
    Date date;
    std::int32_t n;
    Date result;
  } moves[] = {
      {{31, 12, 1999}, 1, {1, 1, 2000}},   {{4, 10, 1582}, 1, {15, 10, 1582}},
      {{15, 10, 1582}, -1, {4, 10, 1582}}, {{31, 12, -1}, 1, {1, 1, 1}},
      {{1, 1, 1}, -1, {31, 12, -1}},       {{28, 2, 2000}, 1, {29, 2, 2000}},
      {{14, 7, 1789}, 0, {14, 7, 1789}},   {{1, 1, -32768}, kLastDay - kFirstDay, {31, 12, 32767}},
      {{1, 1, 2000}, 366, {1, 1, 2001}},
  };
  for (const auto& c : moves) {
    Out o = preset(c.date);
    EXPECT_EQ(ajoute_jour(&o.jour, &o.mois, &o.annee, c.n), 0) << c.date << " + " << c.n;
    EXPECT_EQ(o.date(), c.result) << c.date << " + " << c.n;
  }
  const struct {
    Date date;
    std::int32_t n;
  } refused[] = {
      {{31, 12, 32767}, 1},
      {{1, 1, -32768}, -1},
      {{30, 2, 2000}, 1},
      {{10, 10, 1582}, 0},
      {{1, 1, 0}, 1},
      // So far that 32-bit arithmetic would wrap round into the range.
      {{1, 1, 2000}, std::numeric_limits<std::int32_t>::max()},
      {{1, 1, 2000}, std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : refused) {
    Out o = preset(c.date);
    EXPECT_EQ(ajoute_jour(&o.jour, &o.mois, &o.annee, c.n), 1) << c.date << " + " << c.n;
    EXPECT_EQ(o.date(), c.date);
  }
}

// The index is the day number modulo 7 with 0 for Monday, kept in 0 to 6 for negative numbers as
// well: -1 must give 6, where the C++ expression -1 % 7 gives -1.
TEST(JTxt, WeekdayOfAnyDayNumber) {
  const struct {
    std::int32_t n;
    int index;
    const char* name;
  } cases[] = {
      {0, 0, "Lundi"},
      {6, 6, "Dimanche"},
      {7, 0, "Lundi"},
      {-1, 6, "Dimanche"},
      {-7, 0, "Lundi"},
      {-8, 6, "Dimanche"},
      {2451545, 5, "Samedi"},  // 1 January 2000
      {2299160, 3, "Jeudi"},   // 4 October 1582
      {2299161, 4, "Vendredi"},
      {std::numeric_limits<std::int32_t>::max(), 1, "Mardi"},
      {std::numeric_limits<std::int32_t>::min(), 5, "Samedi"},
  };
  for (const auto& c : cases) {
    std::uint8_t index = 99;
    EXPECT_STREQ(j_txt(c.n, &index), c.name) << c.n;
    EXPECT_EQ(index, c.index) << c.n;
  }
}

// Week 1 starts on the first Monday of the year, and earlier days count in the last week of the
// year before. Sunday 1 January 1995 is therefore in week 52 and Monday the 2nd in week 1. 1990
// began on a Monday, so 31 December, 364 days later, opens week 364 / 7 + 1 = 53.
TEST(Weeks, KnownWeekNumbers) {
  const struct {
    Date date;
    int week;
  } cases[] = {
      {{1, 1, 1995}, 52},
      {{2, 1, 1995}, 1},
      {{31, 12, 1994}, 52},
      {{8, 1, 1995}, 1},
      {{9, 1, 1995}, 2},
      {{3, 1, 2000}, 1},
      {{2, 1, 2000}, 52},
      {{31, 12, 1990}, 53},
      {{31, 4, 1995}, 0},
      {{10, 10, 1582}, 0},
      {{1, 1, 0}, 0},
      // The first days of -32768 belong to the last week of a year before the range.
      {{1, 1, -32768}, 53},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        jour2semaine(static_cast<std::uint8_t>(c.date.jour), static_cast<std::uint8_t>(c.date.mois),
                     static_cast<std::int16_t>(c.date.annee)),
        c.week)
        << c.date;
  }
}

// semaine2jour reads the year from the variable it later overwrites. Week 41 of 1582 shows that
// seven existing days are counted: from Monday 1 October they run 2, 3, 4, 15, 16, 17, 18.
TEST(Weeks, MondayOfAWeek) {
  const struct {
    int annee, semaine;
    Date monday;
  } found[] = {
      {1995, 1, {2, 1, 1995}},    {2000, 1, {3, 1, 2000}},   {1990, 53, {31, 12, 1990}},
      {1582, 40, {1, 10, 1582}},  // Thursday 4 is followed by Friday 15 October
      {1582, 41, {18, 10, 1582}}, {32767, 1, {2, 1, 32767}}, {-1, 1, {5, 1, -1}},
  };
  for (const auto& c : found) {
    Out o;
    o.annee = static_cast<std::int16_t>(c.annee);
    EXPECT_EQ(semaine2jour(&o.jour, &o.mois, &o.annee, static_cast<std::uint8_t>(c.semaine)), 0)
        << c.annee << " week " << c.semaine;
    EXPECT_EQ(o.date(), c.monday) << c.annee << " week " << c.semaine;
  }
  // Week 53 exists only if the year has 53 Mondays: in 1994 the first is 3 January, and 52 weeks
  // later is 2 January 1995, outside the year.
  const struct {
    int annee, semaine;
  } refused[] = {{1994, 53}, {1995, 0}, {1995, 54}, {1995, 255}, {0, 1}};
  for (const auto& c : refused) {
    Out o;
    o.annee = static_cast<std::int16_t>(c.annee);
    EXPECT_EQ(semaine2jour(&o.jour, &o.mois, &o.annee, static_cast<std::uint8_t>(c.semaine)), 1)
        << c.annee << " week " << c.semaine;
    EXPECT_EQ(o.jour, 99);
    EXPECT_EQ(o.mois, 99);
    // The year went in as an argument, so untouched here means the value passed, not the 9999
    // preset.
    EXPECT_EQ(o.annee, c.annee);
  }
}

// A week belongs to the year of its Monday: both routines must agree on every day, over the
// reform and at both ends of the range.
TEST(Weeks, EveryDayFallsInTheWeekOfItsMonday) {
  const std::int32_t spans[][2] = {{kFirstDay, kFirstDay + 800},
                                   {2298500, 2300000},
                                   {1720000, 1723000},
                                   {2449000, 2452000},
                                   {kLastDay - 800, kLastDay}};
  for (const auto& span : spans) {
    for (std::int32_t n = span[0]; n <= span[1]; ++n) {
      Out date;
      ASSERT_EQ(jul2jour(&date.jour, &date.mois, &date.annee, n), 0);
      const int week = jour2semaine(date.jour, date.mois, date.annee);
      ASSERT_GE(week, 1) << date.date();
      ASSERT_LE(week, 53) << date.date();
      std::uint8_t index;
      j_txt(n, &index);
      // Index 0 is Monday, so subtracting the index goes back to the start of the week: 1 January
      // 2000 is 2451545 with index 5, giving 2451540, Monday 27 December 1999.
      const std::int32_t monday = n - index;
      Out m;
      // 1 January -32768 is a Wednesday, so it and the four days after it have a Monday that
      // jul2jour would refuse; only the week number can be checked.
      if (monday < kFirstDay) {
        EXPECT_EQ(week, 53) << date.date();  // the week of 1 January -32768, seen above
        continue;
      }
      ASSERT_EQ(jul2jour(&m.jour, &m.mois, &m.annee, monday), 0);
      // The year must come from the Monday, not from the day itself: 1 January 2000 is in week 52
      // of 1999, and week 52 of 2000 starts on another Monday.
      const std::int16_t week_year = m.annee;
      Out found;
      found.annee = week_year;
      ASSERT_EQ(
          semaine2jour(&found.jour, &found.mois, &found.annee, static_cast<std::uint8_t>(week)), 0)
          << date.date();
      ASSERT_EQ(found.date(), m.date()) << date.date();
    }
  }
}

// A year before Christ is written without its sign and with "av. JC" after it. One buffer goes
// through both refusals at the end, so the last check covers the two of them.
TEST(Date2asc, Texts) {
  const struct {
    Date date;
    const char* text;
  } cases[] = {
      {{1, 1, 2000}, "Samedi 1 janvier 2000"},
      {{13, 10, 1995}, "Vendredi 13 octobre 1995"},
      {{31, 12, -32767}, "Jeudi 31 décembre 32767 av. JC"},
      {{14, 7, 1789}, "Mardi 14 juillet 1789"},
      {{15, 3, -44}, "Mercredi 15 mars 44 av. JC"},
      {{1, 1, -32768}, "Mercredi 1 janvier 32768 av. JC"},
      {{4, 10, 1582}, "Jeudi 4 octobre 1582"},
      {{15, 10, 1582}, "Vendredi 15 octobre 1582"},
      {{3, 2, 1994}, "Jeudi 3 fevrier 1994"},
  };
  for (const auto& c : cases) {
    char text[kDateTextSize] = {};
    EXPECT_EQ(
        date2asc(static_cast<std::uint8_t>(c.date.jour), static_cast<std::uint8_t>(c.date.mois),
                 static_cast<std::int16_t>(c.date.annee), text),
        0);
    EXPECT_STREQ(text, c.text);
  }
  char text[kDateTextSize] = "unchanged";
  EXPECT_EQ(date2asc(29, 2, 1900, text), 1);
  EXPECT_EQ(date2asc(1, 1, 0, text), 1);
  EXPECT_STREQ(text, "unchanged");
}

// The longest texts: two-digit days, five-digit years before Christ, every month and every
// weekday. They must fit the caller's 35 bytes, with the bytes after them left alone.
TEST(Date2asc, LongestTextsFitTheBuffer) {
  std::size_t longest = 0;
  // Five-digit years and days from 10 on keep the numbers at full width. The longest text has 8
  // bytes of weekday, 2 of day, 9 of month, 5 of year, 7 for " av. JC" and 3 spaces between: 34,
  // plus the closing zero.
  for (int annee = -32768; annee <= -32761; ++annee) {
    for (int mois = 1; mois <= 12; ++mois) {
      for (int jour = 10; jour <= 31; ++jour) {
        char buffer[kDateTextSize + 16];
        // The 16 spare bytes carry a known pattern, so a write past kDateTextSize shows up as a
        // changed byte.
        std::memset(buffer, 0x5A, sizeof buffer);
        const auto y = static_cast<std::int16_t>(annee);
        const auto m = static_cast<std::uint8_t>(mois);
        const auto j = static_cast<std::uint8_t>(jour);
        if (existj(j, m, y) != 0) continue;
        ASSERT_EQ(date2asc(j, m, y, buffer), 0);
        const std::size_t length = std::strlen(buffer);
        ASSERT_LT(length, static_cast<std::size_t>(kDateTextSize));
        for (std::size_t i = kDateTextSize; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0x5A);
        longest = std::max(longest, length);
      }
    }
  }
  EXPECT_EQ(longest, 34u);
}

// gregor2rep replaces the date by its Republican day, month and year. Months have 30 days, and
// month 13 holds the five or six left over: 22 September 1795 is day 366 of year 3, and 366 - 12 *
// 30 = 6.
TEST(Republican, FromGregorian) {
  const struct {
    Date gregorian;
    Date republican;
  } cases[] = {
      {{14, 7, 1794}, {26, 10, 2}}, {{22, 9, 1792}, {1, 1, 1}},  {{31, 12, 1805}, {10, 4, 14}},
      {{22, 9, 1795}, {6, 13, 3}},  {{21, 9, 1793}, {5, 13, 1}}, {{22, 9, 1793}, {1, 1, 2}},
      {{23, 9, 1805}, {1, 1, 14}},  {{9, 11, 1799}, {18, 2, 8}},  // 18 Brumaire VIII
  };
  for (const auto& c : cases) {
    Out o = preset(c.gregorian);
    EXPECT_EQ(gregor2rep(&o.jour, &o.mois, &o.annee), 0) << c.gregorian;
    EXPECT_EQ(o.date(), c.republican) << c.gregorian;
  }
  for (const Date& refused :
       {Date{21, 9, 1792}, Date{1, 1, 1806}, Date{31, 2, 1800}, Date{1, 1, 0}}) {
    Out o = preset(refused);
    EXPECT_EQ(gregor2rep(&o.jour, &o.mois, &o.annee), 1) << refused;
    EXPECT_EQ(o.date(), refused);
  }
}

// The result is the start of the year plus (month - 1) * 30 + day - 1 days, so day 0 and month 0
// work as offsets: day 1 of month 0 of year 2 is 30 days before 22 September 1793, which is 23
// August.
TEST(Republican, ToGregorian) {
  const struct {
    Date republican;
    Date gregorian;
  } cases[] = {
      {{6, 13, 3}, {22, 9, 1795}},
      {{0, 1, 2}, {21, 9, 1793}},
      {{10, 4, 14}, {31, 12, 1805}},
      {{26, 10, 2}, {14, 7, 1794}},
      {{1, 1, 1}, {22, 9, 1792}},
      {{6, 13, 11}, {23, 9, 1803}},
      // Month 0 and months past 13 are offsets from the start of the year.
      {{1, 0, 2}, {23, 8, 1793}},
      {{1, 14, 1}, {17, 10, 1793}},
  };
  for (const auto& c : cases) {
    Out o = preset(c.republican);
    EXPECT_EQ(rep2gregor(&o.jour, &o.mois, &o.annee), 0) << c.republican;
    EXPECT_EQ(o.date(), c.gregorian) << c.republican;
  }
  // Year 4 has five days in month 13, so a sixth is refused, as is a seventh in year 3. Year 14
  // stops at day 10 of month 4, which is 31 December 1805.
  for (const Date& refused : {Date{6, 13, 4}, Date{11, 4, 14}, Date{1, 5, 14}, Date{7, 13, 3},
                              Date{31, 1, 2}, Date{1, 1, 0}, Date{1, 1, 15}}) {
    Out o = preset(refused);
    EXPECT_EQ(rep2gregor(&o.jour, &o.mois, &o.annee), 1) << refused;
    EXPECT_EQ(o.date(), refused);
  }
}

TEST(Republican, EveryDayOfTheCalendarRoundTrips) {
  int complementary_days = 0;
  // From 22 September 1792 to 31 December 1805, the first and last days that gregor2rep accepts.
  for (std::int32_t n = 2375840; n <= 2380687; ++n) {
    Out o;
    ASSERT_EQ(jul2jour(&o.jour, &o.mois, &o.annee, n), 0);
    const Date gregorian = o.date();
    ASSERT_EQ(gregor2rep(&o.jour, &o.mois, &o.annee), 0) << gregorian;
    ASSERT_GE(o.jour, 1);
    ASSERT_LE(o.jour, o.mois == 13 ? 6 : 30) << gregorian;
    if (o.mois == 13) ++complementary_days;
    ASSERT_EQ(rep2gregor(&o.jour, &o.mois, &o.annee), 0) << gregorian;
    ASSERT_EQ(o.date(), gregorian);
  }
  EXPECT_EQ(complementary_days, 13 * 5 + 3);  // years I to XIII, three of them with a sixth day
}

// Reads a Roman numeral back by the usual rule: a symbol before a larger one is subtracted.
int roman_value(const std::string& text) {
  static constexpr int kValues[9] = {1, 5, 10, 50, 100, 500, 1000, 5000, 10000};
  std::vector<int> values;
  for (std::size_t i = 0; i < text.size();) {
    int symbol = 8;
    // compare gives a non-zero result when fewer characters remain than the symbol has, so a
    // cut-off symbol does not match. If none fits, symbol ends at -1 and the function returns -1,
    // which equals no tested number.
    while (symbol >= 0 &&
           text.compare(i, std::strlen(rom_chiffre[symbol]), rom_chiffre[symbol]) != 0)
      --symbol;
    if (symbol < 0) return -1;
    values.push_back(kValues[symbol]);
    i += std::strlen(rom_chiffre[symbol]);
  }
  int total = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The sign depends on the next symbol alone: M((|)) is -1000 + 10000 = 9000, and IX is -1 + 10
    // = 9.
    total += (i + 1 < values.size() && values[i] < values[i + 1]) ? -values[i] : values[i];
  }
  return total;
}

TEST(Chiffre2rom, Numerals) {
  const struct {
    int chiffre;
    const char* text;
  } cases[] = {
      {1, "I"},
      {4, "IV"},
      {9, "IX"},
      {40, "XL"},
      {400, "CD"},
      {1994, "MCMXCIV"},
      {4000, "M|))"},
      {5000, "|))"},
      {9000, "M((|))"},
      {10000, "((|))"},
      {28888, "((|))((|))|))MMMDCCCLXXXVIII"},
      {32767, "((|))((|))((|))MMDCCLXVII"},
  };
  for (const auto& c : cases) {
    char text[kRomanTextSize] = {};
    EXPECT_EQ(chiffre2rom(static_cast<std::int16_t>(c.chiffre), text), 0) << c.chiffre;
    EXPECT_STREQ(text, c.text);
  }
  for (int refused : {0, -5, -32768}) {
    char text[kRomanTextSize] = "unchanged";
    EXPECT_EQ(chiffre2rom(static_cast<std::int16_t>(refused), text), 1);
    EXPECT_STREQ(text, "unchanged");
  }
}

TEST(Chiffre2rom, EveryNumberReadsBackAndFits) {
  std::size_t longest = 0;
  int longest_number = 0;
  // The counter is an int because a std::int16_t could never exceed 32767 and the loop would not
  // end.
  for (int chiffre = 1; chiffre <= 32767; ++chiffre) {
    char buffer[kRomanTextSize + 8];
    std::memset(buffer, 0x5A, sizeof buffer);
    ASSERT_EQ(chiffre2rom(static_cast<std::int16_t>(chiffre), buffer), 0);
    for (std::size_t i = kRomanTextSize; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0x5A);
    const std::string text = buffer;
    ASSERT_EQ(roman_value(text), chiffre) << text;
    // The strict comparison keeps the first number that reaches the greatest length. 28888 needs 5
    // + 5 + 3 + 3 + 4 + 4 + 4 = 28 characters.
    if (text.size() > longest) {
      longest = text.size();
      longest_number = chiffre;
    }
  }
  EXPECT_EQ(longest, 28u);
  EXPECT_EQ(longest_number, 28888);
}

// Indexes start at 0, so nom_mois[1] is February. deb_rep[11] fits the conversions above: day 6 of
// month 13 of year 11 is 23 September 1803, so year 12 starts on the 24th.
TEST(Tables, Contents) {
  EXPECT_STREQ(nom_jour[0], "Lundi");
  EXPECT_STREQ(nom_jour[6], "Dimanche");
  EXPECT_STREQ(nom_mois[1], "fevrier");
  EXPECT_STREQ(nom_mois[7], "aout");
  EXPECT_STREQ(nom_mois[11], "décembre");
  EXPECT_STREQ(rom_chiffre[7], "|))");
  EXPECT_STREQ(rom_chiffre[8], "((|))");
  EXPECT_EQ(deb_rep[0], 22);
  EXPECT_EQ(deb_rep[11], 24);
  EXPECT_EQ(deb_rep[14], 23);
}

}  // namespace
