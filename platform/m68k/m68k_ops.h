// Instruction handlers of the MC68000 core, templated over the face, the
// operand size S (1, 2, 4 bytes) and the addressing mode M, so that decoding
// is paid once when the dispatch table is built (m68k_table.h). Register
// numbers come from the opcode at run time, except in the commonest forms:
// their handlers are forced inline, and the table builder compiles one copy
// of each per opcode (op_fixed), with the fields as constants.
//
// Each handler charges its cost from the published timing tables first
// (base + effective-address time), adds data-dependent parts when they are
// known, sets the flags, and performs its final write last.
#pragma once

#include <array>
#include <bit>

#include "platform/m68k/m68k_core.h"

namespace m68k_core {

enum AluKind : int { K_ADD, K_SUB, K_AND, K_OR, K_EOR, K_CMP };

// Set bits of a byte. The baseline x86-64 target has no population-count
// instruction, so std::popcount would call into the compiler's runtime
// library; MOVEM and the multiplies count 16-bit words with two look-ups.
constexpr auto BYTE_BITS = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 1; v < 256; ++v) t[v] = static_cast<uint8_t>((v & 1) + t[v >> 1]);
  return t;
}();
M68K_INLINE int bits16(uint32_t v) { return BYTE_BITS[v & 0xFF] + BYTE_BITS[(v >> 8) & 0xFF]; }

template <int M> constexpr bool is_reg_or_imm = M == M_DN || M == M_AN || M == M_IMM;

// --- illegal, line A, line F, privilege ---------------------------------

template <class F> void op_illegal(uint32_t) {
  using C = Cpu<F>;
  C::use(EXCEPTION_CYCLES);
  C::exception(VEC_ILLEGAL, C::s.pc - 2);
}
template <class F> void op_line_a(uint32_t) {
  using C = Cpu<F>;
  C::use(EXCEPTION_CYCLES);
  C::exception(VEC_LINE_A, C::s.pc - 2);
}
template <class F> void op_line_f(uint32_t) {
  using C = Cpu<F>;
  C::use(EXCEPTION_CYCLES);
  C::exception(VEC_LINE_F, C::s.pc - 2);
}
// Supervisor-only instructions test this before fetching any extension.
template <class F> bool privilege_violated() {
  using C = Cpu<F>;
  if (C::s.flag_s) return false;
  C::use(EXCEPTION_CYCLES);
  C::exception(VEC_PRIVILEGE, C::s.pc - 2);
  return true;
}

// --- arithmetic and logic -----------------------------------------------

// The operation's result, cut to the size, with the flags set.
template <class F, int S> M68K_INLINE uint32_t alu(int kind, uint32_t d, uint32_t src) {
  using C = Cpu<F>;
  auto& s = C::s;
  switch (kind) {
    case K_ADD: {
      uint32_t r = C::template alu_add<S>(d, src);
      s.z_value = r;
      s.flag_x = s.flag_c;
      return C::template from_top<S>(r);
    }
    case K_SUB: {
      uint32_t r = C::template alu_sub<S>(d, src);
      s.z_value = r;
      s.flag_x = s.flag_c;
      return C::template from_top<S>(r);
    }
    case K_CMP: {
      uint32_t r = C::template alu_sub<S>(d, src);
      s.z_value = r;
      return C::template from_top<S>(r);
    }
    case K_AND: d &= src; break;
    case K_OR: d |= src; break;
    default: d ^= src; break;
  }
  C::template set_logic<S>(d);
  return d & SIZE_MASK<S>;
}

// The operation with data register `reg` as destination (nothing written
// for CMP). The logic operations work on the whole register, the source
// widened so that the bits above the size come through unchanged. ADD and
// SUB below long size turn the register so that the operand is at its top
// and the rest below it, which the top-aligned source leaves alone; turning
// it back is the whole write. Neither needs a merge of a part into the
// register.
template <class F, int S> M68K_INLINE void alu_to_reg(int kind, uint32_t reg, uint32_t src) {
  using C = Cpu<F>;
  auto& s = C::s;
  uint32_t r;
  switch (kind) {
    case K_CMP: alu<F, S>(kind, s.d[reg], src); return;
    case K_AND: r = s.d[reg] & (src | ~SIZE_MASK<S>); break;
    case K_OR: r = s.d[reg] | (src & SIZE_MASK<S>); break;
    case K_EOR: r = s.d[reg] ^ (src & SIZE_MASK<S>); break;
    default:
      if constexpr (S == 4) {
        s.d[reg] = alu<F, S>(kind, s.d[reg], src);
      } else {
        const uint32_t t = std::rotr(s.d[reg], SIZE_BITS<S>);
        const uint32_t b = C::template top_aligned<S>(src);
        r = kind == K_ADD ? C::add_top(t, b) : C::sub_top(t, b);
        s.z_value = C::template from_top<S>(r);
        s.flag_x = s.flag_c;
        s.d[reg] = std::rotl(r, SIZE_BITS<S>);
      }
      return;
  }
  C::template set_logic<S>(r);
  s.d[reg] = r;
}

