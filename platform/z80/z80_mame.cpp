// The "MAME" face of the Z80 core: registers kept here, every memory access
// (opcode fetches included) through z80_read8/z80_write8, I/O through
// z80_port_read/z80_port_write with the full 16-bit port.
//
// The maskable interrupt is a level-sensitive line. Asserting it while IFF1
// is set accepts the interrupt at once, inside mamez80_set_irq_line; an
// interrupt still asserted when IFF1 becomes set is accepted at the next
// instruction boundary of a run (after the instruction that follows EI).
// Acceptance clears both IFFs before it calls the acknowledge callback, so
// the callback may withdraw (or re-assert) the line from inside.
//
// T-states of an acceptance made outside a run are charged to the next run.
#include <cstddef>

#include "platform/z80/z80_core.h"
#include "platform/z80/z80_engines.h"

namespace {

struct MameBus;

Z80Cpu mame_cpu;
uint8_t mame_irq_line;             // level of the maskable interrupt line
uint8_t mame_nmi_line;             // level of the NMI line; a rising edge requests
uint8_t mame_nmi_pending;          // NMI requested, not yet taken
int32_t mame_pending_cycles;       // acceptance T-states owed by the next run
int32_t (*mame_ack_callback)(int32_t line);

// Maskable acceptance: IFFs off first, then the bus cycle that reads the
// data byte (the acknowledge callback), then the mode's jump.
int32_t mame_take_irq();

struct MameBus {
  static constexpr bool FULL_PORT_N = true;
  static Z80_INLINE uint8_t* direct_area() { return nullptr; }  // every access is a bus call
  static Z80_INLINE uint8_t read(const Z80Hot&, uint16_t a) { return uint8_t(z80_read8(a)); }
  static Z80_INLINE uint8_t fetch(const Z80Hot& h, uint16_t a) { return read(h, a); }
  static constexpr bool fetch_covers(uint16_t) { return true; }
  using Edge = MameBus;
  static Z80_INLINE void write(const Z80Hot&, uint16_t a, uint8_t v) { z80_write8(a, v); }
  static Z80_INLINE uint8_t in(uint16_t port) { return uint8_t(z80_port_read(port)); }
  static Z80_INLINE void out(uint16_t port, uint8_t v) { z80_port_write(port, v); }
  static bool pending(const Z80Cpu& s) { return mame_nmi_pending || (mame_irq_line && s.iff1); }
  static void interrupts(Z80Cpu& s) {
    if (mame_nmi_pending) {
      mame_nmi_pending = 0;
      s.icount -= z80_accept_nmi<MameBus>(s);
    } else if (mame_irq_line && s.iff1) {
      s.icount -= mame_take_irq();
    }
  }
};

int32_t mame_take_irq() {
  mame_cpu.iff1 = mame_cpu.iff2 = 0;
  mame_cpu.halted = 0;
  uint8_t data = 0xFF;
  if (mame_ack_callback) data = uint8_t(mame_ack_callback(0));
  return z80_accept_irq<MameBus>(mame_cpu, data);
}

void mame_update_attention() {
  if (MameBus::pending(mame_cpu)) mame_cpu.attention = 1;
}

// Outside a run an interrupt that is due is taken at once; inside one the
// run loop takes it at the next instruction boundary.
void mame_check_now() {
  mame_update_attention();
  if (mame_cpu.in_run || mame_cpu.ei_delay) return;
  if (mame_nmi_pending || (mame_irq_line && mame_cpu.iff1)) {
    int32_t icount = mame_cpu.icount;
    mame_cpu.icount = 0;
    MameBus::interrupts(mame_cpu);
    mame_pending_cycles -= mame_cpu.icount;
    mame_cpu.icount = icount;
  }
}

}  // namespace

void mamez80_reset(void* /*param*/) {
  mame_cpu = Z80Cpu{};
  mame_cpu.reg[Z80_F] = Z80_FZ;
  mame_cpu.reg[Z80_IXH] = mame_cpu.reg[Z80_IXL] = 0xFF;
  mame_cpu.reg[Z80_IYH] = mame_cpu.reg[Z80_IYL] = 0xFF;
  mame_irq_line = 0;
  mame_nmi_line = 0;
  mame_nmi_pending = 0;
  mame_pending_cycles = 0;
  mame_ack_callback = nullptr;
}

void mamez80_set_ack_callback(int32_t (*callback)(int32_t line)) { mame_ack_callback = callback; }

