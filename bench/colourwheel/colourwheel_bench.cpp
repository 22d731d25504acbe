// One frame of the colour wheel (a pointer move: cursor restore and save, values, swatches,
// bars), the disc's resampling, and the VGA's picture of the 360 x 480 mode.
#include <benchmark/benchmark.h>

#include "colourwheel/Tintorix.hpp"
#include "pc/hosts/headless.hpp"
#include "pc/machine.hpp"

namespace {

void boot() {
  pc::reset_machine();
  auto host = pc::make_headless_host("");
  host->on_starved = [](pc::Machine&) {};  // polls find nothing; virtual time goes on
  pc::machine().attach_host(std::move(host));
}

void BM_PointerMoveFrame(benchmark::State& state) {
  boot();
  tintorix::ProgramState program;
  const char* args[] = {"tintorix", "x"};
  if (!tintorix::start_program(program, 2, args)) {
    state.SkipWithError("no mode");
    return;
  }
  pc::Machine& m = pc::machine();
  int step = 0;
  for (auto _ : state) {
    // Back and forth across the disc, so the colour and the bars change every frame.
    const int x = 40 + (step % 2) * 150 + (step / 2) % 13, y = 120 + (step % 2) * 180;
    m.mouse.host_update(x, y, 0, m.video);
    tintorix::main_loop_pass(program);
    ++step;
  }
}
BENCHMARK(BM_PointerMoveFrame);

void BM_RecomputeDisc(benchmark::State& state) {
  boot();
  tintorix::set_unchained_mode(7, 360, 554, 1);
  tintorix::model() = tintorix::ModelState{};
  tintorix::model().sampling =
      tintorix::sampling_from_parameters(state.range(0) ? "sort" : "", "0", "9");
  for (auto _ : state) tintorix::recompute_disc();
}
BENCHMARK(BM_RecomputeDisc)->Arg(0)->Arg(1)->ArgNames({"sorted9"});

void BM_RenderPicture(benchmark::State& state) {
  boot();
  tintorix::set_unchained_mode(7, 360, 554, 1);
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  for (auto _ : state) {
    pc::machine().vga.render(pixels, w, h);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_RenderPicture);

}  // namespace