// <ea>,Dn: ADD SUB AND OR CMP.
template <class F, int K, int S, int M> M68K_INLINE void op_alu_to_dn(uint32_t op) {
  using C = Cpu<F>;
  constexpr int base = K == K_CMP ? (S == 4 ? 6 : 4) : (S == 4 ? (is_reg_or_imm<M> ? 8 : 6) : 4);
  C::use(base + ea_time<M, S>());
  uint32_t src = C::template read_ea<M, S>(op & 7);
  alu_to_reg<F, S>(K, (op >> 9) & 7, src);
}

// Dn,<ea>: ADD SUB AND OR EOR to memory, and EOR Dn,Dn.
template <class F, int K, int S, int M> M68K_INLINE void op_alu_to_ea(uint32_t op) {
  using C = Cpu<F>;
  uint32_t src = C::s.d[(op >> 9) & 7] & SIZE_MASK<S>;
  if constexpr (M == M_DN) {
    C::use(S == 4 ? 8 : 4);
    alu_to_reg<F, S>(K, op & 7, src);
  } else {
    C::use((S == 4 ? 12 : 8) + ea_time<M, S>());
    uint32_t addr = C::template ea_address<M, S>(op & 7);
    uint32_t r = alu<F, S>(K, C::template read<S>(addr), src);
    C::template write<S>(addr, r);
  }
}

// ADDA SUBA CMPA: word sources are sign-extended, the whole An takes part.
template <class F, int K, int S, int M> void op_alu_addr(uint32_t op) {
  using C = Cpu<F>;
  constexpr int base = K == K_CMP ? 6 : (S == 2 ? 8 : (is_reg_or_imm<M> ? 8 : 6));
  C::use(base + ea_time<M, S>());
  uint32_t src = C::template sext<S>(C::template read_ea<M, S>(op & 7));
  uint32_t rx = (op >> 9) & 7;
  if constexpr (K == K_ADD) C::s.a[rx] += src;
  else if constexpr (K == K_SUB) C::s.a[rx] -= src;
  else {
    uint32_t r = C::template alu_sub<4>(C::s.a[rx], src);
    C::s.z_value = r;
  }
}

// ORI ANDI SUBI ADDI EORI CMPI #imm,<ea>.
template <class F, int K, int S, int M> M68K_INLINE void op_alu_imm(uint32_t op) {
  using C = Cpu<F>;
  uint32_t imm = C::template read_ea<M_IMM, S>(0);
  if constexpr (M == M_DN) {
    C::use(K == K_CMP ? (S == 4 ? 14 : 8) : (S == 4 ? 16 : 8));
    alu_to_reg<F, S>(K, op & 7, imm);
  } else {
    C::use((K == K_CMP ? (S == 4 ? 12 : 8) : (S == 4 ? 20 : 12)) + ea_time<M, S>());
    uint32_t addr = C::template ea_address<M, S>(op & 7);
    uint32_t r = alu<F, S>(K, C::template read<S>(addr), imm);
    if constexpr (K != K_CMP) C::template write<S>(addr, r);
  }
}

// ADDQ SUBQ #1-8,<ea>; on An the whole register, no flags.
template <class F, int K, int S, int M> M68K_INLINE void op_quick(uint32_t op) {
  using C = Cpu<F>;
  uint32_t q = ((op >> 9) & 7) ? (op >> 9) & 7 : 8;
  if constexpr (M == M_DN) {
    C::use(S == 4 ? 8 : 4);
    alu_to_reg<F, S>(K, op & 7, q);
  } else if constexpr (M == M_AN) {
    C::use(8);
    if constexpr (K == K_ADD) C::s.a[op & 7] += q;
    else C::s.a[op & 7] -= q;
  } else {
    C::use((S == 4 ? 12 : 8) + ea_time<M, S>());
    uint32_t addr = C::template ea_address<M, S>(op & 7);
    uint32_t r = alu<F, S>(K, C::template read<S>(addr), q);
    C::template write<S>(addr, r);
  }
}

// ADDX SUBX: Z is only ever cleared. R = 1 for -(Ay),-(Ax).
template <class F, int K, int S, int R> void op_addx(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  uint32_t rx = (op >> 9) & 7, ry = op & 7;
  if constexpr (R == 0) {
    C::use(S == 4 ? 8 : 4);
    uint32_t d = s.d[rx] & SIZE_MASK<S>, src = s.d[ry] & SIZE_MASK<S>;
    uint32_t r = K == K_ADD ? C::template alu_add<S>(d, src, s.flag_x) : C::template alu_sub<S>(d, src, s.flag_x);
    s.z_value |= r;  // Z only ever cleared
    s.flag_x = s.flag_c;
    C::template set_dn<S>(rx, C::template from_top<S>(r));
  } else {
    C::use(S == 4 ? 30 : 18);
    uint32_t src = C::template read<S>(C::template ea_address<M_PD, S>(ry));
    uint32_t addr = C::template ea_address<M_PD, S>(rx);
    uint32_t d = C::template read<S>(addr);
    uint32_t r = K == K_ADD ? C::template alu_add<S>(d, src, s.flag_x) : C::template alu_sub<S>(d, src, s.flag_x);
    s.z_value |= r;  // Z only ever cleared
    s.flag_x = s.flag_c;
    C::template write<S>(addr, C::template from_top<S>(r));
  }
}

