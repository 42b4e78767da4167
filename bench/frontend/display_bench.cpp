// display_blit of a 320x224 picture onto the 240x320 panel: a picture that
// changes every frame (each pixel written, the case of a scrolling game) and
// a still one (nothing written, only compared with the shadow). Reports
// blits per second; the changing picture must manage 10,000 a second, far
// above the 60 a second a game needs, so the copy never costs a frame.
//
// The frame buffer is plain memory here, as the handheld's is: showing it
// in a desktop window (the platform layer's work at the end of a draw) is
// not part of the copy and is left out.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "frontend/display.h"
#include "frontend/options.h"
#include "video/bitmap.h"

static uint16_t frame_buffer[DEVICE_FB_PIXELS];
uint16_t* handheld_begin_draw() { return frame_buffer; }
void handheld_end_draw() { benchmark::ClobberMemory(); }

namespace {

std::vector<uint16_t> surface(1024 * 512);

void set_up(bool rotate_right) {
  opt_rotate_right = rotate_right ? 1 : 0;
  bitmap = Bitmap{};
  bitmap.pixels = reinterpret_cast<uint8_t*>(surface.data());
  bitmap.width = 1024;
  bitmap.height = 512;
  bitmap.depth = 16;
  bitmap.pitch = 2048;
  bitmap.bytes_per_pixel = 2;
  bitmap.viewport = {32, 0, 320, 224, 0, 0, 0};
  blit_src_rect = SDL_Rect{32, 0, 320, 224};
  blit_dst_rect = SDL_Rect{0, 0, 320, 224};
  display_clear();
}

// Each frame's picture differs from the last in every pixel.
void fill(uint16_t seed) {
  for (int32_t y = 0; y < 224; ++y)
    for (int32_t x = 0; x < 320; ++x)
      surface[y * 1024 + 32 + x] = static_cast<uint16_t>((x * 31 + y * 7) ^ seed) | 1;
}

void BM_BlitChanging(benchmark::State& state) {
  set_up(state.range(0) != 0);
  uint16_t frame = 0;
  fill(0);
  for (auto _ : state) {
    display_blit();
    state.PauseTiming();
    fill(static_cast<uint16_t>(++frame * 0x0101));
    state.ResumeTiming();
  }
  state.counters["blits/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BlitStill(benchmark::State& state) {
  set_up(state.range(0) != 0);
  fill(0x5555);
  display_blit();
  for (auto _ : state) display_blit();
  state.counters["blits/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BlitChanging)->Arg(0)->Arg(1)->ArgName("rotate_right");
BENCHMARK(BM_BlitStill)->Arg(0)->Arg(1)->ArgName("rotate_right");

}  // namespace

BENCHMARK_MAIN();
