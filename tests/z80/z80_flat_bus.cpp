// Flat test memory behind the Z80 engines: the MAME face's bus handlers and
// the DrZ80 face's callbacks both land in flat_mem and the same logs.
#include "tests/z80/z80_flat_bus.h"

#include <cstring>

// Backs both sets of Z80 handlers with one 64 KB array, so tests can compare memory, write order
// and port traffic across engines. DrZ80 writes and port accesses forward to the z80_ handlers and
// share their logs; only DrZ80 callback reads are logged. Call flat_bus_clear between runs, since
// all this state is global.
uint8_t flat_mem[0x10000];
std::vector<uint16_t> flat_writes;
std::vector<uint16_t> flat_callback_reads;
std::vector<PortAccess> flat_ports;
std::vector<uint8_t> flat_port_answers;
uint8_t flat_port_default = 0xFF;
void (*flat_write_hook)(uint16_t address, uint8_t value);

// Answers are consumed by index and stay in the vector, so this must return to 0 whenever the
// vector is refilled.
static size_t port_answer_next;

void flat_bus_clear() {
  std::memset(flat_mem, 0, sizeof flat_mem);
  flat_writes.clear();
  flat_callback_reads.clear();
  flat_ports.clear();
  flat_port_answers.clear();
  port_answer_next = 0;
  flat_port_default = 0xFF;
  flat_write_hook = nullptr;
}

static uint8_t port_answer() {
  if (port_answer_next < flat_port_answers.size()) return flat_port_answers[port_answer_next++];
  return flat_port_default;
}

uint32_t z80_read8(uint32_t address) { return flat_mem[address & 0xFFFF]; }

void z80_write8(uint32_t address, uint32_t value) {
  uint16_t a = uint16_t(address);
  flat_mem[a] = uint8_t(value);
  flat_writes.push_back(a);
  // Runs last, so the hook already sees the new byte and its log entry.
  if (flat_write_hook) flat_write_hook(a, uint8_t(value));
}

uint32_t z80_port_read(uint32_t port) {
  uint8_t v = port_answer();
  flat_ports.push_back({uint16_t(port), v, false});
  return v;
}

void z80_port_write(uint32_t port, uint32_t value) {
  flat_ports.push_back({uint16_t(port), uint8_t(value), true});
}

static uint32_t drz_read8(uint32_t address) {
  flat_callback_reads.push_back(uint16_t(address));
  return flat_mem[address & 0xFFFF];
}
// Little-endian, wrapping at the top: a read at 0xFFFF takes its high byte from 0x0000.
static uint32_t drz_read16(uint32_t address) {
  return drz_read8(address) | drz_read8((address + 1) & 0xFFFF) << 8;
}
// DrZ80 passes the value first, hence the swap.
static void drz_write8(uint32_t value, uint32_t address) { z80_write8(address, value); }
static void drz_write16(uint32_t value, uint32_t address) {
  z80_write8(address, value & 0xFF);
  z80_write8((address + 1) & 0xFFFF, (value >> 8) & 0xFF);
}
static uint32_t drz_port_in(uint32_t port) { return z80_port_read(port); }
static void drz_port_out(uint32_t port, uint32_t value) { z80_port_write(port, value); }

// The rebase callbacks receive no context, so they update whichever one was set here last.
static DrZ80Context* rebase_ctx;
static uintptr_t drz_rebase_pc(uint32_t pc) {
  rebase_ctx->pc_base = reinterpret_cast<uintptr_t>(flat_mem);
  return rebase_ctx->pc_base + (pc & 0xFFFF);
}
static uintptr_t drz_rebase_sp(uint32_t sp) {
  rebase_ctx->sp_base = reinterpret_cast<uintptr_t>(flat_mem);
  return rebase_ctx->sp_base + (sp & 0xFFFF);
}
static void drz_irq_ack() {}

void flat_drz80_setup(DrZ80Context& ctx) {
  ctx = DrZ80Context{};
  rebase_ctx = &ctx;
  ctx.irq_ack_callback = drz_irq_ack;
  ctx.write8 = drz_write8;
  ctx.write16 = drz_write16;
  ctx.port_in = drz_port_in;
  ctx.port_out = drz_port_out;
  ctx.read8 = drz_read8;
  ctx.read16 = drz_read16;
  ctx.rebase_sp = drz_rebase_sp;
  ctx.rebase_pc = drz_rebase_pc;
  // Must follow the callback assignments, because it calls through rebase_pc and rebase_sp.
  flat_drz80_set_pc_sp(ctx, 0, 0);
}

void flat_drz80_set_pc_sp(DrZ80Context& ctx, uint16_t pc, uint16_t sp) {
  rebase_ctx = &ctx;
  ctx.pc = ctx.rebase_pc(pc);
  ctx.sp = ctx.rebase_sp(sp);
}

// ctx.pc holds a host address; subtracting the base recovers the Z80 address.
uint16_t flat_drz80_pc(const DrZ80Context& ctx) { return uint16_t(ctx.pc - ctx.pc_base); }
uint16_t flat_drz80_sp(const DrZ80Context& ctx) { return uint16_t(ctx.sp - ctx.sp_base); }
