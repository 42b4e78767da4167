// The MC68000 instruction-set core shared by both engine faces.
//
// Cpu<Face> is the whole processor: register file, effective addresses,
// ALU and flags, exception processing and the instruction handlers. A face
// is a small policy record that says how instruction words are fetched, how
// bus accesses reach the outside (and what must be stored before they do),
// where the pending interrupt level lives and when it is looked at. Each face
// instantiates Cpu once, so the two faces have separate register files but
// share every line of instruction semantics.
//
// Timing follows the published 68000 tables: every handler charges its cost
// (bus cycles including the prefetch, data-dependent parts added when known)
// to `cycles`, the budget left in the current run.
//
// Re-entrancy: an interrupt may be accepted inside a bus callback (a VDP
// register write raising the level under the Musashi face), which stacks PC
// and SR and switches A7. Handlers therefore never keep PC, SR or A7 in a
// local across a bus call, and they update registers and flags before the
// final write of an instruction so that the stacked state is the state after
// the instruction.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

// Small helpers are forced inline so that a handler's constant arguments
// (operation kind, size) fold away.
#define M68K_INLINE [[gnu::always_inline]] inline

namespace m68k_core {

// The processor's programmer-visible state (one record per face).
struct CpuState {
  uint32_t d[8];
  uint32_t a[8];        // a[7] is the active stack pointer
  uint32_t other_sp;    // the inactive stack pointer (USP in supervisor mode)
  uint32_t pc;          // 68000 address of the next instruction word to fetch
  int32_t cycles;       // cycles left in the current run (may go negative)
  // N, Z and V are kept as values the flags are read from: N is bit 31 of
  // n_value, V bit 31 of v_value, and Z is set exactly when z_value is 0.
  // An instruction that sets N and Z from its result stores the result
  // (shifted up to bit 31 below long size) into both, Z taking it at its own
  // place where that is cheaper, and V is the overflow term: stores and no
  // tests. N and Z are separate so that every combination, both set
  // included, can be held (MOVE to CCR, BTST setting Z alone); the other
  // bits of n_value and v_value mean nothing.
  uint32_t n_value;
  uint32_t flag_s;      // supervisor bit, 0 or 1
  uint32_t z_value;
  uint32_t flag_t;      // trace bit, 0 or 1
  uint32_t v_value;
  uint32_t mask;        // interrupt mask 0-7
  // C and X, each 0 or 1. Each sits beside fields that no handler writes
  // together with it: the compiler would otherwise combine one
  // instruction's flag stores into a single store of a word assembled with
  // shifts, where each flag alone is one set-on-condition store.
  uint8_t flag_c;
  uint8_t pad_c[3];
  uint32_t stopped;     // 1 while halted by STOP
  uint8_t flag_x;
};

// A relative branch by the word at pc with the word fetched as any other:
// the PC is past it during the fetch, then `cycles` are charged, then the
// PC is at the target, which the face may rebase to. For a face's
// branch_by_word.
template <class Face> M68K_INLINE void branch_by_fetched_word(uint32_t pc, int cycles) {
  Face::state.pc = pc + 2;
  uint32_t target = pc + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(Face::fetch16(pc))));
  Face::state.cycles -= cycles;
  Face::state.pc = target;
  Face::rebase_branch(target);
}

template <int S> constexpr uint32_t SIZE_MASK = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr uint32_t SIZE_MSB = S == 1 ? 0x80u : S == 2 ? 0x8000u : 0x80000000u;
template <int S> constexpr int SIZE_BITS = S * 8;
// The signed integer of an operand size; converting a value to it keeps the
// low bits (modulo 2^bits).
template <int S> using SizeInt = std::conditional_t<S == 1, int8_t, std::conditional_t<S == 2, int16_t, int32_t>>;

// Addressing modes as the handlers are instantiated over them.
enum Mode : int {
  M_DN, M_AN, M_AI, M_PI, M_PD, M_DI, M_IX, M_AW, M_AL, M_PCDI, M_PCIX, M_IMM, MODE_COUNT
};

