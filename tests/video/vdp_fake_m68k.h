// A stand-in for the 68000 side of the machine in the VDP tests: DMA source
// reads come from a function of the address and are logged, the slice's
// cycle count is a plain variable, and every interrupt-level change is logged.
#pragma once

#include <cstdint>
#include <vector>

extern std::vector<uint32_t> fake_dma_reads;  // addresses, in read order
extern std::vector<int32_t> fake_irq_levels;  // levels, in call order
extern int32_t fake_slice_cycles;

// The word the fake bus holds at a 68000 address.
uint16_t fake_bus_word(uint32_t address);

void fake_m68k_clear();
