// Speed of both Z80 engine faces on a sound-driver-like program, run in the
// machine's 228-T-state line slices over a flat 64 KB memory. Reports
// emulated instructions and T-states per second of host time.
//
// The program's passes all run the same instruction path, so instructions
// per T-state is measured once by single-stepping one pass on the MAME face.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/z80/z80_engines.h"
#include "tests/z80/z80_sample_program.h"

namespace {

uint8_t bench_mem[0x10000];

DrZ80Context bench_ctx;

uint32_t ctx_read8(uint32_t a) { return bench_mem[a & 0xFFFF]; }
uint32_t ctx_read16(uint32_t a) { return bench_mem[a & 0xFFFF] | bench_mem[(a + 1) & 0xFFFF] << 8; }
void ctx_write8(uint32_t v, uint32_t a) { bench_mem[a & 0xFFFF] = uint8_t(v); }
void ctx_write16(uint32_t v, uint32_t a) {
  bench_mem[a & 0xFFFF] = uint8_t(v);
  bench_mem[(a + 1) & 0xFFFF] = uint8_t(v >> 8);
}
uint32_t ctx_port_in(uint32_t) { return 0xFF; }
void ctx_port_out(uint32_t, uint32_t) {}
uintptr_t ctx_rebase_pc(uint32_t pc) {
  bench_ctx.pc_base = reinterpret_cast<uintptr_t>(bench_mem);
  return bench_ctx.pc_base + (pc & 0xFFFF);
}
uintptr_t ctx_rebase_sp(uint32_t sp) {
  bench_ctx.sp_base = reinterpret_cast<uintptr_t>(bench_mem);
  return bench_ctx.sp_base + (sp & 0xFFFF);
}
void ctx_irq_ack() {}

constexpr int32_t SLICE = 228;

// Instructions per T-state of one pass of the main loop.
double instructions_per_tstate() {
  static double ratio = 0;
  if (ratio != 0) return ratio;
  std::memset(bench_mem, 0, sizeof bench_mem);
  z80_sample_load(bench_mem);
  mamez80_reset(nullptr);
  while (mamez80_read_register(MAMEZ80_PC) != Z80_SAMPLE_MAIN) mamez80_run(1);
  int64_t instructions = 0, tstates = 0;
  do {
    tstates += mamez80_run(1);
    ++instructions;
  } while (mamez80_read_register(MAMEZ80_PC) != Z80_SAMPLE_MAIN);
  ratio = double(instructions) / double(tstates);
  return ratio;
}

void report(benchmark::State& state, int64_t tstates) {
  double ratio = instructions_per_tstate();
  state.counters["T-states/s"] = benchmark::Counter(double(tstates), benchmark::Counter::kIsRate);
  state.counters["instructions/s"] =
      benchmark::Counter(double(tstates) * ratio, benchmark::Counter::kIsRate);
}

void BM_MameFace(benchmark::State& state) {
  instructions_per_tstate();
  std::memset(bench_mem, 0, sizeof bench_mem);
  z80_sample_load(bench_mem);
  mamez80_reset(nullptr);
  int64_t tstates = 0;
  for (auto _ : state) {
    for (int line = 0; line < 262; ++line) tstates += mamez80_run(SLICE);
  }
  report(state, tstates);
}
BENCHMARK(BM_MameFace)->Unit(benchmark::kMicrosecond);

void BM_Drz80Face(benchmark::State& state) {
  instructions_per_tstate();
  std::memset(bench_mem, 0, sizeof bench_mem);
  z80_sample_load(bench_mem);
  bench_ctx = DrZ80Context{};
  bench_ctx.irq_ack_callback = ctx_irq_ack;
  bench_ctx.write8 = ctx_write8;
  bench_ctx.write16 = ctx_write16;
  bench_ctx.port_in = ctx_port_in;
  bench_ctx.port_out = ctx_port_out;
  bench_ctx.read8 = ctx_read8;
  bench_ctx.read16 = ctx_read16;
  bench_ctx.rebase_sp = ctx_rebase_sp;
  bench_ctx.rebase_pc = ctx_rebase_pc;
  bench_ctx.pc = bench_ctx.rebase_pc(0);
  bench_ctx.sp = bench_ctx.rebase_sp(0x2000);
  int64_t tstates = 0;
  for (auto _ : state) {
    for (int line = 0; line < 262; ++line) tstates += drz80_run(&bench_ctx, SLICE);
  }
  report(state, tstates);
}
BENCHMARK(BM_Drz80Face)->Unit(benchmark::kMicrosecond);

}  // namespace

// The MAME face's bus: the same flat memory.
uint32_t z80_read8(uint32_t address) { return bench_mem[address & 0xFFFF]; }
void z80_write8(uint32_t address, uint32_t value) { bench_mem[address & 0xFFFF] = uint8_t(value); }
uint32_t z80_port_read(uint32_t) { return 0xFF; }
void z80_port_write(uint32_t, uint32_t) {}

BENCHMARK_MAIN();
