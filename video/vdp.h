// The video display processor's programming interface and state.
//
// The 68000 and Z80 memory maps call the ports (control, data, HV counter);
// the frame step writes the counters, status bits and interrupt flags here
// directly and calls vdp_reset; the renderer reads the memories, registers
// and the values derived from them. Every operation, DMA included, finishes
// inside the port access that starts it: there is no FIFO and no busy bit.
//
// Storage layout: vram and sprite_table_cache hold host-order 16-bit words,
// so VDP byte address a lives at index a ^ 1 and the host word at even index
// a is the VDP word at address a. That only holds on a little-endian host.
//
// CRAM is kept packed (R << 6 | G << 3 | B, 0-511); each colour change is
// passed to the renderer's palette through palette_update. VRAM writes mark
// the changed tile rows so the renderer decodes only those into
// pattern_cache (see render_update_pattern_cache).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "video/bitmap.h"
#include "video/render.h"

static_assert(std::endian::native == std::endian::little,
              "VRAM, the sprite-table mirror and the pattern cache are laid out as little-endian host words");

// ---------------------------------------------------------------------------
// Sizes and constants

inline constexpr std::size_t VRAM_SIZE = 0x10000;          // bytes
inline constexpr std::size_t CRAM_ENTRIES = 64;            // 16-bit words
inline constexpr std::size_t VSRAM_ENTRIES = 64;           // 16-bit words
inline constexpr std::size_t VDP_REG_COUNT = 32;
inline constexpr std::size_t SPRITE_TABLE_CACHE_SIZE = 1024;  // bytes
inline constexpr std::size_t VDP_TILE_COUNT = 2048;        // 32-byte tiles in VRAM
inline constexpr std::size_t PATTERN_CACHE_SIZE = 0x80000;  // 4 orientations x 2048 tiles x 64 bytes

// Stored status word bits (vdp_status).
inline constexpr uint16_t VDP_STATUS_PAL = 0x0001;              // never set
inline constexpr uint16_t VDP_STATUS_HBLANK = 0x0004;           // toggled by every status read
inline constexpr uint16_t VDP_STATUS_VBLANK = 0x0008;           // frame step: first V-blank line .. frame start
inline constexpr uint16_t VDP_STATUS_ODD_FIELD = 0x0010;        // frame step: toggled per frame in interlace mode 2
inline constexpr uint16_t VDP_STATUS_COLLISION = 0x0020;        // never set; cleared by a status read
inline constexpr uint16_t VDP_STATUS_SPRITE_OVERFLOW = 0x0040;  // sprite parser; always reads as 0
inline constexpr uint16_t VDP_STATUS_VINT = 0x0080;             // set with vint_pending, cleared by the level-6 acknowledge
inline constexpr uint16_t VDP_STATUS_FIFO_EMPTY = 0x0200;       // set by every status read
inline constexpr uint16_t VDP_STATUS_FIXED_BITS = 0x4C00;       // ORed into every value read

// 68000 interrupt levels of the two VDP interrupts.
inline constexpr int32_t HINT_LEVEL = 4;
inline constexpr int32_t VINT_LEVEL = 6;

// ---------------------------------------------------------------------------
// Memories

extern uint8_t vram[VRAM_SIZE];                        // VDP byte a at index a ^ 1
extern uint16_t cram[CRAM_ENTRIES];                    // packed colours, 0-511
extern uint16_t vsram[VSRAM_ENTRIES];                  // all 16 bits as written; even = plane A, odd = plane B
extern uint8_t sprite_table_cache[SPRITE_TABLE_CACHE_SIZE];  // mirror of the sprite table, vram's layout

// ---------------------------------------------------------------------------
// Registers and command state

extern uint8_t vdp_reg[VDP_REG_COUNT];   // as last written (register 7: bits 0-5 only)
extern uint8_t vdp_code;                 // access code: bits 0-3 target, bit 5 DMA request
extern uint16_t vdp_addr;                // access address, advanced by register 15 per data access
extern uint16_t vdp_addr_latch;          // address bits 14-15 from the last second command word
extern uint8_t vdp_cmd_pending;          // 1 between the two words of a command
extern int32_t dma_fill_pending;         // 1 while a fill waits for the next data-port write

// ---------------------------------------------------------------------------
// Status, counters and interrupt state (the frame step writes these directly)

extern uint16_t vdp_status;       // stored status word, VDP_STATUS_* bits
extern int32_t hint_pending;      // set by the frame step, cleared by the level-4 acknowledge
extern int32_t vint_pending;      // set by the frame step, cleared by the level-6 acknowledge
extern int32_t hint_counter;      // H-interrupt line counter, reloaded from register 10
extern int32_t visible_lines;     // 224 or 240 (register 1 bit 3): lines drawn; V-blank starts here
extern int32_t interlace_double;  // 1 in interlace mode 2 (register 12 bits 1 and 2 both set)

