// The two faces of our MC68000 instruction-set core.
//
// One core implements the instruction set; two thin faces present it under
// the two engine contracts the machine core is written against:
//  - the "Musashi" face keeps its registers to itself, calls the bus handlers
//    m68k_read8 ... m68k_write32 directly and accepts interrupts inside
//    musashi_set_irq_level;
//  - the "Cyclone" face runs on a CycloneContext the machine owns, fetches
//    instruction words through a host pointer and calls back through the
//    context for every bus access.
// Both faces are separate instances: switching between them carries the
// machine across through a state snapshot, not through shared registers.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Bus handlers, provided by the machine (or by a test's flat memory).
// Addresses are 24-bit; results are zero-extended within the access width.
uint32_t m68k_read8(uint32_t address);
uint32_t m68k_read16(uint32_t address);
uint32_t m68k_read32(uint32_t address);
void m68k_write8(uint32_t address, uint32_t value);
void m68k_write16(uint32_t address, uint32_t value);
void m68k_write32(uint32_t address, uint32_t value);
// Interrupt acknowledge: returns the vector number, or -1 for the autovector
// (vector 24 + level).
int32_t m68k_irq_ack(int32_t level);

// ---------------------------------------------------------------------------
// Musashi face.
void musashi_select_model(int32_t model);  // 1 = the plain 68000
void musashi_reset();
int32_t musashi_run(int32_t cycles);        // returns the cycles used
int32_t musashi_cycles_used();              // cycles so far in the current run
void musashi_set_irq_level(int32_t level);  // 0-7

// Register numbers for musashi_read_register / musashi_write_register.
enum MusashiRegister : int32_t {
  MUSASHI_REG_D0 = 0,   // 0-7: D0-D7
  MUSASHI_REG_A0 = 8,   // 8-15: A0-A7 (A7 is the active stack pointer)
  MUSASHI_REG_PC = 16,
  MUSASHI_REG_SR = 17,  // in the low 16 bits
  MUSASHI_REG_SP = 18,  // the active stack pointer
  MUSASHI_REG_USP = 19, // the user stack pointer, whatever the S bit
  MUSASHI_REG_SSP = 20, // the supervisor stack pointer, whatever the S bit
};
// context: pass nullptr for the current context.
uint32_t musashi_read_register(void* context, int32_t reg);
// Writing the SR may swap the stack pointers and accept a pending interrupt,
// so a state load writes it last.
void musashi_write_register(int32_t reg, uint32_t value);

// ---------------------------------------------------------------------------
// Cyclone face.
//
// Host addresses (pc, code_base, the region bounds) are pointer-sized. A state
// save records the 68000 PC as the 32-bit value pc - code_base.
struct CycloneContext {
  uint32_t d[8];
  uint32_t a[8];           // a[7] is the active stack pointer
  uintptr_t pc;            // host address of the next instruction word: code_base + 68000 PC
  uint8_t sr_high;         // SR bits 8-15: bit 5 supervisor, bit 7 trace, bits 0-2 mask
  uint8_t x_flag;          // X in bit 1
  uint8_t flags;           // N bit 3, Z bit 2, C bit 1, V bit 0
  uint8_t irq_level;       // pending level 0-7, cleared on acceptance
  uint32_t other_sp;       // the inactive stack pointer
  void (*illegal_callback)();
  int32_t (*irq_ack_callback)(int32_t level);
  uint32_t stopped;        // non-zero while halted by STOP
  int32_t cycles;          // budget on entry, what is left on return (negative: overshoot)
  uintptr_t code_base;     // host address minus 68000 address of the region holding the PC
  uintptr_t (*rebase_pc)(uintptr_t host_pointer);  // given old code_base + new PC
  uint32_t (*read8)(uint32_t address);
  uint32_t (*read16)(uint32_t address);
  uint32_t (*read32)(uint32_t address);
  void (*write8)(uint32_t address, uint32_t value);
  void (*write16)(uint32_t address, uint32_t value);
  void (*write32)(uint32_t address, uint32_t value);
  uint32_t (*fetch8)(uint32_t address);
  uint32_t (*fetch16)(uint32_t address);
  uint32_t (*fetch32)(uint32_t address);
  // Host address range [code_start, code_end) of the buffer that rebase_pc
  // chose; set by rebase_pc. A sequential fetch that would leave it goes
  // through fetch16 instead of the pointer. Both 0: every fetch goes
  // through fetch16.
  uintptr_t code_start;
  uintptr_t code_end;
};

// Runs whole instructions while cycles >= 0. irq_level is looked at on entry
// (an accepted interrupt also ends a STOP) and after every instruction that
// writes SR. Entered with stopped set and no interrupt to take, it returns at
// once with cycles 0; a STOP executed in the run ends it with cycles at most 0.
// Before every callback `cycles` holds what is left of the budget.
void cyclone_run(CycloneContext* context);
