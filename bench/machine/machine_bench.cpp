// Frames per second of the whole machine running the demo cartridge, for
// each of the four engine combinations, in three modes: (a) every frame
// drawn with sound at 44,100 Hz, (b) every frame skipped with sound, (c)
// every frame drawn without sound. The runner hands the mix a block of one
// frame, so no pacing sleep happens: this is the emulation's own speed.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "tests/e2e/runner.h"

namespace {

constexpr int32_t WARM_UP_FRAMES = 120;  // past the cartridge's start-up

void run_demo(benchmark::State& state, uint8_t cyclone, uint8_t drz80, bool draw, int32_t rate) {
  RunnerSetup setup;
  setup.cart_path = DEMO_CART_PATH;
  setup.cyclone = cyclone;
  setup.drz80 = drz80;
  setup.sample_rate = rate;
  setup.keep_samples = false;
  RunnerResult result;
  if (!runner_begin(setup, result)) {
    state.SkipWithError(result.stop_reason.c_str());
    return;
  }
  for (int32_t i = 0; i < WARM_UP_FRAMES; ++i) runner_frame(!draw, result);
  int64_t frames = 0;
  for (auto _ : state) {
    if (!runner_frame(!draw, result)) {
      state.SkipWithError(result.stop_reason.c_str());
      break;
    }
    ++frames;
  }
  runner_end();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

struct Combo {
  uint8_t cyclone, drz80;
  const char* name;
};
constexpr Combo COMBOS[] = {
    {0, 0, "musashi_mame"}, {0, 1, "musashi_drz80"}, {1, 0, "cyclone_mame"}, {1, 1, "cyclone_drz80"}};

struct Mode {
  bool draw;
  int32_t rate;
  const char* name;
};
constexpr Mode MODES[] = {
    {true, 44100, "a_draw_sound44100"}, {false, 44100, "b_skip_sound44100"}, {true, 0, "c_draw_nosound"}};

const bool registered = [] {
  for (const Mode& m : MODES)
    for (const Combo& c : COMBOS) {
      char name[96];
      std::snprintf(name, sizeof name, "demo/%s/%s", m.name, c.name);
      benchmark::RegisterBenchmark(name, [c, m](benchmark::State& s) { run_demo(s, c.cyclone, c.drz80, m.draw, m.rate); })
          ->Unit(benchmark::kMicrosecond)
          ->MinTime(1.0);
    }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