// ---------------------------------------------------------------------------
// Register-derived values, read by the renderer

extern uint16_t plane_a_base;             // (reg 2 << 10) & 0xE000
extern uint16_t window_base;              // (reg 3 << 10) & 0xF800, & 0xF000 in H40
extern uint16_t plane_b_base;             // (reg 4 << 13) & 0xFFFF
extern uint16_t sprite_table_base_mask;   // 0xFE00 in H32, 0xFC00 in H40
extern uint16_t sprite_table_index_mask;  // 0x01FF in H32, 0x03FF in H40
extern uint16_t sprite_table_base;        // (reg 5 << 9) & sprite_table_base_mask
extern uint8_t backdrop_index;            // reg 7 & 0x3F
extern uint16_t hscroll_base;             // (reg 13 << 10) & 0xFFFF
extern uint8_t plane_row_shift;           // name-table row shift, by reg 16 bits 0-1
extern uint8_t plane_col_mask;            // cells per name-table row - 1, by reg 16 bits 0-1
extern uint32_t plane_row_mask;           // keeps a row offset inside the name table, by reg 16 bits 0-1
extern uint16_t plane_height_mask;        // plane height in pixels - 1, by reg 16 bits 4-5

// Plane size tables, indexed by the 2-bit register 16 fields.
inline constexpr uint8_t plane_row_shift_table[4] = {6, 7, 0, 8};
inline constexpr uint8_t plane_col_mask_table[4] = {31, 63, 31, 127};
inline constexpr uint32_t plane_row_mask_table[4] = {0x1FC0, 0x1FC0, 0x1F80, 0x1F00};
inline constexpr uint16_t plane_height_mask_table[4] = {255, 511, 767, 1023};

// ---------------------------------------------------------------------------
// Dirty-tile bookkeeping, emptied by render_update_pattern_cache

extern uint8_t tile_dirty_rows[VDP_TILE_COUNT];  // bit y: row y of the tile changed since last decoded
extern uint16_t dirty_tiles[VDP_TILE_COUNT];     // tiles with a non-zero mask, once each, by first change
extern uint16_t dirty_tile_count;                // entries in dirty_tiles

// The decoded tiles (layout and update are the renderer's; the storage lives
// with the VDP because vdp_reset clears it together with VRAM).
extern uint8_t pattern_cache[PATTERN_CACHE_SIZE];

// Marks the tile row that holds VDP byte address a (also storage index a).
void vdp_mark_dirty(uint32_t address);

// Marks every row of every tile, in tile order (after a state load).
void vdp_mark_all_dirty();

// ---------------------------------------------------------------------------
// Other state

// The renderer's palette callback: gives palette slot 0-63 the packed colour
// 0-511. Slot 0 always shows the backdrop (CRAM entry backdrop_index). Null
// when no conversion applies; installed by render_init.
using PaletteUpdateFn = void (*)(int32_t slot, uint32_t packed_color);
extern PaletteUpdateFn palette_update;

extern uint16_t vdp_reserved_16;  // carried by save states only
extern uint32_t vdp_reserved_32;  // carried by save states only

// ---------------------------------------------------------------------------
// Counter tables

extern const std::array<uint8_t, 262> vcounter_table;      // by v_counter
extern const std::array<uint8_t, 488> hcounter_table_h32;  // by 68000 cycle within the line
extern const std::array<uint8_t, 488> hcounter_table_h40;

// ---------------------------------------------------------------------------
// Ports (a byte write arrives as the byte repeated in both halves)

void vdp_ctrl_write(uint16_t value);
void vdp_data_write(uint16_t value);
uint16_t vdp_ctrl_read();
uint16_t vdp_data_read();
uint16_t vdp_hv_read();
void vdp_test_write(uint16_t value);

// ---------------------------------------------------------------------------
// Life cycle

void vdp_init();
void vdp_shutdown();
void vdp_reset();

// Recomputes every register-derived value (bases, masks, shift,
// backdrop_index, visible_lines, interlace_double, the viewport's w and h)
// from vdp_reg, and masks stored values back into range. For the save-state
// loader, since a loaded file is outside input. Calls no palette callback.
void vdp_recompute_derived();

// Everything a state load needs after it wrote the globals: the derived
// values, every tile listed dirty, and all 64 palette slots plus the
// backdrop refreshed through palette_update.
void vdp_state_loaded();

// ---------------------------------------------------------------------------
// Internal operations (exposed for the tests and the state loader)

void vdp_reg_write(uint32_t reg, uint32_t value);
void vdp_dma_68k();
void vdp_dma_copy();