template <class F, int S> void op_cmpm(uint32_t op) {
  using C = Cpu<F>;
  C::use(S == 4 ? 20 : 12);
  uint32_t src = C::template read<S>(C::template ea_address<M_PI, S>(op & 7));
  uint32_t d = C::template read<S>(C::template ea_address<M_PI, S>((op >> 9) & 7));
  alu<F, S>(K_CMP, d, src);
}

// NEG NEGX NOT CLR.
enum UnaryKind : int { U_NEG, U_NEGX, U_NOT, U_CLR };
template <class F, int S> M68K_INLINE uint32_t unary(int kind, uint32_t v) {
  using C = Cpu<F>;
  auto& s = C::s;
  switch (kind) {
    case U_NEG: {
      uint32_t r = C::template alu_sub<S>(0, v);
      s.z_value = r;
      s.flag_x = s.flag_c;
      return C::template from_top<S>(r);
    }
    case U_NEGX: {
      uint32_t r = C::template alu_sub<S>(0, v, s.flag_x);
      s.z_value |= r;  // Z only ever cleared
      s.flag_x = s.flag_c;
      return C::template from_top<S>(r);
    }
    case U_NOT: {
      uint32_t r = ~v & SIZE_MASK<S>;
      C::template set_logic<S>(r);
      return r;
    }
    default:
      C::template set_logic<S>(0);
      return 0;
  }
}
template <class F, int K, int S, int M> void op_unary(uint32_t op) {
  using C = Cpu<F>;
  if constexpr (M == M_DN) {
    C::use(S == 4 ? 6 : 4);
    uint32_t ry = op & 7;
    C::template set_dn<S>(ry, unary<F, S>(K, C::s.d[ry] & SIZE_MASK<S>));
  } else {
    C::use((S == 4 ? 12 : 8) + ea_time<M, S>());
    uint32_t addr = C::template ea_address<M, S>(op & 7);
    uint32_t v = K == U_CLR ? 0 : C::template read<S>(addr);
    C::template write<S>(addr, unary<F, S>(K, v));
  }
}

template <class F, int S, int M> M68K_INLINE void op_tst(uint32_t op) {
  using C = Cpu<F>;
  C::use(4 + ea_time<M, S>());
  C::template set_logic<S>(C::template read_ea<M, S>(op & 7));
}

// TAS: the memory forms set the flags from the byte and write nothing back,
// which the machine's bus requires; TAS Dn sets bit 7 as published.
template <class F, int M> void op_tas(uint32_t op) {
  using C = Cpu<F>;
  if constexpr (M == M_DN) {
    C::use(4);
    uint32_t ry = op & 7;
    C::template set_logic<1>(C::s.d[ry]);
    C::s.d[ry] |= 0x80;
  } else {
    C::use(10 + ea_time<M, 1>());
    C::template set_logic<1>(C::template read<1>(C::template ea_address<M, 1>(op & 7)));
  }
}

// --- moves -----------------------------------------------------------------

template <int MD, int S> constexpr int move_dest_time() {
  return MD == M_PD ? ea_time<M_AI, S>() : ea_time<MD, S>();
}

template <class F, int S, int MS, int MD> M68K_INLINE void op_move(uint32_t op) {
  using C = Cpu<F>;
  C::use(4 + ea_time<MS, S>() + move_dest_time<MD, S>());
  uint32_t v = C::template read_ea<MS, S>(op & 7);
  C::template set_logic<S>(v);
  uint32_t rd = (op >> 9) & 7;
  if constexpr (MD == M_DN) C::template set_dn<S>(rd, v);
  else C::template write<S>(C::template ea_address<MD, S>(rd), v);
}

template <class F, int S, int M> void op_movea(uint32_t op) {
  using C = Cpu<F>;
  C::use(4 + ea_time<M, S>());
  uint32_t v = C::template sext<S>(C::template read_ea<M, S>(op & 7));
  C::s.a[(op >> 9) & 7] = v;
}

template <class F> M68K_INLINE void op_moveq(uint32_t op) {
  using C = Cpu<F>;
  C::use(4);
  uint32_t v = C::template sext<1>(op & 0xFF);
  C::s.d[(op >> 9) & 7] = v;
  C::template set_logic<4>(v);
}

// --- shifts and rotates ------------------------------------------------

enum ShiftKind : int { SH_AS, SH_LS, SH_ROX, SH_RO };

