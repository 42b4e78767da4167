// Save-state files: the layout, the save, the load with its checks and the
// refresh of everything derived from the loaded state.
//
// A save builds the whole decompressed image (STATE_SIZE bytes, written
// field by field at fixed offsets, little-endian) and writes it through the
// safe-write helper as one gzip stream. A load reads and checks the whole
// file into a buffer first and only then applies it, so a state is applied
// whole or not at all.
//
// Layout (offset, size, content):
//        0      4  magic "FSVQ"
//        4  65536  work RAM as held (host-order words)
//    65540   8192  Z80 RAM
//    73732      8  Z80 latches: busreq, reset line, busack, irq pending (1 each), bank (4)
//    73740     16  I/O chip registers
//    73756   1024  sprite-table mirror
//    74780  65536  VRAM as held (host-order words)
//   140316    256  CRAM, VSRAM: 64 16-bit entries each
//   140572     32  VDP registers
//   140604     65  VDP command state, status, register-derived values, counters, v_counter
//   140669    515  FM register shadow of both parts, address latches, status
//   141184      1  reserved (0)
//   141185     40  FM timers A and B, five 32-bit fields each
//   141225      8  viewport height, width
//   141233     70  68000: D0-D7, A0-A7, PC (4 each), SR (2)
//   141303     96  24 Z80 values (4 each)
#include "saves/saves.h"

#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "frontend/osd.h"
#include "machine/io.h"
#include "machine/machine.h"
#include "machine/z80_control.h"
#include "saves/safe_file.h"
#include "saves/state_regs.h"
#include "sound/sound.h"
#include "sound/ym2612.h"
#include "video/bitmap.h"
#include "video/vdp.h"

// ---------------------------------------------------------------------------
// Layout

enum StateField : int32_t {
  F_MAGIC,
  F_WORK_RAM,
  F_Z80_RAM,
  F_Z80_BUSREQ,
  F_Z80_RESET_LINE,
  F_Z80_BUSACK,
  F_Z80_IRQ_PENDING,
  F_Z80_BANK,
  F_IO_REG,
  F_SPRITE_TABLE_CACHE,
  F_VRAM,
  F_CRAM,
  F_VSRAM,
  F_VDP_REG,
  F_VDP_ADDR,
  F_VDP_ADDR_LATCH,
  F_VDP_CODE,
  F_VDP_CMD_PENDING,
  F_VDP_RESERVED_16,
  F_VDP_STATUS,
  F_PLANE_A_BASE,
  F_PLANE_B_BASE,
  F_WINDOW_BASE,
  F_SPRITE_TABLE_BASE,
  F_HSCROLL_BASE,
  F_SPRITE_TABLE_BASE_MASK,
  F_SPRITE_TABLE_INDEX_MASK,
  F_BACKDROP_INDEX,
  F_PLANE_ROW_SHIFT,
  F_PLANE_COL_MASK,
  F_PLANE_HEIGHT_MASK,
  F_PLANE_ROW_MASK,
  F_HINT_PENDING,
  F_VINT_PENDING,
  F_HINT_COUNTER,
  F_DMA_FILL_PENDING,
  F_INTERLACE_DOUBLE,
  F_VISIBLE_LINES,
  F_V_COUNTER,
  F_VDP_RESERVED_32,
  F_FM_REGS_0,
  F_FM_REGS_1,
  F_FM_ADDR_LATCH,
  F_FM_STATUS,
  F_RESERVED,
  F_TIMER_A_RUNNING,
  F_TIMER_A_FLAG_ENABLE,
  F_TIMER_A_COUNT_US,
  F_TIMER_A_PERIOD_US,
  F_TIMER_A_VALUE,
  F_TIMER_B_RUNNING,
  F_TIMER_B_FLAG_ENABLE,
  F_TIMER_B_COUNT_US,
  F_TIMER_B_PERIOD_US,
  F_TIMER_B_VALUE,
  F_VIEWPORT_H,
  F_VIEWPORT_W,
  F_M68K_D,
  F_M68K_A,
  F_M68K_PC,
  F_M68K_SR,
  F_Z80_VALUES,
  F_COUNT
};

