// A known machine for the unit tests: cleared memories, both engine
// contexts set up, the machine reset under the chosen engine faces, the fake
// VDP at 224 lines with every register 0, sound off, the record empty.
#pragma once

#include <cstring>

#include "frontend/options.h"
#include "machine/machine.h"
#include "sound/sound.h"
#include "tests/machine/fakes.h"
#include "video/vdp.h"

inline void test_machine_setup(bool cyclone = false, bool drz80 = false) {
  opt_cyclone = cyclone ? 1 : 0;
  opt_z80_drz80 = drz80 ? 1 : 0;
  opt_z80_enabled = 1;
  std::memset(cart_rom, 0, sizeof cart_rom);
  sram_data = nullptr;
  sram_start = sram_size = 0;
  sram_enabled = sram_write_protect = 0;
  cyclone_setup();
  drz80_setup();
  pad_th_level = 0;
  pad_input = 0;
  machine_reset();
  std::memset(vdp_reg, 0, sizeof vdp_reg);
  visible_lines = 224;
  interlace_double = 0;
  vdp_status = 0;
  hint_pending = vint_pending = hint_counter = 0;
  sound_state.enabled = 0;
  for (int32_t i = 0; i < SOUND_LINES_PER_FRAME; ++i) sound_line_pos[i] = 3 * i + 1;
  fake_clear();
}

// The 68000's byte at a, in the host-order word buffers.
inline void cart_poke(uint32_t a, uint8_t v) { cart_rom[a ^ 1] = v; }
inline void work_poke(uint32_t a, uint8_t v) { work_ram[(a & 0xFFFF) ^ 1] = v; }
inline uint8_t work_peek(uint32_t a) { return work_ram[(a & 0xFFFF) ^ 1]; }
