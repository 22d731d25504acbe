// Costs of the XMS routines on the emulated driver: moves by size, and the allocate/free cycle.
#include <benchmark/benchmark.h>

#include "pc/machine.hpp"
#include "xmsdemo/XMS.hpp"

namespace {

constexpr pc::FarPtr kMove{0x1000, 0x0000};
constexpr pc::FarPtr kBuffer{0x2000, 0x0000};

void start() {
  pc::reset_machine();
  pc::machine().xms.configure({});
  XMSInit();
}

// Conventional memory to a block and back, state.range(0) bytes each way.
void BM_MoveThereAndBack(benchmark::State& state) {
  start();
  const auto length = static_cast<uint32_t>(state.range(0));
  uint16_t handle = 0;
  XMSAllocate(64, handle);
  const XMSMoveStruct there{
      .length = length, .source_offset = kBuffer.packed(), .dest_handle = handle};
  const XMSMoveStruct back{
      .length = length, .source_handle = handle, .dest_offset = kBuffer.packed()};
  for (auto _ : state) {
    pc::machine().memory.write(kMove, there.bytes());
    benchmark::DoNotOptimize(XMSMove(kMove));
    pc::machine().memory.write(kMove, back.bytes());
    benchmark::DoNotOptimize(XMSMove(kMove));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * length);
}
BENCHMARK(BM_MoveThereAndBack)->Arg(50)->Arg(4096)->Arg(65534);

// With every other handle taken, so that the handle and free-space searches do their most.
void BM_AllocateFree(benchmark::State& state) {
  start();
  pc::machine().xms.configure({.handles = 255});
  uint16_t handle = 0;
  for (int i = 0; i < 254; ++i) XMSAllocate(1, handle);
  for (auto _ : state) {
    XMSAllocate(10, handle);
    benchmark::DoNotOptimize(XMSFree(handle));
  }
}
BENCHMARK(BM_AllocateFree);

}  // namespace