struct FieldPlace {
  int32_t offset;
  int32_t size;
};

// One row per field, in file order.
static constexpr FieldPlace STATE_LAYOUT[F_COUNT] = {
    {0, 4},          {4, 65536},      {65540, 8192},   {73732, 1},      {73733, 1},      {73734, 1},
    {73735, 1},      {73736, 4},      {73740, 16},     {73756, 1024},   {74780, 65536},  {140316, 128},
    {140444, 128},   {140572, 32},    {140604, 2},     {140606, 2},     {140608, 1},     {140609, 1},
    {140610, 2},     {140612, 2},     {140614, 2},     {140616, 2},     {140618, 2},     {140620, 2},
    {140622, 2},     {140624, 2},     {140626, 2},     {140628, 1},     {140629, 1},     {140630, 1},
    {140631, 2},     {140633, 4},     {140637, 4},     {140641, 4},     {140645, 4},     {140649, 4},
    {140653, 4},     {140657, 4},     {140661, 4},     {140665, 4},     {140669, 256},   {140925, 256},
    {141181, 2},     {141183, 1},     {141184, 1},     {141185, 4},     {141189, 4},     {141193, 4},
    {141197, 4},     {141201, 4},     {141205, 4},     {141209, 4},     {141213, 4},     {141217, 4},
    {141221, 4},     {141225, 4},     {141229, 4},     {141233, 32},    {141265, 32},    {141297, 4},
    {141301, 2},     {141303, 96},
};

// The rows leave no gap and end exactly at STATE_SIZE.
static constexpr bool layout_is_contiguous() {
  for (int32_t f = 1; f < F_COUNT; ++f)
    if (STATE_LAYOUT[f].offset != STATE_LAYOUT[f - 1].offset + STATE_LAYOUT[f - 1].size) return false;
  return STATE_LAYOUT[0].offset == 0 && STATE_LAYOUT[F_COUNT - 1].offset + STATE_LAYOUT[F_COUNT - 1].size == STATE_SIZE;
}
static_assert(layout_is_contiguous());

enum class Direction { SAVE, LOAD };

template <typename T>
static void store_le(uint8_t* p, T value) {
  using U = std::make_unsigned_t<T>;
  const U u = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

template <typename T>
static T load_le(const uint8_t* p) {
  using U = std::make_unsigned_t<T>;
  U u = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | static_cast<U>(p[i]) << (8 * i));
  return static_cast<T>(u);
}

// One scalar field: its width must be the width of its place in the file.
template <Direction D, StateField F, typename T>
static void field(uint8_t* image, T& value) {
  static_assert(std::is_integral_v<T> && STATE_LAYOUT[F].size == sizeof(T));
  uint8_t* p = image + STATE_LAYOUT[F].offset;
  if constexpr (D == Direction::SAVE)
    store_le(p, value);
  else
    value = load_le<T>(p);
}

// An array field, element by element.
template <Direction D, StateField F, typename T, std::size_t N>
static void array(uint8_t* image, T (&values)[N]) {
  static_assert(std::is_integral_v<T> && STATE_LAYOUT[F].size == sizeof(T) * N);
  uint8_t* p = image + STATE_LAYOUT[F].offset;
  for (std::size_t i = 0; i < N; ++i, p += sizeof(T)) {
    if constexpr (D == Direction::SAVE)
      store_le(p, values[i]);
    else
      values[i] = load_le<T>(p);
  }
}

// One FM timer's five fields, which follow its running flag in the file.
template <Direction D, StateField RUNNING>
static void timer_fields(uint8_t* image, FmTimer& t) {
  field<D, RUNNING>(image, t.running);
  field<D, static_cast<StateField>(RUNNING + 1)>(image, t.flag_enable);
  field<D, static_cast<StateField>(RUNNING + 2)>(image, t.count_us);
  field<D, static_cast<StateField>(RUNNING + 3)>(image, t.period_us);
  field<D, static_cast<StateField>(RUNNING + 4)>(image, t.value);
}

