// The Z80 instruction set, shared by both engine faces.
//
// One record (Z80Cpu) holds a processor; the instruction code is a set of
// templates over a bus policy P that each face supplies:
//
//   P::read(h, a) / P::write(h, a, v)  memory; h is the slice's hot record
//   P::fetch(h, a)                  opcode and operand fetches
//   P::fetch_covers(pc)             whether P::fetch may read every byte of
//                                   the longest instruction starting at pc
//   P::Edge                         the policy that runs an instruction for
//                                   which fetch_covers is false (its own
//                                   fetch_covers is always true)
//   P::direct_area()                a host pointer of the face's own, carried
//                                   in h.mem so that it stays in a register
//   P::in(port) / P::out(port, v)   I/O
//   P::FULL_PORT_N                  IN A,(n) / OUT (n),A put A on the high port byte
//   P::interrupts(s)                looks at the face's interrupt inputs at an
//                                   instruction boundary and accepts one if due
//   P::pending(s)                   whether the run loop must keep looking
//
// Everything else - decoding, flags (the undocumented bits 3 and 5, the MEMPTR
// and q-latch cases), T-states, R, HALT and the EI delay - is written once here.
//
// The run loop charges each instruction's T-states against icount and stops
// at the first boundary where icount is no longer positive, so a slice ends
// on whole instructions and may overshoot by part of the last one. Groups
// that are rare or only reached behind a prefix (DD CB, ED behind DD/FD, a
// second prefix) are out of line; everything else is expanded into the one
// run function of each face.
//
// This header is private to platform/z80.
#pragma once

#include <cstdint>

#define Z80_INLINE inline __attribute__((always_inline))
#define Z80_NOINLINE __attribute__((noinline))

// Register file indices: the 3-bit register field of an opcode (0 B .. 7 A,
// 6 being (HL)) indexes it directly; F sits in the hole at 6.
enum Z80Reg : int {
  Z80_B, Z80_C, Z80_D, Z80_E, Z80_H, Z80_L, Z80_F, Z80_A,
  Z80_IXH, Z80_IXL, Z80_IYH, Z80_IYL,
};

inline constexpr uint8_t Z80_FS = 0x80;
inline constexpr uint8_t Z80_FZ = 0x40;
inline constexpr uint8_t Z80_FY = 0x20;  // undocumented, bit 5
inline constexpr uint8_t Z80_FH = 0x10;
inline constexpr uint8_t Z80_FX = 0x08;  // undocumented, bit 3
inline constexpr uint8_t Z80_FP = 0x04;
inline constexpr uint8_t Z80_FN = 0x02;
inline constexpr uint8_t Z80_FC = 0x01;
inline constexpr uint8_t Z80_FXY = Z80_FX | Z80_FY;

struct Z80Cpu {
  uint8_t reg[12];      // B C D E H L F A IXH IXL IYH IYL
  uint16_t pc;
  uint16_t sp;
  uint16_t wz;          // MEMPTR: the internal address latch behind BIT n,(HL)'s bits 3/5
  uint16_t af2, bc2, de2, hl2;  // alternate set, A/B/D/H in the high byte
  uint8_t i;
  uint8_t r7;           // bit 7 of R as last loaded; the counter never touches it
  uint32_t r_count;     // counts opcode fetches; its low 7 bits are R's
  uint8_t im;           // interrupt mode 0, 1, 2
  uint8_t iff1, iff2;
  uint8_t halted;       // 1 after HALT until an interrupt; PC already past the HALT
  uint8_t q;            // F as written by the current instruction, 0 if it wrote none
  uint8_t q_prev;       // q of the previous instruction (SCF/CCF read it)
  uint8_t ei_delay;     // 1 until the instruction after EI has run
  uint8_t attention;    // the run loop must look at interrupts/HALT before the next instruction
  uint8_t in_run;       // 1 while a run of this instance is in progress
  int32_t icount;       // T-states left in this slice
  int32_t slice_cut;    // T-states dropped from icount by an early end of the slice
  uint8_t stop;         // end the slice at the next instruction boundary
};

// The fields every instruction updates - PC, the q latch, the T-states left
// and the opcode-fetch count - travel as a small value the compiler keeps in
// host registers during a slice; Z80Cpu's pc, q, q_prev, icount and r_count
// hold them only at the slice's boundaries and across the out-of-line groups.
struct Z80Hot {
  uint16_t pc;
  uint8_t q, q_prev;
  int32_t ic;
  uint32_t rc;
  uint8_t* mem;  // P::direct_area(), held here so it stays in a host register
};

// Out-of-line groups take and hand back the hot fields through the record,
// with stores and loads of the same sizes (a record passed or returned by
// value goes through the stack in pieces and stalls the reload).
Z80_INLINE void z80_hot_save(Z80Cpu& s, const Z80Hot& h) {
  s.pc = h.pc;
  s.q = h.q;
  s.q_prev = h.q_prev;
  s.icount = h.ic;
  s.r_count = h.rc;
}
template <class P>
Z80_INLINE Z80Hot z80_hot_load(const Z80Cpu& s) {
  return Z80Hot{s.pc, s.q, s.q_prev, s.icount, s.r_count, P::direct_area()};
}

// ---------------------------------------------------------------------------
// Flag tables: S, Z, bits 5/3 of a result, and the same with even parity.
struct Z80FlagTables {
  uint8_t sz53[256];
  uint8_t sz53p[256];
};

constexpr Z80FlagTables z80_make_flag_tables() {
  Z80FlagTables t{};
  for (int v = 0; v < 256; ++v) {
    uint8_t f = uint8_t(v & (Z80_FS | Z80_FXY));
    if (v == 0) f |= Z80_FZ;
    t.sz53[v] = f;
    int bits = 0;
    for (int b = 0; b < 8; ++b) bits += (v >> b) & 1;
    t.sz53p[v] = uint8_t(f | ((bits & 1) ? 0 : Z80_FP));
  }
  return t;
}
inline constexpr Z80FlagTables Z80_FLAGS = z80_make_flag_tables();

// ---------------------------------------------------------------------------
// Small helpers.
Z80_INLINE uint8_t z80_r(const Z80Cpu& s) { return uint8_t((s.r_count & 0x7F) | (s.r7 & 0x80)); }
Z80_INLINE void z80_set_r(Z80Cpu& s, uint8_t v) {
  s.r_count = v & 0x7F;
  s.r7 = v & 0x80;
}
Z80_INLINE uint16_t z80_pair(const Z80Cpu& s, int hi) {
  return uint16_t(s.reg[hi] << 8 | s.reg[hi + 1]);
}
Z80_INLINE void z80_set_pair(Z80Cpu& s, int hi, uint16_t v) {
  s.reg[hi] = uint8_t(v >> 8);
  s.reg[hi + 1] = uint8_t(v);
}
Z80_INLINE uint16_t z80_af(const Z80Cpu& s) { return uint16_t(s.reg[Z80_A] << 8 | s.reg[Z80_F]); }
Z80_INLINE void z80_set_af(Z80Cpu& s, uint16_t v) {
  s.reg[Z80_A] = uint8_t(v >> 8);
  s.reg[Z80_F] = uint8_t(v);
}
Z80_INLINE void z80_setf(Z80Cpu& s, Z80Hot& h, uint8_t f) {
  s.reg[Z80_F] = f;
  h.q = f;
}

