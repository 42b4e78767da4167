// The CPU registers as a save state holds them: one architectural form per
// processor, whichever engine runs it. Each engine packs its registers into
// that form and unpacks them from it, so a state saved under one engine
// loads under the other.
//
// 68000: D0-D7, A0-A7 (A7 the stack pointer of the mode the processor is
// in), the PC as a 68000 address and the 16-bit SR. Z80: 24 values in the
// order of the file (MAME core register numbers 1-8, 13, 14, 9-12, 15-24),
// register pairs as 16-bit values with F in the Z80's own bit layout.
#pragma once

#include <cstdint>

struct StateM68kRegs {
  uint32_t d[8];
  uint32_t a[8];
  uint32_t pc;
  uint16_t sr;
};

enum StateZ80Value : int32_t {
  STATE_Z80_PC,
  STATE_Z80_SP,
  STATE_Z80_AF,
  STATE_Z80_BC,
  STATE_Z80_DE,
  STATE_Z80_HL,
  STATE_Z80_IX,
  STATE_Z80_IY,
  STATE_Z80_R,
  STATE_Z80_I,
  STATE_Z80_AF2,
  STATE_Z80_BC2,
  STATE_Z80_DE2,
  STATE_Z80_HL2,
  STATE_Z80_IM,
  STATE_Z80_IFF1,
  STATE_Z80_IFF2,
  STATE_Z80_HALT,
  STATE_Z80_NMI_STATE,
  STATE_Z80_IRQ_STATE,
  STATE_Z80_DAISY1,
  STATE_Z80_DAISY2,
  STATE_Z80_DAISY3,
  STATE_Z80_DAISY4,
  STATE_Z80_VALUE_COUNT
};

struct StateZ80Regs {
  uint32_t v[STATE_Z80_VALUE_COUNT];
};

// F between DrZ80's bit order (bit 0 P/V, 1 C, 2 Z, 3 S, 4 H, 5 N) and the
// Z80's (S 0x80, Z 0x40, H 0x10, P/V 0x04, N 0x02, C 0x01). The kit's bits
// 6 and 7 are not carried; the Z80's bits 3 and 5 are dropped.
uint8_t state_drz80_flags_to_z80(uint8_t kit_flags);
uint8_t state_z80_flags_to_drz80(uint8_t z80_flags);

StateM68kRegs state_cyclone_pack();
void state_cyclone_unpack(const StateM68kRegs& regs);
StateM68kRegs state_musashi_pack();
void state_musashi_unpack(const StateM68kRegs& regs);
StateZ80Regs state_mamez80_pack();
void state_mamez80_unpack(const StateZ80Regs& regs);
StateZ80Regs state_drz80_pack();
void state_drz80_unpack(const StateZ80Regs& regs);

// The engine that opt_cyclone / opt_z80_drz80 select.
StateM68kRegs state_m68k_pack();
void state_m68k_unpack(const StateM68kRegs& regs);
StateZ80Regs state_z80_pack();
void state_z80_unpack(const StateZ80Regs& regs);
