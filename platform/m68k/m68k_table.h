// The 65,536-entry dispatch table of the MC68000 core, built at start-up
// from the encoding list below: one line per instruction form, with the
// opcode's fixed bits, the size and the addressing modes it allows. Every
// slot starts at the illegal handler (line A and line F at their own), and
// two encodings claiming one slot is a build fault that aborts at once.
// The commonest forms are claimed opcode by opcode (set_fixed), each with a
// handler of its own whose register fields are constants.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/m68k/m68k_ops.h"

namespace m68k_core {

// Mode sets, one bit per Mode.
constexpr uint32_t bit(int m) { return 1u << m; }
constexpr uint32_t EA_ALL = (1u << MODE_COUNT) - 1;
constexpr uint32_t EA_DATA = EA_ALL & ~bit(M_AN);
constexpr uint32_t EA_MEMORY = EA_DATA & ~bit(M_DN);
constexpr uint32_t EA_ALTERABLE = EA_ALL & ~(bit(M_PCDI) | bit(M_PCIX) | bit(M_IMM));
constexpr uint32_t EA_DATA_ALT = EA_ALTERABLE & ~bit(M_AN);
constexpr uint32_t EA_MEM_ALT = EA_DATA_ALT & ~bit(M_DN);
constexpr uint32_t EA_CONTROL =
    bit(M_AI) | bit(M_DI) | bit(M_IX) | bit(M_AW) | bit(M_AL) | bit(M_PCDI) | bit(M_PCIX);

// The 6-bit mode/register field of a mode: the fixed bits and their mask.
constexpr uint32_t mode_bits(int m) { return m < 7 ? static_cast<uint32_t>(m) << 3 : 0x38u | static_cast<uint32_t>(m - 7); }
constexpr uint32_t mode_mask(int m) { return m < 7 ? 0x38u : 0x3Fu; }
// The same for MOVE's destination field (register in bits 9-11, mode 6-8).
constexpr uint32_t dest_bits(int m) { return m < 7 ? static_cast<uint32_t>(m) << 6 : 0x1C0u | (static_cast<uint32_t>(m - 7) << 9); }
constexpr uint32_t dest_mask(int m) { return m < 7 ? 0x1C0u : 0xFC0u; }

// Spreads the low bits of v over the set bits of mask, lowest first.
constexpr uint32_t deposit(uint32_t v, uint32_t mask) {
  uint32_t r = 0;
  for (uint32_t b = 1; mask != 0; b <<= 1, mask &= mask - 1) {
    if (v & b) r |= mask & (0u - mask);
  }
  return r;
}
constexpr int count_bits(uint32_t v) { return v == 0 ? 0 : static_cast<int>(v & 1) + count_bits(v >> 1); }

// A handler with its opcode fixed: the register numbers and quick data the
// handler takes from the opcode become constants, so the commonest forms
// need no field extraction and address their registers directly. H is an
// always-inline handler, so its body is compiled anew for this opcode. The
// bits under KEEP (an immediate too wide to enumerate) still come from the
// opcode.
template <auto H, uint32_t OP, uint32_t KEEP> void op_fixed(uint32_t op) { H(OP | (op & KEEP)); }

template <class F>
struct TableBuilder {
  using Handler = typename Cpu<F>::Handler;
  static inline bool claimed[65536];

  // Claims every opcode whose bits under `mask` equal `match`.
  static void set(uint32_t match, uint32_t mask, Handler h) {
    uint32_t free = ~mask & 0xFFFF;
    uint32_t sub = 0;
    for (;;) {
      uint32_t op = match | sub;
      if (claimed[op]) {
        std::fprintf(stderr, "m68k: two encodings claim opcode %04X\n", op);
        std::abort();
      }
      claimed[op] = true;
      Cpu<F>::table[op] = h;
      if (sub == free) break;
      sub = (sub - free) & free;
    }
  }

