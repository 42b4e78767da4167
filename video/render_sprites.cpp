// Sprites: the per-line list and its drawing.
//
// render_parse_sprites walks the sprite table's link list once per line,
// before the line is drawn, and copies the sprites that cover it into
// line_sprites, within the console's limits (link steps and sprites per
// line). render_sprites draws that list in order through a merge table,
// which settles priority against the background and lets the sprite drawn
// first keep a pixel that two sprites share.
//
// Sprite attribute entry, 8 bytes (words 0 and 1 from the mirror, 2 and 3
// from VRAM):
//   word 0   ------yy yyyyyyyy   Y + 128 (bits 1-9 in interlace mode 2)
//   word 1   ----wwhh -lllllll   width/height - 1 in tiles, link
//   word 2   pccvhttt tttttttt   priority, palette, v/h flip, first tile
//   word 3   -------x xxxxxxxx   X + 128
// The tiles of a sprite are stored column by column; sprite_tile_lut turns a
// tile position inside the sprite (flips included) into its offset from the
// first tile.
#include <cstring>

#include "video/render.h"
#include "video/vdp.h"

LineSprite line_sprites[LINE_SPRITES_MAX];
uint8_t line_sprite_count;
uint8_t sprite_tile_lut[1024];

// sprite_tile_lut index:
//   bit 9 v-flip | bit 8 h-flip | 7-6 width code | 5-4 height code | 3-2 row | 1-0 column
void render_build_sprite_tile_lut() {
  for (uint32_t i = 0; i < 1024; ++i) {
    const uint32_t c = i & 3, r = (i >> 2) & 3, h = (i >> 4) & 3, w = (i >> 6) & 3;
    const bool hflip = (i & 0x100) != 0, vflip = (i & 0x200) != 0;
    if (c > w || r > h) {
      sprite_tile_lut[i] = 0xFF;
      continue;
    }
    const uint32_t cc = hflip ? w - c : c;
    const uint32_t rr = vflip ? h - r : r;
    sprite_tile_lut[i] = static_cast<uint8_t>(cc * (h + 1) + rr);
  }
}

static uint16_t host_word(const uint8_t* memory, uint32_t index) {
  uint16_t w;
  std::memcpy(&w, memory + index, sizeof w);
  return w;
}

// The link walk: the entries visited, in order, from sprite 0 until a link
// of 0 or the step limit. It depends only on the mirror and the step limit,
// not on the line, so it is kept with a copy of the mirror it was made from
// and made again only when the mirror (or the mode) differs. Comparing the
// 1 KB mirror costs far less than the walk's chain of dependent loads, which
// would otherwise be repeated for every line.
struct SpriteWalk {
  bool valid;
  bool interlace;
  uint32_t max_steps;
  uint32_t steps;                         // entries visited
  uint8_t number[80];                     // sprite number of each visit
  uint16_t y[80];                         // its Y position (by the interlace rule)
  uint8_t height[80];                     // its height in lines
  uint32_t words[80];                     // its words 0 and 1 (word 0 in the low half)
  uint8_t mirror[SPRITE_TABLE_CACHE_SIZE];  // the mirror the walk was made from
};

static SpriteWalk walk;

static void build_walk(bool interlace, uint32_t max_steps) {
  std::memcpy(walk.mirror, sprite_table_cache, sizeof walk.mirror);
  walk.valid = true;
  walk.interlace = interlace;
  walk.max_steps = max_steps;
  walk.steps = 0;
  uint32_t n = 0;
  for (;;) {
    // The link is 7 bits, so the entry always lies in the 1 KB mirror.
    uint32_t words;
    std::memcpy(&words, sprite_table_cache + ((n * 8) & (SPRITE_TABLE_CACHE_SIZE - 8)), sizeof words);
    const uint32_t i = walk.steps++;
    walk.number[i] = static_cast<uint8_t>(n);
    walk.words[i] = words;
    walk.y[i] = static_cast<uint16_t>(interlace ? (words >> 1) & 0x1FF : words & 0x1FF);
    walk.height[i] = sprite_height_table[(words >> 24) & 3];
    const uint32_t link = (words >> 16) & 0x7F;
    if (link == 0 || walk.steps >= max_steps) break;
    n = link;
  }
}

