// The per-line sequence of the renderer: bring the pattern cache up to date,
// have the planes and the window drawn into their line buffers, merge them by
// priority, draw the sprites through the merge tables, blank the left column
// and convert the line's final codes into the frame bitmap at its depth.
//
//   normal mode:            A/window + B --table 0--> out
//                           sprites ------table 1--> out
//   shadow/highlight mode:  A/window + B --table 2--> bg
//                           sprites ------table 3--> obj (cleared first)
//                           obj + bg -----table 4--> out
//
// The line is always assembled in line_buf_out. With palette conversion on
// it is converted into the bitmap row; with it off the codes themselves are
// copied to the row from byte 32, so only the picture's own bytes of the row
// are ever written (the buffer margins never reach the bitmap).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "video/render.h"
#include "video/vdp.h"

alignas(16) uint8_t line_buf_a[LINE_BUF_SIZE];
alignas(16) uint8_t line_buf_b[LINE_BUF_SIZE];
alignas(16) uint8_t line_buf_bg[LINE_BUF_SIZE];
alignas(16) uint8_t line_buf_obj[LINE_BUF_SIZE];
alignas(16) uint8_t line_buf_out[LINE_BUF_SIZE];

// The loops are unrolled by hand-given pragmas: the look-ups themselves are
// a handful of instructions, so the loop's own count-and-branch would
// otherwise be a third of the work.
void merge_line(const uint8_t* first, const uint8_t* second, uint8_t* dst, const uint8_t* table, int32_t count) {
#pragma GCC unroll 8
  for (int32_t i = 0; i < count; ++i) dst[i] = table[static_cast<uint32_t>(first[i]) | static_cast<uint32_t>(second[i]) << 8];
}

void convert_line_8(const uint8_t* src, uint8_t* dst, const uint8_t* table, int32_t count) {
#pragma GCC unroll 8
  for (int32_t i = 0; i < count; ++i) dst[i] = table[src[i]];
}

void convert_line_16(const uint8_t* src, uint16_t* dst, const uint16_t* table, int32_t count) {
#pragma GCC unroll 8
  for (int32_t i = 0; i < count; ++i) dst[i] = table[src[i]];
}

void convert_line_32(const uint8_t* src, uint32_t* dst, const uint32_t* table, int32_t count) {
#pragma GCC unroll 8
  for (int32_t i = 0; i < count; ++i) dst[i] = table[src[i]];
}

// Bytes per output pixel of a depth the renderer converts to; 0 otherwise.
static int32_t depth_bytes(int32_t depth) {
  switch (depth) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 32: return 4;
    default: return 0;
  }
}

// Byte range [x, x + count) of line_buf_out, clipped to the buffer, so a
// viewport from outside input cannot write past it.
static void fill_out(int32_t x, int32_t count, uint8_t code) {
  const int32_t from = std::clamp(x, 0, LINE_BUF_SIZE);
  const int32_t to = std::clamp(x + count, from, LINE_BUF_SIZE);
  std::memset(line_buf_out + from, code, static_cast<std::size_t>(to - from));
}

static void draw_layers(int32_t line, int32_t width) {
  render_update_pattern_cache();
  render_window_clip(line);

  if (interlace_double) {
    render_plane_interlace(0, line, line_buf_a);
    render_plane_interlace(1, line, line_buf_b);
    render_window_interlace(line, line_buf_a);
  } else if (vdp_reg[11] & 0x04) {
    render_plane_vscroll2(0, line, line_buf_a);
    render_plane_vscroll2(1, line, line_buf_b);
    render_window(line, line_buf_a);
  } else {
    render_plane(0, line, line_buf_a);
    render_plane(1, line, line_buf_b);
    render_window(line, line_buf_a);
  }

  const auto sprites = interlace_double ? render_sprites_interlace : render_sprites;
  constexpr int32_t M = LINE_BUF_MARGIN;
  if (vdp_reg[12] & 0x08) {
    merge_line(line_buf_a + M, line_buf_b + M, line_buf_bg + M, render_lut[LUT_BG_MERGE_SH], width);
    // One constant-size clear per width: a clear of a run-time length is a
    // string instruction whose start-up costs more than the clear.
    if (width == 320)
      std::memset(line_buf_obj + M, 0, 320);
    else
      std::memset(line_buf_obj + M, 0, 256);
    sprites(line, line_buf_obj, render_lut[LUT_OBJ_MERGE_SH]);
    merge_line(line_buf_obj + M, line_buf_bg + M, line_buf_out + M, render_lut[LUT_OBJ_OVER_BG_SH], width);
  } else {
    merge_line(line_buf_a + M, line_buf_b + M, line_buf_out + M, render_lut[LUT_BG_MERGE], width);
    sprites(line, line_buf_out, render_lut[LUT_OBJ_OVER_BG]);
  }
}

void render_line(int32_t line) {
  // Without the tables (render_init failed) or a row to draw into there is
  // nothing safe to do.
  if (render_lut[0] == nullptr || bitmap.pixels == nullptr || line < 0 || line >= bitmap.height) return;

  const int32_t width = (vdp_reg[12] & 0x01) ? 320 : 256;
  const auto backdrop = static_cast<uint8_t>((backdrop_index & 0x3F) | 0x40);

  if (vdp_reg[1] & 0x40)
    draw_layers(line, width);
  else
    fill_out(bitmap.viewport.x, bitmap.viewport.w, backdrop);

  if (vdp_reg[0] & 0x20) fill_out(bitmap.viewport.x, 8, backdrop);

  uint8_t* row = bitmap.pixels + static_cast<std::ptrdiff_t>(line) * bitmap.pitch;
  const uint8_t* codes = line_buf_out + LINE_BUF_MARGIN;
  if (!bitmap.use_palette) {
    if (LINE_BUF_MARGIN + width <= bitmap.pitch) std::memcpy(row + LINE_BUF_MARGIN, codes, static_cast<std::size_t>(width));
    return;
  }

  const int32_t bytes = depth_bytes(bitmap.depth);
  const int64_t start = static_cast<int64_t>(bitmap.viewport.x) * bitmap.bytes_per_pixel;
  if (bytes == 0 || start < 0 || start + static_cast<int64_t>(width) * bytes > bitmap.pitch) return;
  uint8_t* dst = row + start;
  switch (bitmap.depth) {
    case 8: convert_line_8(codes, dst, palette_8, width); break;
    case 15: convert_line_16(codes, reinterpret_cast<uint16_t*>(dst), palette_15, width); break;
    case 16: convert_line_16(codes, reinterpret_cast<uint16_t*>(dst), palette_16, width); break;
    case 32: convert_line_32(codes, reinterpret_cast<uint32_t*>(dst), palette_32, width); break;
    default: break;
  }
}

void render_reset() {
  layer_columns[0] = ColumnRange{};
  layer_columns[1] = ColumnRange{};
  for (uint8_t* buffer : {line_buf_a, line_buf_b, line_buf_bg, line_buf_obj, line_buf_out})
    std::memset(buffer, 0, LINE_BUF_SIZE);
  std::memset(palette_8, 0, sizeof palette_8);
  std::memset(palette_15, 0, sizeof palette_15);
  std::memset(palette_16, 0, sizeof palette_16);
  std::memset(palette_32, 0, sizeof palette_32);
}

void render_shutdown() {
  std::free(render_lut_block);
  render_lut_block = nullptr;
  for (auto& table : render_lut) table = nullptr;
}
