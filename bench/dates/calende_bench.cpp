// jour2jul and jul2jour beside std::chrono's year_month_day <-> sys_days on the same dates.
// Compare the pairs' times per item: CALENDE should be at least as fast.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "dates/CALENDE.hpp"

namespace {

using namespace std::chrono;

// Julian day number of 1 January 1970, day 0 of sys_days: 2415021, 1 January 1900, becomes -25567.
constexpr std::int32_t kUnixEpochDay = 2440588;
constexpr std::size_t kDates = 1 << 16;

// The vectors run in parallel: index i is the same date in each of them, so the two libraries
// convert identical inputs and no change of form is timed.
struct Dates {
  std::vector<std::int32_t> day_numbers;
  std::vector<sys_days> sys;
  std::vector<year_month_day> ymd;
  std::vector<std::uint8_t> jour, mois;
  std::vector<std::int16_t> annee;
};

// Random dates between two day numbers, in every form both libraries take.
Dates make_dates(std::int32_t first, std::int32_t last) {
  // The constant seed makes each run draw the same dates, so the times of two runs can be
  // compared.
  std::mt19937 random(1994);
  std::uniform_int_distribution<std::int32_t> pick(first, last);
  Dates d;
  for (std::size_t i = 0; i < kDates; ++i) {
    const std::int32_t n = pick(random);
    // chrono derives the other forms from the day number, so jour2jul and jul2jour are timed on
    // inputs they had no part in making.
    const sys_days s{days{n - kUnixEpochDay}};
    const year_month_day ymd{s};
    d.day_numbers.push_back(n);
    d.sys.push_back(s);
    d.ymd.push_back(ymd);
    d.jour.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(ymd.day())));
    d.mois.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(ymd.month())));
    // The year fits in 16 bits only because the ranges passed in end by 32767.
    d.annee.push_back(static_cast<std::int16_t>(static_cast<int>(ymd.year())));
  }
  return d;
}

// 1900 to 2099, and the whole Gregorian part of the range, 15 October 1582 to 31 December 32767.
const Dates& modern() {
  // Built on the first call and then shared. The benchmarks fetch their dates before the timed
  // loop, so this cost stays out of the times.
  static const Dates d = make_dates(2415021, 2488069);
  return d;
}
const Dates& gregorian() {
  static const Dates d = make_dates(2299161, 13689325);
  return d;
}
const Dates& dates_for(const benchmark::State& state) {
  return state.range(0) == 0 ? modern() : gregorian();
}

void BM_jour2jul(benchmark::State& state) {
  const Dates& d = dates_for(state);
  for (auto _ : state) {
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < kDates; ++i) sum += jour2jul(d.jour[i], d.mois[i], d.annee[i]);
    benchmark::DoNotOptimize(sum);
  }
  // Counting each date as an item turns the time of a pass over 65536 dates into a rate per
  // conversion.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kDates));
}

void BM_chrono_ymd_to_sys_days(benchmark::State& state) {
  const Dates& d = dates_for(state);
  for (auto _ : state) {
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < kDates; ++i) {
      sum += static_cast<std::int32_t>(sys_days{d.ymd[i]}.time_since_epoch().count());
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kDates));
}

void BM_jul2jour(benchmark::State& state) {
  const Dates& d = dates_for(state);
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kDates; ++i) {
      std::uint8_t jour = 0, mois = 0;
      std::int16_t annee = 0;
      jul2jour(&jour, &mois, &annee, d.day_numbers[i]);
      // All three outputs go into the sum, which DoNotOptimize keeps alive, so the compiler can't
      // drop the conversion or one of its fields.
      sum += jour + mois + static_cast<std::uint32_t>(annee);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kDates));
}

void BM_chrono_sys_days_to_ymd(benchmark::State& state) {
  const Dates& d = dates_for(state);
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < kDates; ++i) {
      const year_month_day ymd{d.sys[i]};
      // The same three fields are read as in BM_jul2jour, so chrono too has to compute the whole
      // date.
      sum += static_cast<unsigned>(ymd.day()) + static_cast<unsigned>(ymd.month()) +
             static_cast<std::uint32_t>(static_cast<int>(ymd.year()));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kDates));
}

