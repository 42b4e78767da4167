// Speed of the two 68000 engine faces on a fixed workload (bench_program.s)
// over a flat memory: emulated instructions and cycles per second.
//
// The instruction count of a run is found once by single-stepping the
// program from reset for a fixed number of instructions, which also gives
// the cycles they take; each timed iteration then runs that many cycles from
// reset in the frame step's 487-cycle slices.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/m68k/m68k_engines.h"

namespace {

constexpr uint32_t MEM_SIZE = 0x1000000;
constexpr int64_t CALIBRATION_INSTRUCTIONS = 1000000;
constexpr int32_t SLICE = 487;

// Host-order 16-bit words: 68000 byte a at offset a ^ 1.
alignas(4) uint8_t mem[MEM_SIZE];
std::vector<uint8_t> program;

inline uint32_t rd8(uint32_t a) { return mem[(a & (MEM_SIZE - 1)) ^ 1]; }
inline uint32_t rd16(uint32_t a) {
  a &= MEM_SIZE - 1;
  if (!(a & 1)) {
    uint16_t w;
    std::memcpy(&w, mem + a, 2);
    return w;
  }
  return (rd8(a) << 8) | rd8(a + 1);
}
inline void wr8(uint32_t a, uint32_t v) { mem[(a & (MEM_SIZE - 1)) ^ 1] = static_cast<uint8_t>(v); }
inline void wr16(uint32_t a, uint32_t v) {
  a &= MEM_SIZE - 1;
  if (!(a & 1)) {
    uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(mem + a, &w, 2);
  } else {
    wr8(a, v >> 8);
    wr8(a + 1, v);
  }
}

void load_program() {
  if (program.empty()) {
    FILE* f = std::fopen(M68K_BENCH_PROGRAM, "rb");
    if (!f) {
      std::fprintf(stderr, "cannot open %s\n", M68K_BENCH_PROGRAM);
      std::exit(1);
    }
    int c;
    while ((c = std::fgetc(f)) != EOF) program.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  std::memset(mem, 0, 0x10000);
  std::memset(mem + 0xFF0000, 0, 0x10000);
  for (size_t i = 0; i < program.size(); ++i) wr8(static_cast<uint32_t>(i), program[i]);
}

uintptr_t rebase(uintptr_t host_pointer) { return host_pointer; }

CycloneContext ctx;

void cyclone_reset_flat() {
  std::memset(&ctx, 0, sizeof ctx);
  ctx.irq_ack_callback = m68k_irq_ack;
  ctx.read8 = ctx.fetch8 = m68k_read8;
  ctx.read16 = ctx.fetch16 = m68k_read16;
  ctx.read32 = ctx.fetch32 = m68k_read32;
  ctx.write8 = m68k_write8;
  ctx.write16 = m68k_write16;
  ctx.write32 = m68k_write32;
  ctx.rebase_pc = rebase;
  ctx.code_base = reinterpret_cast<uintptr_t>(mem);
  ctx.code_start = ctx.code_base;
  ctx.code_end = ctx.code_base + MEM_SIZE;
  ctx.sr_high = 0x27;
  ctx.a[7] = m68k_read32(0);
  ctx.pc = ctx.code_base + m68k_read32(4);
}

// Cycles that CALIBRATION_INSTRUCTIONS instructions take from reset.
[[gnu::noinline]] int64_t calibrate(bool cyclone) {
  load_program();
  int64_t cycles = 0;
  if (cyclone) {
    cyclone_reset_flat();
    for (int64_t i = 0; i < CALIBRATION_INSTRUCTIONS; ++i) {
      ctx.cycles = 0;
      cyclone_run(&ctx);
      cycles -= ctx.cycles;
    }
  } else {
    musashi_select_model(1);
    musashi_reset();
    for (int64_t i = 0; i < CALIBRATION_INSTRUCTIONS; ++i) cycles += musashi_run(1);
  }
  return cycles;
}

// The workload counts its passes at 0xFF000C; a run that never got there
// went astray.
bool workload_ran() { return m68k_read32(0xFF000C) > 0; }

// One timed pass: `total` cycles from reset in frame-step slices.
[[gnu::noinline]] void run_musashi_pass(int64_t total) {
  for (int64_t left = total; left > 0;) {
    int32_t n = left < SLICE ? static_cast<int32_t>(left) : SLICE;
    left -= musashi_run(n);
  }
}

[[gnu::noinline]] void run_cyclone_pass(int64_t total) {
  int64_t target = 0, ran = 0;
  while (ran < total) {
    target += SLICE;
    if (target > total) target = total;
    ctx.cycles = static_cast<int32_t>(target - ran);
    int32_t budget = ctx.cycles;
    cyclone_run(&ctx);
    ran += budget - ctx.cycles;
  }
}

void BM_Musashi(benchmark::State& state) {
  const int64_t total = calibrate(false);
  if (!workload_ran()) state.SkipWithError("the workload did not complete a pass");
  int64_t done = 0;
  for (auto _ : state) {
    load_program();
    musashi_reset();
    run_musashi_pass(total);
    done += total;
  }
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * CALIBRATION_INSTRUCTIONS, benchmark::Counter::kIsRate);
  state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
}

void BM_Cyclone(benchmark::State& state) {
  const int64_t total = calibrate(true);
  if (!workload_ran()) state.SkipWithError("the workload did not complete a pass");
  int64_t done = 0;
  for (auto _ : state) {
    load_program();
    cyclone_reset_flat();
    run_cyclone_pass(total);
    done += total;
  }
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * CALIBRATION_INSTRUCTIONS, benchmark::Counter::kIsRate);
  state.counters["cycles/s"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Musashi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cyclone)->Unit(benchmark::kMillisecond);

}  // namespace

uint32_t m68k_read8(uint32_t a) { return rd8(a); }
uint32_t m68k_read16(uint32_t a) { return rd16(a); }
uint32_t m68k_read32(uint32_t a) { return (rd16(a) << 16) | rd16(a + 2); }
void m68k_write8(uint32_t a, uint32_t v) { wr8(a, v); }
void m68k_write16(uint32_t a, uint32_t v) { wr16(a, v); }
void m68k_write32(uint32_t a, uint32_t v) {
  wr16(a, v >> 16);
  wr16(a + 2, v);
}
int32_t m68k_irq_ack(int32_t) { return -1; }

BENCHMARK_MAIN();
