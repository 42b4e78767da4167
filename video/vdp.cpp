// The VDP's ports: the two-word command state machine on the control port,
// register writes and their side effects, data-port access to VRAM, CRAM and
// VSRAM with auto-increment, the three DMA kinds, the status word and the HV
// counter.
//
//   vdp_ctrl_write --> vdp_reg_write            (register write)
//                  \-> command words --> vdp_dma_68k / vdp_dma_copy / arm fill
//   vdp_data_write --> VRAM / CRAM / VSRAM --> fill (when armed)
//
// Each VRAM change marks its tile row for the renderer's pattern cache; each
// CRAM change reaches the output palette through palette_update.
#include "video/vdp.h"

#include <array>
#include <cstring>

#include "machine/m68k_bus.h"
#include "machine/machine.h"

alignas(16) uint8_t vram[VRAM_SIZE];
alignas(16) uint16_t cram[CRAM_ENTRIES];
alignas(16) uint16_t vsram[VSRAM_ENTRIES];
alignas(16) uint8_t sprite_table_cache[SPRITE_TABLE_CACHE_SIZE];

uint8_t vdp_reg[VDP_REG_COUNT];
uint8_t vdp_code;
uint16_t vdp_addr;
uint16_t vdp_addr_latch;
uint8_t vdp_cmd_pending;
int32_t dma_fill_pending;

uint16_t vdp_status;
int32_t hint_pending;
int32_t vint_pending;
int32_t hint_counter;
int32_t visible_lines = 224;
int32_t interlace_double;

uint16_t plane_a_base;
uint16_t window_base;
uint16_t plane_b_base;
uint16_t sprite_table_base_mask = 0xFE00;
uint16_t sprite_table_index_mask = 0x01FF;
uint16_t sprite_table_base;
uint8_t backdrop_index;
uint16_t hscroll_base;
uint8_t plane_row_shift = 6;
uint8_t plane_col_mask = 31;
uint32_t plane_row_mask = 0x1FC0;
uint16_t plane_height_mask = 255;

uint8_t tile_dirty_rows[VDP_TILE_COUNT];
uint16_t dirty_tiles[VDP_TILE_COUNT];
uint16_t dirty_tile_count;

alignas(16) uint8_t pattern_cache[PATTERN_CACHE_SIZE];

PaletteUpdateFn palette_update = nullptr;

uint16_t vdp_reserved_16;
uint32_t vdp_reserved_32;

// ---------------------------------------------------------------------------
// Counter tables

// One line is 487 68000 cycles; the H counter is looked up by the cycle
// within the line.
static constexpr int32_t CYCLES_PER_LINE = 487;

// The V counter runs 0x00-0xEA and then jumps back to 0xE5 for the rest of
// the 262-line frame.
static constexpr std::array<uint8_t, 262> build_vcounter_table() {
  std::array<uint8_t, 262> t{};
  for (int v = 0; v < 262; ++v) t[v] = static_cast<uint8_t>(v <= 0xEA ? v : v - 6);
  return t;
}

// The H counter counts pixel-clock pairs: 171 per line in H32 (342 / 2),
// 211 in H40, with the jump across H-blank (0x93 -> 0xE9, 0xB6 -> 0xE4).
static constexpr std::array<uint8_t, 488> build_hcounter_table(int32_t clocks, int32_t last, int32_t jump) {
  std::array<uint8_t, 488> t{};
  for (int32_t i = 0; i < 488; ++i) {
    int32_t k = i * clocks / 975;
    t[i] = static_cast<uint8_t>(k <= last ? k : k + jump);
  }
  return t;
}

extern const std::array<uint8_t, 262> vcounter_table = build_vcounter_table();
extern const std::array<uint8_t, 488> hcounter_table_h32 = build_hcounter_table(342, 0x93, 0x55);
extern const std::array<uint8_t, 488> hcounter_table_h40 = build_hcounter_table(422, 0xB6, 0x2D);

