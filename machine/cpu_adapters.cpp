// The 68000 engines' side of the machine.
//
// Cyclone runs on cyclone_ctx and reaches the bus through the callbacks
// below, which cut addresses to 24 bits (and clear bit 0 of word and long
// addresses) before the memory map sees them. It fetches instruction words
// straight through a host pointer, so cyclone_checkpc hands it a pointer
// into cart_rom or work_ram together with that buffer's bounds. Musashi
// calls the memory map directly. Both engines acknowledge interrupts
// through m68k_irq_ack.
#include "machine/cpu_adapters.h"

#include <cstring>

#include "frontend/options.h"
#include "machine/machine.h"
#include "video/vdp.h"

CycloneContext cyclone_ctx;
int32_t cyclone_slice_budget = 0;

int32_t cyclone_run_cycles(int32_t n) {
  if (n <= 0) return n;
  cyclone_slice_budget = n;
  cyclone_ctx.cycles = n;
  cyclone_run(&cyclone_ctx);
  return n - cyclone_ctx.cycles;
}

void cyclone_set_irq(int32_t level) { cyclone_ctx.irq_level = static_cast<uint8_t>(level & 7); }

void cyclone_setup() {
  std::memset(&cyclone_ctx, 0, sizeof cyclone_ctx);
  cyclone_ctx.rebase_pc = cyclone_checkpc;
  cyclone_ctx.irq_ack_callback = m68k_irq_ack;
  cyclone_ctx.read8 = cyclone_read8;
  cyclone_ctx.fetch8 = cyclone_read8;
  cyclone_ctx.read16 = cyclone_read16;
  cyclone_ctx.fetch16 = cyclone_read16;
  cyclone_ctx.read32 = cyclone_read32;
  cyclone_ctx.fetch32 = cyclone_read32;
  cyclone_ctx.write8 = cyclone_write8;
  cyclone_ctx.write16 = cyclone_write16;
  cyclone_ctx.write32 = cyclone_write32;
}

void cyclone_reset_cpu() {
  cyclone_ctx.sr_high = 0x27;  // supervisor, mask 7
  cyclone_ctx.a[7] = cyclone_ctx.read32(0);
  cyclone_ctx.code_base = 0;
  cyclone_ctx.pc = cyclone_ctx.rebase_pc(cyclone_ctx.read32(4));
  cyclone_ctx.stopped = 0;
}

// The battery-RAM window sits in front of m68k_read8 / m68k_write8 for both
// engines, so the byte adapters need nothing of their own.
uint32_t cyclone_read8(uint32_t address) { return m68k_read8(address & 0xFFFFFF) & 0xFF; }
uint32_t cyclone_read16(uint32_t address) { return m68k_read16(address & 0xFFFFFE) & 0xFFFF; }
uint32_t cyclone_read32(uint32_t address) { return m68k_read32(address & 0xFFFFFE); }
void cyclone_write8(uint32_t address, uint32_t value) { m68k_write8(address & 0xFFFFFF, value & 0xFF); }
void cyclone_write16(uint32_t address, uint32_t value) { m68k_write16(address & 0xFFFFFE, value & 0xFFFF); }
void cyclone_write32(uint32_t address, uint32_t value) { m68k_write32(address & 0xFFFFFE, value); }

// Given the old code_base + the new 68000 PC: work RAM (0xE00000-0xFFFFFF,
// mirrored every 64 KB) or the cartridge buffer for everything else. The
// bounds tell the engine where pointer fetches must stop; a PC outside the
// buffer (0x400000-0xDFFFFF) is fetched through fetch16 by the engine.
uintptr_t cyclone_checkpc(uintptr_t pointer) {
  const uint32_t pc = static_cast<uint32_t>(pointer - cyclone_ctx.code_base) & 0xFFFFFF;
  if ((pc & 0xE00000) == 0xE00000) {
    const uintptr_t ram = reinterpret_cast<uintptr_t>(work_ram);
    cyclone_ctx.code_base = ram - (pc & 0xFF0000);
    cyclone_ctx.code_start = ram;
    cyclone_ctx.code_end = ram + WORK_RAM_SIZE;
  } else {
    const uintptr_t rom = reinterpret_cast<uintptr_t>(cart_rom);
    cyclone_ctx.code_base = rom;
    cyclone_ctx.code_start = rom;
    cyclone_ctx.code_end = rom + CART_ROM_SIZE;
  }
  return cyclone_ctx.code_base + pc;
}

int32_t m68k_irq_ack(int32_t level) {
  if (level == HINT_LEVEL) {
    hint_pending = 0;
  } else if (level == VINT_LEVEL) {
    vint_pending = 0;
    vdp_status = static_cast<uint16_t>(vdp_status & ~VDP_STATUS_VINT);
  }
  return -1;  // autovector
}

int32_t m68k_slice_cycles() {
  if (opt_cyclone) return cyclone_slice_budget - cyclone_ctx.cycles;
  return musashi_cycles_used();
}

void m68k_set_irq(int32_t level) {
  if (opt_cyclone)
    cyclone_set_irq(level);
  else
    musashi_set_irq_level(level);
}