// Shifts v (S bytes) by n (0-63) and sets the flags; left when L.
template <class F, int S> M68K_INLINE uint32_t shift(int kind, bool left, uint32_t v, uint32_t n) {
  using C = Cpu<F>;
  auto& s = C::s;
  constexpr uint32_t bits = SIZE_BITS<S>;
  constexpr uint64_t mask = SIZE_MASK<S>;
  const uint64_t x = v & mask;
  uint64_t r = x;
  s.v_value = 0;
  switch (kind) {
    case SH_AS:
    case SH_LS:
      if (n == 0) {
        s.flag_c = 0;
      } else if (left) {
        r = n >= bits ? 0 : (x << n) & mask;
        s.flag_c = n <= bits ? static_cast<uint32_t>((x >> (bits - n)) & 1) : 0;
        s.flag_x = s.flag_c;
        if (kind == SH_AS) {
          if (n >= bits) {
            C::set_flag_v(x != 0);
          } else {
            // V: the sign bit changed at some point, that is the top n + 1
            // bits were not all equal.
            uint64_t top = x >> (bits - 1 - n);
            C::set_flag_v(top != 0 && top != (uint64_t{1} << (n + 1)) - 1);
          }
        }
      } else {
        bool neg = kind == SH_AS && (x & SIZE_MSB<S>);
        if (n >= bits) {
          r = neg ? mask : 0;
          s.flag_c = kind == SH_AS ? neg : (n == bits ? static_cast<uint32_t>((x >> (bits - 1)) & 1) : 0);
        } else {
          r = x >> n;
          if (neg) r |= (mask << (bits - n)) & mask;
          s.flag_c = static_cast<uint32_t>((x >> (n - 1)) & 1);
        }
        s.flag_x = s.flag_c;
      }
      break;
    case SH_RO:
      if (n == 0) {
        s.flag_c = 0;
      } else {
        uint32_t k = n & (bits - 1);
        if (k) r = left ? ((x << k) | (x >> (bits - k))) & mask : ((x >> k) | (x << (bits - k))) & mask;
        s.flag_c = left ? static_cast<uint32_t>(r & 1) : static_cast<uint32_t>((r >> (bits - 1)) & 1);
      }
      break;
    default: {  // ROX: rotate through X as a (bits + 1)-bit quantity
      uint32_t k = n % (bits + 1);
      if (k) {
        const uint64_t full = (uint64_t{1} << (bits + 1)) - 1;
        uint64_t w = (uint64_t{s.flag_x} << bits) | x;
        w = left ? ((w << k) | (w >> (bits + 1 - k))) & full : ((w >> k) | (w << (bits + 1 - k))) & full;
        s.flag_x = static_cast<uint32_t>(w >> bits);
        r = w & mask;
      }
      s.flag_c = s.flag_x;
      break;
    }
  }
  uint32_t res = static_cast<uint32_t>(r);
  C::template set_nz<S>(res);
  return res;
}

// Register form: count in bits 9-11 (I = 0: 1-8; I = 1: Dn modulo 64).
template <class F, int K, int L, int S, int I> M68K_INLINE void op_shift_reg(uint32_t op) {
  using C = Cpu<F>;
  uint32_t c = (op >> 9) & 7;
  uint32_t n = I ? C::s.d[c] & 63 : (c ? c : 8);
  C::use((S == 4 ? 8 : 6) + 2 * static_cast<int>(n));
  uint32_t ry = op & 7;
  C::template set_dn<S>(ry, shift<F, S>(K, L, C::s.d[ry], n));
}

// Memory form: one place, word operand.
template <class F, int K, int L, int M> void op_shift_mem(uint32_t op) {
  using C = Cpu<F>;
  C::use(8 + ea_time<M, 2>());
  uint32_t addr = C::template ea_address<M, 2>(op & 7);
  uint32_t r = shift<F, 2>(K, L, C::template read<2>(addr), 1);
  C::template write<2>(addr, r);
}

// --- bit operations ----------------------------------------------------

enum BitKind : int { B_TST, B_CHG, B_CLR, B_SET };

// D = 1: bit number in Dn (bits 9-11); D = 0: in an extension word.
template <class F, int K, int D, int M> M68K_INLINE void op_bit(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  uint32_t bit = D ? s.d[(op >> 9) & 7] : C::fetch16();
  // A static bit number costs its extension word; so does BTST Dn,#imm.
  constexpr int imm_extra = D == 0 ? 4 : M == M_IMM ? 2 : 0;
  if constexpr (M == M_DN) {
    bit &= 31;
    int t;
    if constexpr (K == B_TST) t = 6;
    else if constexpr (K == B_CLR) t = bit < 16 ? 8 : 10;
    else t = bit < 16 ? 6 : 8;
    C::use(t + imm_extra);
    uint32_t ry = op & 7;
    uint32_t m = uint32_t{1} << bit;
    s.z_value = s.d[ry] & m;
    if constexpr (K == B_CHG) s.d[ry] ^= m;
    else if constexpr (K == B_CLR) s.d[ry] &= ~m;
    else if constexpr (K == B_SET) s.d[ry] |= m;
  } else {
    bit &= 7;
    C::use((K == B_TST ? 4 : 8) + imm_extra + ea_time<M, 1>());
    uint32_t m = uint32_t{1} << bit;
    if constexpr (K == B_TST) {
      s.z_value = C::template read_ea<M, 1>(op & 7) & m;
    } else {
      uint32_t addr = C::template ea_address<M, 1>(op & 7);
      uint32_t v = C::template read<1>(addr);
      s.z_value = v & m;
      if constexpr (K == B_CHG) v ^= m;
      else if constexpr (K == B_CLR) v &= ~m;
      else v |= m;
      C::template write<1>(addr, v);
    }
  }
}

// MOVEP: bytes to or from every other address. W = 1: register to memory.
template <class F, int S, int W> void op_movep(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  C::use(S == 4 ? 24 : 16);
  uint32_t addr = C::template ea_address<M_DI, S>(op & 7);
  uint32_t rx = (op >> 9) & 7;
  if constexpr (W) {
    uint32_t v = s.d[rx];
    for (int i = S - 1; i >= 0; --i, addr += 2) C::template write<1>(addr, v >> (8 * i));
  } else {
    uint32_t v = 0;
    for (int i = 0; i < S; ++i, addr += 2) v = (v << 8) | C::template read<1>(addr);
    C::template set_dn<S>(rx, v);
  }
}