static_assert(build_hcounter_table(342, 0x93, 0x55)[421] == 0x93);
static_assert(build_hcounter_table(342, 0x93, 0x55)[422] == 0xE9);
static_assert(build_hcounter_table(422, 0xB6, 0x2D)[422] == 0xB6);
static_assert(build_hcounter_table(422, 0xB6, 0x2D)[423] == 0xE4);

// ---------------------------------------------------------------------------
// Helpers

static uint16_t load_word(const uint8_t* base, uint32_t index) {
  uint16_t w;
  std::memcpy(&w, base + index, 2);
  return w;
}

static void store_word(uint8_t* base, uint32_t index, uint16_t w) { std::memcpy(base + index, &w, 2); }

static void call_palette(int32_t slot, uint16_t packed) {
  if (palette_update) palette_update(slot, packed & 0x1FF);
}

// All 64 slots in order, then the backdrop slot again with its own colour.
static void refresh_palette() {
  if (!palette_update) return;
  for (int32_t n = 0; n < 64; ++n) call_palette(n, cram[n]);
  call_palette(0, cram[backdrop_index & 0x3F]);
}

static uint32_t dma_length() {
  uint32_t len = vdp_reg[19] | (uint32_t{vdp_reg[20]} << 8);
  return len ? len : 0x10000;
}

static bool h40() { return vdp_reg[12] & 1; }

void vdp_mark_dirty(uint32_t address) {
  uint32_t tile = (address >> 5) & (VDP_TILE_COUNT - 1);
  // The count check only matters for a loaded state whose list and masks disagree.
  if (tile_dirty_rows[tile] == 0 && dirty_tile_count < VDP_TILE_COUNT)
    dirty_tiles[dirty_tile_count++] = static_cast<uint16_t>(tile);
  tile_dirty_rows[tile] |= static_cast<uint8_t>(1u << ((address >> 2) & 7));
}

void vdp_mark_all_dirty() {
  for (uint32_t t = 0; t < VDP_TILE_COUNT; ++t) {
    dirty_tiles[t] = static_cast<uint16_t>(t);
    tile_dirty_rows[t] = 0xFF;
  }
  dirty_tile_count = VDP_TILE_COUNT;
}

// ---------------------------------------------------------------------------
// Register-derived values. Each takes the register value it depends on, so a
// register write can compute them from the new value before storing it.

static void derive_window_base(uint8_t r3) {
  window_base = static_cast<uint16_t>((r3 << 10) & 0xF800);
  if (h40()) window_base &= 0xF000;
}

static void derive_sprite_table(uint8_t r5) {
  sprite_table_base_mask = h40() ? 0xFC00 : 0xFE00;
  sprite_table_index_mask = h40() ? 0x03FF : 0x01FF;
  sprite_table_base = static_cast<uint16_t>((r5 << 9) & sprite_table_base_mask);
}

static void derive_plane_size(uint8_t r16) {
  plane_row_shift = plane_row_shift_table[r16 & 3];
  plane_col_mask = plane_col_mask_table[r16 & 3];
  plane_row_mask = plane_row_mask_table[r16 & 3];
  plane_height_mask = plane_height_mask_table[(r16 >> 4) & 3];
}

static void set_viewport_h(int32_t h) {
  if (bitmap.viewport.h != h) {
    bitmap.viewport.h = h;
    bitmap.viewport.size_changed = 1;
  }
}

static void set_viewport_w(int32_t w) {
  if (bitmap.viewport.w != w) {
    bitmap.viewport.w = w;
    bitmap.viewport.size_changed = 1;
  }
}

