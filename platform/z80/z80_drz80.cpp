// The "DrZ80" face of the Z80 core: the machine owns the registers in a
// DrZ80Context; each drz80_run loads them into this face's own working
// record, runs, and stores them back. The load is skipped when the context
// still holds exactly what the previous run stored.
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
#include <cstddef>
#include <cstring>
#include <utility>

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

// Every call into the context goes through one of these small functions,
// out of line: with the function pointers loaded and called inside the
// handlers themselves, the compiler's code for the whole threaded run loop
// came out markedly slower, the common paths included. The memory
// callbacks are the rare path and marked so.
Z80_NOINLINE __attribute__((cold)) uint8_t drz_read_callback(uint16_t a) { return uint8_t(drz_ctx->read8(a)); }
Z80_NOINLINE __attribute__((cold)) void drz_write_callback(uint16_t a, uint8_t v) { drz_ctx->write8(v, a); }
Z80_NOINLINE uint8_t drz_port_in(uint16_t port) { return uint8_t(drz_ctx->port_in(port)); }
Z80_NOINLINE void drz_port_out(uint16_t port, uint8_t v) { drz_ctx->port_out(port, v); }

// The direct area is where code, stack and most data live, so its path is
// the one laid out straight; the callbacks are the exception. An
// instruction is at most 4 bytes long (5 only for ED behind a prefix, which
// the core runs under Edge), so one that starts at least 4 bytes below the
// area's end is fetched without a bound test on each byte; the few others,
// and all code from 0x2000 on, run under the edge policy, whose fetches are
// tested like any other read.
template <bool EDGE>
struct DrzBusT {
  static constexpr bool FULL_PORT_N = false;
  using Edge = DrzBusT<true>;
  static Z80_INLINE uint8_t* direct_area() { return drz_ram; }
  static Z80_INLINE uint8_t read(const Z80Hot& h, uint16_t a) {
    if (a < DRZ80_DIRECT_END) [[likely]]
      return h.mem[a];
    return drz_read_callback(a);
  }
  static Z80_INLINE void write(const Z80Hot& h, uint16_t a, uint8_t v) {
    if (a < DRZ80_DIRECT_END) [[likely]]
      h.mem[a] = v;
    else
      drz_write_callback(a, v);
  }
  static Z80_INLINE uint8_t fetch(const Z80Hot& h, uint16_t a) {
    if constexpr (EDGE) return read(h, a);
    else return h.mem[a];
  }
  static constexpr bool fetch_covers(uint16_t pc) { return EDGE || pc < DRZ80_DIRECT_END - 3; }
  static Z80_INLINE uint8_t in(uint16_t port) { return drz_port_in(port); }
  static Z80_INLINE void out(uint16_t port, uint8_t v) { drz_port_out(port, v); }
  // Only EI (and a run's start) make the kit look at the request byte.
  static bool pending(const Z80Cpu&) { return false; }
  static void interrupts(Z80Cpu& s) {
    if (drz_ctx->irq_pending && s.iff1) drz_take_irq(s);
  }
};
using DrzBus = DrzBusT<false>;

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

// Out of line: after the first run it is only needed when something wrote
// into the context between runs.
Z80_NOINLINE void drz_load(Z80Cpu& s, const DrZ80Context& c) {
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

// What the last store wrote: the context's register fields in the pieces
// the store writes them in (two side-by-side 32-bit fields to a 64-bit
// piece), with the bases it read, and the context it wrote them to. While a
// context still holds exactly these, loading it would rebuild the working
// record as the run left it, so the next run skips the load and only resets
// what a load resets. Anything written into the context between runs (a
// state load, a reset, a rebase, a test) shows as a difference and reloads.
// irq_pending and irq_vector are read live during a run and are not kept.
// The compare reads each piece with the width it was stored with, so the
// loads take their data straight from the stores still in flight.
enum DrzPiece : int {
  DRZ_AF, DRZ_BC_DE, DRZ_HL, DRZ_PC, DRZ_PC_BASE, DRZ_SP, DRZ_SP_BASE, DRZ_IX_IY,
  DRZ_I_A2, DRZ_F2_BC2, DRZ_DE2_HL2, DRZ_IFF_IM, DRZ_R_WZ, DRZ_Q, DRZ_PIECES
};
struct DrzPieceAt {
  size_t offset, size;
};
inline constexpr DrzPieceAt DRZ_PIECE_AT[DRZ_PIECES] = {
    {offsetof(DrZ80Context, reg_a), 8},      {offsetof(DrZ80Context, reg_bc), 8},
    {offsetof(DrZ80Context, reg_hl), 4},
    {offsetof(DrZ80Context, pc), sizeof(uintptr_t)},
    {offsetof(DrZ80Context, pc_base), sizeof(uintptr_t)},
    {offsetof(DrZ80Context, sp), sizeof(uintptr_t)},
    {offsetof(DrZ80Context, sp_base), sizeof(uintptr_t)},
    {offsetof(DrZ80Context, reg_ix), 8},
    {offsetof(DrZ80Context, reg_i), 8},      {offsetof(DrZ80Context, reg_f_alt), 8},
    {offsetof(DrZ80Context, reg_de_alt), 8}, {offsetof(DrZ80Context, iff), 2},
    {offsetof(DrZ80Context, reg_r), 8},      {offsetof(DrZ80Context, q), 4},
};
// Each 64-bit piece is two fields with nothing between them.
static_assert(offsetof(DrZ80Context, reg_f) == offsetof(DrZ80Context, reg_a) + 4);
static_assert(offsetof(DrZ80Context, reg_de) == offsetof(DrZ80Context, reg_bc) + 4);
static_assert(offsetof(DrZ80Context, reg_iy) == offsetof(DrZ80Context, reg_ix) + 4);
static_assert(offsetof(DrZ80Context, reg_a_alt) == offsetof(DrZ80Context, reg_i) + 4);
static_assert(offsetof(DrZ80Context, reg_bc_alt) == offsetof(DrZ80Context, reg_f_alt) + 4);
static_assert(offsetof(DrZ80Context, reg_hl_alt) == offsetof(DrZ80Context, reg_de_alt) + 4);
static_assert(offsetof(DrZ80Context, im) == offsetof(DrZ80Context, iff) + 1);
static_assert(offsetof(DrZ80Context, memptr) == offsetof(DrZ80Context, reg_r) + 4);
static_assert(sizeof(uintptr_t) <= sizeof(uint64_t));

uint64_t drz_stored[DRZ_PIECES];
const DrZ80Context* drz_stored_ctx;  // nullptr: nothing stored yet

template <DrzPiece P>
Z80_INLINE uint64_t drz_piece(const DrZ80Context& c) {
  uint64_t v = 0;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&c) + DRZ_PIECE_AT[P].offset, DRZ_PIECE_AT[P].size);
  return v;
}
template <DrzPiece P>
Z80_INLINE void drz_put(DrZ80Context& c, uint64_t v) {
  std::memcpy(reinterpret_cast<unsigned char*>(&c) + DRZ_PIECE_AT[P].offset, &v, DRZ_PIECE_AT[P].size);
  drz_stored[P] = v;
}
constexpr uint64_t drz_two(uint32_t low_field, uint32_t high_field) {
  return low_field | uint64_t{high_field} << 32;
}

