// The fake 68000 side for the VDP tests (see vdp_fake_m68k.h). Also holds
// v_counter, which the program takes from library machine.
#include "tests/video/vdp_fake_m68k.h"

#include "machine/m68k_bus.h"
#include "machine/machine.h"

std::vector<uint32_t> fake_dma_reads;
std::vector<int32_t> fake_irq_levels;
int32_t fake_slice_cycles = 0;
int32_t v_counter = 0;

// Distinct for every word address inside any 128 KB block, and different
// between blocks, so a read from the wrong place shows.
uint16_t fake_bus_word(uint32_t address) {
  return static_cast<uint16_t>(((address >> 1) * 0x9E37u) ^ (address >> 17) * 0x1111u);
}

uint32_t m68k_dma_read16(uint32_t address) {
  fake_dma_reads.push_back(address);
  return fake_bus_word(address);
}

int32_t m68k_slice_cycles() { return fake_slice_cycles; }

void m68k_set_irq(int32_t level) { fake_irq_levels.push_back(level); }

void fake_m68k_clear() {
  fake_dma_reads.clear();
  fake_irq_levels.clear();
  fake_slice_cycles = 0;
  v_counter = 0;
}