void vdp_reg_write(uint32_t reg, uint32_t value) {
  reg &= 0x1F;
  uint8_t v = static_cast<uint8_t>(value);
  switch (reg) {
    case 0:  // H interrupt enable: the level follows only while an H interrupt is pending
      if (hint_pending) m68k_set_irq((v & 0x10) ? HINT_LEVEL : 0);
      break;
    case 1:  // V interrupt enable (same rule), 240-line mode
      if (vint_pending) m68k_set_irq((v & 0x20) ? VINT_LEVEL : 0);
      visible_lines = (v & 0x08) ? 240 : 224;
      if ((v ^ vdp_reg[1]) & 0x08) {
        bitmap.viewport.h = visible_lines;
        bitmap.viewport.size_changed = 1;
      }
      break;
    case 2:
      plane_a_base = static_cast<uint16_t>((v << 10) & 0xE000);
      break;
    case 3:
      derive_window_base(v);
      break;
    case 4:
      plane_b_base = static_cast<uint16_t>((v << 13) & 0xFFFF);
      break;
    case 5:
      derive_sprite_table(v);
      break;
    case 7:
      v &= 0x3F;
      if (v != backdrop_index) {
        backdrop_index = v;
        call_palette(0, cram[v]);
      }
      break;
    case 12: {
      uint8_t old = vdp_reg[12];
      if ((v ^ old) & 0x01) {
        bitmap.viewport.w = (v & 1) ? 320 : 256;
        bitmap.viewport.size_changed = 1;
      }
      if ((v ^ old) & 0x08) {
        vdp_reg[12] = v;  // the palette callback reads the shadow/highlight bit
        refresh_palette();
      }
      interlace_double = (v & 0x06) == 0x06;
      vdp_reg[12] = v;
      derive_window_base(vdp_reg[3]);
      derive_sprite_table(vdp_reg[5]);
      break;
    }
    case 13:
      hscroll_base = static_cast<uint16_t>((v << 10) & 0xFFFF);
      break;
    case 16:
      derive_plane_size(v);
      break;
    default:
      break;
  }
  vdp_reg[reg] = v;
}

void vdp_recompute_derived() {
  vdp_reg[7] &= 0x3F;
  for (auto& c : cram) c &= 0x1FF;
  plane_a_base = static_cast<uint16_t>((vdp_reg[2] << 10) & 0xE000);
  derive_window_base(vdp_reg[3]);
  plane_b_base = static_cast<uint16_t>((vdp_reg[4] << 13) & 0xFFFF);
  derive_sprite_table(vdp_reg[5]);
  backdrop_index = vdp_reg[7];
  hscroll_base = static_cast<uint16_t>((vdp_reg[13] << 10) & 0xFFFF);
  derive_plane_size(vdp_reg[16]);
  visible_lines = (vdp_reg[1] & 0x08) ? 240 : 224;
  interlace_double = (vdp_reg[12] & 0x06) == 0x06;
  set_viewport_w(h40() ? 320 : 256);
  set_viewport_h(visible_lines);
  if (dirty_tile_count > VDP_TILE_COUNT) dirty_tile_count = VDP_TILE_COUNT;
}

void vdp_state_loaded() {
  vdp_recompute_derived();
  vdp_mark_all_dirty();
  refresh_palette();
}

// ---------------------------------------------------------------------------
// Data port

//  CRAM word as written:  ---- BBB- GGG- RRR-
//  packed (cram[n]):      B in bits 0-2, G in 3-5, R in 6-8
static uint16_t pack_color(uint16_t v) {
  uint16_t c = v & 0x0EEE;
  return static_cast<uint16_t>(((c >> 1) & 7) << 6 | ((c >> 5) & 7) << 3 | ((c >> 9) & 7));
}

static uint16_t unpack_color(uint16_t p) {
  return static_cast<uint16_t>(((p >> 6) & 7) << 1 | ((p >> 3) & 7) << 5 | (p & 7) << 9);
}

static void write_vram(uint16_t a, uint16_t v) {
  if (a & 1) v = static_cast<uint16_t>((v << 8) | (v >> 8));
  if ((a & sprite_table_base_mask) == sprite_table_base) {
    uint32_t offset = (a & sprite_table_index_mask & ~1u) & (SPRITE_TABLE_CACHE_SIZE - 2);
    store_word(sprite_table_cache, offset, v);
  }
  uint32_t even = a & ~1u;
  if (load_word(vram, even) == v) return;
  store_word(vram, even, v);
  vdp_mark_dirty(a);
}