void drz_store(const Z80Cpu& s, DrZ80Context& c) {
  // Byte by byte, as the run wrote them: a wider load of bytes stored just
  // before would wait for the stores to drain.
  drz_put<DRZ_AF>(c, drz_two(uint32_t(s.reg[Z80_A]) << 24, DRZ_FLAGS.to_kit[s.reg[Z80_F]]));
  drz_put<DRZ_BC_DE>(c, drz_two(drz_pair_word(s, Z80_B), drz_pair_word(s, Z80_D)));
  drz_put<DRZ_HL>(c, drz_pair_word(s, Z80_H));
  const uint64_t pc_base = c.pc_base, sp_base = c.sp_base;
  drz_put<DRZ_PC>(c, pc_base + s.pc);
  drz_stored[DRZ_PC_BASE] = pc_base;
  drz_put<DRZ_SP>(c, sp_base + s.sp);
  drz_stored[DRZ_SP_BASE] = sp_base;
  drz_put<DRZ_IX_IY>(c, drz_two(drz_pair_word(s, Z80_IXH), drz_pair_word(s, Z80_IYH)));
  drz_put<DRZ_I_A2>(c, drz_two(uint32_t(s.i) << 24, uint32_t(s.af2 >> 8) << 24));
  drz_put<DRZ_F2_BC2>(c, drz_two(DRZ_FLAGS.to_kit[s.af2 & 0xFF], uint32_t(s.bc2) << 16));
  drz_put<DRZ_DE2_HL2>(c, drz_two(uint32_t(s.de2) << 16, uint32_t(s.hl2) << 16));
  drz_put<DRZ_IFF_IM>(c, uint64_t(s.iff1 | s.iff2 << 1 | s.halted << 2) | uint64_t{s.im} << 8);
  drz_put<DRZ_R_WZ>(c, drz_two(uint32_t(z80_r(s)) << 24, s.wz));
  drz_put<DRZ_Q>(c, s.q);
  drz_stored_ctx = &c;
}

// Every piece compared, without a branch per piece.
template <size_t... P>
Z80_INLINE uint64_t drz_diff(const DrZ80Context& c, std::index_sequence<P...>) {
  return ((drz_piece<DrzPiece(P)>(c) ^ drz_stored[P]) | ...);
}

bool drz_unchanged_since_store(const DrZ80Context& c) {
  return drz_stored_ctx == &c && drz_diff(c, std::make_index_sequence<DRZ_PIECES>{}) == 0;
}

// What a load makes of the working record's fields that the context does
// not hold; the run left them as its last instruction did.
void drz_reset_transients(Z80Cpu& s) {
  s.r_count &= 0x7F;
  s.q_prev = 0;
  s.ei_delay = 0;
  s.attention = s.halted;
}

}  // namespace

int32_t drz80_run(DrZ80Context* context, int32_t cycles) {
  if (drz_cpu.in_run) return 0;  // the engine is not entered again from its own callbacks
  if (!context->pc_base) return 0;  // no direct area set up yet
  if (drz_unchanged_since_store(*context))
    drz_reset_transients(drz_cpu);
  else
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