// --- multiply and divide -----------------------------------------------

template <class F, int SIGNED, int M> void op_mul(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  uint32_t src = C::template read_ea<M, 2>(op & 7);
  uint32_t rx = (op >> 9) & 7;
  uint32_t r;
  int n;
  if constexpr (SIGNED) {
    uint32_t x = src << 1;
    n = bits16(x ^ (x >> 1));
    r = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(s.d[rx])) *
                              static_cast<int32_t>(static_cast<int16_t>(src)));
  } else {
    n = bits16(src);
    r = (s.d[rx] & 0xFFFF) * src;
  }
  C::use(38 + 2 * n + ea_time<M, 2>());
  s.d[rx] = r;
  C::template set_logic<4>(r);
}

// Divide timings follow the microcode's shift-and-subtract loop.
inline int divu_cycles(uint32_t dividend, uint32_t divisor) {
  int mcycles = 38;
  uint32_t hdivisor = divisor << 16;
  for (int i = 0; i < 15; ++i) {
    uint32_t temp = dividend;
    dividend <<= 1;
    if (temp & 0x80000000u) {
      dividend -= hdivisor;
    } else {
      mcycles += 2;
      if (dividend >= hdivisor) {
        dividend -= hdivisor;
        mcycles--;
      }
    }
  }
  return mcycles * 2;
}
inline int divs_cycles(int32_t dividend, int16_t divisor) {
  int mcycles = 6;
  if (dividend < 0) mcycles++;
  uint32_t adividend = dividend < 0 ? 0u - static_cast<uint32_t>(dividend) : static_cast<uint32_t>(dividend);
  uint32_t adivisor = divisor < 0 ? static_cast<uint32_t>(-static_cast<int32_t>(divisor)) : static_cast<uint32_t>(divisor);
  if ((adividend >> 16) >= adivisor) return (mcycles + 2) * 2;
  uint32_t aquot = adividend / adivisor;
  mcycles += 55;
  if (divisor >= 0) {
    if (dividend >= 0) mcycles--;
    else mcycles++;
  }
  for (int i = 0; i < 15; ++i) {
    if (!(aquot & 0x8000)) mcycles++;
    aquot <<= 1;
  }
  return mcycles * 2;
}

template <class F, int SIGNED, int M> void op_div(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  uint32_t src = C::template read_ea<M, 2>(op & 7);
  uint32_t rx = (op >> 9) & 7;
  uint32_t dividend = s.d[rx];
  if (src == 0) {
    // Zero divide: N, Z and V are left as the divide's first step makes
    // them; C is cleared.
    s.flag_c = 0;
    s.v_value = 0;
    if constexpr (SIGNED) {
      s.n_value = 0;
      s.z_value = 0;
    } else {
      s.n_value = dividend;
      s.z_value = dividend >> 16;
    }
    C::use(38 + ea_time<M, 2>());
    C::exception(VEC_ZERO_DIVIDE, s.pc);
    return;
  }
  s.flag_c = 0;
  if constexpr (SIGNED) {
    int32_t a = static_cast<int32_t>(dividend);
    int16_t b = static_cast<int16_t>(src);
    C::use(divs_cycles(a, b) + ea_time<M, 2>());
    int64_t q = static_cast<int64_t>(a) / b;
    int64_t rem = static_cast<int64_t>(a) % b;
    if (q < -32768 || q > 32767) {
      C::set_flag_v(1);
      s.n_value = 0x80000000;
      s.z_value = 1;
      return;
    }
    s.d[rx] = (static_cast<uint32_t>(rem) << 16) | (static_cast<uint32_t>(q) & 0xFFFF);
    s.v_value = 0;
    C::template set_nz<2>(static_cast<uint32_t>(q));
  } else {
    uint32_t q = dividend / src;
    if (q > 0xFFFF) {
      C::use(10 + ea_time<M, 2>());
      C::set_flag_v(1);
      s.n_value = 0x80000000;
      s.z_value = 1;
      return;
    }
    C::use(divu_cycles(dividend, src) + ea_time<M, 2>());
    uint32_t rem = dividend % src;
    s.d[rx] = (rem << 16) | q;
    s.v_value = 0;
    C::template set_nz<2>(static_cast<uint32_t>(q));
  }
}

// --- binary-coded decimal ------------------------------------------------

