// The scan-line renderer: turns the VDP's state into one line of picture at a
// time.
//
//   render_line
//     render_update_pattern_cache      decode the tile rows changed since the last line
//     render_window_clip               which columns are plane A, which the window
//     render_plane* (A, then B)        name tables -> line_buf_a / line_buf_b
//     render_window*                   window over line_buf_a
//     merge_line + render_sprites*     layering through the merge tables
//     convert_line_*                   final codes -> bitmap pixels via the palettes
//
// Every line buffer holds one byte per pixel; pixel x of the line lies at byte
// LINE_BUF_MARGIN + x, so tile columns and sprites hanging over either edge
// land in the margins and nothing is clipped per pixel.
//
// Layer codes (planes, window, sprites): bits 0-3 colour (0 transparent),
// bits 4-5 palette, bit 6 priority. Final codes: bits 0-5 CRAM index, bits
// 6-7 the intensity row (0x00 shadow, 0x40 normal, 0x80 highlight).
//
// This header is self-contained; the VDP state the renderer reads is declared
// in video/vdp.h.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Line buffers

inline constexpr int32_t LINE_BUF_SIZE = 1024;
inline constexpr int32_t LINE_BUF_MARGIN = 32;

extern uint8_t line_buf_a[LINE_BUF_SIZE];    // plane A, then the window over its columns
extern uint8_t line_buf_b[LINE_BUF_SIZE];    // plane B
extern uint8_t line_buf_bg[LINE_BUF_SIZE];   // merged background (shadow/highlight only)
extern uint8_t line_buf_obj[LINE_BUF_SIZE];  // sprites before they meet the background (shadow/highlight only)
extern uint8_t line_buf_out[LINE_BUF_SIZE];  // the line's final codes

// ---------------------------------------------------------------------------
// Merge tables: five 64 KB tables, each looked up as table[first | second << 8]

inline constexpr int32_t RENDER_LUT_COUNT = 5;
inline constexpr std::size_t RENDER_LUT_BLOCK_SIZE = 0x60000;

enum RenderLut : int32_t {
  LUT_BG_MERGE = 0,        // plane A/window over plane B
  LUT_OBJ_OVER_BG = 1,     // a sprite pixel onto the line (normal mode)
  LUT_BG_MERGE_SH = 2,     // background in shadow/highlight mode
  LUT_OBJ_MERGE_SH = 3,    // a sprite pixel into the sprite buffer (shadow/highlight)
  LUT_OBJ_OVER_BG_SH = 4,  // sprite buffer over background (shadow/highlight)
};

extern uint8_t* render_lut_block;               // the allocation, held from render_init to render_shutdown
extern uint8_t* render_lut[RENDER_LUT_COUNT];   // each on a 64 KB boundary inside the block; null without it

// The entry rules (second code, first code) -> code. render_init calls them
// once per table entry; they are exposed for the tests.
uint8_t lut_bg_merge(uint8_t second, uint8_t first);
uint8_t lut_obj_over_bg(uint8_t second, uint8_t first);
uint8_t lut_bg_merge_sh(uint8_t second, uint8_t first);
uint8_t lut_obj_merge_sh(uint8_t second, uint8_t first);
uint8_t lut_obj_over_bg_sh(uint8_t second, uint8_t first);

// ---------------------------------------------------------------------------
// Colour tables (row x 512 + packed colour; rows 0 shadow, 1 normal, 2 highlight)
// and the output palettes (by final code)

inline constexpr int32_t COLOR_TABLE_SIZE = 1536;

extern uint8_t color_table_8[COLOR_TABLE_SIZE];    // RRRGGGBB
extern uint16_t color_table_15[COLOR_TABLE_SIZE];  // RGB555
extern uint16_t color_table_16[COLOR_TABLE_SIZE];  // RGB565
extern uint32_t color_table_32[COLOR_TABLE_SIZE];  // 0x00RRGGBB

