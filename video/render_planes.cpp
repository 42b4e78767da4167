// Plane and window drawing: fills line_buf_a (plane A, then the window over
// its columns) and line_buf_b (plane B) for one line.
//
// The unit of work is the column, two cells or 16 pixels: one 32-bit read of
// the name-table row gives both entries (the left cell's is the VDP word at
// the lower address, i.e. the low host half), and each cell row is two 32-bit
// copies out of the pattern cache ORed with the entry's palette and priority
// bits. Horizontal fine scroll shifts the whole run of columns right by 0-15
// pixels; the partial column before the first full one and the overhang past
// the right end fall into the buffer's margins or under the window, which is
// drawn last.
//
// Name-table entry (VDP word):
//   15  14 13  12  11  10 ................ 0
//   pri  pal   vf  hf   tile number (0-2047)
// In interlace mode 2 bits 0-9 name a 16-row tile (8x8 tiles 2n and 2n + 1).
#include <algorithm>
#include <cstring>

#include "video/render.h"
#include "video/vdp.h"

ColumnRange layer_columns[2];

// Entry bits 13-15 spread to bits 4-6 of four pixel bytes at once.
static constexpr uint32_t attribute_mask_table[8] = {
    0x00000000, 0x10101010, 0x20202020, 0x30303030, 0x40404040, 0x50505050, 0x60606060, 0x70707070,
};

static bool h40() { return (vdp_reg[12] & 0x01) != 0; }
static uint32_t line_columns() { return h40() ? 20 : 16; }
static uint32_t odd_field() { return (vdp_status & VDP_STATUS_ODD_FIELD) ? 1 : 0; }

// The name-table pair at VDP address a; masked so that a derived base from
// a state file can never read past VRAM.
static uint32_t read_pair(uint32_t address) {
  uint32_t pair;
  std::memcpy(&pair, &vram[address & 0xFFFC], sizeof pair);
  return pair;
}

static void draw_cell(uint8_t* dst, uint32_t source, uint32_t entry) {
  const uint32_t mask = attribute_mask_table[(entry >> 13) & 7];
  uint32_t lo, hi;
  std::memcpy(&lo, &pattern_cache[source], 4);
  std::memcpy(&hi, &pattern_cache[source + 4], 4);
  lo |= mask;
  hi |= mask;
  std::memcpy(dst, &lo, 4);
  std::memcpy(dst + 4, &hi, 4);
}

// Cache offset of a cell row: row y (0-7) of an 8x8 tile, or row y16 (0-15)
// of a 16-row tile, whose v-flip orientation turns each 8x8 half and whose
// offset bit 6 swaps the halves.
template <bool Interlace>
static uint32_t cell_source(uint32_t entry, uint32_t y) {
  if constexpr (Interlace) {
    uint32_t offset = ((entry & 0x1800) << 6) + (entry & 0x3FF) * 128 + y * 8;
    if (entry & 0x1000) offset ^= 0x40;
    return offset;
  } else {
    return ((entry & 0x1FFF) << 6) + y * 8;
  }
}

template <bool Interlace>
static void draw_column(uint8_t* dst, uint32_t pair, uint32_t y) {
  draw_cell(dst, cell_source<Interlace>(pair & 0xFFFF, y), pair & 0xFFFF);
  draw_cell(dst + 8, cell_source<Interlace>(pair >> 16, y), pair >> 16);
}

void render_window_clip(int32_t line) {
  layer_columns[0] = ColumnRange{};
  layer_columns[1] = ColumnRange{};
  ColumnRange& plane_a = layer_columns[0];
  ColumnRange& window = layer_columns[1];
  const auto w = static_cast<uint8_t>(line_columns());

  const int32_t v = (vdp_reg[18] & 0x1F) * 8;
  const bool down = (vdp_reg[18] & 0x80) != 0;
  if ((line >= v) == down) {
    window = ColumnRange{0, w, 1};
    return;
  }

  const auto h = static_cast<uint8_t>(vdp_reg[17] & 0x1F);
  const bool right = (vdp_reg[17] & 0x80) != 0;
  if (h == 0) {
    (right ? window : plane_a) = ColumnRange{0, w, 1};
  } else if (h > w) {
    (right ? plane_a : window) = ColumnRange{0, w, 1};
  } else if (right) {
    plane_a = ColumnRange{0, h, 1};
    window = ColumnRange{h, w, 1};
  } else {
    window = ColumnRange{0, h, 1};
    plane_a = ColumnRange{h, w, 1};
  }
}

