// The pattern cache: every 8x8 tile of VRAM decoded to one byte per pixel in
// four orientations, so drawing a tile row is a straight copy of 8 bytes
// whatever its flips.
//
//   offset 0x00000  normal        pixel x of row y
//          0x20000  h-flip        pixel 7 - x of row y
//          0x40000  v-flip        pixel x of row 7 - y
//          0x60000  both          pixel 7 - x of row 7 - y
//
// Within an orientation tile t is 64 bytes from t * 64, row y 8 bytes from
// t * 64 + y * 8; so the low 13 bits of a name-table or sprite entry (tile,
// h-flip, v-flip) shifted left by 6 address the right tile in the right
// orientation. Only the rows that the VDP's dirty-tile bookkeeping lists are
// decoded, at the start of each line drawn with the display on.
#include <cstring>

#include "video/render.h"
#include "video/vdp.h"

static constexpr uint32_t ORIENTATION_SIZE = 0x20000;

// Decodes row y of tile t into all four orientations. The row's four VDP
// bytes lie at storage indices t * 32 + y * 4 .. + 3 (byte a at a ^ 1), so
// read as one little-endian word pixel x is the nibble at (x ^ 3) * 4.
static void decode_row(uint32_t t, uint32_t y) {
  uint32_t w;
  std::memcpy(&w, &vram[(t * 32 + y * 4) & 0xFFFC], sizeof w);
  uint8_t px[8];
  for (uint32_t x = 0; x < 8; ++x) px[x] = static_cast<uint8_t>((w >> ((x ^ 3) * 4)) & 15);
  uint8_t flipped[8];
  for (uint32_t x = 0; x < 8; ++x) flipped[x] = px[7 - x];

  const uint32_t row = t * 64 + y * 8;
  const uint32_t row_v = t * 64 + (7 - y) * 8;
  std::memcpy(&pattern_cache[row], px, 8);
  std::memcpy(&pattern_cache[ORIENTATION_SIZE + row], flipped, 8);
  std::memcpy(&pattern_cache[2 * ORIENTATION_SIZE + row_v], px, 8);
  std::memcpy(&pattern_cache[3 * ORIENTATION_SIZE + row_v], flipped, 8);
}

void render_update_pattern_cache() {
  const uint32_t count = dirty_tile_count < VDP_TILE_COUNT ? dirty_tile_count : VDP_TILE_COUNT;
  if (count == 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t t = dirty_tiles[i] & (VDP_TILE_COUNT - 1);
    dirty_tiles[i] = 0;
    const uint32_t rows = tile_dirty_rows[t];
    for (uint32_t y = 0; y < 8; ++y)
      if (rows & (1u << y)) decode_row(t, y);
    tile_dirty_rows[t] = 0;
  }
  dirty_tile_count = 0;
}