// High-byte register index of HL, IX or IY for prefix X (0 none, 1 DD, 2 FD).
template <int X>
inline constexpr int Z80_XH = X == 0 ? Z80_H : X == 1 ? Z80_IXH : Z80_IYH;

// Register field r under prefix X: H and L become the index register's halves.
template <int X>
constexpr int z80_reg_index(int r) {
  return r == 4 ? Z80_XH<X> : r == 5 ? Z80_XH<X> + 1 : r;
}

template <class P>
Z80_INLINE uint8_t z80_imm8(Z80Hot& h) {
  return P::fetch(h, h.pc++);
}
template <class P>
Z80_INLINE uint16_t z80_imm16(Z80Hot& h) {
  uint8_t lo = P::fetch(h, h.pc++);
  uint8_t hi = P::fetch(h, h.pc++);
  return uint16_t(hi << 8 | lo);
}
template <class P>
Z80_INLINE uint16_t z80_read16(const Z80Hot& h, uint16_t a) {
  uint8_t lo = P::read(h, a);
  uint8_t hi = P::read(h, uint16_t(a + 1));
  return uint16_t(hi << 8 | lo);
}
template <class P>
Z80_INLINE void z80_write16(const Z80Hot& h, uint16_t a, uint16_t v) {
  P::write(h, a, uint8_t(v));
  P::write(h, uint16_t(a + 1), uint8_t(v >> 8));
}
template <class P>
Z80_INLINE void z80_push(Z80Cpu& s, const Z80Hot& h, uint16_t v) {
  P::write(h, --s.sp, uint8_t(v >> 8));
  P::write(h, --s.sp, uint8_t(v));
}
template <class P>
Z80_INLINE uint16_t z80_pop(Z80Cpu& s, const Z80Hot& h) {
  uint8_t lo = P::read(h, s.sp++);
  uint8_t hi = P::read(h, s.sp++);
  return uint16_t(hi << 8 | lo);
}

// Address of the (HL) operand; under DD/FD it is (IX+d)/(IY+d) with the
// displacement fetched here, and MEMPTR takes the sum.
template <class P, int X>
Z80_INLINE uint16_t z80_hl_address(Z80Cpu& s, Z80Hot& h) {
  if constexpr (X == 0) {
    return z80_pair(s, Z80_H);
  } else {
    int8_t d = int8_t(P::fetch(h, h.pc++));
    uint16_t a = uint16_t(z80_pair(s, Z80_XH<X>) + d);
    s.wz = a;
    return a;
  }
}

// ---------------------------------------------------------------------------
// Arithmetic and logic.
template <int OPN>  // 0 ADD 1 ADC 2 SUB 3 SBC 4 AND 5 XOR 6 OR 7 CP
Z80_INLINE void z80_alu(Z80Cpu& s, Z80Hot& h, uint8_t v) {
  unsigned a = s.reg[Z80_A];
  if constexpr (OPN == 0 || OPN == 1) {
    unsigned c = OPN == 1 ? (s.reg[Z80_F] & Z80_FC) : 0;
    unsigned r = a + v + c;
    uint8_t res = uint8_t(r);
    z80_setf(s, h, uint8_t(Z80_FLAGS.sz53[res] | ((a ^ v ^ r) & Z80_FH) |
                        (((a ^ ~unsigned(v)) & (a ^ r) & 0x80) >> 5) | (r >> 8)));
    s.reg[Z80_A] = res;
  } else if constexpr (OPN == 2 || OPN == 3 || OPN == 7) {
    unsigned c = OPN == 3 ? (s.reg[Z80_F] & Z80_FC) : 0;
    unsigned r = a - v - c;
    uint8_t res = uint8_t(r);
    uint8_t xy = OPN == 7 ? (v & Z80_FXY) : (res & Z80_FXY);
    z80_setf(s, h, uint8_t((res & Z80_FS) | (res ? 0 : Z80_FZ) | xy | ((a ^ v ^ r) & Z80_FH) |
                        (((a ^ v) & (a ^ r) & 0x80) >> 5) | Z80_FN | ((r >> 8) & Z80_FC)));
    if constexpr (OPN != 7) s.reg[Z80_A] = res;
  } else if constexpr (OPN == 4) {
    uint8_t res = uint8_t(a & v);
    z80_setf(s, h, Z80_FLAGS.sz53p[res] | Z80_FH);
    s.reg[Z80_A] = res;
  } else if constexpr (OPN == 5) {
    uint8_t res = uint8_t(a ^ v);
    z80_setf(s, h, Z80_FLAGS.sz53p[res]);
    s.reg[Z80_A] = res;
  } else {
    uint8_t res = uint8_t(a | v);
    z80_setf(s, h, Z80_FLAGS.sz53p[res]);
    s.reg[Z80_A] = res;
  }
}

Z80_INLINE uint8_t z80_inc8(Z80Cpu& s, Z80Hot& h, uint8_t v) {
  uint8_t r = uint8_t(v + 1);
  z80_setf(s, h, uint8_t((s.reg[Z80_F] & Z80_FC) | Z80_FLAGS.sz53[r] | ((r & 0x0F) ? 0 : Z80_FH) |
                      (r == 0x80 ? Z80_FP : 0)));
  return r;
}
Z80_INLINE uint8_t z80_dec8(Z80Cpu& s, Z80Hot& h, uint8_t v) {
  uint8_t r = uint8_t(v - 1);
  z80_setf(s, h, uint8_t((s.reg[Z80_F] & Z80_FC) | Z80_FN | Z80_FLAGS.sz53[r] |
                      ((v & 0x0F) ? 0 : Z80_FH) | (r == 0x7F ? Z80_FP : 0)));
  return r;
}

Z80_INLINE uint16_t z80_add16(Z80Cpu& s, Z80Hot& h, uint16_t a, uint16_t v) {
  unsigned r = unsigned(a) + v;
  s.wz = uint16_t(a + 1);
  z80_setf(s, h, uint8_t((s.reg[Z80_F] & (Z80_FS | Z80_FZ | Z80_FP)) | ((r >> 16) & Z80_FC) |
                      (((a ^ v ^ r) >> 8) & Z80_FH) | ((r >> 8) & Z80_FXY)));
  return uint16_t(r);
}
Z80_INLINE uint16_t z80_adc16(Z80Cpu& s, Z80Hot& h, uint16_t a, uint16_t v) {
  unsigned r = unsigned(a) + v + (s.reg[Z80_F] & Z80_FC);
  uint16_t res = uint16_t(r);
  s.wz = uint16_t(a + 1);
  z80_setf(s, h, uint8_t(((r >> 16) & Z80_FC) | ((res >> 8) & (Z80_FS | Z80_FXY)) |
                      (((a ^ v ^ r) >> 8) & Z80_FH) |
                      (((~(unsigned(a) ^ v)) & (a ^ r) & 0x8000) >> 13) | (res ? 0 : Z80_FZ)));
  return res;
}
Z80_INLINE uint16_t z80_sbc16(Z80Cpu& s, Z80Hot& h, uint16_t a, uint16_t v) {
  unsigned r = unsigned(a) - v - (s.reg[Z80_F] & Z80_FC);
  uint16_t res = uint16_t(r);
  s.wz = uint16_t(a + 1);
  z80_setf(s, h, uint8_t(Z80_FN | ((r >> 16) & Z80_FC) | ((res >> 8) & (Z80_FS | Z80_FXY)) |
                      (((a ^ v ^ r) >> 8) & Z80_FH) | (((a ^ v) & (a ^ r) & 0x8000) >> 13) |
                      (res ? 0 : Z80_FZ)));
  return res;
}

