// Full frames of a busy scene: H40, 224 lines, both planes with random
// tiles, flips, palettes and priorities, scrolled per line horizontally and
// per 2-cell column vertically, 80 sprites of all sizes spread over the
// screen, shadow/highlight on, converted to 16-bit output. Reports lines per
// second; the target is a frame (224 lines) in under 0.25 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "video/render.h"
#include "video/vdp.h"

namespace {

std::vector<uint8_t> surface(1024 * 512 * 2);

void reg(uint32_t r, uint32_t v) { vdp_ctrl_write(static_cast<uint16_t>(0x8000 | r << 8 | (v & 0xFF))); }

void command(uint8_t code, uint16_t addr) {
  vdp_ctrl_write(static_cast<uint16_t>((code & 3) << 14 | (addr & 0x3FFF)));
  vdp_ctrl_write(static_cast<uint16_t>((code & 0x3C) << 2 | addr >> 14));
}

void build_scene(bool shadow_highlight) {
  bitmap.pixels = surface.data();
  bitmap.width = 1024;
  bitmap.height = 512;
  bitmap.depth = 16;
  bitmap.pitch = 2048;
  bitmap.bytes_per_pixel = 2;
  bitmap.use_palette = 1;
  if (!render_init()) std::abort();
  vdp_reset();
  render_reset();

  std::mt19937 rng(1234);
  reg(1, 0x44);
  reg(2, 0x30);   // plane A 0xC000
  reg(3, 0x2C);   // window 0xB000 (unused)
  reg(4, 0x07);   // plane B 0xE000
  reg(5, 0x54);   // sprites 0xA800
  reg(11, 0x07);  // per-line horizontal scroll, 2-cell vertical scroll
  reg(12, shadow_highlight ? 0x89 : 0x81);
  reg(13, 0x2B);  // scroll table 0xAC00
  reg(15, 2);
  reg(16, 0x01);  // 64 x 32 cells

  command(0x03, 0);
  for (int n = 0; n < 64; ++n) vdp_data_write(static_cast<uint16_t>(rng() & 0x0EEE));
  command(0x01, 0);  // tiles 0-1023 (0x0000-0x7FFF)
  for (int i = 0; i < 0x4000; ++i) vdp_data_write(static_cast<uint16_t>(rng()));
  for (uint16_t base : {uint16_t{0xC000}, uint16_t{0xE000}}) {
    command(0x01, base);
    for (int i = 0; i < 64 * 32; ++i) vdp_data_write(static_cast<uint16_t>(rng() & 0xFBFF));
  }
  command(0x01, 0xAC00);
  for (int i = 0; i < 224 * 2; ++i) vdp_data_write(static_cast<uint16_t>(rng() & 0x3FF));
  command(0x05, 0);
  for (int i = 0; i < 40; ++i) vdp_data_write(static_cast<uint16_t>(rng() & 0x3FF));
  // 80 sprites, linked in order, sizes 8-32, across the screen; about 12
  // cover an average line.
  command(0x01, 0xA800);
  for (int n = 0; n < 80; ++n) {
    const uint32_t size = rng() & 0xF;
    vdp_data_write(static_cast<uint16_t>(128 + (rng() % 240) - 16));
    vdp_data_write(static_cast<uint16_t>(size << 8 | (n == 79 ? 0 : n + 1)));
    vdp_data_write(static_cast<uint16_t>(rng() & 0xFBFF));
    vdp_data_write(static_cast<uint16_t>(128 + (rng() % 352) - 16));
  }
}

void draw_frame() {
  render_parse_sprites(128);
  for (int32_t line = 0; line < 224; ++line) {
    render_line(line);
    if (line < 223) render_parse_sprites(line + 129);
  }
}

void BM_RenderFrame(benchmark::State& state) {
  build_scene(state.range(0) != 0);
  draw_frame();  // decode the tiles once
  for (auto _ : state) {
    draw_frame();
    benchmark::DoNotOptimize(surface.data());
    benchmark::ClobberMemory();
  }
  state.counters["lines/s"] = benchmark::Counter(224.0 * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.SetLabel(state.range(0) ? "H40 224 lines, shadow/highlight" : "H40 224 lines, normal");
}
BENCHMARK(BM_RenderFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The tile decode on its own: every tile of VRAM changed, all rows.
void BM_PatternCacheFull(benchmark::State& state) {
  build_scene(true);
  for (auto _ : state) {
    vdp_mark_all_dirty();
    render_update_pattern_cache();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PatternCacheFull)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