static void write_cram(uint16_t a, uint16_t v) {
  uint32_t n = (a >> 1) & 0x3F;
  uint16_t p = pack_color(v);
  if (cram[n] == p) return;
  cram[n] = p;
  if (!palette_update) return;
  if (n == backdrop_index) call_palette(0, p);
  // Slot 0 shows the backdrop, so entry 0 reaches it only as the backdrop entry.
  if (n != 0 || backdrop_index == 0) call_palette(static_cast<int32_t>(n), p);
}

// The fill writes VRAM whatever the command's target; it leaves the
// sprite-table mirror alone.
static void run_fill(uint16_t v) {
  uint8_t fill = static_cast<uint8_t>(v >> 8);
  uint32_t len = dma_length();
  for (uint32_t i = 0; i < len; ++i) {
    vram[vdp_addr] = fill;
    vdp_mark_dirty(vdp_addr);
    vdp_addr = static_cast<uint16_t>(vdp_addr + vdp_reg[15]);
  }
  dma_fill_pending = 0;
}

void vdp_data_write(uint16_t value) {
  vdp_cmd_pending = 0;
  uint16_t a = vdp_addr;
  switch (vdp_code & 0x0F) {
    case 1:
      write_vram(a, value);
      break;
    case 3:
      write_cram(a, value);
      break;
    case 5:
      vsram[(a >> 1) & 0x3F] = value;
      break;
    default:
      break;
  }
  vdp_addr = static_cast<uint16_t>(vdp_addr + vdp_reg[15]);
  if (dma_fill_pending) run_fill(value);
}

uint16_t vdp_data_read() {
  vdp_cmd_pending = 0;
  uint16_t a = vdp_addr;
  uint16_t result = 0;
  switch (vdp_code & 0x0F) {
    case 0:
      result = load_word(vram, a & ~1u);
      break;
    case 4:
      result = vsram[(a >> 1) & 0x3F];
      break;
    case 8:
      result = unpack_color(cram[(a >> 1) & 0x3F]);
      break;
    default:
      break;
  }
  vdp_addr = static_cast<uint16_t>(vdp_addr + vdp_reg[15]);
  return result;
}

// ---------------------------------------------------------------------------
// DMA

void vdp_dma_68k() {
  uint32_t len = dma_length();
  uint32_t s = (uint32_t{vdp_reg[23] & 0x7Fu} << 17) | (uint32_t{vdp_reg[22]} << 9) | (uint32_t{vdp_reg[21]} << 1);
  for (uint32_t i = 0; i < len; ++i) {
    uint16_t w = static_cast<uint16_t>(m68k_dma_read16(s));
    s = (s & 0xFE0000) | ((s + 2) & 0x1FFFF);  // the source wraps inside its 128 KB block
    vdp_data_write(w);
  }
  vdp_reg[19] = 0;
  vdp_reg[20] = 0;
  vdp_reg[21] = static_cast<uint8_t>(s >> 1);
  vdp_reg[22] = static_cast<uint8_t>(s >> 9);
  vdp_reg[23] = static_cast<uint8_t>((vdp_reg[23] & 0x80) | ((s >> 17) & 0x7F));
}

void vdp_dma_copy() {
  uint32_t len = dma_length();
  uint32_t s = vdp_reg[21] | (uint32_t{vdp_reg[22]} << 8);
  for (uint32_t i = 0; i < len; ++i) {
    vram[vdp_addr] = vram[s];
    vdp_mark_dirty(vdp_addr);
    s = (s + 1) & 0xFFFF;
    vdp_addr = static_cast<uint16_t>(vdp_addr + vdp_reg[15]);
  }
  vdp_reg[19] = 0;
  vdp_reg[20] = 0;
}

// ---------------------------------------------------------------------------
// Control port

