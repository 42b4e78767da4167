// Layering and colour output: the five merge tables that settle every
// question of priority, transparency, sprite overlap and shadow/highlight
// with one byte look-up per pixel, the colour tables for the four output
// depths, the palette callbacks that keep the output palettes current from
// CRAM, and render_init, which builds all of it once.
//
// A table is indexed by two pixel codes, first | second << 8. Codes that
// come out of a table carry merge information in bit 7: in normal mode "a
// sprite has been drawn here", in the shadow/highlight background "a plane
// has priority here". Every rule ends with the transparent rule: a result
// whose colour is 0 keeps only bits 6-7, so it always shows palette slot 0,
// the backdrop.
#include <cstdlib>

#include "video/render.h"
#include "video/vdp.h"

uint8_t* render_lut_block = nullptr;
uint8_t* render_lut[RENDER_LUT_COUNT] = {};

uint8_t color_table_8[COLOR_TABLE_SIZE];
uint16_t color_table_15[COLOR_TABLE_SIZE];
uint16_t color_table_16[COLOR_TABLE_SIZE];
uint32_t color_table_32[COLOR_TABLE_SIZE];

uint8_t palette_8[256];
uint16_t palette_15[256];
uint16_t palette_16[256];
uint32_t palette_32[256];

// Code fields.
static constexpr uint8_t COLOUR_BITS = 0x0F;
static constexpr uint8_t PRIORITY_BIT = 0x40;
static constexpr uint8_t MERGE_BIT = 0x80;  // sprite here (normal) / plane priority here (shadow/highlight)

static constexpr bool opaque(uint8_t code) { return (code & COLOUR_BITS) != 0; }
static constexpr bool has_priority(uint8_t code) { return (code & PRIORITY_BIT) != 0; }
static constexpr bool has_merge_bit(uint8_t code) { return (code & MERGE_BIT) != 0; }

static constexpr uint8_t transparent_rule(uint8_t code) { return opaque(code) ? code : code & 0xC0; }

// Plane A (or the window) against plane B: the one with priority wins when
// only one has it; otherwise A is in front. A transparent pixel lets the other
// show.
static constexpr uint8_t choose_background(uint8_t b, uint8_t a) {
  if (has_priority(b) && !has_priority(a)) {
    if (opaque(b)) return b & 0x7F;
    if (opaque(a)) return a & 0x7F;
    return 0;
  }
  if (opaque(a)) return a & 0x7F;
  if (opaque(b)) return b & 0x7F;
  return 0;
}

uint8_t lut_bg_merge(uint8_t second, uint8_t first) { return transparent_rule(choose_background(second, first)); }

uint8_t lut_obj_over_bg(uint8_t second, uint8_t first) {
  const uint8_t line = second;
  const uint8_t sprite = first;
  if (!opaque(sprite)) return line;
  uint8_t chosen;
  if (has_merge_bit(line))
    chosen = line & 0x3F;  // the sprite drawn first keeps the pixel
  else if (has_priority(sprite) || !has_priority(line))
    chosen = sprite & 0x3F;
  else
    chosen = opaque(line) ? line & 0x3F : sprite & 0x3F;
  return transparent_rule(chosen) | MERGE_BIT;
}

uint8_t lut_bg_merge_sh(uint8_t second, uint8_t first) {
  uint8_t chosen = choose_background(second, first);
  if (has_priority(first) || has_priority(second)) chosen |= MERGE_BIT;
  return transparent_rule(chosen);
}

uint8_t lut_obj_merge_sh(uint8_t second, uint8_t first) {
  const uint8_t sprites = second;
  const uint8_t sprite = first;
  if (!opaque(sprite)) return sprites;
  const uint8_t chosen = has_merge_bit(sprites) ? sprites & 0x7F : sprite & 0x7F;
  return transparent_rule(chosen) | MERGE_BIT;
}

uint8_t lut_obj_over_bg_sh(uint8_t second, uint8_t first) {
  const uint8_t bg = second;
  const uint8_t obj = first;
  const uint8_t bg_row = has_merge_bit(bg) ? 0x40 : 0x00;
  uint8_t result;
  if (!opaque(obj) || (!has_priority(obj) && has_priority(bg) && opaque(bg))) {
    result = (bg & 0x3F) | bg_row;
  } else if ((obj & 0x3E) == 0x3E) {
    // Palette 3 colours 14 and 15 are operators: never drawn, they raise or
    // lower the background under them.
    if ((obj & COLOUR_BITS) == 15)
      result = bg & 0x3F;
    else
      result = (bg & 0x3F) | (has_merge_bit(bg) ? 0x80 : 0x40);
  } else {
    const uint8_t c = obj & 0x3F;
    if (c == 0x0E || c == 0x1E || c == 0x2E)
      result = c | 0x40;  // colour 14 of palettes 0-2 is never shadowed
    else
      result = (has_priority(obj) || has_merge_bit(bg)) ? (c | 0x40) : c;
  }
  return transparent_rule(result);
}

// ---------------------------------------------------------------------------
// Colour tables