// Effective-address calculation times (bus cycles), byte/word and long.
constexpr int EA_TIME_BW[MODE_COUNT] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
constexpr int EA_TIME_L[MODE_COUNT] = {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
template <int M, int S> constexpr int ea_time() { return S == 4 ? EA_TIME_L[M] : EA_TIME_BW[M]; }

// Exception vector numbers.
enum Vector : uint32_t {
  VEC_ILLEGAL = 4, VEC_ZERO_DIVIDE = 5, VEC_CHK = 6, VEC_TRAPV = 7, VEC_PRIVILEGE = 8,
  VEC_LINE_A = 10, VEC_LINE_F = 11, VEC_AUTOVECTOR_BASE = 24, VEC_TRAP_BASE = 32,
};

constexpr int EXCEPTION_CYCLES = 34;  // illegal, privilege, line A/F, TRAP, TRAPV
constexpr int INTERRUPT_CYCLES = 44;

template <class Face>
struct Cpu {
  static constexpr CpuState& s = Face::state;

  // --- bus -------------------------------------------------------------
  template <int S> static uint32_t read(uint32_t address) {
    if constexpr (S == 1) return Face::read8(address) & 0xFF;
    else if constexpr (S == 2) return Face::read16(address) & 0xFFFF;
    else return Face::read32(address);
  }
  template <int S> static void write(uint32_t address, uint32_t value) {
    if constexpr (S == 1) Face::write8(address, value & 0xFF);
    else if constexpr (S == 2) Face::write16(address, value & 0xFFFF);
    else Face::write32(address, value);
  }
  M68K_INLINE static uint32_t fetch16() {
    uint32_t pc = s.pc;
    s.pc = pc + 2;
    return Face::fetch16(pc);
  }
  static uint32_t fetch32() {
    uint32_t hi = fetch16();
    return (hi << 16) | fetch16();
  }
  static void jump(uint32_t address) {
    s.pc = address;
    Face::rebase(address);
  }
  // A relative branch by a displacement already in hand (Bcc.S, BRA.S): the
  // face may keep its code region when the target lies inside it.
  static void branch(uint32_t address) {
    s.pc = address;
    Face::rebase_branch(address);
  }
  // A relative branch by the sign-extended word at the PC, counted from that
  // word's address (Bcc.W, BRA.W, DBcc): the face reads the word, charges
  // `cycles` and moves the PC, so that it can do all at once where its fetch
  // allows. A bus callback for the word sees the count before the charge,
  // rebase_pc the count after it.
  M68K_INLINE static void branch_by_word(int cycles) { Face::branch_by_word(s.pc, cycles); }
  static void use(int n) { s.cycles -= n; }

  // --- status register -----------------------------------------------
  static uint32_t flag_n() { return s.n_value >> 31; }
  static uint32_t flag_z() { return s.z_value == 0; }
  static void set_flag_n(uint32_t on) { s.n_value = on << 31; }
  static void set_flag_z(uint32_t on) { s.z_value = on ^ 1; }
  static uint32_t flag_v() { return s.v_value >> 31; }
  static void set_flag_v(uint32_t on) { s.v_value = on << 31; }
  // N == V, from one test of the sign of n_value ^ v_value.
  static bool n_equals_v() { return static_cast<int32_t>(s.n_value ^ s.v_value) >= 0; }
  static uint32_t get_ccr() {
    return (s.flag_x << 4) | (flag_n() << 3) | (flag_z() << 2) | (flag_v() << 1) | s.flag_c;
  }
  static uint32_t get_sr() {
    return (s.flag_t << 15) | (s.flag_s << 13) | (s.mask << 8) | get_ccr();
  }
  static void set_ccr(uint32_t v) {
    s.flag_x = (v >> 4) & 1;
    set_flag_n((v >> 3) & 1);
    set_flag_z((v >> 2) & 1);
    set_flag_v((v >> 1) & 1);
    s.flag_c = v & 1;
  }
  static void set_supervisor(uint32_t on) {
    if (on != s.flag_s) {
      uint32_t t = s.a[7];
      s.a[7] = s.other_sp;
      s.other_sp = t;
      s.flag_s = on;
    }
  }
  // Loads the whole SR; the caller then looks at the pending interrupt
  // level (the mask may have dropped below it).
  static void set_sr(uint32_t v) {
    set_ccr(v);
    s.flag_t = (v >> 15) & 1;
    s.mask = (v >> 8) & 7;
    set_supervisor((v >> 13) & 1);
  }

  // --- flags -------------------------------------------------------------
  // The result's bits of the size moved up to the top: its sign is bit 31
  // and it is 0 exactly when the result is.
  template <int S> M68K_INLINE static uint32_t top_aligned(uint32_t r) { return r << (32 - SIZE_BITS<S>); }
  template <int S> M68K_INLINE static void set_nz(uint32_t r) {
    const uint32_t v = top_aligned<S>(r);
    s.n_value = v;
    s.z_value = v;
  }
  template <int S> M68K_INLINE static void set_logic(uint32_t r) {
    set_nz<S>(r);
    s.v_value = 0;
    s.flag_c = 0;
  }
  // Sums and differences are formed with both operands moved up to the top
  // of the register (top_aligned). For every size the host's carry out of
  // bit 31 is then C, bit 31 of the result N and bit 31 of the usual
  // overflow term V, with no shifts after the operation, and bits above the
  // size in an operand fall out of the shift. Results are returned
  // top-aligned; from_top brings one down to be written back. Without X the
  // carry is a compare (a sum that wrapped is below a; a borrow when b
  // exceeds a), one set-on-condition after the add or subtract; with X it
  // is bit 32 of a 64-bit sum, X entering at the operand's lowest bit.
  template <int S> M68K_INLINE static uint32_t from_top(uint32_t r) { return r >> (32 - SIZE_BITS<S>); }
  // a and b top-aligned, b's bits below the size 0: whatever a holds there
  // comes through to the result unchanged and into none of C, V and N (Z
  // is the caller's).
  M68K_INLINE static uint32_t add_top(uint32_t a, uint32_t b) {
    const uint32_t r = a + b;
    s.flag_c = r < a;
    s.v_value = (b ^ r) & (a ^ r);
    s.n_value = r;
    return r;
  }
  M68K_INLINE static uint32_t sub_top(uint32_t a, uint32_t b) {
    const uint32_t r = a - b;
    s.flag_c = b > a;
    s.v_value = (b ^ a) & (r ^ a);
    s.n_value = r;
    return r;
  }
  template <int S> M68K_INLINE static uint32_t alu_add(uint32_t d, uint32_t src) {
    return add_top(top_aligned<S>(d), top_aligned<S>(src));
  }
  template <int S> M68K_INLINE static uint32_t alu_sub(uint32_t d, uint32_t src) {
    return sub_top(top_aligned<S>(d), top_aligned<S>(src));
  }
  template <int S> M68K_INLINE static uint32_t alu_add(uint32_t d, uint32_t src, uint32_t x) {
    const uint32_t a = top_aligned<S>(d), b = top_aligned<S>(src);
    const uint64_t sum = uint64_t{a} + b + (uint64_t{x} << (32 - SIZE_BITS<S>));
    const uint32_t r = static_cast<uint32_t>(sum);
    s.flag_c = static_cast<uint32_t>(sum >> 32) & 1;
    s.v_value = (b ^ r) & (a ^ r);
    s.n_value = r;
    return r;
  }
  template <int S> M68K_INLINE static uint32_t alu_sub(uint32_t d, uint32_t src, uint32_t x) {
    const uint32_t a = top_aligned<S>(d), b = top_aligned<S>(src);
    const uint64_t diff = uint64_t{a} - b - (uint64_t{x} << (32 - SIZE_BITS<S>));
    const uint32_t r = static_cast<uint32_t>(diff);
    s.flag_c = static_cast<uint32_t>(diff >> 32) & 1;
    s.v_value = (b ^ a) & (r ^ a);
    s.n_value = r;
    return r;
  }

  template <int S> static void set_dn(uint32_t reg, uint32_t v) {
    if constexpr (S == 4) s.d[reg] = v;
    else s.d[reg] = (s.d[reg] & ~SIZE_MASK<S>) | (v & SIZE_MASK<S>);
  }
  template <int S> static uint32_t sext(uint32_t v) {
    if constexpr (S == 1) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
    else if constexpr (S == 2) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
    else return v;
  }

  template <int CC> M68K_INLINE static bool cond() {
    switch (CC) {
      case 0: return true;
      case 1: return false;
      case 2: return !s.flag_c && s.z_value != 0;
      case 3: return s.flag_c || s.z_value == 0;
      case 4: return !s.flag_c;
      case 5: return s.flag_c;
      case 6: return s.z_value != 0;
      case 7: return s.z_value == 0;
      case 8: return static_cast<int32_t>(s.v_value) >= 0;
      case 9: return static_cast<int32_t>(s.v_value) < 0;
      case 10: return !flag_n();
      case 11: return flag_n();
      case 12: return n_equals_v();
      case 13: return !n_equals_v();
      case 14: return n_equals_v() && s.z_value != 0;
      default: return s.z_value == 0 || !n_equals_v();
    }
  }

  // --- effective addresses -------------------------------------------
  // Brief extension word: D/A bit 15, register 14-12, long index bit 11,
  // 8-bit displacement in the low byte.
  static uint32_t index_address(uint32_t base) {
    uint32_t ext = fetch16();
    uint32_t xr = (ext >> 12) & 15;
    uint32_t xv = xr < 8 ? s.d[xr] : s.a[xr - 8];
    if (!(ext & 0x800)) xv = sext<2>(xv);
    return base + sext<1>(ext) + xv;
  }
  // Address of a memory operand; (An)+ and -(An) update An here. A7 moves
  // by 2 for byte operands, keeping the stack word aligned.
  template <int M, int S> M68K_INLINE static uint32_t ea_address(uint32_t reg) {
    constexpr uint32_t step = S;
    if constexpr (M == M_AI) return s.a[reg];
    else if constexpr (M == M_PI) {
      uint32_t a = s.a[reg];
      s.a[reg] = a + ((S == 1 && reg == 7) ? 2 : step);
      return a;
    } else if constexpr (M == M_PD) {
      s.a[reg] -= (S == 1 && reg == 7) ? 2 : step;
      return s.a[reg];
    } else if constexpr (M == M_DI) {
      uint32_t base = s.a[reg];
      return base + sext<2>(fetch16());
    } else if constexpr (M == M_IX) {
      return index_address(s.a[reg]);
    } else if constexpr (M == M_AW) {
      return sext<2>(fetch16());
    } else if constexpr (M == M_AL) {
      return fetch32();
    } else if constexpr (M == M_PCDI) {
      uint32_t base = s.pc;
      return base + sext<2>(fetch16());
    } else if constexpr (M == M_PCIX) {
      return index_address(s.pc);
    } else {
      static_assert(M >= M_AI && M <= M_PCIX, "not a memory mode");
      return 0;
    }
  }
  template <int M, int S> M68K_INLINE static uint32_t read_ea(uint32_t reg) {
    if constexpr (M == M_DN) return s.d[reg] & SIZE_MASK<S>;
    else if constexpr (M == M_AN) return s.a[reg] & SIZE_MASK<S>;
    else if constexpr (M == M_IMM) {
      if constexpr (S == 4) return fetch32();
      else return fetch16() & SIZE_MASK<S>;
    } else return read<S>(ea_address<M, S>(reg));
  }

  // --- exceptions --------------------------------------------------------
  // Stacks PC and SR on the supervisor stack and continues at the vector.
  static void exception(uint32_t vector, uint32_t stacked_pc) {
    uint32_t sr = get_sr();
    set_supervisor(1);
    s.flag_t = 0;
    uint32_t target = read<4>(vector * 4);
    s.a[7] -= 6;
    uint32_t sp = s.a[7];
    jump(target);
    write<2>(sp, sr);
    write<4>(sp + 2, stacked_pc);
  }
  static void take_interrupt(uint32_t level) {
    s.stopped = 0;
    uint32_t sr = get_sr();
    set_supervisor(1);
    s.flag_t = 0;
    s.mask = level;
    use(INTERRUPT_CYCLES);
    Face::irq_taken();
    int32_t v = Face::irq_ack(static_cast<int32_t>(level));
    uint32_t vector = v < 0 ? VEC_AUTOVECTOR_BASE + level : static_cast<uint32_t>(v) & 0xFF;
    uint32_t target = read<4>(vector * 4);
    s.a[7] -= 6;
    uint32_t sp = s.a[7];
    uint32_t ret = s.pc;
    jump(target);
    write<2>(sp, sr);
    write<4>(sp + 2, ret);
  }
  // Accepts the pending level when it is above the mask (level 7 always,
  // since the pending level is cleared on acceptance). Returns whether one
  // was taken.
  static bool check_interrupt() {
    uint32_t level = Face::pending_level();
    if (level <= s.mask && level != 7) return false;
    take_interrupt(level);
    return true;
  }
  // After an instruction that wrote SR.
  static void sr_written() {
    if (Face::CHECK_AFTER_SR_WRITE) check_interrupt();
  }

  // --- dispatch ------------------------------------------------------------
  using Handler = void (*)(uint32_t op);
  static inline Handler table[65536];

  static void step() {
    uint32_t op = fetch16();
    table[op](op);
  }
};

}  // namespace m68k_core
