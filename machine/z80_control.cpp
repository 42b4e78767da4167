// The Z80's bus-request, reset and bank registers and the engine glue.
//
// The 68000 writes the registers through its memory map; the Z80 reaches
// them too, through its bank window, from inside its own engine run. Runs
// and resets therefore go through one gate: z80_run_cycles marks the run,
// a bus release during the run does not start a nested one, and a reset
// asked for during the run ends the slice and is applied right after the
// engine returns.
#include "machine/z80_control.h"

#include <cstddef>
#include <cstring>

#include "frontend/options.h"
#include "machine/machine.h"
#include "sound/sound.h"

uint8_t z80_busreq = 0;
uint8_t z80_reset_line = 0;
uint8_t z80_busack = 1;
uint32_t z80_bank = 0;
uint8_t z80_irq_pending = 0;

DrZ80Context drz80_ctx;

static int32_t run_active = 0;      // 1 while an engine run is under way
static int32_t reset_deferred = 0;  // the running Z80 wrote 0 to its reset register

static void update_busack() { z80_busack = static_cast<uint8_t>(1 ^ (z80_busreq & z80_reset_line)); }

uint32_t z80_busack_read() { return z80_busack & 1u; }

void z80_run_cycles(int32_t cycles) {
  if (run_active) return;
  run_active = 1;
  if (opt_z80_drz80)
    drz80_run(&drz80_ctx, cycles);
  else
    mamez80_run(cycles);
  run_active = 0;
  if (reset_deferred) {
    reset_deferred = 0;
    z80_engine_reset();
  }
}

int32_t z80_engine_running() { return run_active; }

void z80_engine_reset() {
  if (opt_z80_drz80) {
    drz80_reset_cpu();
  } else {
    mamez80_reset(nullptr);
    mamez80_set_ack_callback(mamez80_irq_ack);
  }
}

void z80_busreq_write(uint32_t d) {
  z80_busreq = static_cast<uint8_t>(d & 1);
  update_busack();
  if (z80_busreq == 0 && z80_reset_line == 1 && opt_z80_enabled) z80_run_cycles(Z80_BUSREQ_RELEASE_CYCLES);
}

void z80_reset_write(uint32_t d) {
  z80_reset_line = static_cast<uint8_t>(d & 1);
  update_busack();
  if (z80_reset_line != 0) return;
  if (sound_state.enabled) sound_fm_reset();
  if (run_active) {
    // The Z80 reset itself: stop it after this instruction and reset the
    // engine once it has returned.
    reset_deferred = 1;
    if (opt_z80_drz80)
      drz80_end_slice();
    else
      mamez80_end_slice();
    return;
  }
  z80_engine_reset();
}

void z80_bank_register_write(uint32_t d) { z80_bank = ((z80_bank >> 1) | (d & 1) << 23) & 0xFF8000; }

int32_t mamez80_irq_ack(int32_t /*line*/) {
  z80_irq_pending = 0;
  mamez80_set_irq_line(0, 0);
  return static_cast<int32_t>(Z80_IRQ_VECTOR);
}

void drz80_irq_ack() { z80_irq_pending = 0; }

void drz80_setup() {
  std::memset(&drz80_ctx, 0, sizeof drz80_ctx);
  drz80_ctx.irq_ack_callback = drz80_irq_ack;
  drz80_ctx.write8 = drz80_write8;
  drz80_ctx.write16 = drz80_write16;
  drz80_ctx.port_in = drz80_port_in;
  drz80_ctx.port_out = drz80_port_out;
  drz80_ctx.read8 = drz80_read8;
  drz80_ctx.read16 = drz80_read16;
  drz80_ctx.rebase_sp = drz80_rebase_sp;
  drz80_ctx.rebase_pc = drz80_rebase_pc;
}

void drz80_reset_cpu() {
  // Every field before the callbacks: registers, request, IFFs, mode, data.
  std::memset(&drz80_ctx, 0, offsetof(DrZ80Context, irq_ack_callback));
  drz80_ctx.reg_f = DRZ80_FLAG_Z;
  drz80_ctx.reg_f_alt = DRZ80_FLAG_Z;
  drz80_ctx.reg_ix = 0xFFFF0000;
  drz80_ctx.reg_iy = 0xFFFF0000;
  drz80_ctx.im = 0;
  // Our engine's own additions behind the callbacks start from 0 as well.
  drz80_ctx.reg_r = 0;
  drz80_ctx.memptr = 0;
  drz80_ctx.q = 0;
  drz80_ctx.pc = drz80_rebase_pc(0);
  drz80_ctx.sp = drz80_rebase_sp(0x2000);  // the first push lands at 0x1FFF
}