// dst + src + X in decimal; N and V follow the adder as the chip does.
template <class F> uint32_t bcd_add(uint32_t dst, uint32_t src) {
  auto& s = Cpu<F>::s;
  uint32_t ss = dst + src + s.flag_x;
  uint32_t bc = ((dst & src) | (~ss & (dst | src))) & 0x88;
  uint32_t dc = (((ss + 0x66) ^ ss) & 0x110) >> 1;
  uint32_t corf = (bc | dc) - ((bc | dc) >> 2);
  uint32_t res = ss + corf;
  s.flag_x = s.flag_c = ((bc | dc) & 0x80) != 0 || res > 0xFF;
  s.v_value = (~ss & res & 0x80) << 24;
  res &= 0xFF;
  s.n_value = res << 24;
  s.z_value |= res;  // Z only ever cleared
  return res;
}
// dst - src - X in decimal.
template <class F> uint32_t bcd_sub(uint32_t dst, uint32_t src) {
  auto& s = Cpu<F>::s;
  uint32_t dd = (dst - src - s.flag_x) & 0x1FF;
  uint32_t bc = ((~dst & src) | (dd & ~(dst ^ src))) & 0x88;
  uint32_t corf = bc - (bc >> 2);
  uint32_t res = (dd - corf) & 0x1FF;
  s.flag_x = s.flag_c = ((bc | (~dd & res)) & 0x80) != 0;
  s.v_value = (dd & ~res & 0x80) << 24;
  res &= 0xFF;
  s.n_value = res << 24;
  s.z_value |= res;  // Z only ever cleared
  return res;
}

// ABCD SBCD: R = 1 for -(Ay),-(Ax).
template <class F, int ADD, int R> void op_bcd(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  uint32_t rx = (op >> 9) & 7, ry = op & 7;
  if constexpr (R == 0) {
    C::use(6);
    uint32_t r = ADD ? bcd_add<F>(s.d[rx] & 0xFF, s.d[ry] & 0xFF) : bcd_sub<F>(s.d[rx] & 0xFF, s.d[ry] & 0xFF);
    C::template set_dn<1>(rx, r);
  } else {
    C::use(18);
    uint32_t src = C::template read<1>(C::template ea_address<M_PD, 1>(ry));
    uint32_t addr = C::template ea_address<M_PD, 1>(rx);
    uint32_t d = C::template read<1>(addr);
    C::template write<1>(addr, ADD ? bcd_add<F>(d, src) : bcd_sub<F>(d, src));
  }
}

template <class F, int M> void op_nbcd(uint32_t op) {
  using C = Cpu<F>;
  if constexpr (M == M_DN) {
    C::use(6);
    uint32_t ry = op & 7;
    C::template set_dn<1>(ry, bcd_sub<F>(0, C::s.d[ry] & 0xFF));
  } else {
    C::use(8 + ea_time<M, 1>());
    uint32_t addr = C::template ea_address<M, 1>(op & 7);
    uint32_t v = C::template read<1>(addr);
    C::template write<1>(addr, bcd_sub<F>(0, v));
  }
}

// --- program control -----------------------------------------------------

template <class F, int CC> void op_bcc(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  uint32_t disp = op & 0xFF;
  // The displacement word is read whether or not the branch is taken, and
  // before the cycles are charged: a bus callback made for it sees the count
  // as it stood before the instruction.
  if (disp == 0) {
    if (C::template cond<CC>()) {
      C::branch_by_word(10);
    } else {
      C::fetch16();
      C::use(12);
    }
  } else if (C::template cond<CC>()) {
    C::use(10);
    C::branch(s.pc + C::template sext<1>(disp));
  } else {
    C::use(8);
  }
}

template <class F> void op_bsr(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  C::use(18);
  uint32_t base = s.pc;
  uint32_t disp = op & 0xFF;
  if (disp == 0) disp = C::template sext<2>(C::fetch16());
  else disp = C::template sext<1>(disp);
  uint32_t ret = s.pc;
  s.a[7] -= 4;
  uint32_t sp = s.a[7];
  C::jump(base + disp);
  C::template write<4>(sp, ret);
}

template <class F, int CC> M68K_INLINE void op_dbcc(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  if (C::template cond<CC>()) {
    C::use(12);
    s.pc += 2;
    return;
  }
  // The counter is the register's low word. While it is not 0 the
  // decrement borrows nothing from the upper word, so the whole register
  // is decremented; from 0 it wraps to 0xFFFF and the loop ends.
  uint32_t ry = op & 7;
  uint32_t d = s.d[ry];
  if (d & 0xFFFF) {
    s.d[ry] = d - 1;
    C::use(10);
    C::branch_by_word(0);
  } else {
    s.d[ry] = d | 0xFFFF;
    C::use(14);
    s.pc += 2;
  }
}

template <class F, int CC, int M> void op_scc(uint32_t op) {
  using C = Cpu<F>;
  bool t = C::template cond<CC>();
  if constexpr (M == M_DN) {
    C::use(t ? 6 : 4);
    C::template set_dn<1>(op & 7, t ? 0xFF : 0);
  } else {
    C::use(8 + ea_time<M, 1>());
    C::template write<1>(C::template ea_address<M, 1>(op & 7), t ? 0xFF : 0);
  }
}

// Control-mode times of JMP, JSR, LEA, PEA: (An) d16(An) d8(An,Xn) abs.W abs.L d16(PC) d8(PC,Xn).
template <int M> constexpr int control_index() {
  return M == M_AI ? 0 : M == M_DI ? 1 : M == M_IX ? 2 : M == M_AW ? 3 : M == M_AL ? 4 : M == M_PCDI ? 5 : 6;
}
constexpr int JMP_TIME[7] = {8, 10, 14, 10, 12, 10, 14};
constexpr int JSR_TIME[7] = {16, 18, 22, 18, 20, 18, 22};
constexpr int LEA_TIME[7] = {4, 8, 12, 8, 12, 8, 12};
constexpr int PEA_TIME[7] = {12, 16, 20, 16, 20, 16, 20};