// CB rotates and shifts by the 3-bit operation field.
Z80_INLINE uint8_t z80_rot(Z80Cpu& s, Z80Hot& h, int op, uint8_t v) {
  unsigned c, r;
  switch (op) {
    case 0: c = v >> 7; r = unsigned(v << 1) | c; break;                       // RLC
    case 1: c = v & 1; r = unsigned(v >> 1) | (c << 7); break;                 // RRC
    case 2: c = v >> 7; r = unsigned(v << 1) | (s.reg[Z80_F] & Z80_FC); break; // RL
    case 3: c = v & 1; r = unsigned(v >> 1) | ((s.reg[Z80_F] & Z80_FC) << 7); break;  // RR
    case 4: c = v >> 7; r = unsigned(v << 1); break;                           // SLA
    case 5: c = v & 1; r = unsigned(v >> 1) | (v & 0x80); break;               // SRA
    case 6: c = v >> 7; r = unsigned(v << 1) | 1; break;                       // SLL
    default: c = v & 1; r = unsigned(v >> 1); break;                           // SRL
  }
  uint8_t res = uint8_t(r);
  z80_setf(s, h, uint8_t(Z80_FLAGS.sz53p[res] | c));
  return res;
}

// BIT n: bits 3/5 come from the operand for registers, from MEMPTR's high
// byte for (HL) and from the address's high byte for (IX+d).
Z80_INLINE void z80_bit(Z80Cpu& s, Z80Hot& h, int n, uint8_t v, uint8_t xy_source) {
  uint8_t t = uint8_t(v & (1u << n));
  z80_setf(s, h, uint8_t((s.reg[Z80_F] & Z80_FC) | Z80_FH | (t ? 0 : (Z80_FZ | Z80_FP)) |
                      (t & Z80_FS) | (xy_source & Z80_FXY)));
}

Z80_INLINE bool z80_cond(const Z80Cpu& s, int cc) {
  uint8_t f = s.reg[Z80_F];
  switch (cc) {
    case 0: return !(f & Z80_FZ);
    case 1: return f & Z80_FZ;
    case 2: return !(f & Z80_FC);
    case 3: return f & Z80_FC;
    case 4: return !(f & Z80_FP);
    case 5: return f & Z80_FP;
    case 6: return !(f & Z80_FS);
    default: return f & Z80_FS;
  }
}

// A repeating block instruction goes back to its own address; during the
// extra T-states bits 3/5 of F show bits 11/13 of PC.
Z80_INLINE void z80_block_repeat(Z80Cpu& s, Z80Hot& h, uint8_t& f) {
  h.pc = uint16_t(h.pc - 2);
  s.wz = uint16_t(h.pc + 1);
  f = uint8_t((f & ~Z80_FXY) | ((h.pc >> 8) & Z80_FXY));
  h.ic -= 5;
}

// ---------------------------------------------------------------------------
// Instruction groups.
template <class P>
Z80_NOINLINE void z80_exec_ed(Z80Cpu& s);
template <class P, int X>
Z80_NOINLINE void z80_exec_index_cb(Z80Cpu& s);
template <class P>
Z80_NOINLINE void z80_exec_cb(Z80Cpu& s);
template <class P>
Z80_INLINE void z80_cb_body(Z80Cpu& s, Z80Hot& h);
template <class P>
Z80_INLINE void z80_ed_body(Z80Cpu& s, Z80Hot& h);
template <class P>
Z80_NOINLINE void z80_exec_prefix(Z80Cpu& s, int x);
template <class P>
Z80_INLINE void z80_prefixed(Z80Cpu& s, Z80Hot& h, int x);