void render_parse_sprites(int32_t line) {
  const bool wide = (vdp_reg[12] & 0x01) != 0;
  const uint32_t max_steps = wide ? 80 : 64;
  const uint32_t max_sprites = wide ? 20 : 16;
  const bool interlace = interlace_double != 0;
  if (!walk.valid || walk.interlace != interlace || walk.max_steps != max_steps ||
      std::memcmp(walk.mirror, sprite_table_cache, sizeof walk.mirror) != 0)
    build_walk(interlace, max_steps);

  line_sprite_count = 0;
  for (uint32_t i = 0; i < walk.steps; ++i) {
    if (static_cast<uint32_t>(line) - walk.y[i] >= walk.height[i]) continue;
    const uint32_t words = walk.words[i];
    const uint32_t entry = sprite_table_base + walk.number[i] * 8u;
    LineSprite& s = line_sprites[line_sprite_count++];
    s.y_word = static_cast<uint16_t>(words);
    s.x_word = host_word(vram, (entry + 6) & 0xFFFE);
    s.attr = host_word(vram, (entry + 4) & 0xFFFE);
    s.size = static_cast<uint8_t>(words >> 24);
    if (line_sprite_count >= max_sprites) {
      if (!vint_pending) vdp_status |= VDP_STATUS_SPRITE_OVERFLOW;
      break;
    }
  }
}

template <bool Interlace>
static void draw_sprites(int32_t line, uint8_t* buffer, const uint8_t* table) {
  const bool wide = (vdp_reg[12] & 0x01) != 0;
  const int32_t budget = wide ? 320 : 256;
  const int32_t right_limit = 128 + budget;
  const uint32_t odd = (vdp_status & VDP_STATUS_ODD_FIELD) ? 1 : 0;
  const uint32_t count = line_sprite_count < LINE_SPRITES_MAX ? line_sprite_count : LINE_SPRITES_MAX;

  int32_t pixels = 0;
  bool seen_nonzero_x = false;
  for (uint32_t i = 0; i < count; ++i) {
    const LineSprite& s = line_sprites[i];
    const int32_t x = s.x_word & 0x1FF;
    const int32_t width = sprite_width_table[(s.size >> 2) & 3];

    // A sprite at X 0 after one with a non-zero X masks the rest of the line.
    if (x != 0)
      seen_nonzero_x = true;
    else if (seen_nonzero_x)
      break;
    if (pixels > budget) break;
    pixels += width;
    if (x + width < 128 || x >= right_limit) continue;

    const int32_t y = Interlace ? (s.y_word >> 1) & 0x1FF : s.y_word & 0x1FF;
    const int32_t row = line + 128 - y;
    // The list was made with the Y rule of the parse; when register 12's
    // interlace bits changed since, the row may lie outside the sprite.
    if (row < 0 || row >= sprite_height_table[s.size & 3]) continue;

    const uint32_t code_bits = (s.attr >> 9) & 0x70;
    const uint32_t lut_base = static_cast<uint32_t>(row >> 3) << 2 | (s.size & 0xFu) << 4 | ((s.attr >> 11) & 3u) << 8;
    uint8_t* dst = buffer + LINE_BUF_MARGIN + (x - 128);
    for (int32_t c = 0; c < width / 8; ++c, dst += 8) {
      const uint32_t step = sprite_tile_lut[(lut_base | static_cast<uint32_t>(c)) & 0x3FF];
      uint32_t source;
      if constexpr (Interlace) {
        const uint32_t t = ((s.attr & 0x3FFu) + step) & 0x3FF;
        const uint32_t row16 = ((row & 7u) << 1) | odd;
        source = ((s.attr & 0x1800u) << 6) | t << 7 | row16 * 8;
        if (s.attr & 0x1000) source ^= 0x40;
      } else {
        const uint32_t t = ((s.attr & 0x7FFu) + step) & 0x7FF;
        source = (((s.attr & 0x1800u) | t) << 6) + (row & 7u) * 8;
      }
      const uint8_t* src = &pattern_cache[source];
      for (int32_t k = 0; k < 8; ++k) dst[k] = table[(src[k] | code_bits) | dst[k] << 8];
    }
  }
}

void render_sprites(int32_t line, uint8_t* buffer, const uint8_t* table) { draw_sprites<false>(line, buffer, table); }

void render_sprites_interlace(int32_t line, uint8_t* buffer, const uint8_t* table) {
  draw_sprites<true>(line, buffer, table);
}
