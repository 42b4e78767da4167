// How the 68000 controls the Z80: the bus-request, reset and bank registers
// with the latches behind them, and the glue that sets up, resets, runs and
// interrupts the two Z80 engines.
//
// Every Z80 engine run goes through z80_run_cycles, which refuses to enter an
// engine that is already running: the Z80 can reach its own bus-request and
// reset registers through the bank window, and neither engine may be
// re-entered. A reset the Z80 asks for itself ends its slice and is carried
// out as soon as the run returns.
#pragma once

#include <cstdint>

#include "platform/z80/z80_engines.h"

inline constexpr int32_t Z80_BUSREQ_RELEASE_CYCLES = 32;
inline constexpr uint32_t Z80_IRQ_VECTOR = 0xFF;

extern uint8_t z80_busreq;       // 1: the 68000 holds the Z80's bus
extern uint8_t z80_reset_line;   // 0: Z80 held in reset, 1: it may run
extern uint8_t z80_busack;       // 1 ^ (busreq & reset_line); 0 = bus granted
extern uint32_t z80_bank;        // 68000 base of the bank window, bits 15-23
extern uint8_t z80_irq_pending;  // 1 while the frame step holds the interrupt asserted

extern DrZ80Context drz80_ctx;

uint32_t z80_busack_read();
void z80_busreq_write(uint32_t d);
void z80_reset_write(uint32_t d);
void z80_bank_register_write(uint32_t d);

// Runs the selected Z80 engine for the given cycles, unless an engine run is
// already under way (then nothing happens).
void z80_run_cycles(int32_t cycles);
// 1 while a Z80 engine run is under way.
int32_t z80_engine_running();
// Resets the selected Z80 engine (DrZ80 context or MAME core with its
// acknowledge callback re-installed).
void z80_engine_reset();

int32_t mamez80_irq_ack(int32_t line);
void drz80_irq_ack();
void drz80_setup();
void drz80_reset_cpu();