// One conversion at a time: each input depends on the result before it (through the year, the
// input that goes through the whole computation), so the loop cannot be vectorized and the time
// is that of a single call.
void BM_jul2jour_chained(benchmark::State& state) {
  const Dates& d = dates_for(state);
  for (auto _ : state) {
    std::uint32_t carry = 0;
    for (std::size_t i = 0; i < kDates; ++i) {
      std::uint8_t jour = 0, mois = 0;
      std::int16_t annee = 0;
      // Only the lowest bit of the last result is added: 1 + 1 + 1900 = 1902 is even and leaves
      // the next day number alone, 1903 moves it by one day. The input stays next to its date, yet
      // the call has to wait for carry.
      jul2jour(&jour, &mois, &annee, d.day_numbers[i] + static_cast<std::int32_t>(carry & 1));
      carry = jour + mois + static_cast<std::uint32_t>(annee);
    }
    benchmark::DoNotOptimize(carry);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kDates));
}

void BM_chrono_sys_days_to_ymd_chained(benchmark::State& state) {
  const Dates& d = dates_for(state);
  for (auto _ : state) {
    std::uint32_t carry = 0;
    for (std::size_t i = 0; i < kDates; ++i) {
      // Chained as in BM_jul2jour_chained, with the same parity added as days, so the two times
      // compare.
      const year_month_day ymd{d.sys[i] + days{carry & 1}};
      carry = static_cast<unsigned>(ymd.day()) + static_cast<unsigned>(ymd.month()) +
              static_cast<std::uint32_t>(static_cast<int>(ymd.year()));
    }
    benchmark::DoNotOptimize(carry);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kDates));
}

void BM_jour2jul_chained(benchmark::State& state) {
  const Dates& d = dates_for(state);
  for (auto _ : state) {
    std::int32_t carry = 0;
    for (std::size_t i = 0; i < kDates; ++i) {
      // Here the parity of the last day number shifts the year by 0 or 1, so the call can't finish
      // before the previous result is known.
      carry = jour2jul(d.jour[i], d.mois[i], static_cast<std::int16_t>(d.annee[i] + (carry & 1)));
    }
    benchmark::DoNotOptimize(carry);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kDates));
}

void BM_chrono_ymd_to_sys_days_chained(benchmark::State& state) {
  const Dates& d = dates_for(state);
  for (auto _ : state) {
    std::int32_t carry = 0;
    for (std::size_t i = 0; i < kDates; ++i) {
      const year_month_day& ymd = d.ymd[i];
      // A 29 February moved to a common year is still defined for sys_days, which counts it as 1
      // March.
      const sys_days s{(ymd.year() + years{carry & 1}) / ymd.month() / ymd.day()};
      carry = static_cast<std::int32_t>(s.time_since_epoch().count());
    }
    benchmark::DoNotOptimize(carry);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kDates));
}

// Argument 0: dates of 1900 to 2099; 1: dates of the whole Gregorian range.
BENCHMARK(BM_jour2jul)->Arg(0)->Arg(1);
BENCHMARK(BM_chrono_ymd_to_sys_days)->Arg(0)->Arg(1);
BENCHMARK(BM_jul2jour)->Arg(0)->Arg(1);
BENCHMARK(BM_chrono_sys_days_to_ymd)->Arg(0)->Arg(1);
BENCHMARK(BM_jour2jul_chained)->Arg(0)->Arg(1);
BENCHMARK(BM_chrono_ymd_to_sys_days_chained)->Arg(0)->Arg(1);
BENCHMARK(BM_jul2jour_chained)->Arg(0)->Arg(1);
BENCHMARK(BM_chrono_sys_days_to_ymd_chained)->Arg(0)->Arg(1);

}  // namespace

// Defines main, so these benchmarks build as a program of their own.
BENCHMARK_MAIN();