// One unprefixed (X 0) or DD/FD-prefixed (X 1/2) opcode; the prefix's own
// 4 T-states and R step are charged by z80_prefixed.
template <class P, int X, int OP>
Z80_INLINE void z80_op(Z80Cpu& s, Z80Hot& h) {
  constexpr int XH = Z80_XH<X>;
  constexpr int Y = (OP >> 3) & 7;
  constexpr int Z = OP & 7;
  constexpr int PP = Y >> 1;
  constexpr int QQ = Y & 1;
  constexpr int RP_HI = PP == 0 ? Z80_B : PP == 1 ? Z80_D : XH;  // PP 3 is SP/AF
  constexpr int HL_EXTRA = X ? 8 : 0;  // (IX+d): displacement fetch and address add

  if constexpr (OP < 0x40) {
    if constexpr (Z == 0) {
      if constexpr (Y == 0) {  // NOP
        h.ic -= 4;
      } else if constexpr (Y == 1) {  // EX AF,AF'
        uint16_t t = z80_af(s);
        z80_set_af(s, s.af2);
        s.af2 = t;
        h.ic -= 4;
      } else if constexpr (Y == 2) {  // DJNZ d
        int8_t d = int8_t(z80_imm8<P>(h));
        if (--s.reg[Z80_B]) {
          h.pc = uint16_t(h.pc + d);
          s.wz = h.pc;
          h.ic -= 13;
        } else {
          h.ic -= 8;
        }
      } else if constexpr (Y == 3) {  // JR d
        int8_t d = int8_t(z80_imm8<P>(h));
        h.pc = uint16_t(h.pc + d);
        s.wz = h.pc;
        h.ic -= 12;
      } else {  // JR cc,d
        int8_t d = int8_t(z80_imm8<P>(h));
        if (z80_cond(s, Y - 4)) {
          h.pc = uint16_t(h.pc + d);
          s.wz = h.pc;
          h.ic -= 12;
        } else {
          h.ic -= 7;
        }
      }
    } else if constexpr (Z == 1) {
      if constexpr (QQ == 0) {  // LD rr,nn
        uint16_t v = z80_imm16<P>(h);
        if constexpr (PP == 3) s.sp = v; else z80_set_pair(s, RP_HI, v);
        h.ic -= 10;
      } else {  // ADD HL,rr
        uint16_t v = PP == 3 ? s.sp : z80_pair(s, RP_HI);
        z80_set_pair(s, XH, z80_add16(s, h, z80_pair(s, XH), v));
        h.ic -= 11;
      }
    } else if constexpr (Z == 2) {
      if constexpr (OP == 0x02 || OP == 0x12) {  // LD (BC),A / LD (DE),A
        uint16_t a = z80_pair(s, RP_HI);
        P::write(h, a, s.reg[Z80_A]);
        s.wz = uint16_t(((a + 1) & 0xFF) | (s.reg[Z80_A] << 8));
        h.ic -= 7;
      } else if constexpr (OP == 0x0A || OP == 0x1A) {  // LD A,(BC) / LD A,(DE)
        uint16_t a = z80_pair(s, RP_HI);
        s.reg[Z80_A] = P::read(h, a);
        s.wz = uint16_t(a + 1);
        h.ic -= 7;
      } else if constexpr (OP == 0x22) {  // LD (nn),HL
        uint16_t a = z80_imm16<P>(h);
        z80_write16<P>(h, a, z80_pair(s, XH));
        s.wz = uint16_t(a + 1);
        h.ic -= 16;
      } else if constexpr (OP == 0x2A) {  // LD HL,(nn)
        uint16_t a = z80_imm16<P>(h);
        z80_set_pair(s, XH, z80_read16<P>(h, a));
        s.wz = uint16_t(a + 1);
        h.ic -= 16;
      } else if constexpr (OP == 0x32) {  // LD (nn),A
        uint16_t a = z80_imm16<P>(h);
        P::write(h, a, s.reg[Z80_A]);
        s.wz = uint16_t(((a + 1) & 0xFF) | (s.reg[Z80_A] << 8));
        h.ic -= 13;
      } else {  // LD A,(nn)
        uint16_t a = z80_imm16<P>(h);
        s.reg[Z80_A] = P::read(h, a);
        s.wz = uint16_t(a + 1);
        h.ic -= 13;
      }
    } else if constexpr (Z == 3) {  // INC rr / DEC rr
      constexpr int step = QQ ? -1 : 1;
      if constexpr (PP == 3) s.sp = uint16_t(s.sp + step);
      else z80_set_pair(s, RP_HI, uint16_t(z80_pair(s, RP_HI) + step));
      h.ic -= 6;
    } else if constexpr (Z == 4 || Z == 5) {  // INC r / DEC r
      if constexpr (Y == 6) {
        uint16_t a = z80_hl_address<P, X>(s, h);
        uint8_t v = P::read(h, a);
        P::write(h, a, Z == 4 ? z80_inc8(s, h, v) : z80_dec8(s, h, v));
        h.ic -= 11 + HL_EXTRA;
      } else {
        constexpr int r = z80_reg_index<X>(Y);
        s.reg[r] = Z == 4 ? z80_inc8(s, h, s.reg[r]) : z80_dec8(s, h, s.reg[r]);
        h.ic -= 4;
      }
    } else if constexpr (Z == 6) {  // LD r,n
      if constexpr (Y == 6) {
        uint16_t a = z80_hl_address<P, X>(s, h);
        P::write(h, a, z80_imm8<P>(h));
        h.ic -= X ? 15 : 10;
      } else {
        s.reg[z80_reg_index<X>(Y)] = z80_imm8<P>(h);
        h.ic -= 7;
      }
    } else {  // Z == 7: accumulator rotates and flag operations
      uint8_t a = s.reg[Z80_A];
      uint8_t f = s.reg[Z80_F];
      constexpr uint8_t KEEP = Z80_FS | Z80_FZ | Z80_FP;
      if constexpr (Y == 0) {  // RLCA
        a = uint8_t(a << 1 | a >> 7);
        z80_setf(s, h, uint8_t((f & KEEP) | (a & (Z80_FXY | Z80_FC))));
      } else if constexpr (Y == 1) {  // RRCA
        uint8_t c = a & 1;
        a = uint8_t(a >> 1 | a << 7);
        z80_setf(s, h, uint8_t((f & KEEP) | (a & Z80_FXY) | c));
      } else if constexpr (Y == 2) {  // RLA
        uint8_t c = a >> 7;
        a = uint8_t(a << 1 | (f & Z80_FC));
        z80_setf(s, h, uint8_t((f & KEEP) | (a & Z80_FXY) | c));
      } else if constexpr (Y == 3) {  // RRA
        uint8_t c = a & 1;
        a = uint8_t(a >> 1 | (f & Z80_FC) << 7);
        z80_setf(s, h, uint8_t((f & KEEP) | (a & Z80_FXY) | c));
      } else if constexpr (Y == 4) {  // DAA
        uint8_t t = 0;
        uint8_t c = f & Z80_FC;
        bool half;
        if ((f & Z80_FH) || (a & 0x0F) > 9) t = 0x06;
        if (c || a > 0x99) {
          t |= 0x60;
          c = Z80_FC;
        }
        if (f & Z80_FN) {
          half = (f & Z80_FH) && (a & 0x0F) < 6;
          a = uint8_t(a - t);
        } else {
          half = (a & 0x0F) > 9;
          a = uint8_t(a + t);
        }
        z80_setf(s, h, uint8_t(Z80_FLAGS.sz53p[a] | (f & Z80_FN) | c | (half ? Z80_FH : 0)));
      } else if constexpr (Y == 5) {  // CPL
        a = uint8_t(~a);
        z80_setf(s, h, uint8_t((f & (KEEP | Z80_FC)) | Z80_FH | Z80_FN | (a & Z80_FXY)));
      } else if constexpr (Y == 6) {  // SCF: bits 3/5 from A, or from A|F when the last
                                      // instruction left F alone (the q latch)
        z80_setf(s, h, uint8_t((f & KEEP) | Z80_FC | (((h.q_prev ^ f) | a) & Z80_FXY)));
      } else {  // CCF
        z80_setf(s, h, uint8_t((f & KEEP) | ((f & Z80_FC) ? Z80_FH : Z80_FC) |
                            (((h.q_prev ^ f) | a) & Z80_FXY)));
      }
      s.reg[Z80_A] = a;
      h.ic -= 4;
    }
  } else if constexpr (OP < 0x80) {
    if constexpr (OP == 0x76) {  // HALT: PC stays past it; NOPs follow until an interrupt
      s.halted = 1;
      s.attention = 1;
      h.ic -= 4;
    } else if constexpr (Y == 6) {  // LD (HL),r with the plain register
      uint16_t a = z80_hl_address<P, X>(s, h);
      P::write(h, a, s.reg[Z]);
      h.ic -= 7 + HL_EXTRA;
    } else if constexpr (Z == 6) {  // LD r,(HL) into the plain register
      uint16_t a = z80_hl_address<P, X>(s, h);
      s.reg[Y] = P::read(h, a);
      h.ic -= 7 + HL_EXTRA;
    } else {
      s.reg[z80_reg_index<X>(Y)] = s.reg[z80_reg_index<X>(Z)];
      h.ic -= 4;
    }
  } else if constexpr (OP < 0xC0) {  // ALU A,r
    if constexpr (Z == 6) {
      uint16_t a = z80_hl_address<P, X>(s, h);
      z80_alu<Y>(s, h, P::read(h, a));
      h.ic -= 7 + HL_EXTRA;
    } else {
      z80_alu<Y>(s, h, s.reg[z80_reg_index<X>(Z)]);
      h.ic -= 4;
    }
  } else {
    if constexpr (Z == 0) {  // RET cc
      if (z80_cond(s, Y)) {
        h.pc = z80_pop<P>(s, h);
        s.wz = h.pc;
        h.ic -= 11;
      } else {
        h.ic -= 5;
      }
    } else if constexpr (Z == 1) {
      if constexpr (QQ == 0) {  // POP rr
        uint16_t v = z80_pop<P>(s, h);
        if constexpr (PP == 3) z80_set_af(s, v); else z80_set_pair(s, RP_HI, v);
        h.ic -= 10;
      } else if constexpr (PP == 0) {  // RET
        h.pc = z80_pop<P>(s, h);
        s.wz = h.pc;
        h.ic -= 10;
      } else if constexpr (PP == 1) {  // EXX
        uint16_t t = z80_pair(s, Z80_B);
        z80_set_pair(s, Z80_B, s.bc2);
        s.bc2 = t;
        t = z80_pair(s, Z80_D);
        z80_set_pair(s, Z80_D, s.de2);
        s.de2 = t;
        t = z80_pair(s, Z80_H);
        z80_set_pair(s, Z80_H, s.hl2);
        s.hl2 = t;
        h.ic -= 4;
      } else if constexpr (PP == 2) {  // JP (HL)
        h.pc = z80_pair(s, XH);
        h.ic -= 4;
      } else {  // LD SP,HL
        s.sp = z80_pair(s, XH);
        h.ic -= 6;
      }
    } else if constexpr (Z == 2) {  // JP cc,nn
      uint16_t a = z80_imm16<P>(h);
      s.wz = a;
      if (z80_cond(s, Y)) h.pc = a;
      h.ic -= 10;
    } else if constexpr (Z == 3) {
      if constexpr (Y == 0) {  // JP nn
        h.pc = z80_imm16<P>(h);
        s.wz = h.pc;
        h.ic -= 10;
      } else if constexpr (Y == 1) {
        if constexpr (X == 0) {
          z80_cb_body<P>(s, h);
        } else {
          z80_hot_save(s, h);
          z80_exec_index_cb<P, X>(s);
          h = z80_hot_load<P>(s);
        }
      } else if constexpr (Y == 2) {  // OUT (n),A
        uint8_t n = z80_imm8<P>(h);
        uint8_t a = s.reg[Z80_A];
        P::out(P::FULL_PORT_N ? uint16_t(a << 8 | n) : n, a);
        s.wz = uint16_t(((n + 1) & 0xFF) | (a << 8));
        h.ic -= 11;
      } else if constexpr (Y == 3) {  // IN A,(n)
        uint8_t n = z80_imm8<P>(h);
        uint16_t port = uint16_t(s.reg[Z80_A] << 8 | n);
        s.wz = uint16_t(port + 1);
        s.reg[Z80_A] = P::in(P::FULL_PORT_N ? port : n);
        h.ic -= 11;
      } else if constexpr (Y == 4) {  // EX (SP),HL
        uint16_t v = z80_read16<P>(h, s.sp);
        uint16_t hl = z80_pair(s, XH);
        P::write(h, uint16_t(s.sp + 1), uint8_t(hl >> 8));
        P::write(h, s.sp, uint8_t(hl));
        z80_set_pair(s, XH, v);
        s.wz = v;
        h.ic -= 19;
      } else if constexpr (Y == 5) {  // EX DE,HL (never the index register)
        uint16_t t = z80_pair(s, Z80_D);
        z80_set_pair(s, Z80_D, z80_pair(s, Z80_H));
        z80_set_pair(s, Z80_H, t);
        h.ic -= 4;
      } else if constexpr (Y == 6) {  // DI
        s.iff1 = s.iff2 = 0;
        h.ic -= 4;
      } else {  // EI: no interrupt before the next instruction has run
        s.iff1 = s.iff2 = 1;
        s.ei_delay = 1;
        s.attention = 1;
        h.ic -= 4;
      }
    } else if constexpr (Z == 4) {  // CALL cc,nn
      uint16_t a = z80_imm16<P>(h);
      s.wz = a;
      if (z80_cond(s, Y)) {
        z80_push<P>(s, h, h.pc);
        h.pc = a;
        h.ic -= 17;
      } else {
        h.ic -= 10;
      }
    } else if constexpr (Z == 5) {
      if constexpr (QQ == 0) {  // PUSH rr
        z80_push<P>(s, h, PP == 3 ? z80_af(s) : z80_pair(s, RP_HI));
        h.ic -= 11;
      } else if constexpr (PP == 0) {  // CALL nn
        uint16_t a = z80_imm16<P>(h);
        z80_push<P>(s, h, h.pc);
        h.pc = a;
        s.wz = a;
        h.ic -= 17;
      } else if constexpr (PP == 1) {
        if constexpr (X == 0) z80_prefixed<P>(s, h, 1);
        else { z80_hot_save(s, h); z80_exec_prefix<P>(s, 1); h = z80_hot_load<P>(s); }
      } else if constexpr (PP == 2) {
        if constexpr (X == 0) {
          z80_ed_body<P>(s, h);
        } else {  // ED op nn behind a prefix is the one 5-byte form
          z80_hot_save(s, h);
          z80_exec_ed<typename P::Edge>(s);
          h = z80_hot_load<P>(s);
        }
      } else {
        if constexpr (X == 0) z80_prefixed<P>(s, h, 2);
        else { z80_hot_save(s, h); z80_exec_prefix<P>(s, 2); h = z80_hot_load<P>(s); }
      }
    } else if constexpr (Z == 6) {  // ALU A,n
      z80_alu<Y>(s, h, z80_imm8<P>(h));
      h.ic -= 7;
    } else {  // RST
      z80_push<P>(s, h, h.pc);
      h.pc = uint16_t(Y * 8);
      s.wz = h.pc;
      h.ic -= 11;
    }
  }
}