void render_get_hscroll(int32_t line, int32_t* plane_a, int32_t* plane_b) {
  uint32_t n = 0;
  switch (vdp_reg[11] & 3) {
    case 0: n = 0; break;
    case 1: n = static_cast<uint32_t>(line) & 7; break;
    case 2: n = static_cast<uint32_t>(line) & ~7u; break;
    case 3: n = static_cast<uint32_t>(line); break;
  }
  const uint32_t pair = read_pair(hscroll_base + 4 * n);
  *plane_a = static_cast<int32_t>(pair & 0x3FF);
  *plane_b = static_cast<int32_t>((pair >> 16) & 0x3FF);
}

enum class VScroll { full, two_cell, interlace };

template <VScroll Mode>
static void draw_plane(int32_t which, int32_t line, uint8_t* buffer) {
  constexpr bool interlace = Mode == VScroll::interlace;
  const uint32_t columns = line_columns();
  uint32_t c0 = 0, c1 = columns;
  if (which == 0) {
    const ColumnRange& range = layer_columns[0];
    if (!range.enabled) return;
    c0 = std::min<uint32_t>(range.left, columns);
    c1 = std::min<uint32_t>(range.right, columns);
  }

  const uint32_t base = which ? plane_b_base : plane_a_base;
  const uint32_t pairs = (plane_col_mask + 1u) / 2;
  const uint32_t pair_mask = plane_col_mask >> 1;
  const uint32_t row_shift = plane_row_shift & 15;
  const uint32_t odd = interlace ? odd_field() : 0;

  int32_t hs_a, hs_b;
  render_get_hscroll(line, &hs_a, &hs_b);
  const auto hs = static_cast<uint32_t>(which ? hs_b : hs_a);
  const uint32_t coarse = (hs >> 4) & pair_mask;
  const uint32_t fine = hs & 15;

  // Name-table row start and pixel row inside the cell for plane line v.
  auto row_of = [&](uint32_t vscroll, uint32_t& row_start, uint32_t& y) {
    const uint32_t v = (static_cast<uint32_t>(line) + vscroll) & plane_height_mask;
    row_start = base + (((v >> 3) << row_shift) & plane_row_mask);
    y = interlace ? (v & 7) * 2 + odd : v & 7;
  };

  const uint32_t plane_index = which ? 1 : 0;
  uint32_t row_start = 0, y = 0;
  if constexpr (Mode == VScroll::full) row_of(vsram[plane_index] & 0x3FF, row_start, y);
  if constexpr (Mode == VScroll::interlace) row_of((vsram[plane_index] >> 1) & 0x3FF, row_start, y);

  uint8_t* dst = buffer + LINE_BUF_MARGIN + fine + 16 * c0;
  for (uint32_t c = c0; c < c1; ++c, dst += 16) {
    if constexpr (Mode == VScroll::two_cell) row_of(vsram[2 * c + plane_index] & 0x3FF, row_start, y);
    const uint32_t pair = (pairs - coarse + c) & pair_mask;
    draw_column<interlace>(dst, read_pair(row_start + 4 * pair), y);
  }

  if (fine != 0) {
    // The 16 pixels left of the first full column; in 2-cell mode this
    // column takes no vertical scroll at all.
    if constexpr (Mode == VScroll::two_cell) row_of(0, row_start, y);
    const uint32_t pair = (pairs - coarse + c0 - 1) & pair_mask;
    draw_column<interlace>(buffer + LINE_BUF_MARGIN + 16 * c0 + fine - 16, read_pair(row_start + 4 * pair), y);
  }
}

void render_plane(int32_t which, int32_t line, uint8_t* buffer) { draw_plane<VScroll::full>(which, line, buffer); }

void render_plane_vscroll2(int32_t which, int32_t line, uint8_t* buffer) {
  draw_plane<VScroll::two_cell>(which, line, buffer);
}

void render_plane_interlace(int32_t which, int32_t line, uint8_t* buffer) {
  draw_plane<VScroll::interlace>(which, line, buffer);
}

// The window does not scroll; its name-table rows are 64 cells (128 bytes)
// wide in H40 and 32 cells (64 bytes) in H32.
template <bool Interlace>
static void draw_window(int32_t line, uint8_t* buffer) {
  const uint32_t columns = line_columns();
  const uint32_t left = std::min<uint32_t>(layer_columns[1].left, columns);
  const uint32_t right = std::min<uint32_t>(layer_columns[1].right, columns);
  const uint32_t shift = h40() ? 7 : 6;
  const uint32_t row_start = window_base + ((static_cast<uint32_t>(line) >> 3) << shift);
  const uint32_t y = Interlace ? (line & 7) * 2 + odd_field() : line & 7;
  for (uint32_t c = left; c < right; ++c)
    draw_column<Interlace>(buffer + LINE_BUF_MARGIN + 16 * c, read_pair(row_start + 4 * c), y);
}

void render_window(int32_t line, uint8_t* buffer) { draw_window<false>(line, buffer); }
void render_window_interlace(int32_t line, uint8_t* buffer) { draw_window<true>(line, buffer); }
