// The 68000 side the VDP asks for, reduced to what a benchmark needs: no DMA
// source, no cycles, no interrupt line.
#include "machine/m68k_bus.h"
#include "machine/machine.h"

int32_t v_counter = 0;

uint32_t m68k_dma_read16(uint32_t) { return 0; }
int32_t m68k_slice_cycles() { return 0; }
void m68k_set_irq(int32_t) {}