  // As set, but every opcode of the pattern gets its own op_fixed copy of H
  // (one per value of the free bits outside KEEP, at most 6 of them:
  // register and quick-data fields).
  template <uint32_t MATCH, uint32_t MASK, auto H, uint32_t KEEP = 0> static void set_fixed() {
    constexpr uint32_t FREE = ~MASK & ~KEEP & 0xFFFF;
    static_assert(count_bits(FREE) <= 6, "too many copies of one handler");
    [&]<uint32_t... Is>(std::integer_sequence<uint32_t, Is...>) {
      (set(MATCH | deposit(Is, FREE), ~KEEP & 0xFFFF, op_fixed<H, MATCH | deposit(Is, FREE), KEEP>), ...);
    }(std::make_integer_sequence<uint32_t, 1u << count_bits(FREE)>{});
  }
  // set or set_fixed, as FIX says.
  template <bool FIX, uint32_t MATCH, uint32_t MASK, auto H> static void place() {
    if constexpr (FIX) set_fixed<MATCH, MASK, H>();
    else set(MATCH, MASK, H);
  }

  // Calls fn(integral_constant<int, M>) for every mode M in the set ALLOWED.
  template <uint32_t ALLOWED, class Fn> static void for_modes(Fn&& fn) {
    [&]<int... Ms>(std::integer_sequence<int, Ms...>) {
      (
          [&] {
            if constexpr ((ALLOWED >> Ms) & 1) fn(std::integral_constant<int, Ms>{});
          }(),
          ...);
    }(std::make_integer_sequence<int, MODE_COUNT>{});
  }
  template <class Fn> static void for_conditions(Fn&& fn) {
    [&]<int... Cs>(std::integer_sequence<int, Cs...>) {
      (fn(std::integral_constant<int, Cs>{}), ...);
    }(std::make_integer_sequence<int, 16>{});
  }
  // The size field's value (bits 6-7) for operand size S.
  template <int S> static constexpr uint32_t SZ = S == 1 ? 0u : S == 2 ? 1u : 2u;
  template <class Fn> static void for_sizes(Fn&& fn) {
    fn(std::integral_constant<int, 1>{});
    fn(std::integral_constant<int, 2>{});
    fn(std::integral_constant<int, 4>{});
  }

  // Modes whose registers are fixed per opcode: MOVE's over all of these,
  // two-operand arithmetic and logic between registers only (its memory
  // forms would triple the copies for a smaller share of the work).
  static constexpr uint32_t FIXED_MOVE_MODES =
      bit(M_DN) | bit(M_AN) | bit(M_AI) | bit(M_PI) | bit(M_PD) | bit(M_DI);
  // MOVE between a data register and the indexed mode (a table look-up and
  // its store) is fixed too: the index register sits in the extension word,
  // so the pattern still has only the two register fields free. Pairing the
  // indexed mode with the other modes above would take six times the copies
  // for forms used far less.
  static constexpr bool fixed_move(int ms, int md) {
    return ((FIXED_MOVE_MODES >> ms) & (FIXED_MOVE_MODES >> md) & 1) || (ms == M_IX && md == M_DN) ||
           (ms == M_DN && md == M_IX);
  }
  static constexpr uint32_t FIXED_ALU_MODES = bit(M_DN) | bit(M_AN);