// Every global of the file between the magic and the viewport, as held.
template <Direction D>
static void global_fields(uint8_t* image) {
  array<D, F_WORK_RAM>(image, work_ram);
  array<D, F_Z80_RAM>(image, z80_ram);
  field<D, F_Z80_BUSREQ>(image, z80_busreq);
  field<D, F_Z80_RESET_LINE>(image, z80_reset_line);
  field<D, F_Z80_BUSACK>(image, z80_busack);
  field<D, F_Z80_IRQ_PENDING>(image, z80_irq_pending);
  field<D, F_Z80_BANK>(image, z80_bank);
  array<D, F_IO_REG>(image, io_reg);
  array<D, F_SPRITE_TABLE_CACHE>(image, sprite_table_cache);
  array<D, F_VRAM>(image, vram);
  array<D, F_CRAM>(image, cram);
  array<D, F_VSRAM>(image, vsram);
  array<D, F_VDP_REG>(image, vdp_reg);
  field<D, F_VDP_ADDR>(image, vdp_addr);
  field<D, F_VDP_ADDR_LATCH>(image, vdp_addr_latch);
  field<D, F_VDP_CODE>(image, vdp_code);
  field<D, F_VDP_CMD_PENDING>(image, vdp_cmd_pending);
  field<D, F_VDP_RESERVED_16>(image, vdp_reserved_16);
  field<D, F_VDP_STATUS>(image, vdp_status);
  field<D, F_PLANE_A_BASE>(image, plane_a_base);
  field<D, F_PLANE_B_BASE>(image, plane_b_base);
  field<D, F_WINDOW_BASE>(image, window_base);
  field<D, F_SPRITE_TABLE_BASE>(image, sprite_table_base);
  field<D, F_HSCROLL_BASE>(image, hscroll_base);
  field<D, F_SPRITE_TABLE_BASE_MASK>(image, sprite_table_base_mask);
  field<D, F_SPRITE_TABLE_INDEX_MASK>(image, sprite_table_index_mask);
  field<D, F_BACKDROP_INDEX>(image, backdrop_index);
  field<D, F_PLANE_ROW_SHIFT>(image, plane_row_shift);
  field<D, F_PLANE_COL_MASK>(image, plane_col_mask);
  field<D, F_PLANE_HEIGHT_MASK>(image, plane_height_mask);
  field<D, F_PLANE_ROW_MASK>(image, plane_row_mask);
  field<D, F_HINT_PENDING>(image, hint_pending);
  field<D, F_VINT_PENDING>(image, vint_pending);
  field<D, F_HINT_COUNTER>(image, hint_counter);
  field<D, F_DMA_FILL_PENDING>(image, dma_fill_pending);
  field<D, F_INTERLACE_DOUBLE>(image, interlace_double);
  field<D, F_VISIBLE_LINES>(image, visible_lines);
  field<D, F_V_COUNTER>(image, v_counter);
  field<D, F_VDP_RESERVED_32>(image, vdp_reserved_32);
  array<D, F_FM_REGS_0>(image, fm_regs[0]);
  array<D, F_FM_REGS_1>(image, fm_regs[1]);
  array<D, F_FM_ADDR_LATCH>(image, fm_addr_latch);
  field<D, F_FM_STATUS>(image, fm_status);
  timer_fields<D, F_TIMER_A_RUNNING>(image, fm_timers[0]);
  timer_fields<D, F_TIMER_B_RUNNING>(image, fm_timers[1]);
}

template <Direction D>
static void cpu_fields(uint8_t* image, StateM68kRegs& m68k, StateZ80Regs& z80) {
  array<D, F_M68K_D>(image, m68k.d);
  array<D, F_M68K_A>(image, m68k.a);
  field<D, F_M68K_PC>(image, m68k.pc);
  field<D, F_M68K_SR>(image, m68k.sr);
  array<D, F_Z80_VALUES>(image, z80.v);
}

