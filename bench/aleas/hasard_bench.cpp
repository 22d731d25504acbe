// HASARD's generators beside the standard library's engines of the same kind:
//   alea_Mitchell_Moore  vs std::mt19937            (32-bit uniform values)
//   alea_stdmin          vs std::minstd_rand0       (the same minimal standard sequence)
//   alea_random 0..5     vs std::uniform_int_distribution 0..5 on std::mt19937
#include <benchmark/benchmark.h>

#include <random>

#include "aleas/HASARD.hpp"

namespace {

void BM_alea_Mitchell_Moore(benchmark::State& state) {
  alea_srand(1);
  for (auto _ : state) benchmark::DoNotOptimize(alea_Mitchell_Moore());
}
BENCHMARK(BM_alea_Mitchell_Moore);

void BM_std_mt19937(benchmark::State& state) {
  std::mt19937 engine(1);
  for (auto _ : state) benchmark::DoNotOptimize(engine());
}
BENCHMARK(BM_std_mt19937);

void BM_alea_stdmin(benchmark::State& state) {
  alea_var = 1;
  for (auto _ : state) benchmark::DoNotOptimize(alea_stdmin());
}
BENCHMARK(BM_alea_stdmin);

void BM_std_minstd_rand0(benchmark::State& state) {
  std::minstd_rand0 engine(1);
  for (auto _ : state) benchmark::DoNotOptimize(engine());
}
BENCHMARK(BM_std_minstd_rand0);

void BM_alea_random(benchmark::State& state) {
  alea_srand(1);
  alea_fixe_borne(5);
  for (auto _ : state) benchmark::DoNotOptimize(alea_random());
}
BENCHMARK(BM_alea_random);

void BM_std_uniform_int_distribution(benchmark::State& state) {
  std::mt19937 engine(1);
  std::uniform_int_distribution<uint32_t> dice(0, 5);
  for (auto _ : state) benchmark::DoNotOptimize(dice(engine));
}
BENCHMARK(BM_std_uniform_int_distribution);

}  // namespace
