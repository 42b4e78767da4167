// The "DrZ80" face of the Z80 core: the machine owns the registers in a
// DrZ80Context; each drz80_run loads them into this face's own working
// record, runs, and stores them back.
//
// Memory: addresses below 0x2000 are the 8 KB RAM at pc_base, read and
// written directly; every address from 0x2000 on goes through the context's
// callbacks. Code and stack follow the same rule, so a PC or SP of 0x2000 or
// more, and the second byte of a 16-bit access at 0x1FFF, never reach past
// the buffer: the engine keeps PC and SP as 16-bit values and only ever
// derives a host address for an address inside the buffer.
//
// Interrupts: irq_pending is looked at when a run starts and after the
// instruction that follows an EI. Acceptance clears IFF1, IFF2 and HALT,
// pushes PC and jumps (modes 0 and 1 to 0x38, mode 2 through the table at
// I * 256 + the low byte of irq_vector), clears irq_pending, calls no
// acknowledge function and charges no T-states.
//
// IN A,(n) and OUT (n),A pass n alone as the port, as the kit does.
#include <bit>
#include <cstring>

#include "platform/z80/z80_core.h"
#include "platform/z80/z80_engines.h"

namespace {

Z80Cpu drz_cpu;
DrZ80Context* drz_ctx;   // the context of the run in progress
uint8_t* drz_ram;        // its 8 KB direct area (pc_base)

inline constexpr uint32_t DRZ80_DIRECT_END = 0x2000;

// Flag byte in the kit's order <-> the Z80's order.
struct DrzFlagMaps {
  uint8_t to_kit[256];
  uint8_t from_kit[256];
};
constexpr DrzFlagMaps drz_make_flag_maps() {
  struct Bit {
    uint8_t z80, kit;
  };
  constexpr Bit bits[8] = {
      {Z80_FS, DRZ80_FLAG_S}, {Z80_FZ, DRZ80_FLAG_Z}, {Z80_FY, DRZ80_FLAG_Y},
      {Z80_FH, DRZ80_FLAG_H}, {Z80_FX, DRZ80_FLAG_X}, {Z80_FP, DRZ80_FLAG_PV},
      {Z80_FN, DRZ80_FLAG_N}, {Z80_FC, DRZ80_FLAG_C},
  };
  DrzFlagMaps m{};
  for (int v = 0; v < 256; ++v) {
    uint8_t k = 0, z = 0;
    for (const Bit& b : bits) {
      if (v & b.z80) k |= b.kit;
      if (v & b.kit) z |= b.z80;
    }
    m.to_kit[v] = k;
    m.from_kit[v] = z;
  }
  return m;
}
inline constexpr DrzFlagMaps DRZ_FLAGS = drz_make_flag_maps();

void drz_take_irq(Z80Cpu& s);

// The direct area is where code, stack and most data live, so its path is
// the one laid out straight; the callbacks are the exception.
struct DrzBus {
  static constexpr bool FULL_PORT_N = false;
  static Z80_INLINE uint8_t* direct_area() { return drz_ram; }
  static Z80_INLINE uint8_t read(const Z80Hot& h, uint16_t a) {
    if (a < DRZ80_DIRECT_END) [[likely]]
      return h.mem[a];
    return uint8_t(drz_ctx->read8(a));
  }
  static Z80_INLINE void write(const Z80Hot& h, uint16_t a, uint8_t v) {
    if (a < DRZ80_DIRECT_END) [[likely]]
      h.mem[a] = v;
    else
      drz_ctx->write8(v, a);
  }
  static Z80_INLINE uint8_t in(uint16_t port) { return uint8_t(drz_ctx->port_in(port)); }
  static Z80_INLINE void out(uint16_t port, uint8_t v) { drz_ctx->port_out(port, v); }
  // Only EI (and a run's start) make the kit look at the request byte.
  static bool pending(const Z80Cpu&) { return false; }
  static void interrupts(Z80Cpu& s) {
    if (drz_ctx->irq_pending && s.iff1) drz_take_irq(s);
  }
};

void drz_take_irq(Z80Cpu& s) {
  s.iff1 = s.iff2 = 0;
  uint8_t data = s.im == 2 ? uint8_t(drz_ctx->irq_vector) : 0xFF;
  z80_accept_irq<DrzBus>(s, data);
  drz_ctx->irq_pending = 0;
}

// The context keeps each pair in bits 16-31 of a word (high register in
// bits 24-31); the working record keeps it as two bytes, high byte first.
// The load moves whole groups of registers as one 64-bit or 32-bit store,
// byte k of the word being reg[k] on a little-endian host.
static_assert(std::endian::native == std::endian::little, "register groups are packed little-endian");
constexpr uint64_t drz_pair_bytes(uint32_t word) { return (word >> 24 & 0xFF) | (word >> 8 & 0xFF00); }
inline uint32_t drz_pair_word(const Z80Cpu& s, int hi) {
  return uint32_t(s.reg[hi]) << 24 | uint32_t(s.reg[hi + 1]) << 16;
}

void drz_load(Z80Cpu& s, const DrZ80Context& c) {
  s = Z80Cpu{};
  // reg[0..7] = B C D E H L F A, reg[8..11] = IXH IXL IYH IYL.
  const uint64_t main = drz_pair_bytes(c.reg_bc) | drz_pair_bytes(c.reg_de) << 16 | drz_pair_bytes(c.reg_hl) << 32 |
                        uint64_t{DRZ_FLAGS.from_kit[c.reg_f & 0xFF]} << 48 | uint64_t{c.reg_a >> 24} << 56;
  const uint32_t index = uint32_t(drz_pair_bytes(c.reg_ix) | drz_pair_bytes(c.reg_iy) << 16);
  std::memcpy(&s.reg[Z80_B], &main, sizeof main);
  std::memcpy(&s.reg[Z80_IXH], &index, sizeof index);
  s.pc = uint16_t(c.pc - c.pc_base);
  s.sp = uint16_t(c.sp - c.sp_base);
  s.i = uint8_t(c.reg_i >> 24);
  s.af2 = uint16_t((c.reg_a_alt >> 24) << 8 | DRZ_FLAGS.from_kit[c.reg_f_alt & 0xFF]);
  s.bc2 = uint16_t(c.reg_bc_alt >> 16);
  s.de2 = uint16_t(c.reg_de_alt >> 16);
  s.hl2 = uint16_t(c.reg_hl_alt >> 16);
  s.iff1 = c.iff & 1;
  s.iff2 = (c.iff >> 1) & 1;
  s.halted = (c.iff >> 2) & 1;
  s.im = uint8_t(c.im > 2 ? 0 : c.im);
  z80_set_r(s, uint8_t(c.reg_r >> 24));
  s.wz = uint16_t(c.memptr);
  s.q = uint8_t(c.q);
  s.attention = s.halted;
}

void drz_store(const Z80Cpu& s, DrZ80Context& c) {
  // Byte by byte, as the run wrote them: a wider load of bytes stored just
  // before would wait for the stores to drain.
  c.reg_a = uint32_t(s.reg[Z80_A]) << 24;
  c.reg_f = DRZ_FLAGS.to_kit[s.reg[Z80_F]];
  c.reg_bc = drz_pair_word(s, Z80_B);
  c.reg_de = drz_pair_word(s, Z80_D);
  c.reg_hl = drz_pair_word(s, Z80_H);
  c.reg_ix = drz_pair_word(s, Z80_IXH);
  c.reg_iy = drz_pair_word(s, Z80_IYH);
  c.pc = c.pc_base + s.pc;
  c.sp = c.sp_base + s.sp;
  c.reg_i = uint32_t(s.i) << 24;
  c.reg_a_alt = uint32_t(s.af2 >> 8) << 24;
  c.reg_f_alt = DRZ_FLAGS.to_kit[s.af2 & 0xFF];
  c.reg_bc_alt = uint32_t(s.bc2) << 16;
  c.reg_de_alt = uint32_t(s.de2) << 16;
  c.reg_hl_alt = uint32_t(s.hl2) << 16;
  c.iff = uint8_t(s.iff1 | s.iff2 << 1 | s.halted << 2);
  c.im = s.im;
  c.reg_r = uint32_t(z80_r(s)) << 24;
  c.memptr = s.wz;
  c.q = s.q;
}

}  // namespace

int32_t drz80_run(DrZ80Context* context, int32_t cycles) {
  if (drz_cpu.in_run) return 0;  // the engine is not entered again from its own callbacks
  if (!context->pc_base) return 0;  // no direct area set up yet
  drz_load(drz_cpu, *context);
  drz_ctx = context;
  drz_ram = reinterpret_cast<uint8_t*>(context->pc_base);
  drz_cpu.in_run = 1;
  drz_cpu.icount = cycles;
  drz_cpu.slice_cut = 0;
  drz_cpu.stop = 0;
  DrzBus::interrupts(drz_cpu);
  z80_run_slice<DrzBus>(drz_cpu);
  drz_cpu.in_run = 0;
  drz_store(drz_cpu, *context);
  return cycles - drz_cpu.slice_cut - drz_cpu.icount;
}

void drz80_end_slice() {
  if (!drz_cpu.in_run) return;
  drz_cpu.stop = 1;
  drz_cpu.attention = 1;
}