// ---------------------------------------------------------------------------
// Checks and repairs of a loaded state (a file is outside input)

static bool viewport_is_possible(int32_t w, int32_t h) { return (w == 256 || w == 320) && (h == 224 || h == 240); }

// The longest timer periods (value 0), in microseconds: a timer's count and
// period never exceed them, and bounding both keeps the per-line count from
// overflowing.
static constexpr int32_t TIMER_A_LONGEST_US = static_cast<int32_t>(1024 * 72 / static_cast<double>(FM_TIMER_CLOCK_MHZ));
static constexpr int32_t TIMER_B_LONGEST_US = static_cast<int32_t>(256 * 1152 / static_cast<double>(FM_TIMER_CLOCK_MHZ));
static_assert(TIMER_A_LONGEST_US == 19223 && TIMER_B_LONGEST_US == 76895);

static int32_t clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

static void bound_timer(FmTimer& t, int32_t longest_us, int32_t value_mask) {
  t.count_us = clamp(t.count_us, 0, longest_us);
  t.period_us = clamp(t.period_us, 0, longest_us);
  t.value &= value_mask;
}

// Only values a running machine can hold: the bank register keeps bits
// 15-23, the FM status bits 0 and 1, the timers their ranges.
static void bound_loaded_globals() {
  z80_bank &= 0xFF8000;
  fm_status &= 3;
  bound_timer(fm_timers[0], TIMER_A_LONGEST_US, 0x3FF);
  bound_timer(fm_timers[1], TIMER_B_LONGEST_US, 0xFF);
}

// ---------------------------------------------------------------------------
// Bringing the FM chip to the loaded register shadow

// Each part's registers in the order they go back to the chip: the
// frequency-high halves (latched) before the low halves that take them in,
// and neither the timer registers nor key-on (0x24-0x28).
static constexpr std::array<uint8_t, 219> fm_replay_order() {
  std::array<uint8_t, 219> order{};
  std::size_t n = 0;
  for (int r = 0x20; r <= 0x23; ++r) order[n++] = static_cast<uint8_t>(r);
  for (int r = 0x29; r <= 0x9F; ++r) order[n++] = static_cast<uint8_t>(r);
  for (int base : {0xA4, 0xA0, 0xAC, 0xA8})
    for (int r = base; r < base + 4; ++r) order[n++] = static_cast<uint8_t>(r);
  for (int r = 0xB0; r <= 0xFF; ++r) order[n++] = static_cast<uint8_t>(r);
  return order;
}
static constexpr std::array<uint8_t, 219> FM_REPLAY_ORDER = fm_replay_order();
static_assert(FM_REPLAY_ORDER.back() == 0xFF);

static void fm_replay_shadow() {
  for (uint32_t part = 0; part < 2; ++part) {
    for (uint8_t reg : FM_REPLAY_ORDER) {
      ym2612_write(0, part * 2, reg);
      ym2612_write(0, part * 2 + 1, fm_regs[part][reg]);
    }
  }
  ym2612_write(0, 0, fm_addr_latch[0]);
  ym2612_write(0, 2, fm_addr_latch[1]);
}

// ---------------------------------------------------------------------------
// Files

std::string state_file_name(int32_t slot) {
  return std::string(rom_basename, strnlen(rom_basename, ROM_BASENAME_SIZE)) + ".gs" + std::to_string(slot);
}

