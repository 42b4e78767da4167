// Flat 16 MB test memory behind the 68000 bus handlers.
#include "tests/m68k/flat_memory.h"

#include <cstring>

// Accesses of more than one byte are built from flat_peek8 and flat_poke8, the two functions that
// index the array. The m68k_write handlers go through logged_write, which fills flat_writes and
// calls the hook, while the flat_poke functions skip both, so a test can load memory without
// leaving a trace in the log.
uint8_t flat_mem[FLAT_SIZE];
std::vector<uint32_t> flat_writes;
std::vector<int32_t> flat_acks;
void (*flat_write_hook)(uint32_t, uint32_t, int);
int32_t flat_ack_answer = -1;

static uint32_t wrap(uint32_t a) { return a & (FLAT_SIZE - 1); }

uint8_t flat_peek8(uint32_t a) { return flat_mem[wrap(a) ^ 1]; }
void flat_poke8(uint32_t a, uint8_t v) { flat_mem[wrap(a) ^ 1] = v; }
void flat_poke16(uint32_t a, uint16_t v) {
  flat_poke8(a, static_cast<uint8_t>(v >> 8));
  flat_poke8(a + 1, static_cast<uint8_t>(v));
}
void flat_poke32(uint32_t a, uint32_t v) {
  flat_poke16(a, static_cast<uint16_t>(v >> 16));
  flat_poke16(a + 2, static_cast<uint16_t>(v));
}
uint32_t flat_peek16(uint32_t a) { return (uint32_t{flat_peek8(a)} << 8) | flat_peek8(a + 1); }
uint32_t flat_peek32(uint32_t a) { return (flat_peek16(a) << 16) | flat_peek16(a + 2); }

// Stores the high byte first: for a 16-bit 0xABCD, i = 0 shifts by 8 and puts 0xAB at a, then i =
// 1 puts 0xCD at a + 1. The log holds wrapped addresses, but the hook gets a and v as passed, once
// all the bytes are in memory.
static void logged_write(uint32_t a, uint32_t v, int size) {
  for (int i = 0; i < size; ++i) {
    uint32_t byte_address = wrap(a + static_cast<uint32_t>(i));
    flat_writes.push_back(byte_address);
    flat_poke8(byte_address, static_cast<uint8_t>(v >> (8 * (size - 1 - i))));
  }
  if (flat_write_hook) flat_write_hook(a, v, size);
}

uint32_t m68k_read8(uint32_t a) { return flat_peek8(a); }
uint32_t m68k_read16(uint32_t a) { return flat_peek16(a); }
uint32_t m68k_read32(uint32_t a) { return flat_peek32(a); }
void m68k_write8(uint32_t a, uint32_t v) { logged_write(a, v, 1); }
void m68k_write16(uint32_t a, uint32_t v) { logged_write(a, v, 2); }
void m68k_write32(uint32_t a, uint32_t v) { logged_write(a, v, 4); }
int32_t m68k_irq_ack(int32_t level) {
  flat_acks.push_back(level);
  return flat_ack_answer;
}

static uintptr_t same_region(uintptr_t host_pointer) { return host_pointer; }

void flat_cyclone_setup(CycloneContext* ctx) {
  // This zeroes the registers too, so a test must fill in its own CPU state after this call.
  std::memset(ctx, 0, sizeof *ctx);
  ctx->irq_ack_callback = m68k_irq_ack;
  ctx->read8 = ctx->fetch8 = m68k_read8;
  ctx->read16 = ctx->fetch16 = m68k_read16;
  ctx->read32 = ctx->fetch32 = m68k_read32;
  ctx->write8 = m68k_write8;
  ctx->write16 = m68k_write16;
  ctx->write32 = m68k_write32;
  ctx->rebase_pc = same_region;
  ctx->code_base = reinterpret_cast<uintptr_t>(flat_mem);
  ctx->code_start = ctx->code_base;
  ctx->code_end = ctx->code_base + FLAT_SIZE;
}
