// The two faces of our Z80 instruction-set core.
//
//  - the "MAME" face keeps its registers to itself, calls z80_read8,
//    z80_write8, z80_port_read and z80_port_write for every access, and
//    accepts a maskable interrupt inside mamez80_set_irq_line;
//  - the "DrZ80" face runs on a DrZ80Context the machine owns: opcodes,
//    stack and data below 0x2000 go straight to the 8 KB RAM at pc_base,
//    everything from 0x2000 on through the context's callbacks.
// Both faces are separate instances sharing one implementation.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Bus handlers, provided by the machine (or a test's flat memory).
uint32_t z80_read8(uint32_t address);                // byte, upper bits 0
void z80_write8(uint32_t address, uint32_t value);
uint32_t z80_port_read(uint32_t port);               // 16-bit port number
void z80_port_write(uint32_t port, uint32_t value);

// ---------------------------------------------------------------------------
// MAME face.
void mamez80_reset(void* param);                       // clears the ack callback
void mamez80_set_ack_callback(int32_t (*callback)(int32_t line));
int32_t mamez80_run(int32_t cycles);                   // returns the cycles used
void mamez80_set_irq_line(int32_t line, int32_t state);
void mamez80_end_slice();                              // current run ends after this instruction

enum MameZ80Register : int32_t {
  MAMEZ80_PC = 1, MAMEZ80_SP, MAMEZ80_AF, MAMEZ80_BC, MAMEZ80_DE, MAMEZ80_HL,
  MAMEZ80_IX, MAMEZ80_IY, MAMEZ80_AF2, MAMEZ80_BC2, MAMEZ80_DE2, MAMEZ80_HL2,
  MAMEZ80_R, MAMEZ80_I, MAMEZ80_IM, MAMEZ80_IFF1, MAMEZ80_IFF2, MAMEZ80_HALT,
  MAMEZ80_NMI_STATE, MAMEZ80_IRQ_STATE,
  MAMEZ80_DC0, MAMEZ80_DC1, MAMEZ80_DC2, MAMEZ80_DC3,
  // Internal latches, for tests and exact state transfer: MEMPTR (WZ) and
  // the q latch (F if the last instruction wrote it, else 0).
  MAMEZ80_MEMPTR, MAMEZ80_Q,
};
uint32_t mamez80_read_register(int32_t reg);
void mamez80_write_register(int32_t reg, uint32_t value);  // 19, 20 drive the lines

// ---------------------------------------------------------------------------
// DrZ80 face. Registers sit in the top bits of 32-bit words; F uses the
// kit's own bit order (bit 0 P/V, 1 C, 2 Z, 3 S, 4 H, 5 N). Host pointers
// and bases are pointer-sized.
inline constexpr uint32_t DRZ80_FLAG_PV = 0x01;
inline constexpr uint32_t DRZ80_FLAG_C = 0x02;
inline constexpr uint32_t DRZ80_FLAG_Z = 0x04;
inline constexpr uint32_t DRZ80_FLAG_S = 0x08;
inline constexpr uint32_t DRZ80_FLAG_H = 0x10;
inline constexpr uint32_t DRZ80_FLAG_N = 0x20;
// The kit order has no place for the undocumented bits 3 and 5 of F; our
// engine keeps them in the two free bits.
inline constexpr uint32_t DRZ80_FLAG_X = 0x40;  // F bit 3
inline constexpr uint32_t DRZ80_FLAG_Y = 0x80;  // F bit 5

struct DrZ80Context {
  uint32_t reg_a;        // bits 24-31
  uint32_t reg_f;        // bits 0-7, kit order
  uint32_t reg_bc;       // bits 16-31
  uint32_t reg_de;
  uint32_t reg_hl;
  uintptr_t pc;          // host address: pc_base + Z80 PC (the engine only
                         // subtracts pc_base; it never dereferences pc)
  uintptr_t pc_base;
  uintptr_t sp;          // host address: sp_base + Z80 SP
  uintptr_t sp_base;
  uint32_t reg_ix;       // bits 16-31
  uint32_t reg_iy;
  uint32_t reg_i;        // bits 24-31
  uint32_t reg_a_alt;
  uint32_t reg_f_alt;
  uint32_t reg_bc_alt;
  uint32_t reg_de_alt;
  uint32_t reg_hl_alt;
  uint8_t irq_pending;   // request
  uint8_t iff;           // bit 0 IFF1, bit 1 IFF2, bit 2 HALT
  uint8_t im;            // interrupt mode
  uint8_t spare;
  uint32_t irq_vector;   // interrupt data
  void (*irq_ack_callback)();
  void (*write8)(uint32_t value, uint32_t address);
  void (*write16)(uint32_t value, uint32_t address);
  uint32_t (*port_in)(uint32_t port);
  void (*port_out)(uint32_t port, uint32_t value);
  uint32_t (*read8)(uint32_t address);
  uint32_t (*read16)(uint32_t address);
  uintptr_t (*rebase_sp)(uint32_t sp);   // returns the host address, sets sp_base
  uintptr_t (*rebase_pc)(uint32_t pc);   // returns the host address, sets pc_base
  // Our engine's additions (zero after a full clear of the record):
  uint32_t reg_r;        // R, bits 24-31 like reg_i
  uint32_t memptr;       // internal MEMPTR (WZ), bits 0-15
  uint32_t q;            // q latch: F if the last instruction wrote it, else 0
};

// Runs whole instructions for about the given cycles; returns a counter the
// system ignores.
int32_t drz80_run(DrZ80Context* context, int32_t cycles);
// Ends the current drz80_run after the current instruction; harmless outside
// a run.
void drz80_end_slice();
