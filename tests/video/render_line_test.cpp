// The per-line sequence: display off, the blanked left column, writes made
// during a frame, output depths and the code-only bitmap, rows below the
// active height; and one sweep of random VDP contents over every mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "tests/video/render_test_util.h"

namespace {

// CRAM entry 0x23 as written by write_all_cram: R 4, G 2, B 4.
constexpr uint8_t BACKDROP = 0x23;

TEST_F(RenderFixture, DisplayOffIsTheBackdropAcrossTheLine) {
  base_setup(false);
  set_reg(1, 0x04);  // display off
  set_reg(7, BACKDROP);
  set_reg(0, 0x24);  // blanked left column changes nothing here
  write_solid_tile(1, 9);
  fill_plane(PLANE_A, [](int, int) { return uint16_t{0x8001}; });
  render_frame();
  EXPECT_EQ(pixel(0, 0), colour_of(BACKDROP));
  EXPECT_EQ(pixel(7, 100), colour_of(BACKDROP));
  EXPECT_EQ(pixel(255, 223), colour_of(BACKDROP));
  EXPECT_EQ(colour_of(BACKDROP), 0x804080u);  // 4 * 32, 2 * 32, 4 * 32
  expect_frame("display_off", 0xE9529DC5, 256, 224);
  // The tiles written while the display was off are still listed, and show
  // on the first line drawn with the display on.
  EXPECT_GT(dirty_tile_count, 0);
  set_reg(1, 0x44);
  render_frame();
  EXPECT_EQ(pixel(100, 0), colour_of(0x09));
  EXPECT_EQ(pixel(7, 0), colour_of(BACKDROP));  // left column still blanked
  EXPECT_EQ(pixel(8, 0), colour_of(0x09));
}

// A write made during line L's processor slice (here: between rendering
// line L - 1 and line L) shows in line L.
TEST_F(RenderFixture, MidFrameWritesShowOnTheNextLineDrawn) {
  base_setup(true);
  write_solid_tile(1, 2);
  fill_plane(PLANE_A, [](int, int) { return uint16_t{0x0001}; });
  render_parse_sprites(128);
  for (int l = 0; l < 10; ++l) {
    render_line(l);
    render_parse_sprites(l + 129);
  }
  write_solid_tile(1, 5);                // VRAM
  write_cram(0x06, cram_word_of(0x07));  // CRAM: entry 6 takes entry 7's colour
  for (int l = 10; l < 224; ++l) render_line(l);
  EXPECT_EQ(pixel(50, 9), colour_of(0x02));
  EXPECT_EQ(pixel(50, 10), colour_of(0x05));
  write_solid_tile(1, 6);
  render_line(11);
  EXPECT_EQ(pixel(50, 11), colour_of(0x07));
}

// Depths: one look-up per pixel in the palette of the depth; a depth the
// renderer does not know leaves the bitmap alone.
struct DepthCase {
  int32_t depth;
  uint32_t backdrop;  // CRAM 0x23 (R 4, G 2, B 4) at normal intensity
};

class Depths : public RenderFixture, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(Depths, ConvertsThroughThePaletteOfTheDepth) {
  const DepthCase& c = GetParam();
  render_test_setup(c.depth, 1);
  vdp_reset();
  render_reset();
  base_setup(true);
  set_reg(7, BACKDROP);
  render_line(5);
  const int32_t bpp = bitmap.bytes_per_pixel;
  const uint8_t* row = surface.data() + 5 * bitmap.pitch;
  for (int32_t x = 0; x < 320 + 1; ++x) {
    uint32_t v = 0;
    std::memcpy(&v, row + (32 + x) * bpp, static_cast<std::size_t>(bpp));
    const uint32_t sentinel = bpp == 1 ? 0xA5u : bpp == 2 ? 0xA5A5u : 0xA5A5A5A5u;
    if (x == 320 || c.backdrop == 0xFFFFFFFF)
      ASSERT_EQ(v, sentinel) << "depth " << c.depth << " x " << x;
    else
      ASSERT_EQ(v, c.backdrop) << "depth " << c.depth << " x " << x;
  }
  for (int32_t i = 0; i < 32 * bpp; ++i) ASSERT_EQ(row[i], SENTINEL) << i;
  render_test_setup(32, 1);
}

INSTANTIATE_TEST_SUITE_P(All, Depths,
                         ::testing::Values(DepthCase{8, 0x8A}, DepthCase{15, 0x4110}, DepthCase{16, 0x8210},
                                           DepthCase{32, 0x804080}, DepthCase{24, 0xFFFFFFFF}),
                         [](const auto& info) { return "depth" + std::to_string(info.param.depth); });

// Without palette conversion the bitmap row holds the final codes, one byte
// per pixel from byte 32, whatever the depth; the bytes around them stay.
TEST_F(RenderFixture, CodesStayInTheRowWithoutConversion) {
  render_test_setup(16, 0);
  vdp_reset();
  render_reset();
  base_setup(false);
  write_solid_tile(1, 3);
  for (uint32_t t = 20; t < 24; ++t) write_solid_tile(t, 15);
  fill_plane(PLANE_A, [](int c, int) { return static_cast<uint16_t>(c < 4 ? 0xA001 : 0); });
  set_sprite(0, -4, 0, 1, 1, 0x4014, 0);  // hangs over the left edge
  render_frame();
  const uint8_t* row = surface.data();
  // Pixels 0-3: sprite palette 2 colour 15 over plane A's priority pixel:
  // the plane keeps it (0x13 | sprite mark 0x80). Pixel 32: plane A 0x53.
  // Pixel 64: both planes transparent: 0.
  EXPECT_EQ(row[32 + 0], 0x93);
  EXPECT_EQ(row[32 + 3], 0x93);
  EXPECT_EQ(row[32 + 4], 0x53);
  EXPECT_EQ(row[32 + 64], 0x00);
  for (int32_t i = 0; i < bitmap.pitch; ++i) {
    if (i < 32 || i >= 32 + 256) {
      ASSERT_EQ(row[i], SENTINEL) << i;
    }
  }
  render_test_setup(32, 1);
}

// 240 lines, then 224: rows 224-239 keep the 240-line frame's picture.
TEST_F(RenderFixture, SwitchingTo224LinesLeavesTheLowerRows) {
  base_setup(true);
  set_reg(1, 0x4C);
  ASSERT_EQ(visible_lines, 240);
  set_reg(7, BACKDROP);
  render_frame();
  EXPECT_EQ(pixel(10, 239), colour_of(BACKDROP));
  set_reg(1, 0x44);
  set_reg(7, 0x01);
  render_frame();
  EXPECT_EQ(pixel(10, 223), colour_of(0x01));
  EXPECT_EQ(pixel(10, 224), colour_of(BACKDROP));
  EXPECT_EQ(pixel(10, 239), colour_of(BACKDROP));
  EXPECT_EQ(pixel(10, 240), 0xA5A5A5A5u);
}

TEST_F(RenderFixture, InterlaceModeOneDrawsAsNoInterlace) {
  base_setup(true);
  write_ramp_tile();
  fill_plane(PLANE_A, [](int, int r) { return static_cast<uint16_t>(r & 1 ? 0x2001 : 0x0001); });
  render_frame();
  const uint32_t plain = frame_checksum(320, 224);
  set_reg(12, 0x83);  // interlace bit 1 alone
  ASSERT_EQ(interlace_double, 0);
  render_frame();
  EXPECT_EQ(frame_checksum(320, 224), plain);
}

// After render_shutdown the tables are gone: a line drawn then touches
// nothing, and render_init builds them again.
TEST_F(RenderFixture, NoDrawingWithoutTheTables) {
  base_setup(true);
  render_shutdown();
  EXPECT_EQ(render_lut_block, nullptr);
  EXPECT_EQ(render_lut[0], nullptr);
  render_frame();
  expect_outside_untouched(0, 0);  // the whole surface is still the sentinel
  ASSERT_EQ(render_init(), 1);
  render_frame();
  EXPECT_EQ(pixel(0, 0), colour_of(0x00));
}

// ---------------------------------------------------------------------------
// Sweep: random memories, registers and even derived values (as a state file
// could hold them) over every mode; must run clean under the sanitizers and
// never write outside the picture.

TEST_F(RenderFixture, RandomContentsOverEveryModeRunClean) {
  std::mt19937 rng(20261226);
  auto fill = [&](uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(rng());
  };
  int32_t lines = 0;
  for (uint32_t mode = 0; mode < 256; ++mode) {
    fill(vram, VRAM_SIZE);
    fill(sprite_table_cache, SPRITE_TABLE_CACHE_SIZE);
    fill(reinterpret_cast<uint8_t*>(vsram), sizeof vsram);
    fill(vdp_reg, VDP_REG_COUNT);
    for (auto& c : cram) c = static_cast<uint16_t>(rng());
    // Mode bits: H40, interlace field (bits 1-2), shadow/highlight, the
    // scroll modes of register 11, display enable, 240 lines.
    vdp_reg[12] = static_cast<uint8_t>((mode & 1) | (mode & 6) | (mode & 8));
    vdp_reg[11] = static_cast<uint8_t>((mode >> 4) & 7);
    vdp_reg[1] = static_cast<uint8_t>(((mode & 0x80) ? 0x40 : 0) | (rng() & 0x08));
    vdp_recompute_derived();
    if (mode % 4 == 3) {
      // Derived values out of any range the registers give.
      plane_a_base = static_cast<uint16_t>(rng());
      plane_b_base = static_cast<uint16_t>(rng());
      window_base = static_cast<uint16_t>(rng());
      hscroll_base = static_cast<uint16_t>(rng());
      sprite_table_base = static_cast<uint16_t>(rng());
      plane_row_shift = static_cast<uint8_t>(rng());
      plane_col_mask = static_cast<uint8_t>(rng());
      plane_row_mask = static_cast<uint32_t>(rng());
      plane_height_mask = static_cast<uint16_t>(rng());
      backdrop_index = static_cast<uint8_t>(rng());
      interlace_double = static_cast<int32_t>(rng() & 1);
    }
    for (uint32_t t = 0; t < VDP_TILE_COUNT; ++t) {
      tile_dirty_rows[t] = static_cast<uint8_t>(rng());
      dirty_tiles[t] = static_cast<uint16_t>(rng());
    }
    dirty_tile_count = static_cast<uint16_t>(rng());
    vdp_status = static_cast<uint16_t>(rng() & VDP_STATUS_ODD_FIELD);

    render_parse_sprites(128);
    for (int32_t l = 0; l < 240; ++l) {
      if (l == 100) {
        // Interlace switched on or off between a line's sprite parse and
        // its drawing.
        vdp_reg_write(12, vdp_reg[12] ^ 0x06);
      }
      render_line(l);
      render_parse_sprites(l + 129);
      ++lines;
    }
  }
  EXPECT_EQ(lines, 256 * 240);
  expect_outside_untouched(320, 240);
}

}  // namespace