  static void build() {
    for (auto& h : Cpu<F>::table) h = op_illegal<F>;
    for (auto& c : claimed) c = false;

    // Line 0: immediate arithmetic, bit operations, MOVEP.
    auto imm_family = [](auto kc, auto codec) {
      constexpr int K = decltype(kc)::value;
      constexpr uint32_t CODE = decltype(codec)::value;
      for_sizes([&](auto sc) {
        constexpr int S = decltype(sc)::value;
        for_modes<EA_DATA_ALT>([&](auto mc) {
          constexpr int M = decltype(mc)::value;
          place<M == M_DN, CODE | (SZ<S> << 6) | mode_bits(M), 0xFFC0 | mode_mask(M), op_alu_imm<F, K, S, M>>();
        });
      });
    };
    imm_family(std::integral_constant<int, K_OR>{}, std::integral_constant<uint32_t, 0x0000>{});
    imm_family(std::integral_constant<int, K_AND>{}, std::integral_constant<uint32_t, 0x0200>{});
    imm_family(std::integral_constant<int, K_SUB>{}, std::integral_constant<uint32_t, 0x0400>{});
    imm_family(std::integral_constant<int, K_ADD>{}, std::integral_constant<uint32_t, 0x0600>{});
    imm_family(std::integral_constant<int, K_EOR>{}, std::integral_constant<uint32_t, 0x0A00>{});
    imm_family(std::integral_constant<int, K_CMP>{}, std::integral_constant<uint32_t, 0x0C00>{});
    set(0x003C, 0xFFFF, op_logic_sr<F, K_OR, 0>);
    set(0x007C, 0xFFFF, op_logic_sr<F, K_OR, 1>);
    set(0x023C, 0xFFFF, op_logic_sr<F, K_AND, 0>);
    set(0x027C, 0xFFFF, op_logic_sr<F, K_AND, 1>);
    set(0x0A3C, 0xFFFF, op_logic_sr<F, K_EOR, 0>);
    set(0x0A7C, 0xFFFF, op_logic_sr<F, K_EOR, 1>);

    auto bit_family = [](auto kc) {
      constexpr int K = decltype(kc)::value;
      constexpr uint32_t code = static_cast<uint32_t>(K) << 6;
      constexpr uint32_t dyn_modes = K == B_TST ? EA_DATA : EA_DATA_ALT;
      constexpr uint32_t static_modes = K == B_TST ? (EA_DATA & ~bit(M_IMM)) : EA_DATA_ALT;
      for_modes<dyn_modes>([&](auto mc) {
        constexpr int M = decltype(mc)::value;
        place<M == M_DN, 0x0100 | code | mode_bits(M), 0xF1C0 | mode_mask(M), op_bit<F, K, 1, M>>();
      });
      for_modes<static_modes>([&](auto mc) {
        constexpr int M = decltype(mc)::value;
        place<M == M_DN, 0x0800 | code | mode_bits(M), 0xFFC0 | mode_mask(M), op_bit<F, K, 0, M>>();
      });
    };
    bit_family(std::integral_constant<int, B_TST>{});
    bit_family(std::integral_constant<int, B_CHG>{});
    bit_family(std::integral_constant<int, B_CLR>{});
    bit_family(std::integral_constant<int, B_SET>{});
    set(0x0108, 0xF1F8, op_movep<F, 2, 0>);
    set(0x0148, 0xF1F8, op_movep<F, 4, 0>);
    set(0x0188, 0xF1F8, op_movep<F, 2, 1>);
    set(0x01C8, 0xF1F8, op_movep<F, 4, 1>);

    // Lines 1-3: MOVE and MOVEA.
    auto move_family = [](auto sc, auto linec) {
      constexpr int S = decltype(sc)::value;
      constexpr uint32_t LINE = decltype(linec)::value;
      constexpr uint32_t src_modes = S == 1 ? EA_DATA : EA_ALL;
      for_modes<src_modes>([&](auto msc) {
        constexpr int MS = decltype(msc)::value;
        for_modes<EA_DATA_ALT>([&](auto mdc) {
          constexpr int MD = decltype(mdc)::value;
          place<fixed_move(MS, MD), LINE | dest_bits(MD) | mode_bits(MS), 0xF000 | dest_mask(MD) | mode_mask(MS),
                op_move<F, S, MS, MD>>();
        });
        if constexpr (S != 1) set(LINE | 0x0040 | mode_bits(MS), 0xF1C0 | mode_mask(MS), op_movea<F, S, MS>);
      });
    };
    move_family(std::integral_constant<int, 1>{}, std::integral_constant<uint32_t, 0x1000>{});
    move_family(std::integral_constant<int, 4>{}, std::integral_constant<uint32_t, 0x2000>{});
    move_family(std::integral_constant<int, 2>{}, std::integral_constant<uint32_t, 0x3000>{});

    // Line 4: miscellaneous.
    auto unary_family = [](auto kc, uint32_t code) {
      constexpr int K = decltype(kc)::value;
      for_sizes([&](auto sc) {
        constexpr int S = decltype(sc)::value;
        for_modes<EA_DATA_ALT>([&](auto mc) {
          constexpr int M = decltype(mc)::value;
          set(code | (SZ<S> << 6) | mode_bits(M), 0xFFC0 | mode_mask(M), op_unary<F, K, S, M>);
        });
      });
    };
    unary_family(std::integral_constant<int, U_NEGX>{}, 0x4000);
    unary_family(std::integral_constant<int, U_CLR>{}, 0x4200);
    unary_family(std::integral_constant<int, U_NEG>{}, 0x4400);
    unary_family(std::integral_constant<int, U_NOT>{}, 0x4600);
    for_modes<EA_DATA_ALT>([&](auto mc) {
      constexpr int M = decltype(mc)::value;
      set(0x40C0 | mode_bits(M), 0xFFC0 | mode_mask(M), op_move_from_sr<F, M>);
      set(0x4800 | mode_bits(M), 0xFFC0 | mode_mask(M), op_nbcd<F, M>);
      set(0x4AC0 | mode_bits(M), 0xFFC0 | mode_mask(M), op_tas<F, M>);
      for_sizes([&](auto sc) {
        constexpr int S = decltype(sc)::value;
        place<M == M_DN, 0x4A00 | (SZ<S> << 6) | mode_bits(M), 0xFFC0 | mode_mask(M), op_tst<F, S, M>>();
      });
    });
    for_modes<EA_DATA>([&](auto mc) {
      constexpr int M = decltype(mc)::value;
      set(0x4180 | mode_bits(M), 0xF1C0 | mode_mask(M), op_chk<F, M>);
      set(0x44C0 | mode_bits(M), 0xFFC0 | mode_mask(M), op_move_to_ccr<F, M>);
      set(0x46C0 | mode_bits(M), 0xFFC0 | mode_mask(M), op_move_to_sr<F, M>);
    });
    for_modes<EA_CONTROL>([&](auto mc) {
      constexpr int M = decltype(mc)::value;
      set(0x41C0 | mode_bits(M), 0xF1C0 | mode_mask(M), op_lea<F, M>);
      set(0x4840 | mode_bits(M), 0xFFC0 | mode_mask(M), op_pea<F, M>);
      set(0x4E80 | mode_bits(M), 0xFFC0 | mode_mask(M), op_jsr<F, M>);
      set(0x4EC0 | mode_bits(M), 0xFFC0 | mode_mask(M), op_jmp<F, M>);
    });
    for_modes<(EA_CONTROL & EA_ALTERABLE) | bit(M_PD)>([&](auto mc) {
      constexpr int M = decltype(mc)::value;
      set(0x4880 | mode_bits(M), 0xFFC0 | mode_mask(M), op_movem_to_mem<F, 2, M>);
      set(0x48C0 | mode_bits(M), 0xFFC0 | mode_mask(M), op_movem_to_mem<F, 4, M>);
    });
    for_modes<EA_CONTROL | bit(M_PI)>([&](auto mc) {
      constexpr int M = decltype(mc)::value;
      set(0x4C80 | mode_bits(M), 0xFFC0 | mode_mask(M), op_movem_to_reg<F, 2, M>);
      set(0x4CC0 | mode_bits(M), 0xFFC0 | mode_mask(M), op_movem_to_reg<F, 4, M>);
    });
    set(0x4840, 0xFFF8, op_swap<F>);
    set(0x4880, 0xFFF8, op_ext<F, 2>);
    set(0x48C0, 0xFFF8, op_ext<F, 4>);
    set(0x4E40, 0xFFF0, op_trap<F>);
    set(0x4E50, 0xFFF8, op_link<F>);
    set(0x4E58, 0xFFF8, op_unlk<F>);
    set(0x4E60, 0xFFF8, op_move_usp<F, 1>);
    set(0x4E68, 0xFFF8, op_move_usp<F, 0>);
    set(0x4E70, 0xFFFF, op_reset<F>);
    set(0x4E71, 0xFFFF, op_nop<F>);
    set(0x4E72, 0xFFFF, op_stop<F>);
    set(0x4E73, 0xFFFF, op_rte<F>);
    set(0x4E75, 0xFFFF, op_rts<F>);
    set(0x4E76, 0xFFFF, op_trapv<F>);
    set(0x4E77, 0xFFFF, op_rtr<F>);

    // Line 5: ADDQ, SUBQ; Scc, DBcc and line 6's branches by condition.
    for_sizes([&](auto sc) {
      constexpr int S = decltype(sc)::value;
      constexpr uint32_t modes = S == 1 ? EA_DATA_ALT : EA_ALTERABLE;
      for_modes<modes>([&](auto mc) {
        constexpr int M = decltype(mc)::value;
        constexpr bool FIX = M == M_DN || M == M_AN;
        place<FIX, 0x5000 | (SZ<S> << 6) | mode_bits(M), 0xF1C0 | mode_mask(M), op_quick<F, K_ADD, S, M>>();
        place<FIX, 0x5100 | (SZ<S> << 6) | mode_bits(M), 0xF1C0 | mode_mask(M), op_quick<F, K_SUB, S, M>>();
      });
    });
    for_conditions([&](auto cc) {
      constexpr int CC = decltype(cc)::value;
      constexpr uint32_t code = static_cast<uint32_t>(CC) << 8;
      for_modes<EA_DATA_ALT>([&](auto mc) {
        constexpr int M = decltype(mc)::value;
        set(0x50C0 | code | mode_bits(M), 0xFFC0 | mode_mask(M), op_scc<F, CC, M>);
      });
      set_fixed<0x50C8 | code, 0xFFF8, op_dbcc<F, CC>>();
      if constexpr (CC == 1) set(0x6100, 0xFF00, op_bsr<F>);
      else set(0x6000 | code, 0xFF00, op_bcc<F, CC>);
    });

    // Line 7: MOVEQ.
    set_fixed<0x7000, 0xF100, op_moveq<F>, 0x00FF>();

    // Lines 8, 9, B, C, D: two-operand arithmetic and logic.
    auto alu_family = [](auto kc, auto linec, auto modes_c) {
      constexpr int K = decltype(kc)::value;
      constexpr uint32_t LINE = decltype(linec)::value;
      constexpr uint32_t MODES = decltype(modes_c)::value;
      for_sizes([&](auto sc) {
        constexpr int S = decltype(sc)::value;
        constexpr uint32_t to_dn = S == 1 ? (MODES & ~bit(M_AN)) : MODES;
        for_modes<to_dn>([&](auto mc) {
          constexpr int M = decltype(mc)::value;
          place<(FIXED_ALU_MODES >> M) & 1, LINE | (SZ<S> << 6) | mode_bits(M), 0xF1C0 | mode_mask(M),
                op_alu_to_dn<F, K, S, M>>();
        });
        if constexpr (K != K_CMP) {
          for_modes<EA_MEM_ALT>([&](auto mc) {
            constexpr int M = decltype(mc)::value;
            set(LINE | 0x100 | (SZ<S> << 6) | mode_bits(M), 0xF1C0 | mode_mask(M), op_alu_to_ea<F, K, S, M>);
          });
        }
      });
    };
    alu_family(std::integral_constant<int, K_OR>{}, std::integral_constant<uint32_t, 0x8000>{},
               std::integral_constant<uint32_t, EA_DATA>{});
    alu_family(std::integral_constant<int, K_SUB>{}, std::integral_constant<uint32_t, 0x9000>{},
               std::integral_constant<uint32_t, EA_ALL>{});
    alu_family(std::integral_constant<int, K_CMP>{}, std::integral_constant<uint32_t, 0xB000>{},
               std::integral_constant<uint32_t, EA_ALL>{});
    alu_family(std::integral_constant<int, K_AND>{}, std::integral_constant<uint32_t, 0xC000>{},
               std::integral_constant<uint32_t, EA_DATA>{});
    alu_family(std::integral_constant<int, K_ADD>{}, std::integral_constant<uint32_t, 0xD000>{},
               std::integral_constant<uint32_t, EA_ALL>{});
    for_sizes([&](auto sc) {
      constexpr int S = decltype(sc)::value;
      for_modes<EA_DATA_ALT>([&](auto mc) {
        constexpr int M = decltype(mc)::value;
        place<M == M_DN, 0xB100 | (SZ<S> << 6) | mode_bits(M), 0xF1C0 | mode_mask(M), op_alu_to_ea<F, K_EOR, S, M>>();
      });
    });
    for_modes<EA_ALL>([&](auto mc) {
      constexpr int M = decltype(mc)::value;
      set(0x90C0 | mode_bits(M), 0xF1C0 | mode_mask(M), op_alu_addr<F, K_SUB, 2, M>);
      set(0x91C0 | mode_bits(M), 0xF1C0 | mode_mask(M), op_alu_addr<F, K_SUB, 4, M>);
      set(0xB0C0 | mode_bits(M), 0xF1C0 | mode_mask(M), op_alu_addr<F, K_CMP, 2, M>);
      set(0xB1C0 | mode_bits(M), 0xF1C0 | mode_mask(M), op_alu_addr<F, K_CMP, 4, M>);
      set(0xD0C0 | mode_bits(M), 0xF1C0 | mode_mask(M), op_alu_addr<F, K_ADD, 2, M>);
      set(0xD1C0 | mode_bits(M), 0xF1C0 | mode_mask(M), op_alu_addr<F, K_ADD, 4, M>);
    });
    for_modes<EA_DATA>([&](auto mc) {
      constexpr int M = decltype(mc)::value;
      set(0x80C0 | mode_bits(M), 0xF1C0 | mode_mask(M), op_div<F, 0, M>);
      set(0x81C0 | mode_bits(M), 0xF1C0 | mode_mask(M), op_div<F, 1, M>);
      set(0xC0C0 | mode_bits(M), 0xF1C0 | mode_mask(M), op_mul<F, 0, M>);
      set(0xC1C0 | mode_bits(M), 0xF1C0 | mode_mask(M), op_mul<F, 1, M>);
    });
    // The register forms below share their slots with the Dn,<ea> forms'
    // modes 0 and 1, which those do not allow (memory alterable only).
    for_sizes([&](auto sc) {
      constexpr int S = decltype(sc)::value;
      set(0x9100 | (SZ<S> << 6), 0xF1F8, op_addx<F, K_SUB, S, 0>);
      set(0x9108 | (SZ<S> << 6), 0xF1F8, op_addx<F, K_SUB, S, 1>);
      set(0xD100 | (SZ<S> << 6), 0xF1F8, op_addx<F, K_ADD, S, 0>);
      set(0xD108 | (SZ<S> << 6), 0xF1F8, op_addx<F, K_ADD, S, 1>);
      set(0xB108 | (SZ<S> << 6), 0xF1F8, op_cmpm<F, S>);
    });
    set(0x8100, 0xF1F8, op_bcd<F, 0, 0>);
    set(0x8108, 0xF1F8, op_bcd<F, 0, 1>);
    set(0xC100, 0xF1F8, op_bcd<F, 1, 0>);
    set(0xC108, 0xF1F8, op_bcd<F, 1, 1>);
    set(0xC140, 0xF1F8, op_exg<F, 0>);
    set(0xC148, 0xF1F8, op_exg<F, 1>);
    set(0xC188, 0xF1F8, op_exg<F, 2>);

    // Line E: shifts and rotates.
    auto shift_family = [](auto kc) {
      constexpr int K = decltype(kc)::value;
      constexpr uint32_t kind = static_cast<uint32_t>(K);
      auto by_dir = [&](auto lc) {
        constexpr int L = decltype(lc)::value;
        constexpr uint32_t dir = L ? 0x100 : 0;
        for_sizes([&](auto sc) {
          constexpr int S = decltype(sc)::value;
          set_fixed<0xE000 | dir | (SZ<S> << 6) | (kind << 3), 0xF1F8, op_shift_reg<F, K, L, S, 0>>();
          set(0xE020 | dir | (SZ<S> << 6) | (kind << 3), 0xF1F8, op_shift_reg<F, K, L, S, 1>);
        });
        for_modes<EA_MEM_ALT>([&](auto mc) {
          constexpr int M = decltype(mc)::value;
          set(0xE0C0 | (kind << 9) | dir | mode_bits(M), 0xFFC0 | mode_mask(M), op_shift_mem<F, K, L, M>);
        });
      };
      by_dir(std::integral_constant<int, 0>{});
      by_dir(std::integral_constant<int, 1>{});
    };
    shift_family(std::integral_constant<int, SH_AS>{});
    shift_family(std::integral_constant<int, SH_LS>{});
    shift_family(std::integral_constant<int, SH_ROX>{});
    shift_family(std::integral_constant<int, SH_RO>{});

    // Lines A and F.
    set(0xA000, 0xF000, op_line_a<F>);
    set(0xF000, 0xF000, op_line_f<F>);
  }
};

}  // namespace m68k_core
