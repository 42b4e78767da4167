// What the VDP needs of the 68000 side of the machine: its DMA source read,
// the cycles the active 68000 engine has run in the current slice (for the
// HV counter), and the engine's interrupt level. The machine core switches
// on opt_cyclone at every call, so the VDP never cares which engine runs.
#pragma once

#include <cstdint>

// Word read for the VDP's 68000-bus DMA source (never locks up).
uint32_t m68k_dma_read16(uint32_t address);

// Cycles the active 68000 engine has executed so far in the slice under way.
int32_t m68k_slice_cycles();

// Sets the active 68000 engine's interrupt level (0-7).
void m68k_set_irq(int32_t level);
