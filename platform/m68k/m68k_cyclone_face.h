// The Cyclone face's policy records, shared by the two files that compile
// its handlers: m68k_cyclone.cpp (the face itself, its run loop and the
// table for instructions that may run past the code region) and
// m68k_cyclone_whole.cpp (the table for instructions whose words all lie
// inside it). Only those two files include this.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/m68k/m68k_engines.h"
#include "platform/m68k/m68k_table.h"

// Hidden: the records and their data are this library's own, so both
// files address them directly.
namespace [[gnu::visibility("hidden")]] cyclone_face {

struct CycloneFace {
  static m68k_core::CpuState state;
  static CycloneContext* ctx;
  static uintptr_t fetch_base;  // host address of 68000 address 0 for the current region
  // The region's first byte as a 68000 address (code_start - fetch_base,
  // modulo the pointer width), so that testing a PC needs no host address.
  static uintptr_t region_start;
  static uintptr_t code_span;   // code_end - code_start - 1, or 0 when no region
  // The 68000 address at which the region's words end (at most 0xFFFFFFFE,
  // so that a PC below it cannot wrap round past 0), or 0 when the region
  // does not lie within the 32-bit address space.
  static uint32_t region_limit;
  // region_limit while the PC has been at or above region_start since it was
  // last set (the PC only grows between jumps and branches), else 0. A PC
  // below it is inside the region, so a sequential fetch tests only this.
  // 0 is always safe: the next fetch then sets it again.
  static uint32_t fetch_limit;
  // fetch_limit less the 8 bytes after an opcode that its extension words
  // can take (0 while fetch_limit is below 8), set with it: an opcode at a
  // PC below it has all its words below fetch_limit.
  static uint32_t whole_limit;
  static constexpr uint32_t EXTENSION_BYTES = 8;
  static constexpr bool CHECK_AFTER_SR_WRITE = true;

  static void sync() { ctx->cycles = state.cycles; }
  static uint32_t read8(uint32_t a) { sync(); return ctx->read8(a); }
  static uint32_t read16(uint32_t a) { sync(); return ctx->read16(a); }
  static uint32_t read32(uint32_t a) { sync(); return ctx->read32(a); }
  static void write8(uint32_t a, uint32_t v) { sync(); ctx->write8(a, v); }
  static void write16(uint32_t a, uint32_t v) { sync(); ctx->write16(a, v); }
  static void write32(uint32_t a, uint32_t v) { sync(); ctx->write32(a, v); }
  // Whether the word at pc lies wholly inside [code_start, code_end).
  static bool in_region(uint32_t pc) { return pc - region_start < code_span; }
  static uint32_t read_host(uint32_t pc) {
    uint16_t w;
    std::memcpy(&w, reinterpret_cast<const void*>(fetch_base + pc), 2);
    return w;
  }
  // Called whenever the PC moves other than forward by a fetch.
  static void set_fetch_limit(uint32_t pc) {
    const bool in = in_region(pc) && pc < region_limit;
    fetch_limit = in ? region_limit : 0;
    whole_limit = in && region_limit > EXTENSION_BYTES ? region_limit - EXTENSION_BYTES : 0;
  }
  static uint32_t fetch16(uint32_t pc) {
    if (pc < fetch_limit) return read_host(pc);
    return fetch16_outside(pc);
  }
  // Past fetch_limit: the full test decides, and the limit is set again
  // (a PC that entered the region from below, or ran to its end).
  [[gnu::noinline]] static uint32_t fetch16_outside(uint32_t pc) {
    set_fetch_limit(pc);
    if (in_region(pc)) return read_host(pc);
    sync();
    return ctx->fetch16(pc) & 0xFFFF;
  }
  // The code_base, code_start and code_end that load_region last worked
  // from: a run entered with the same ones keeps what it derived.
  static uintptr_t seen_base, seen_start, seen_end;
  // After fetch_base is set.
  [[gnu::noinline]] static void load_region() {
    seen_base = fetch_base;
    seen_start = ctx->code_start;
    seen_end = ctx->code_end;
    region_start = ctx->code_start - fetch_base;
    code_span = ctx->code_end > ctx->code_start + 1 ? ctx->code_end - ctx->code_start - 1 : 0;
    uintptr_t end = region_start + code_span;
    if (code_span == 0 || region_start > 0xFFFFFFFEu || end < region_start) region_limit = 0;
    else region_limit = static_cast<uint32_t>(end > 0xFFFFFFFEu ? 0xFFFFFFFEu : end);
  }
  [[gnu::noinline]] static void rebase(uint32_t pc) {
    if (ctx->rebase_pc) {
      sync();
      uintptr_t host = ctx->rebase_pc(ctx->code_base + pc);
      fetch_base = host - pc;
      load_region();
    }
    set_fetch_limit(pc);
  }
  // A relative branch that lands inside the current region keeps it: asked
  // again, rebase_pc would hand back the same region with the same
  // code_base, so the call is saved. Jumps, calls, returns and exceptions
  // still rebase. fetch_limit stays as it is: it is 0 or region_limit, and
  // either is right for a PC at or above region_start (a target in the
  // region's top word is not below region_limit, so its fetch takes the full
  // test).
  static void rebase_branch(uint32_t pc) {
    if (!in_region(pc)) rebase(pc);
  }
  // Bcc.W, BRA.W and DBcc taken: a displacement word below fetch_limit is
  // read through the pointer, and a target inside the region needs nothing
  // more than the new PC (fetch_limit stays, as in rebase_branch). Anything
  // else is fetched as any other word, out of line so that this path keeps
  // no register across a call.
  static void branch_by_word(uint32_t pc, int cycles) {
    if (pc < fetch_limit) {
      uint32_t target = pc + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(read_host(pc))));
      if (in_region(target)) {
        state.cycles -= cycles;
        state.pc = target;
        return;
      }
    }
    branch_by_word_outside(pc, cycles);
  }
  [[gnu::noinline]] static void branch_by_word_outside(uint32_t pc, int cycles) {
    m68k_core::branch_by_fetched_word<CycloneFace>(pc, cycles);
  }
  static uint32_t pending_level() { return ctx->irq_level & 7; }
  static void irq_taken() { ctx->irq_level = 0; }
  static int32_t irq_ack(int32_t level) {
    sync();
    return ctx->irq_ack_callback ? ctx->irq_ack_callback(level) : -1;
  }
  // STOP: the run loop goes on while cycles >= 0, so the count is parked
  // below zero to end it and put back (at most 0) when the run returns.
  static bool halt_pending;
  static int32_t halt_cycles;
  static void end_run_halted() {
    halt_cycles = state.cycles > 0 ? 0 : state.cycles;
    state.cycles = -1;
    halt_pending = true;
  }
};

// The same face for an instruction whose opcode lies below whole_limit:
// its extension words (at most four, right after the opcode) lie below
// fetch_limit, so they are read through the pointer without a test. No
// handler fetches after it has moved the PC (exceptions, jumps and an
// interrupt after an SR write come last). Every other part (the state, the
// region, the bus, branches and jumps) is CycloneFace's own.
struct CycloneWholeFace : CycloneFace {
  static uint32_t fetch16(uint32_t pc) { return read_host(pc); }
  static void branch_by_word(uint32_t pc, int cycles) {
    uint32_t target = pc + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(read_host(pc))));
    if (in_region(target)) {
      state.cycles -= cycles;
      state.pc = target;
      return;
    }
    branch_by_word_outside(pc, cycles);
  }
};

// Fills Cpu<CycloneWholeFace>::table (m68k_cyclone_whole.cpp).
void cyclone_build_whole_table();

}  // namespace cyclone_face