#define Z80_CASE1(n) \
  case (n): z80_op<P, X, (n)>(s, h); return;
#define Z80_CASE4(n) Z80_CASE1(n) Z80_CASE1(n + 1) Z80_CASE1(n + 2) Z80_CASE1(n + 3)
#define Z80_CASE16(n) Z80_CASE4(n) Z80_CASE4(n + 4) Z80_CASE4(n + 8) Z80_CASE4(n + 12)

template <class P, int X>
Z80_INLINE void z80_dispatch(Z80Cpu& s, Z80Hot& h, uint8_t op) {
  switch (op) {
    Z80_CASE16(0x00) Z80_CASE16(0x10) Z80_CASE16(0x20) Z80_CASE16(0x30)
    Z80_CASE16(0x40) Z80_CASE16(0x50) Z80_CASE16(0x60) Z80_CASE16(0x70)
    Z80_CASE16(0x80) Z80_CASE16(0x90) Z80_CASE16(0xA0) Z80_CASE16(0xB0)
    Z80_CASE16(0xC0) Z80_CASE16(0xD0) Z80_CASE16(0xE0) Z80_CASE16(0xF0)
  }
}

#undef Z80_CASE1
#undef Z80_CASE4
#undef Z80_CASE16

// DD/FD: each prefix is an opcode fetch of 4 T-states; a run of prefixes
// counts only the last, and the instruction after them uses its register.
// Every further prefix moves the rest of the instruction on by a byte, so
// from one that fetch_covers no longer vouches for the rest runs under Edge.
template <class P>
Z80_INLINE void z80_prefixed(Z80Cpu& s, Z80Hot& h, int x) {
  uint8_t op;
  for (;;) {
    h.ic -= 4;
    ++h.rc;
    op = P::fetch(h, h.pc++);
    if (op == 0xDD) x = 1;
    else if (op == 0xFD) x = 2;
    else break;
    if (!P::fetch_covers(uint16_t(h.pc - 1))) {
      z80_hot_save(s, h);
      z80_exec_prefix<typename P::Edge>(s, x);
      h = z80_hot_load<P>(s);
      return;
    }
  }
  if (x == 1) z80_dispatch<P, 1>(s, h, op);
  else z80_dispatch<P, 2>(s, h, op);
}