extern uint8_t palette_8[256];
extern uint16_t palette_15[256];
extern uint16_t palette_16[256];
extern uint32_t palette_32[256];

// Palette callbacks: give slot 0-63 (final codes n, n | 0x40, n | 0x80) the
// packed colour 0-511, in the three rows when shadow/highlight is on.
void palette_update_8(int32_t slot, uint32_t packed_color);
void palette_update_15(int32_t slot, uint32_t packed_color);
void palette_update_16(int32_t slot, uint32_t packed_color);
void palette_update_32(int32_t slot, uint32_t packed_color);

// ---------------------------------------------------------------------------
// Plane and window columns

struct ColumnRange {
  uint8_t left;     // first column (16 pixels each)
  uint8_t right;    // one past the last column
  uint8_t enabled;
};

extern ColumnRange layer_columns[2];  // 0 plane A, 1 window; set per line by render_window_clip

// ---------------------------------------------------------------------------
// Sprites

inline constexpr int32_t LINE_SPRITES_MAX = 20;

struct LineSprite {
  uint16_t y_word;  // attribute word 0 (Y + 128)
  uint16_t x_word;  // attribute word 3 (X + 128)
  uint16_t attr;    // attribute word 2 (tile, flips, palette, priority)
  uint8_t size;     // high byte of word 1: bits 0-1 height code, bits 2-3 width code
};

extern LineSprite line_sprites[LINE_SPRITES_MAX];  // the list of the next line to draw
extern uint8_t line_sprite_count;
extern uint8_t sprite_tile_lut[1024];  // tile offset inside a sprite, flips included; 0xFF outside

inline constexpr uint8_t sprite_height_table[4] = {8, 16, 24, 32};
inline constexpr uint8_t sprite_width_table[4] = {8, 16, 24, 32};

// ---------------------------------------------------------------------------
// Life cycle

// Builds the merge tables, the colour tables, the sprite tile table and
// installs the palette callback for the bitmap's depth. Returns 1, or 0 when
// the table block could not be allocated (the system must not run then).
// The block is allocated only once; a second call rebuilds into it.
int32_t render_init();
void render_reset();
void render_shutdown();

// ---------------------------------------------------------------------------
// Per line

// Draws line 0 .. visible_lines - 1 into the bitmap.
void render_line(int32_t line);

// Collects the sprites of the line whose sprite coordinate (line + 128) is
// given, for the next render_line.
void render_parse_sprites(int32_t line);

void render_update_pattern_cache();

void merge_line(const uint8_t* first, const uint8_t* second, uint8_t* dst, const uint8_t* table, int32_t count);
void convert_line_8(const uint8_t* src, uint8_t* dst, const uint8_t* table, int32_t count);
void convert_line_16(const uint8_t* src, uint16_t* dst, const uint16_t* table, int32_t count);
void convert_line_32(const uint8_t* src, uint32_t* dst, const uint32_t* table, int32_t count);

// Sprites of line_sprites into buffer (byte 32 = pixel 0) through a merge table.
void render_sprites(int32_t line, uint8_t* buffer, const uint8_t* table);
void render_sprites_interlace(int32_t line, uint8_t* buffer, const uint8_t* table);
void render_build_sprite_tile_lut();

// Planes (which 0 = A over its column range, 1 = B over the whole line) and
// the window, into a line buffer whose byte 32 is pixel 0.
void render_window_clip(int32_t line);
void render_get_hscroll(int32_t line, int32_t* plane_a, int32_t* plane_b);
void render_plane(int32_t which, int32_t line, uint8_t* buffer);
void render_plane_vscroll2(int32_t which, int32_t line, uint8_t* buffer);
void render_plane_interlace(int32_t which, int32_t line, uint8_t* buffer);
void render_window(int32_t line, uint8_t* buffer);
void render_window_interlace(int32_t line, uint8_t* buffer);