static void build_color_tables() {
  for (uint32_t p = 0; p < 512; ++p) {
    const uint32_t r = (p >> 6) & 7, g = (p >> 3) & 7, b = p & 7;

    const uint32_t shadow32 = r << 20 | g << 12 | b << 4;
    color_table_32[p] = shadow32;
    color_table_32[512 + p] = r << 21 | g << 13 | b << 5;
    color_table_32[1024 + p] = shadow32 | 0x808080;

    const uint32_t shadow16 = r << 12 | g << 7 | b << 1;
    color_table_16[p] = static_cast<uint16_t>(shadow16);
    color_table_16[512 + p] = static_cast<uint16_t>(r << 13 | g << 8 | b << 2);
    color_table_16[1024 + p] = static_cast<uint16_t>(shadow16 | 0x8410);

    const uint32_t shadow15 = r << 11 | g << 6 | b << 1;
    color_table_15[p] = static_cast<uint16_t>(shadow15);
    color_table_15[512 + p] = static_cast<uint16_t>(r << 12 | g << 7 | b << 2);
    color_table_15[1024 + p] = static_cast<uint16_t>(shadow15 | 0x4210);

    color_table_8[p] = static_cast<uint8_t>((r >> 1) << 5 | (g >> 1) << 2 | b >> 2);
    color_table_8[512 + p] = static_cast<uint8_t>(r << 5 | g << 2 | b >> 1);
    color_table_8[1024 + p] = static_cast<uint8_t>(((r >> 1) | 4) << 5 | ((g >> 1) | 4) << 2 | ((b >> 2) | 2));
  }
}

// ---------------------------------------------------------------------------
// Palette callbacks

// The slot and colour come from VDP state that a state file can hold, so both
// are masked into range before they index anything.
template <typename T>
static void palette_fill(T* palette, const T* table, int32_t slot, uint32_t packed_color) {
  const uint32_t n = static_cast<uint32_t>(slot) & 0x3F;
  const uint32_t p = packed_color & 0x1FF;
  if (vdp_reg[12] & 0x08) {
    palette[n] = table[p];
    palette[n | 0x40] = table[512 + p];
    palette[n | 0x80] = table[1024 + p];
  } else {
    const T normal = table[512 + p];
    palette[n] = normal;
    palette[n | 0x40] = normal;
    palette[n | 0x80] = normal;
  }
}

void palette_update_8(int32_t slot, uint32_t packed_color) {
  palette_fill(palette_8, color_table_8, slot, packed_color);
}
void palette_update_15(int32_t slot, uint32_t packed_color) {
  palette_fill(palette_15, color_table_15, slot, packed_color);
}
void palette_update_16(int32_t slot, uint32_t packed_color) {
  palette_fill(palette_16, color_table_16, slot, packed_color);
}
void palette_update_32(int32_t slot, uint32_t packed_color) {
  palette_fill(palette_32, color_table_32, slot, packed_color);
}

// ---------------------------------------------------------------------------
// render_init

int32_t render_init() {
  // The block is held for the whole run: a second init reuses it.
  if (render_lut_block == nullptr) {
    render_lut_block = static_cast<uint8_t*>(std::malloc(RENDER_LUT_BLOCK_SIZE));
    if (render_lut_block == nullptr) {
      for (auto& table : render_lut) table = nullptr;
      palette_update = nullptr;
      return 0;
    }
  }
  // Table 0 starts at the first 64 KB boundary above the block's start; the
  // five tables then end at most 0x60000 bytes in.
  const auto start = reinterpret_cast<uintptr_t>(render_lut_block);
  const std::size_t skip = 0x10000 - (start & 0xFFFF);
  for (int32_t k = 0; k < RENDER_LUT_COUNT; ++k)
    render_lut[k] = render_lut_block + skip + static_cast<std::size_t>(k) * 0x10000;

  for (uint32_t second = 0; second < 256; ++second) {
    for (uint32_t first = 0; first < 256; ++first) {
      const uint32_t index = first | second << 8;
      const auto s = static_cast<uint8_t>(second), f = static_cast<uint8_t>(first);
      render_lut[LUT_BG_MERGE][index] = lut_bg_merge(s, f);
      render_lut[LUT_OBJ_OVER_BG][index] = lut_obj_over_bg(s, f);
      render_lut[LUT_BG_MERGE_SH][index] = lut_bg_merge_sh(s, f);
      render_lut[LUT_OBJ_MERGE_SH][index] = lut_obj_merge_sh(s, f);
      render_lut[LUT_OBJ_OVER_BG_SH][index] = lut_obj_over_bg_sh(s, f);
    }
  }

  build_color_tables();

  palette_update = nullptr;
  if (bitmap.use_palette) {
    switch (bitmap.depth) {
      case 8: palette_update = palette_update_8; break;
      case 15: palette_update = palette_update_15; break;
      case 16: palette_update = palette_update_16; break;
      case 32: palette_update = palette_update_32; break;
      default: break;
    }
  }

  render_build_sprite_tile_lut();
  return 1;
}
