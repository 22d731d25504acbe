// One division through each divider of the emulated floating-point unit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "pc/fpu.hpp"

namespace {

std::vector<double> Operands() {
  std::mt19937_64 random(42);
  // The range starts at 1, so no divisor is 0; the constant seed gives both dividers the same
  // operands.
  std::uniform_real_distribution<double> value(1.0, 1e9);
  std::vector<double> operands(1024);
  for (double& x : operands) x = value(random);
  return operands;
}

void Divide(benchmark::State& state, pc::FpuDivider divider) {
  pc::Fpu fpu(divider);
  const std::vector<double> operands = Operands();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fpu.divide(operands[i], operands[i + 1]));
    // Operands are taken in pairs. Their count, 1024, is even, so i stays even and i + 1 never
    // passes 1023 before the wrap to 0.
    i = (i + 2) % operands.size();
  }
}

void BM_NativeDivide(benchmark::State& state) { Divide(state, pc::FpuDivider::native); }
void BM_FlawedDivide(benchmark::State& state) { Divide(state, pc::FpuDivider::pentium_fdiv); }

}  // namespace

BENCHMARK(BM_NativeDivide);
BENCHMARK(BM_FlawedDivide);