template <class P>
Z80_NOINLINE void z80_exec_prefix(Z80Cpu& s, int x) {
  Z80Hot h = z80_hot_load<P>(s);
  z80_prefixed<P>(s, h, x);
  z80_hot_save(s, h);
}

template <class P>
Z80_INLINE void z80_cb_body(Z80Cpu& s, Z80Hot& h) {
  ++h.rc;
  uint8_t op = P::fetch(h, h.pc++);
  int y = (op >> 3) & 7;
  int z = op & 7;
  int kind = op >> 6;
  if (z == 6) {
    uint16_t a = z80_pair(s, Z80_H);
    uint8_t v = P::read(h, a);
    if (kind == 1) {
      z80_bit(s, h, y, v, uint8_t(s.wz >> 8));
      h.ic -= 12;
      return;
    }
    if (kind == 0) v = z80_rot(s, h, y, v);
    else if (kind == 2) v = uint8_t(v & ~(1u << y));
    else v = uint8_t(v | (1u << y));
    P::write(h, a, v);
    h.ic -= 15;
  } else {
    uint8_t& r = s.reg[z];
    if (kind == 0) r = z80_rot(s, h, y, r);
    else if (kind == 1) z80_bit(s, h, y, r, r);
    else if (kind == 2) r = uint8_t(r & ~(1u << y));
    else r = uint8_t(r | (1u << y));
    h.ic -= 8;
  }
  return;
}

template <class P>
Z80_NOINLINE void z80_exec_cb(Z80Cpu& s) {
  Z80Hot h = z80_hot_load<P>(s);
  z80_cb_body<P>(s, h);
  z80_hot_save(s, h);
}

// DD CB d op / FD CB d op: the operation always works on (IX+d); the forms
// with a register field other than 6 also copy the result into that (plain)
// register. Neither d nor op is an opcode fetch: R steps only for DD and CB.
template <class P, int X>
Z80_NOINLINE void z80_exec_index_cb(Z80Cpu& s) {
  Z80Hot h = z80_hot_load<P>(s);
  uint16_t a = z80_hl_address<P, X>(s, h);
  uint8_t op = P::fetch(h, h.pc++);
  int y = (op >> 3) & 7;
  int z = op & 7;
  int kind = op >> 6;
  uint8_t v = P::read(h, a);
  if (kind == 1) {
    z80_bit(s, h, y, v, uint8_t(a >> 8));
    h.ic -= 16;
    return z80_hot_save(s, h);
  }
  if (kind == 0) v = z80_rot(s, h, y, v);
  else if (kind == 2) v = uint8_t(v & ~(1u << y));
  else v = uint8_t(v | (1u << y));
  P::write(h, a, v);
  if (z != 6) s.reg[z] = v;
  h.ic -= 19;
  return z80_hot_save(s, h);
}

// IN/OUT block instructions: flags from the byte moved and the counter.
Z80_INLINE uint8_t z80_block_io_flags(uint8_t b, uint8_t t, unsigned k) {
  return uint8_t(Z80_FLAGS.sz53[b] | ((t & 0x80) ? Z80_FN : 0) |
                 (k > 0xFF ? (Z80_FH | Z80_FC) : 0) | (Z80_FLAGS.sz53p[(k & 7) ^ b] & Z80_FP));
}
// The repeating forms change H and P/V once more during their extra cycles.
Z80_INLINE void z80_block_io_repeat(Z80Cpu& s, Z80Hot& h, uint8_t& f, uint8_t t) {
  z80_block_repeat(s, h, f);
  uint8_t b = s.reg[Z80_B];
  uint8_t p;
  if (f & Z80_FC) {
    f = uint8_t(f & ~Z80_FH);
    if (t & 0x80) {
      p = uint8_t((b - 1) & 7);
      if ((b & 0x0F) == 0x00) f |= Z80_FH;
    } else {
      p = uint8_t((b + 1) & 7);
      if ((b & 0x0F) == 0x0F) f |= Z80_FH;
    }
  } else {
    p = b & 7;
  }
  f = uint8_t(f ^ ((Z80_FLAGS.sz53p[p] & Z80_FP) ^ Z80_FP));
}