int32_t mamez80_run(int32_t cycles) {
  if (mame_cpu.in_run) return 0;  // the engine is not entered again from its own callbacks
  mame_cpu.in_run = 1;
  mame_cpu.slice_cut = 0;
  mame_cpu.stop = 0;
  mame_cpu.icount = cycles - mame_pending_cycles;
  mame_pending_cycles = 0;
  mame_update_attention();
  z80_run_slice<MameBus>(mame_cpu);
  mame_cpu.in_run = 0;
  return cycles - mame_cpu.slice_cut - mame_cpu.icount;
}

void mamez80_set_irq_line(int32_t line, int32_t state) {
  if (line != 0) return;
  mame_irq_line = state ? 1 : 0;
  mame_check_now();
}

void mamez80_end_slice() {
  if (!mame_cpu.in_run) return;
  mame_cpu.stop = 1;
  mame_cpu.attention = 1;
}

uint32_t mamez80_read_register(int32_t reg) {
  const Z80Cpu& s = mame_cpu;
  switch (reg) {
    case MAMEZ80_PC: return s.pc;
    case MAMEZ80_SP: return s.sp;
    case MAMEZ80_AF: return z80_af(s);
    case MAMEZ80_BC: return z80_pair(s, Z80_B);
    case MAMEZ80_DE: return z80_pair(s, Z80_D);
    case MAMEZ80_HL: return z80_pair(s, Z80_H);
    case MAMEZ80_IX: return z80_pair(s, Z80_IXH);
    case MAMEZ80_IY: return z80_pair(s, Z80_IYH);
    case MAMEZ80_AF2: return s.af2;
    case MAMEZ80_BC2: return s.bc2;
    case MAMEZ80_DE2: return s.de2;
    case MAMEZ80_HL2: return s.hl2;
    case MAMEZ80_R: return z80_r(s);
    case MAMEZ80_I: return s.i;
    case MAMEZ80_IM: return s.im;
    case MAMEZ80_IFF1: return s.iff1;
    case MAMEZ80_IFF2: return s.iff2;
    case MAMEZ80_HALT: return s.halted;
    case MAMEZ80_NMI_STATE: return mame_nmi_line;
    case MAMEZ80_IRQ_STATE: return mame_irq_line;
    case MAMEZ80_MEMPTR: return s.wz;
    case MAMEZ80_Q: return s.q;
    default: return 0;  // the daisy-chain words: no daisy chain
  }
}

void mamez80_write_register(int32_t reg, uint32_t value) {
  Z80Cpu& s = mame_cpu;
  uint16_t v = uint16_t(value);
  switch (reg) {
    case MAMEZ80_PC: s.pc = v; break;
    case MAMEZ80_SP: s.sp = v; break;
    case MAMEZ80_AF: z80_set_af(s, v); break;
    case MAMEZ80_BC: z80_set_pair(s, Z80_B, v); break;
    case MAMEZ80_DE: z80_set_pair(s, Z80_D, v); break;
    case MAMEZ80_HL: z80_set_pair(s, Z80_H, v); break;
    case MAMEZ80_IX: z80_set_pair(s, Z80_IXH, v); break;
    case MAMEZ80_IY: z80_set_pair(s, Z80_IYH, v); break;
    case MAMEZ80_AF2: s.af2 = v; break;
    case MAMEZ80_BC2: s.bc2 = v; break;
    case MAMEZ80_DE2: s.de2 = v; break;
    case MAMEZ80_HL2: s.hl2 = v; break;
    case MAMEZ80_R: z80_set_r(s, uint8_t(v)); break;
    case MAMEZ80_I: s.i = uint8_t(v); break;
    case MAMEZ80_IM: s.im = uint8_t(v > 2 ? 0 : v); break;
    case MAMEZ80_IFF1: s.iff1 = v ? 1 : 0; mame_update_attention(); break;
    case MAMEZ80_IFF2: s.iff2 = v ? 1 : 0; break;
    case MAMEZ80_HALT: s.halted = v ? 1 : 0; if (s.halted) s.attention = 1; break;
    // The lines are only set here (a state load writes them among the other
    // registers); an interrupt they make due is taken by the next run.
    case MAMEZ80_NMI_STATE:
      if (value && !mame_nmi_line) mame_nmi_pending = 1;
      mame_nmi_line = value ? 1 : 0;
      mame_update_attention();
      break;
    case MAMEZ80_IRQ_STATE: mame_irq_line = value ? 1 : 0; mame_update_attention(); break;
    case MAMEZ80_MEMPTR: s.wz = v; break;
    case MAMEZ80_Q: s.q = uint8_t(v); break;
    default: break;
  }
}
