// The 68000 engines joined to the machine: the Cyclone context with its bus
// and PC-rebasing callbacks, its set-up, reset, run and interrupt operations,
// and the interrupt acknowledge both engines call.
#pragma once

#include <cstdint>

#include "machine/m68k_bus.h"
#include "platform/m68k/m68k_engines.h"

extern CycloneContext cyclone_ctx;
// The budget of the Cyclone slice under way: the value cyclone_run_cycles
// last put into cyclone_ctx.cycles (cycles).
extern int32_t cyclone_slice_budget;

// Runs Cyclone for n cycles; returns the cycles executed, overshoot included.
// n <= 0 runs nothing and returns n.
int32_t cyclone_run_cycles(int32_t n);
void cyclone_set_irq(int32_t level);
void cyclone_setup();
void cyclone_reset_cpu();

uint32_t cyclone_read8(uint32_t address);
uint32_t cyclone_read16(uint32_t address);
uint32_t cyclone_read32(uint32_t address);
void cyclone_write8(uint32_t address, uint32_t value);
void cyclone_write16(uint32_t address, uint32_t value);
void cyclone_write32(uint32_t address, uint32_t value);
uintptr_t cyclone_checkpc(uintptr_t pointer);