template <class F, int M> void op_jmp(uint32_t op) {
  using C = Cpu<F>;
  C::use(JMP_TIME[control_index<M>()]);
  C::jump(C::template ea_address<M, 4>(op & 7));
}
template <class F, int M> void op_jsr(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  C::use(JSR_TIME[control_index<M>()]);
  uint32_t target = C::template ea_address<M, 4>(op & 7);
  uint32_t ret = s.pc;
  s.a[7] -= 4;
  uint32_t sp = s.a[7];
  C::jump(target);
  C::template write<4>(sp, ret);
}
template <class F, int M> void op_lea(uint32_t op) {
  using C = Cpu<F>;
  C::use(LEA_TIME[control_index<M>()]);
  C::s.a[(op >> 9) & 7] = C::template ea_address<M, 4>(op & 7);
}
template <class F, int M> void op_pea(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  C::use(PEA_TIME[control_index<M>()]);
  uint32_t addr = C::template ea_address<M, 4>(op & 7);
  s.a[7] -= 4;
  C::template write<4>(s.a[7], addr);
}

template <class F> void op_rts(uint32_t) {
  using C = Cpu<F>;
  auto& s = C::s;
  C::use(16);
  uint32_t sp = s.a[7];
  s.a[7] = sp + 4;
  C::jump(C::template read<4>(sp));
}
template <class F> void op_rtr(uint32_t) {
  using C = Cpu<F>;
  auto& s = C::s;
  C::use(20);
  uint32_t sp = s.a[7];
  s.a[7] = sp + 6;
  C::set_ccr(C::template read<2>(sp));
  C::jump(C::template read<4>(sp + 2));
}
template <class F> void op_rte(uint32_t) {
  using C = Cpu<F>;
  auto& s = C::s;
  if (privilege_violated<F>()) return;
  C::use(20);
  uint32_t sp = s.a[7];
  uint32_t sr = C::template read<2>(sp);
  uint32_t target = C::template read<4>(sp + 2);
  s.a[7] = sp + 6;
  C::set_sr(sr);
  C::jump(target);
  C::sr_written();
}

template <class F> void op_trap(uint32_t op) {
  using C = Cpu<F>;
  C::use(EXCEPTION_CYCLES);
  C::exception(VEC_TRAP_BASE + (op & 15), C::s.pc);
}
template <class F> void op_trapv(uint32_t) {
  using C = Cpu<F>;
  if (C::flag_v()) {
    C::use(EXCEPTION_CYCLES);
    C::exception(VEC_TRAPV, C::s.pc);
  } else {
    C::use(4);
  }
}

template <class F, int M> void op_chk(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  int32_t bound = static_cast<int16_t>(C::template read_ea<M, 2>(op & 7));
  int32_t v = static_cast<int16_t>(s.d[(op >> 9) & 7]);
  C::set_flag_z(v == 0);
  s.v_value = 0;
  s.flag_c = 0;
  if (v < 0 || v > bound) {
    C::set_flag_n(v < 0);
    // The microcode first tests the sign of bound - Dn (without overflow
    // correction) and takes the shorter path when it is negative.
    bool short_path = v >= 0 || ((bound - v) & 0x8000);
    C::use((short_path ? 38 : 40) + ea_time<M, 2>());
    C::exception(VEC_CHK, s.pc);
  } else {
    s.n_value = 0;
    C::use(10 + ea_time<M, 2>());
  }
}

template <class F> void op_link(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  C::use(16);
  uint32_t disp = C::template sext<2>(C::fetch16());
  uint32_t ry = op & 7;
  uint32_t v = s.a[ry];  // LINK A7 pushes A7 as it was before the push
  s.a[7] -= 4;
  uint32_t sp = s.a[7];
  s.a[ry] = sp;
  s.a[7] += disp;
  C::template write<4>(sp, v);
}
template <class F> void op_unlk(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  C::use(12);
  uint32_t ry = op & 7;
  uint32_t sp = s.a[ry];
  uint32_t v = C::template read<4>(sp);
  s.a[7] = sp + 4;
  s.a[ry] = v;
}

template <class F> void op_nop(uint32_t) { Cpu<F>::use(4); }
template <class F> void op_reset(uint32_t) {
  if (privilege_violated<F>()) return;
  Cpu<F>::use(132);
}
template <class F> void op_stop(uint32_t) {
  using C = Cpu<F>;
  if (privilege_violated<F>()) return;
  C::use(4);
  C::set_sr(C::fetch16());
  C::s.stopped = 1;
  C::sr_written();  // a level above the new mask ends the STOP at once
  // Still halted: the face ends the run; the rest of its budget passes.
  if (C::s.stopped) F::end_run_halted();
}

