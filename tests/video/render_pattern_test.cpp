// The pattern cache against a fresh decode of VRAM: random VRAM writes made
// through the ports (odd addresses, odd increments, fills, copies, 68000-bus
// DMA), with cache updates in between, must leave the whole cache equal to
// what the tiles decode to in all four orientations.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tests/video/render_test_util.h"

namespace {

// Tile t, row y, pixel x straight from the VDP bytes: high nibble for even x.
std::vector<uint8_t> decode_all() {
  std::vector<uint8_t> cache(PATTERN_CACHE_SIZE);
  for (uint32_t t = 0; t < 2048; ++t)
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x) {
        const uint8_t b = vdp_byte(t * 32 + y * 4 + x / 2);
        const uint8_t px = (x & 1) ? b & 15 : b >> 4;
        cache[0x00000 + t * 64 + y * 8 + x] = px;
        cache[0x20000 + t * 64 + y * 8 + (7 - x)] = px;
        cache[0x40000 + t * 64 + (7 - y) * 8 + x] = px;
        cache[0x60000 + t * 64 + (7 - y) * 8 + (7 - x)] = px;
      }
  return cache;
}

// First differing offset, or -1.
int64_t first_difference(const std::vector<uint8_t>& expected) {
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (pattern_cache[i] != expected[i]) return static_cast<int64_t>(i);
  return -1;
}

TEST_F(RenderFixture, PatternCacheMatchesAFreshDecodeAfterRandomWrites) {
  std::mt19937 rng(0x5EED);
  auto rnd = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  set_reg(1, 0x54);  // display on, DMA enabled
  int32_t checks = 0;
  for (int32_t step = 0; step < 400; ++step) {
    const uint32_t addr = rnd(0x10000);
    switch (rnd(5)) {
      case 0:
      case 1: {  // plain writes, any address and increment
        set_reg(15, 1 + rnd(4));
        command(CODE_VRAM_WRITE, static_cast<uint16_t>(addr));
        for (uint32_t n = 1 + rnd(40); n > 0; --n) vdp_data_write(static_cast<uint16_t>(rng()));
        break;
      }
      case 2: {  // fill
        const uint32_t len = 1 + rnd(700);
        set_reg(15, 1 + rnd(3));
        set_reg(19, len & 0xFF);
        set_reg(20, len >> 8);
        set_reg(23, 0x80);
        command(CODE_VRAM_WRITE | CODE_DMA, static_cast<uint16_t>(addr));
        vdp_data_write(static_cast<uint16_t>(rng()));
        break;
      }
      case 3: {  // VRAM copy
        const uint32_t len = 1 + rnd(700);
        const uint32_t src = rnd(0x10000);
        set_reg(15, 1 + rnd(3));
        set_reg(19, len & 0xFF);
        set_reg(20, len >> 8);
        set_reg(21, src & 0xFF);
        set_reg(22, src >> 8);
        set_reg(23, 0xC0);
        command(CODE_VRAM_COPY | CODE_DMA, static_cast<uint16_t>(addr));
        break;
      }
      case 4: {  // 68000-bus DMA
        const uint32_t len = 1 + rnd(300);
        const uint32_t src = rnd(0x800000) & ~1u;
        set_reg(15, 2);
        set_reg(19, len & 0xFF);
        set_reg(20, len >> 8);
        set_reg(21, (src >> 1) & 0xFF);
        set_reg(22, (src >> 9) & 0xFF);
        set_reg(23, (src >> 17) & 0x7F);
        command(CODE_VRAM_WRITE | CODE_DMA, static_cast<uint16_t>(addr));
        break;
      }
    }
    if (rnd(3) == 0) {
      render_update_pattern_cache();
      EXPECT_EQ(dirty_tile_count, 0);
      const int64_t diff = first_difference(decode_all());
      ASSERT_EQ(diff, -1) << "after step " << step << ": cache offset 0x" << std::hex << diff;
      ++checks;
    }
  }
  render_update_pattern_cache();
  ASSERT_EQ(first_difference(decode_all()), -1);
  EXPECT_GT(checks, 100);
  for (uint32_t t = 0; t < 2048; ++t) ASSERT_EQ(tile_dirty_rows[t], 0) << t;
}

// Rows not listed as dirty are not decoded again: the update takes only what
// the bookkeeping names.
TEST_F(RenderFixture, PatternCacheDecodesOnlyTheListedRows) {
  set_reg(15, 2);
  command(CODE_VRAM_WRITE, 0x0040);  // tile 2, rows 0-1
  vdp_data_write(0x1234);
  vdp_data_write(0x5678);
  vdp_data_write(0x9ABC);
  vdp_data_write(0xDEF0);
  // Stale bytes planted in row 2 of tile 2 (never written) must survive.
  pattern_cache[2 * 64 + 2 * 8] = 0x0F;
  render_update_pattern_cache();
  const uint8_t row0[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t row1[8] = {9, 10, 11, 12, 13, 14, 15, 0};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(pattern_cache[2 * 64 + x], row0[x]) << x;
    EXPECT_EQ(pattern_cache[2 * 64 + 8 + x], row1[x]) << x;
    EXPECT_EQ(pattern_cache[0x20000 + 2 * 64 + x], row0[7 - x]) << x;
    EXPECT_EQ(pattern_cache[0x40000 + 2 * 64 + 7 * 8 + x], row0[x]) << x;
    EXPECT_EQ(pattern_cache[0x60000 + 2 * 64 + 6 * 8 + x], row1[7 - x]) << x;
  }
  EXPECT_EQ(pattern_cache[2 * 64 + 2 * 8], 0x0F);
  EXPECT_EQ(dirty_tile_count, 0);
  EXPECT_EQ(tile_dirty_rows[2], 0);
}

}  // namespace

namespace {

// After a state load every tile is listed with all rows: the first line
// drawn with the display on decodes the whole of VRAM.
TEST_F(RenderFixture, AllTilesListedDecodeOnTheFirstLineDrawn) {
  std::mt19937 rng(77);
  for (auto& b : vram) b = static_cast<uint8_t>(rng());  // as a state load writes it
  vdp_mark_all_dirty();
  EXPECT_EQ(dirty_tile_count, 2048);
  set_reg(1, 0x04);  // display off: nothing is decoded yet
  render_line(0);
  EXPECT_EQ(dirty_tile_count, 2048);
  set_reg(1, 0x44);
  render_line(0);
  EXPECT_EQ(dirty_tile_count, 0);
  ASSERT_EQ(first_difference(decode_all()), -1);
}

}  // namespace