//  first word:   10-R RRRR DDDD DDDD   register write (R register, D value)
//                CCAA AAAA AAAA AAAA   command: code bits 0-1, address bits 0-13
//  second word:  ---- ---- CCCC --AA   code bits 2-5, address bits 14-15
void vdp_ctrl_write(uint16_t value) {
  if (!vdp_cmd_pending) {
    if ((value & 0xC000) == 0x8000)
      vdp_reg_write((value >> 8) & 0x1F, value & 0xFF);
    else
      vdp_cmd_pending = 1;
    vdp_code = static_cast<uint8_t>((vdp_code & 0x3C) | (value >> 14));
    vdp_addr = static_cast<uint16_t>((vdp_addr_latch & 0xC000) | (value & 0x3FFF));
    return;
  }

  vdp_addr = static_cast<uint16_t>((vdp_addr & 0x3FFF) | ((value & 3) << 14));
  vdp_code = static_cast<uint8_t>((vdp_code & 3) | ((value >> 2) & 0x3C));
  vdp_cmd_pending = 0;
  vdp_addr_latch = vdp_addr & 0xC000;

  if ((vdp_code & 0x20) && (vdp_reg[1] & 0x10)) {
    switch (vdp_reg[23] >> 6) {
      case 0:
      case 1:
        vdp_dma_68k();
        break;
      case 2:
        dma_fill_pending = 1;
        break;
      case 3:
        vdp_dma_copy();
        break;
    }
  }
}

uint16_t vdp_ctrl_read() {
  vdp_cmd_pending = 0;
  vdp_status = static_cast<uint16_t>(((vdp_status & ~VDP_STATUS_COLLISION) | VDP_STATUS_FIFO_EMPTY) ^ VDP_STATUS_HBLANK);
  return static_cast<uint16_t>((vdp_status & 0x03BF) | VDP_STATUS_FIXED_BITS);
}

// V from the frame step's line, H from the 68000 cycles run so far in the
// slice. Both indices are brought into their tables: a count past the end of
// the line (a slice's overshoot) wraps, and a line number from a loaded state
// that lies outside the frame wraps too.
uint16_t vdp_hv_read() {
  int32_t c = m68k_slice_cycles() % CYCLES_PER_LINE;
  if (c < 0) c += CYCLES_PER_LINE;
  int32_t v = v_counter % 262;
  if (v < 0) v += 262;
  uint8_t h = h40() ? hcounter_table_h40[c] : hcounter_table_h32[c];
  return static_cast<uint16_t>((vcounter_table[v] << 8) | h);
}

void vdp_test_write(uint16_t) {}

// ---------------------------------------------------------------------------
// Life cycle

void vdp_init() {}

void vdp_shutdown() {}

void vdp_reset() {
  std::memset(sprite_table_cache, 0, sizeof sprite_table_cache);
  std::memset(vram, 0, sizeof vram);
  std::memset(cram, 0, sizeof cram);
  std::memset(vsram, 0, sizeof vsram);
  std::memset(vdp_reg, 0, sizeof vdp_reg);
  vdp_status = 0;
  vdp_cmd_pending = 0;
  vdp_code = 0;
  vdp_addr_latch = 0;
  vdp_addr = 0;
  dma_fill_pending = 0;
  hscroll_base = 0;
  sprite_table_base = 0;
  window_base = 0;
  plane_a_base = 0;
  plane_b_base = 0;
  backdrop_index = 0;
  std::memset(tile_dirty_rows, 0, sizeof tile_dirty_rows);
  std::memset(dirty_tiles, 0, sizeof dirty_tiles);
  dirty_tile_count = 0;
  std::memset(pattern_cache, 0, sizeof pattern_cache);
  v_counter = 0;
  hint_pending = 0;
  vint_pending = 0;
  hint_counter = 0;
  interlace_double = 0;
  vdp_reserved_16 = 0;
  vdp_reserved_32 = 0;

  sprite_table_base_mask = 0xFE00;
  sprite_table_index_mask = 0x01FF;
  plane_row_shift = 6;
  plane_col_mask = 31;
  plane_row_mask = 0x1FC0;
  plane_height_mask = 255;
  visible_lines = 224;

  bitmap.viewport.x = 32;
  bitmap.viewport.w = 256;
  bitmap.viewport.h = 224;
  bitmap.viewport.size_changed = 1;
}