int32_t state_save(int32_t slot) {
  const std::string name = state_file_name(slot);
  std::fprintf(stderr, "%s\n", name.c_str());

  std::vector<uint8_t> image(STATE_SIZE, 0);
  uint8_t* p = image.data();
  uint32_t magic = STATE_MAGIC;
  field<Direction::SAVE, F_MAGIC>(p, magic);
  global_fields<Direction::SAVE>(p);
  field<Direction::SAVE, F_VIEWPORT_H>(p, bitmap.viewport.h);
  field<Direction::SAVE, F_VIEWPORT_W>(p, bitmap.viewport.w);
  StateM68kRegs m68k = state_m68k_pack();
  StateZ80Regs z80 = state_z80_pack();  // from the selected engine, even with the Z80 off
  cpu_fields<Direction::SAVE>(p, m68k, z80);

  std::fputs("Saving\n", stderr);
  if (safe_file_write_gz(name, image.data(), image.size()) != SAFE_FILE_OK) return -1;
  if (slot >= 1) osd_message_add(("Saved to " + name).c_str(), STATE_MESSAGE_DURATION);
  return 0;
}

// Reads the decompressed image after the magic. False when the stream ends
// early or does not decompress; reading one byte beyond the layout makes
// zlib check the stream's trailer, so a damaged stream is caught even when
// the layout's bytes came out.
static bool read_image(gzFile stream, std::vector<uint8_t>& image) {
  const unsigned rest = static_cast<unsigned>(STATE_SIZE - 4);
  if (gzread(stream, image.data() + 4, rest) != static_cast<int>(rest)) return false;
  uint8_t beyond = 0;
  return gzread(stream, &beyond, 1) >= 0;
}

static void apply_image(uint8_t* image) {
  global_fields<Direction::LOAD>(image);
  bound_loaded_globals();

  Bitmap& b = bitmap;
  const int32_t old_w = b.viewport.w, old_h = b.viewport.h, old_changed = b.viewport.size_changed;
  field<Direction::LOAD, F_VIEWPORT_H>(image, b.viewport.h);
  field<Direction::LOAD, F_VIEWPORT_W>(image, b.viewport.w);

  StateM68kRegs m68k{};
  StateZ80Regs z80{};
  cpu_fields<Direction::LOAD>(image, m68k, z80);
  state_m68k_unpack(m68k);
  state_z80_unpack(z80);

  // Every register-derived value (the picture size included) from the
  // loaded registers, all tiles dirty, the palette refreshed. A changed
  // picture size then keeps the old size in prev_* for the front-end.
  vdp_state_loaded();
  b.viewport.size_changed = old_changed;
  if (b.viewport.h != old_h) {
    b.viewport.prev_h = old_h;
    b.viewport.size_changed = 1;
  }
  if (b.viewport.w != old_w) {
    b.viewport.prev_w = old_w;
    b.viewport.size_changed = 1;
  }
}

int32_t state_load(int32_t slot, int32_t probe) {
  const std::string name = state_file_name(slot);
  gzFile stream = gzopen(name.c_str(), "rb");
  if (stream == nullptr) return -1;
  std::vector<uint8_t> image(STATE_SIZE, 0);
  uint32_t magic = 0;
  if (gzread(stream, image.data(), 4) == 4) field<Direction::LOAD, F_MAGIC>(image.data(), magic);
  if (magic != STATE_MAGIC || probe) {
    gzclose(stream);
    return magic == STATE_MAGIC ? 0 : -1;
  }
  const bool complete = read_image(stream, image);
  gzclose(stream);
  if (!complete) return -1;
  int32_t w = 0, h = 0;
  field<Direction::LOAD, F_VIEWPORT_W>(image.data(), w);
  field<Direction::LOAD, F_VIEWPORT_H>(image.data(), h);
  if (!viewport_is_possible(w, h)) return -1;

  apply_image(image.data());
  // The chip's instruments follow the loaded shadow. Not for the engine
  // switch's slot: the chip itself was never changed there.
  if (slot >= 1 && sound_state.enabled && ym2612_chips != nullptr) fm_replay_shadow();
  if (slot >= 1) osd_message_add(("Loaded from " + name).c_str(), STATE_MESSAGE_DURATION);
  return 0;
}

void state_delete(int32_t slot) { ::unlink(state_file_name(slot).c_str()); }