template <class P>
Z80_INLINE void z80_ed_body(Z80Cpu& s, Z80Hot& h) {
  ++h.rc;
  uint8_t op = P::fetch(h, h.pc++);
  int y = (op >> 3) & 7;
  int z = op & 7;
  int pp = y >> 1;
  if (op >= 0x40 && op < 0x80) {
    switch (z) {
      case 0: {  // IN r,(C); r 6 sets the flags only
        uint16_t bc = z80_pair(s, Z80_B);
        uint8_t v = P::in(bc);
        s.wz = uint16_t(bc + 1);
        if (y != 6) s.reg[y] = v;
        z80_setf(s, h, uint8_t((s.reg[Z80_F] & Z80_FC) | Z80_FLAGS.sz53p[v]));
        h.ic -= 12;
        return;
      }
      case 1: {  // OUT (C),r; r 6 sends 0
        uint16_t bc = z80_pair(s, Z80_B);
        P::out(bc, y == 6 ? 0 : s.reg[y]);
        s.wz = uint16_t(bc + 1);
        h.ic -= 12;
        return;
      }
      case 2: {  // SBC HL,rr / ADC HL,rr
        uint16_t v = pp == 3 ? s.sp : z80_pair(s, pp * 2);
        uint16_t hl = z80_pair(s, Z80_H);
        z80_set_pair(s, Z80_H, (y & 1) ? z80_adc16(s, h, hl, v) : z80_sbc16(s, h, hl, v));
        h.ic -= 15;
        return;
      }
      case 3: {  // LD (nn),rr / LD rr,(nn)
        uint16_t a = z80_imm16<P>(h);
        if (y & 1) {
          uint16_t v = z80_read16<P>(h, a);
          if (pp == 3) s.sp = v; else z80_set_pair(s, pp * 2, v);
        } else {
          z80_write16<P>(h, a, pp == 3 ? s.sp : z80_pair(s, pp * 2));
        }
        s.wz = uint16_t(a + 1);
        h.ic -= 20;
        return;
      }
      case 4: {  // NEG
        uint8_t a = s.reg[Z80_A];
        s.reg[Z80_A] = 0;
        z80_alu<2>(s, h, a);
        h.ic -= 8;
        return;
      }
      case 5:  // RETN / RETI: both copy IFF2 into IFF1
        h.pc = z80_pop<P>(s, h);
        s.wz = h.pc;
        s.iff1 = s.iff2;
        s.attention = 1;
        h.ic -= 14;
        return;
      case 6: {  // IM 0/0/1/2 (the odd rows repeat them)
        static constexpr uint8_t modes[4] = {0, 0, 1, 2};
        s.im = modes[y & 3];
        h.ic -= 8;
        return;
      }
      default:
        switch (y) {
          case 0:  // LD I,A
            s.i = s.reg[Z80_A];
            h.ic -= 9;
            return;
          case 1:  // LD R,A
            h.rc = s.reg[Z80_A] & 0x7F;
            s.r7 = s.reg[Z80_A] & 0x80;
            h.ic -= 9;
            return;
          case 2:    // LD A,I
          case 3: {  // LD A,R
            uint8_t v = y == 2 ? s.i : uint8_t((h.rc & 0x7F) | s.r7);
            s.reg[Z80_A] = v;
            z80_setf(s, h, uint8_t((s.reg[Z80_F] & Z80_FC) | Z80_FLAGS.sz53[v] |
                                (s.iff2 ? Z80_FP : 0)));
            h.ic -= 9;
            return;
          }
          case 4:    // RRD
          case 5: {  // RLD
            uint16_t hl = z80_pair(s, Z80_H);
            uint8_t v = P::read(h, hl);
            uint8_t a = s.reg[Z80_A];
            if (y == 4) {
              P::write(h, hl, uint8_t(a << 4 | v >> 4));
              a = uint8_t((a & 0xF0) | (v & 0x0F));
            } else {
              P::write(h, hl, uint8_t(v << 4 | (a & 0x0F)));
              a = uint8_t((a & 0xF0) | (v >> 4));
            }
            s.reg[Z80_A] = a;
            s.wz = uint16_t(hl + 1);
            z80_setf(s, h, uint8_t((s.reg[Z80_F] & Z80_FC) | Z80_FLAGS.sz53p[a]));
            h.ic -= 18;
            return;
          }
          default:
            h.ic -= 8;
            return;
        }
    }
  }
  if (op >= 0xA0 && op < 0xC0 && z <= 3 && y >= 4) {
    int step = (y & 1) ? -1 : 1;  // the D forms count down
    bool repeat = y >= 6;
    uint16_t hl = z80_pair(s, Z80_H);
    switch (z) {
      case 0: {  // LDI LDD LDIR LDDR
        uint8_t v = P::read(h, hl);
        uint16_t de = z80_pair(s, Z80_D);
        P::write(h, de, v);
        z80_set_pair(s, Z80_H, uint16_t(hl + step));
        z80_set_pair(s, Z80_D, uint16_t(de + step));
        uint16_t bc = uint16_t(z80_pair(s, Z80_B) - 1);
        z80_set_pair(s, Z80_B, bc);
        unsigned n = v + s.reg[Z80_A];
        uint8_t f = uint8_t((s.reg[Z80_F] & (Z80_FS | Z80_FZ | Z80_FC)) | (bc ? Z80_FP : 0) |
                            (n & Z80_FX) | ((n << 4) & Z80_FY));
        h.ic -= 16;
        if (repeat && bc) z80_block_repeat(s, h, f);
        z80_setf(s, h, f);
        return;
      }
      case 1: {  // CPI CPD CPIR CPDR
        uint8_t v = P::read(h, hl);
        uint8_t a = s.reg[Z80_A];
        uint8_t r = uint8_t(a - v);
        uint8_t hf = (a ^ v ^ r) & Z80_FH;
        z80_set_pair(s, Z80_H, uint16_t(hl + step));
        uint16_t bc = uint16_t(z80_pair(s, Z80_B) - 1);
        z80_set_pair(s, Z80_B, bc);
        s.wz = uint16_t(s.wz + step);
        uint8_t n = uint8_t(r - (hf ? 1 : 0));
        uint8_t f = uint8_t((s.reg[Z80_F] & Z80_FC) | Z80_FN | (r & Z80_FS) | (r ? 0 : Z80_FZ) |
                            hf | (bc ? Z80_FP : 0) | (n & Z80_FX) | ((n << 4) & Z80_FY));
        h.ic -= 16;
        if (repeat && bc && r) z80_block_repeat(s, h, f);
        z80_setf(s, h, f);
        return;
      }
      case 2: {  // INI IND INIR INDR
        uint16_t bc = z80_pair(s, Z80_B);
        uint8_t t = P::in(bc);
        s.wz = uint16_t(bc + step);
        P::write(h, hl, t);
        uint8_t b = uint8_t(s.reg[Z80_B] - 1);
        s.reg[Z80_B] = b;
        z80_set_pair(s, Z80_H, uint16_t(hl + step));
        unsigned k = t + uint8_t(s.reg[Z80_C] + step);
        uint8_t f = z80_block_io_flags(b, t, k);
        h.ic -= 16;
        if (repeat && b) z80_block_io_repeat(s, h, f, t);
        z80_setf(s, h, f);
        return;
      }
      default: {  // OUTI OUTD OTIR OTDR
        uint8_t t = P::read(h, hl);
        uint8_t b = uint8_t(s.reg[Z80_B] - 1);
        s.reg[Z80_B] = b;
        uint16_t bc = z80_pair(s, Z80_B);
        P::out(bc, t);
        s.wz = uint16_t(bc + step);
        hl = uint16_t(hl + step);
        z80_set_pair(s, Z80_H, hl);
        unsigned k = t + uint8_t(hl);
        uint8_t f = z80_block_io_flags(b, t, k);
        h.ic -= 16;
        if (repeat && b) z80_block_io_repeat(s, h, f, t);
        z80_setf(s, h, f);
        return;
      }
    }
  }
  h.ic -= 8;  // every other ED opcode is an 8 T-state no-operation
  return;
}

template <class P>
Z80_NOINLINE void z80_exec_ed(Z80Cpu& s) {
  Z80Hot h = z80_hot_load<P>(s);
  z80_ed_body<P>(s, h);
  z80_hot_save(s, h);
}

// ---------------------------------------------------------------------------
// Interrupt entry, shared by the faces' acceptance policies. Each returns the
// T-states the acceptance takes; the face decides whether to charge them.
template <class P>
inline int32_t z80_accept_irq(Z80Cpu& s, uint8_t data) {
  const Z80Hot h = z80_hot_load<P>(s);  // for its bus pointer only
  ++s.r_count;
  s.halted = 0;
  z80_push<P>(s, h, s.pc);
  int32_t t;
  if (s.im == 2) {
    s.pc = z80_read16<P>(h, uint16_t(s.i << 8 | data));
    t = 19;
  } else if (s.im == 1 || (data & 0xC7) != 0xC7) {
    // Mode 1, and mode 0 with anything but a restart on the bus (the
    // machine's bus always answers 0xFF, RST 38h).
    s.pc = 0x38;
    t = 13;
  } else {
    s.pc = uint16_t(data & 0x38);
    t = 13;
  }
  s.wz = s.pc;
  return t;
}