template <class F> void op_swap(uint32_t op) {
  using C = Cpu<F>;
  C::use(4);
  uint32_t& r = C::s.d[op & 7];
  r = (r >> 16) | (r << 16);
  C::template set_logic<4>(r);
}
template <class F, int S> void op_ext(uint32_t op) {
  using C = Cpu<F>;
  C::use(4);
  uint32_t ry = op & 7;
  if constexpr (S == 2) {
    uint32_t v = C::template sext<1>(C::s.d[ry]) & 0xFFFF;
    C::template set_dn<2>(ry, v);
    C::template set_logic<2>(v);
  } else {
    uint32_t v = C::template sext<2>(C::s.d[ry]);
    C::s.d[ry] = v;
    C::template set_logic<4>(v);
  }
}
// EXG: T = 0 Dx,Dy; 1 Ax,Ay; 2 Dx,Ay.
template <class F, int T> void op_exg(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  C::use(6);
  uint32_t rx = (op >> 9) & 7, ry = op & 7;
  uint32_t& x = T == 1 ? s.a[rx] : s.d[rx];
  uint32_t& y = T == 0 ? s.d[ry] : s.a[ry];
  uint32_t t = x;
  x = y;
  y = t;
}

template <class F, int TO_USP> void op_move_usp(uint32_t op) {
  using C = Cpu<F>;
  if (privilege_violated<F>()) return;
  C::use(4);
  if constexpr (TO_USP) C::s.other_sp = C::s.a[op & 7];
  else C::s.a[op & 7] = C::s.other_sp;
}

template <class F, int M> void op_move_to_sr(uint32_t op) {
  using C = Cpu<F>;
  if (privilege_violated<F>()) return;
  C::use(12 + ea_time<M, 2>());
  C::set_sr(C::template read_ea<M, 2>(op & 7));
  C::sr_written();
}
template <class F, int M> void op_move_to_ccr(uint32_t op) {
  using C = Cpu<F>;
  C::use(12 + ea_time<M, 2>());
  C::set_ccr(C::template read_ea<M, 2>(op & 7));
}
template <class F, int M> void op_move_from_sr(uint32_t op) {
  using C = Cpu<F>;
  if constexpr (M == M_DN) {
    C::use(6);
    C::template set_dn<2>(op & 7, C::get_sr());
  } else {
    C::use(8 + ea_time<M, 2>());
    uint32_t addr = C::template ea_address<M, 2>(op & 7);
    C::template write<2>(addr, C::get_sr());
  }
}

// ANDI ORI EORI to CCR (SR = 0) or SR (SR = 1).
template <class F, int K, int SR> void op_logic_sr(uint32_t) {
  using C = Cpu<F>;
  if constexpr (SR) {
    if (privilege_violated<F>()) return;
  }
  C::use(20);
  uint32_t imm = C::fetch16();
  uint32_t v = SR ? C::get_sr() : C::get_ccr();
  if constexpr (K == K_AND) v &= imm;
  else if constexpr (K == K_OR) v |= imm;
  else v ^= imm;
  if constexpr (SR) {
    C::set_sr(v);
    C::sr_written();
  } else {
    C::set_ccr(v);
  }
}

// MOVEM registers to memory (mask bit 0 = D0, or A7 for -(An)). The loops
// visit the mask's set bits only, lowest first (a bit scan, which the
// baseline target has).
template <class F, int S, int M> void op_movem_to_mem(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  uint32_t list = C::fetch16();
  int n = bits16(list);
  constexpr int extra = M == M_DI ? 4 : M == M_IX ? 6 : M == M_AW ? 4 : M == M_AL ? 8 : 0;
  C::use(8 + extra + (S == 4 ? 8 : 4) * n);
  if constexpr (M == M_PD) {
    uint32_t ry = op & 7;
    uint32_t addr = s.a[ry];
    uint32_t initial = addr;
    // The final address is set before the writes, so that an interrupt taken
    // during one of them stacks below the registers.
    s.a[ry] = addr - static_cast<uint32_t>(S * n);
    for (uint32_t rest = list; rest != 0; rest &= rest - 1) {
      int r = 15 - std::countr_zero(rest);
      addr -= S;
      uint32_t v = r >= 8 ? (r - 8 == static_cast<int>(ry) ? initial : s.a[r - 8]) : s.d[r];
      C::template write<S>(addr, v);
    }
  } else {
    uint32_t addr = C::template ea_address<M, S>(op & 7);
    for (uint32_t rest = list; rest != 0; rest &= rest - 1) {
      int i = std::countr_zero(rest);
      uint32_t v = i >= 8 ? s.a[i - 8] : s.d[i];
      C::template write<S>(addr, v);
      addr += S;
    }
  }
}

// MOVEM memory to registers; word values are sign-extended.
template <class F, int S, int M> void op_movem_to_reg(uint32_t op) {
  using C = Cpu<F>;
  auto& s = C::s;
  uint32_t list = C::fetch16();
  int n = bits16(list);
  constexpr int extra = M == M_DI ? 4 : M == M_IX ? 6 : M == M_AW ? 4 : M == M_AL ? 8 : M == M_PCDI ? 4 : M == M_PCIX ? 6 : 0;
  C::use(12 + extra + (S == 4 ? 8 : 4) * n);
  uint32_t ry = op & 7;
  uint32_t addr = M == M_PI ? s.a[ry] : C::template ea_address<M, S>(ry);
  for (uint32_t rest = list; rest != 0; rest &= rest - 1) {
    int i = std::countr_zero(rest);
    uint32_t v = C::template sext<S>(C::template read<S>(addr));
    addr += S;
    if (i >= 8) s.a[i - 8] = v;
    else s.d[i] = v;
  }
  if constexpr (M == M_PI) s.a[ry] = addr;
}

}  // namespace m68k_core