template <class P>
inline int32_t z80_accept_nmi(Z80Cpu& s) {
  const Z80Hot h = z80_hot_load<P>(s);  // for its bus pointer only
  ++s.r_count;
  s.halted = 0;
  s.iff1 = 0;
  z80_push<P>(s, h, s.pc);
  s.pc = 0x66;
  s.wz = s.pc;
  return 11;
}

// One instruction whose opcode fetch is next (R and the q latch already
// stepped for it), out of line: the run loop hands it the instructions that
// its own policy's fetch does not cover.
template <class P>
Z80_NOINLINE void z80_step_fetched(Z80Cpu& s) {
  Z80Hot h = z80_hot_load<P>(s);
  z80_dispatch<P, 0>(s, h, P::fetch(h, h.pc++));
  z80_hot_save(s, h);
}

// ---------------------------------------------------------------------------
// The run loop.
// An instruction boundary with attention set; returns true when the slice
// ends here.
template <class P>
Z80_NOINLINE bool z80_boundary(Z80Cpu& s) {
  if (s.stop) {
    s.stop = 0;
    s.attention = uint8_t(s.halted | s.ei_delay | P::pending(s));
    s.slice_cut += s.icount;
    s.icount = 0;
    return true;
  }
  if (s.ei_delay) {
    s.ei_delay = 0;  // the instruction after EI runs before any interrupt
    return false;
  }
  P::interrupts(s);
  s.attention = uint8_t(s.halted | P::pending(s));
  if (s.halted) {
    // Nothing can wake the processor inside the slice: burn it in
    // 4-T-state no-operations, each an opcode fetch for R.
    int32_t n = (s.icount + 3) / 4;
    s.icount -= 4 * n;
    s.r_count += uint32_t(n);
    s.q_prev = s.q;
    s.q = 0;
    return true;
  }
  return s.icount <= 0;
}

// Runs whole instructions while icount is positive. Interrupts, HALT, EI's
// delay and an early end (stop) are looked at only when attention is set.
//
// Threaded dispatch (GCC/Clang labels as values): each opcode's code ends
// with its own fetch of the next opcode and its own indirect jump, which the
// host predicts much better than the single jump of a switch in a loop; on
// the MAME face, whose every fetch is a call, it is worth about 15%.
#define Z80_ENTRY(hi, lo) &&op_##hi##lo,
#define Z80_ROW_ENTRIES(hi)                                                             \
  Z80_ENTRY(hi, 0) Z80_ENTRY(hi, 1) Z80_ENTRY(hi, 2) Z80_ENTRY(hi, 3) Z80_ENTRY(hi, 4) \
  Z80_ENTRY(hi, 5) Z80_ENTRY(hi, 6) Z80_ENTRY(hi, 7) Z80_ENTRY(hi, 8) Z80_ENTRY(hi, 9) \
  Z80_ENTRY(hi, A) Z80_ENTRY(hi, B) Z80_ENTRY(hi, C) Z80_ENTRY(hi, D) Z80_ENTRY(hi, E) \
  Z80_ENTRY(hi, F)
#define Z80_FETCH()                       \
  do {                                    \
    h.q_prev = h.q;                       \
    h.q = 0;                              \
    ++h.rc;                               \
    if (!P::fetch_covers(h.pc)) goto edge; \
    goto* table[P::fetch(h, h.pc++)];     \
  } while (0)
#define Z80_HANDLER(hi, lo)                     \
  op_##hi##lo : z80_op<P, 0, 0x##hi##lo>(s, h); \
  if (h.ic > 0 && !s.attention) Z80_FETCH();    \
  goto boundary;
#define Z80_ROW_HANDLERS(hi)                                                 \
  Z80_HANDLER(hi, 0) Z80_HANDLER(hi, 1) Z80_HANDLER(hi, 2) Z80_HANDLER(hi, 3) \
  Z80_HANDLER(hi, 4) Z80_HANDLER(hi, 5) Z80_HANDLER(hi, 6) Z80_HANDLER(hi, 7) \
  Z80_HANDLER(hi, 8) Z80_HANDLER(hi, 9) Z80_HANDLER(hi, A) Z80_HANDLER(hi, B) \
  Z80_HANDLER(hi, C) Z80_HANDLER(hi, D) Z80_HANDLER(hi, E) Z80_HANDLER(hi, F)

template <class P>
inline void z80_run_slice(Z80Cpu& s) {
  static void* const table[256] = {
      Z80_ROW_ENTRIES(0) Z80_ROW_ENTRIES(1) Z80_ROW_ENTRIES(2) Z80_ROW_ENTRIES(3)
      Z80_ROW_ENTRIES(4) Z80_ROW_ENTRIES(5) Z80_ROW_ENTRIES(6) Z80_ROW_ENTRIES(7)
      Z80_ROW_ENTRIES(8) Z80_ROW_ENTRIES(9) Z80_ROW_ENTRIES(A) Z80_ROW_ENTRIES(B)
      Z80_ROW_ENTRIES(C) Z80_ROW_ENTRIES(D) Z80_ROW_ENTRIES(E) Z80_ROW_ENTRIES(F)};
  Z80Hot h = z80_hot_load<P>(s);

boundary:
  if (h.ic <= 0) goto done;
  if (s.attention) {
    z80_hot_save(s, h);
    bool end = z80_boundary<P>(s);
    h = z80_hot_load<P>(s);
    if (end) goto done;
  }
  Z80_FETCH();

edge:
  z80_hot_save(s, h);
  z80_step_fetched<typename P::Edge>(s);
  h = z80_hot_load<P>(s);
  if (h.ic > 0 && !s.attention) Z80_FETCH();
  goto boundary;

  Z80_ROW_HANDLERS(0) Z80_ROW_HANDLERS(1) Z80_ROW_HANDLERS(2) Z80_ROW_HANDLERS(3)
  Z80_ROW_HANDLERS(4) Z80_ROW_HANDLERS(5) Z80_ROW_HANDLERS(6) Z80_ROW_HANDLERS(7)
  Z80_ROW_HANDLERS(8) Z80_ROW_HANDLERS(9) Z80_ROW_HANDLERS(A) Z80_ROW_HANDLERS(B)
  Z80_ROW_HANDLERS(C) Z80_ROW_HANDLERS(D) Z80_ROW_HANDLERS(E) Z80_ROW_HANDLERS(F)

done:
  z80_hot_save(s, h);
}

#undef Z80_ENTRY
#undef Z80_ROW_ENTRIES
#undef Z80_FETCH
#undef Z80_HANDLER
#undef Z80_ROW_HANDLERS
