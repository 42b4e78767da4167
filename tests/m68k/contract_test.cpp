// Contract tests of the two 68000 engine faces: interrupt timing, STOP and
// wake-up, the cycle count seen from inside a bus callback, the Cyclone
// budget and overshoot, the TAS rule, byte and word arithmetic on a data
// register, MOVE between a data register and the indexed mode for every
// register pair, and one program run on both faces.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/m68k/flat_memory.h"

namespace {

constexpr uint32_t SSP = 0x8000;
constexpr uint32_t CODE = 0x1000;
constexpr uint32_t HANDLER = 0x3000;
constexpr uint32_t VDP_CTRL = 0xC00004;  // stands for a port whose write raises a level

enum Face { MUSASHI, CYCLONE };
const char* face_name(Face f) { return f == MUSASHI ? "Musashi" : "Cyclone"; }

CycloneContext cyc;

struct Regs {
  uint32_t d[8];
  uint32_t a[8];  // a[7] active
  uint32_t pc;
  uint32_t sr;
};

void clear_memory() {
  std::memset(flat_mem, 0, 0x10000);
  flat_writes.clear();
  flat_acks.clear();
  flat_write_hook = nullptr;
}

void poke_words(uint32_t address, std::initializer_list<uint16_t> words) {
  for (uint16_t w : words) {
    flat_poke16(address, w);
    address += 2;
  }
}

uint32_t ccr_to_cyclone(uint32_t sr) {
  return (((sr >> 3) & 1) << 3) | (((sr >> 2) & 1) << 2) | ((sr & 1) << 1) | ((sr >> 1) & 1);
}

void put(Face f, const Regs& r) {
  if (f == MUSASHI) {
    musashi_reset();
    musashi_set_irq_level(0);
    musashi_write_register(MUSASHI_REG_SR, r.sr);
    for (int i = 0; i < 8; ++i) musashi_write_register(MUSASHI_REG_D0 + i, r.d[i]);
    for (int i = 0; i < 8; ++i) musashi_write_register(MUSASHI_REG_A0 + i, r.a[i]);
    musashi_write_register(MUSASHI_REG_PC, r.pc);
  } else {
    flat_cyclone_setup(&cyc);
    for (int i = 0; i < 8; ++i) {
      cyc.d[i] = r.d[i];
      cyc.a[i] = r.a[i];
    }
    cyc.sr_high = static_cast<uint8_t>(r.sr >> 8);
    cyc.x_flag = static_cast<uint8_t>(((r.sr >> 4) & 1) << 1);
    cyc.flags = static_cast<uint8_t>(ccr_to_cyclone(r.sr));
    cyc.pc = cyc.code_base + r.pc;
  }
}

Regs get(Face f) {
  Regs r;
  if (f == MUSASHI) {
    for (int i = 0; i < 8; ++i) r.d[i] = musashi_read_register(nullptr, MUSASHI_REG_D0 + i);
    for (int i = 0; i < 8; ++i) r.a[i] = musashi_read_register(nullptr, MUSASHI_REG_A0 + i);
    r.pc = musashi_read_register(nullptr, MUSASHI_REG_PC);
    r.sr = musashi_read_register(nullptr, MUSASHI_REG_SR);
  } else {
    for (int i = 0; i < 8; ++i) {
      r.d[i] = cyc.d[i];
      r.a[i] = cyc.a[i];
    }
    r.pc = static_cast<uint32_t>(cyc.pc - cyc.code_base);
    uint32_t fl = cyc.flags;
    r.sr = (uint32_t{cyc.sr_high} << 8) | (((cyc.x_flag >> 1) & 1) << 4) | (((fl >> 3) & 1) << 3) |
           (((fl >> 2) & 1) << 2) | ((fl & 1) << 1) | ((fl >> 1) & 1);
  }
  return r;
}

// Executes one instruction (plus any interrupt taken on the way); returns
// the cycles used.
int step(Face f) {
  if (f == MUSASHI) return musashi_run(1);
  cyc.cycles = 0;
  cyclone_run(&cyc);
  return -cyc.cycles;
}

Regs supervisor_at(uint32_t pc, uint32_t sr) {
  Regs r{};
  r.a[7] = SSP;
  r.pc = pc;
  r.sr = sr;
  return r;
}

// --- Musashi registers ------------------------------------------------------

TEST(MusashiRegisters, SrWriteSwapsTheStackPointersAndNumbers19And20NameThem) {
  clear_memory();
  put(MUSASHI, supervisor_at(CODE, 0x2700));
  musashi_write_register(MUSASHI_REG_A0 + 7, 0x1000);  // the active one: SSP
  musashi_write_register(MUSASHI_REG_USP, 0x2000);
  EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_SP), 0x1000u);
  EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_SSP), 0x1000u);
  EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_USP), 0x2000u);
  musashi_write_register(MUSASHI_REG_SR, 0x0715);  // to user mode
  EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_SR), 0x0715u);
  EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_A0 + 7), 0x2000u);
  EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_SP), 0x2000u);
  EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_USP), 0x2000u);
  EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_SSP), 0x1000u);
  musashi_write_register(MUSASHI_REG_SSP, 0x3000);  // the inactive one
  musashi_write_register(MUSASHI_REG_SR, 0x2000);   // back to supervisor
  EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_SP), 0x3000u);
  EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_USP), 0x2000u);
  // The bits the 68000 does not have read as 0.
  musashi_write_register(MUSASHI_REG_SR, 0xFFFF);
  EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_SR), 0xA71Fu);
}

// --- interrupt timing -------------------------------------------------

int32_t cycles_in_callback;
void raise_level6_on_port(uint32_t address, uint32_t, int) {
  if (address != VDP_CTRL) return;
  cycles_in_callback = musashi_cycles_used();
  musashi_set_irq_level(6);
}

TEST(MusashiInterrupt, AcceptedInsideTheBusCallbackWithTheNextInstructionStacked) {
  clear_memory();
  flat_poke32(30 * 4, HANDLER);                        // level 6 autovector
  poke_words(CODE, {0x4E71, 0x3080, 0x4E71, 0x4E71});  // nop; move.w d0,(a0); nop; nop
  poke_words(HANDLER, {0x4E73});                       // rte
  Regs r = supervisor_at(CODE, 0x2000);
  r.a[0] = VDP_CTRL;
  r.d[0] = 0x8174;
  put(MUSASHI, r);
  flat_write_hook = raise_level6_on_port;
  cycles_in_callback = -1;

  // The NOP (4) is done and the write falls within the MOVE's 8 cycles.
  int used = musashi_run(5);
  EXPECT_GE(cycles_in_callback, 8);
  EXPECT_LE(cycles_in_callback, 12);
  Regs after = get(MUSASHI);
  EXPECT_EQ(after.pc, HANDLER);
  EXPECT_EQ(after.sr, 0x2608u);                    // N from the moved word 0x8174
  EXPECT_EQ(after.a[7], SSP - 6);
  EXPECT_EQ(flat_peek16(SSP - 6), 0x2008u);        // stacked SR: the MOVE's flags
  EXPECT_EQ(flat_peek32(SSP - 4), CODE + 4);       // the instruction after the MOVE
  ASSERT_EQ(flat_acks.size(), 1u);
  EXPECT_EQ(flat_acks[0], 6);
  EXPECT_EQ(used, 4 + 8 + 44);

  // RTE lowers the mask again; the level was cleared on acceptance, so no
  // second interrupt follows.
  musashi_run(1);
  EXPECT_EQ(get(MUSASHI).pc, CODE + 4);
  EXPECT_EQ(flat_acks.size(), 1u);
}

TEST(MusashiInterrupt, MaskedLevelWaitsForTheMaskAndLevel7PassesIt) {
  clear_memory();
  flat_poke32(28 * 4, HANDLER);        // level 4
  flat_poke32(31 * 4, HANDLER + 0x10); // level 7
  poke_words(CODE, {0x46FC, 0x2300, 0x4E71});  // move #0x2300,sr; nop
  poke_words(HANDLER, {0x4E71});
  poke_words(HANDLER + 0x10, {0x4E71});
  put(MUSASHI, supervisor_at(CODE, 0x2700));

  musashi_set_irq_level(4);
  EXPECT_TRUE(flat_acks.empty());
  EXPECT_EQ(get(MUSASHI).pc, CODE);

  // Level 7 is taken despite mask 7.
  musashi_set_irq_level(7);
  ASSERT_EQ(flat_acks.size(), 1u);
  EXPECT_EQ(flat_acks[0], 7);
  EXPECT_EQ(get(MUSASHI).pc, HANDLER + 0x10);
  EXPECT_EQ(get(MUSASHI).sr, 0x2700u);

  // Back in the main program, the masked level 4 is taken right after the
  // SR write that drops the mask to 3.
  put(MUSASHI, supervisor_at(CODE, 0x2700));
  flat_acks.clear();
  musashi_set_irq_level(4);
  EXPECT_TRUE(flat_acks.empty());
  musashi_run(1);
  ASSERT_EQ(flat_acks.size(), 1u);
  EXPECT_EQ(flat_acks[0], 4);
  Regs after = get(MUSASHI);
  EXPECT_EQ(after.pc, HANDLER);
  EXPECT_EQ(after.sr, 0x2400u);
  EXPECT_EQ(flat_peek32(after.a[7] + 2), CODE + 4);
  EXPECT_EQ(flat_peek16(after.a[7]), 0x2300u);
}

int32_t cyclone_cycles_in_callback;
void raise_cyclone_level6_on_port(uint32_t address, uint32_t, int) {
  if (address != VDP_CTRL) return;
  cyclone_cycles_in_callback = cyc.cycles;
  cyc.irq_level = 6;
}

TEST(CycloneInterrupt, TakenAtTheNextEntryNotInsideTheRun) {
  clear_memory();
  flat_poke32(30 * 4, HANDLER);
  poke_words(CODE, {0x4E71, 0x3080, 0x4E71, 0x4E71, 0x4E71});
  poke_words(HANDLER, {0x4E71, 0x4E71});
  Regs r = supervisor_at(CODE, 0x2000);
  r.a[0] = VDP_CTRL;
  put(CYCLONE, r);
  flat_write_hook = raise_cyclone_level6_on_port;

  cyc.cycles = 100;
  cyclone_run(&cyc);
  // The budget left is stored before the callback: 100 less the NOP and
  // some part of the MOVE's 8 cycles.
  EXPECT_LE(cyclone_cycles_in_callback, 96);
  EXPECT_GE(cyclone_cycles_in_callback, 88);
  EXPECT_TRUE(flat_acks.empty());
  EXPECT_EQ(cyc.irq_level, 6);

  // Next entry: accepted first, stacking where the run stopped.
  put(CYCLONE, r);
  cyc.irq_level = 6;
  cyc.cycles = 0;
  cyclone_run(&cyc);
  ASSERT_EQ(flat_acks.size(), 1u);
  EXPECT_EQ(flat_acks[0], 6);
  EXPECT_EQ(cyc.irq_level, 0);
  EXPECT_EQ(flat_peek32(SSP - 4), CODE);
  // The interrupt's 44 cycles already take a budget of 0 below zero.
  EXPECT_EQ(get(CYCLONE).pc, HANDLER);
  EXPECT_EQ(cyc.cycles, -44);
  cyc.cycles = 0;
  cyclone_run(&cyc);
  EXPECT_EQ(get(CYCLONE).pc, HANDLER + 2);
  EXPECT_EQ(flat_acks.size(), 1u);
}

TEST(CycloneInterrupt, TakenAfterAnSrWriteThatDropsTheMaskAndLevel7Always) {
  clear_memory();
  flat_poke32(28 * 4, HANDLER);
  flat_poke32(31 * 4, HANDLER + 0x10);
  poke_words(CODE, {0x4E71, 0x46FC, 0x2000, 0x4E71});  // nop; move #0x2000,sr; nop
  poke_words(HANDLER, {0x4E71, 0x4E71, 0x4E71});
  put(CYCLONE, supervisor_at(CODE, 0x2700));
  cyc.irq_level = 4;
  cyc.cycles = 0;
  cyclone_run(&cyc);  // masked: the NOP runs, nothing taken
  EXPECT_TRUE(flat_acks.empty());
  EXPECT_EQ(get(CYCLONE).pc, CODE + 2);
  cyc.cycles = 0;
  cyclone_run(&cyc);  // the SR write, then the interrupt at once
  ASSERT_EQ(flat_acks.size(), 1u);
  EXPECT_EQ(get(CYCLONE).pc, HANDLER);
  EXPECT_EQ(get(CYCLONE).sr, 0x2400u);
  EXPECT_EQ(flat_peek32(SSP - 4), CODE + 6);
  EXPECT_EQ(cyc.irq_level, 0);

  put(CYCLONE, supervisor_at(CODE, 0x2700));
  flat_acks.clear();
  cyc.irq_level = 7;
  cyc.cycles = 0;
  cyclone_run(&cyc);
  ASSERT_EQ(flat_acks.size(), 1u);
  EXPECT_EQ(flat_acks[0], 7);
  EXPECT_EQ(get(CYCLONE).pc, HANDLER + 0x10);
  EXPECT_EQ(get(CYCLONE).sr, 0x2700u);
}

// --- STOP and wake-up ---------------------------------------------------

TEST(Stop, MusashiHaltsUntilAnInterruptAboveTheMask) {
  clear_memory();
  flat_poke32(28 * 4, HANDLER);
  poke_words(CODE, {0x4E72, 0x2300, 0x4E71});  // stop #0x2300; nop
  poke_words(HANDLER, {0x4E71, 0x4E71});
  put(MUSASHI, supervisor_at(CODE, 0x2700));
  EXPECT_EQ(musashi_run(487), 487);
  EXPECT_EQ(get(MUSASHI).pc, CODE + 4);
  EXPECT_EQ(musashi_run(487), 487);  // still halted: the whole budget passes
  EXPECT_EQ(get(MUSASHI).pc, CODE + 4);
  EXPECT_EQ(get(MUSASHI).sr, 0x2300u);
  musashi_set_irq_level(3);  // not above the mask
  EXPECT_EQ(get(MUSASHI).pc, CODE + 4);
  musashi_set_irq_level(4);
  EXPECT_EQ(get(MUSASHI).pc, HANDLER);
  EXPECT_EQ(flat_peek32(SSP - 4), CODE + 4);
  EXPECT_EQ(musashi_run(8), 8);  // two NOPs of the handler
  EXPECT_EQ(get(MUSASHI).pc, HANDLER + 4);
}

TEST(Stop, APendingLevelAboveTheNewMaskEndsTheStopAtOnce) {
  for (Face f : {MUSASHI, CYCLONE}) {
    clear_memory();
    flat_poke32(28 * 4, HANDLER);
    poke_words(CODE, {0x4E72, 0x2000});  // stop #0x2000
    for (uint32_t i = 0; i < 32; ++i) flat_poke16(HANDLER + 2 * i, 0x4E71);
    put(f, supervisor_at(CODE, 0x2700));
    int used;
    if (f == MUSASHI) {
      musashi_set_irq_level(4);  // masked for now
      used = musashi_run(100);
    } else {
      cyc.irq_level = 4;
      cyc.cycles = 100;
      cyclone_run(&cyc);
      used = 100 - cyc.cycles;
    }
    // STOP 4 + interrupt 44, then NOPs for the rest: 13 fit in the 52 left
    // (Musashi runs while cycles remain, Cyclone while none are owed).
    uint32_t nops = f == MUSASHI ? 13 : 14;
    EXPECT_EQ(get(f).pc, HANDLER + 2 * nops) << face_name(f);
    EXPECT_EQ(used, static_cast<int>(48 + 4 * nops)) << face_name(f);
    EXPECT_EQ(flat_peek32(SSP - 4), CODE + 4) << face_name(f);
  }
}

TEST(Stop, CycloneReturnsAtOnceWhileHaltedAndWakesAtEntry) {
  clear_memory();
  flat_poke32(28 * 4, HANDLER);
  poke_words(CODE, {0x4E72, 0x2300, 0x4E71});
  poke_words(HANDLER, {0x4E71, 0x4E71});
  put(CYCLONE, supervisor_at(CODE, 0x2700));
  cyc.cycles = 487;
  cyclone_run(&cyc);
  EXPECT_NE(cyc.stopped, 0u);
  EXPECT_EQ(cyc.cycles, 0);
  EXPECT_EQ(get(CYCLONE).pc, CODE + 4);
  cyc.cycles = 487;
  cyclone_run(&cyc);
  EXPECT_EQ(cyc.cycles, 0);
  EXPECT_EQ(get(CYCLONE).pc, CODE + 4);
  cyc.irq_level = 4;
  cyc.cycles = 50;
  cyclone_run(&cyc);
  EXPECT_EQ(cyc.stopped, 0u);
  EXPECT_EQ(flat_peek32(SSP - 4), CODE + 4);
  EXPECT_EQ(get(CYCLONE).pc, HANDLER + 4);  // 44 for the interrupt, then two NOPs
  EXPECT_EQ(cyc.cycles, 50 - 44 - 4 - 4);
}

// --- Cyclone budget -------------------------------------------------------

TEST(CycloneBudget, OvershootZeroAndNegativeBudgets) {
  clear_memory();
  poke_words(CODE, {0x4E71, 0x2200, 0x4E71, 0x4E71});  // nop; move.l d0,d1; nop; nop
  struct Row {
    int32_t budget;
    uint32_t pc_after;
    int32_t cycles_after;
  } rows[] = {
      {5, CODE + 4, -3},   // 4 + 4: stops once the budget is below zero
      {8, CODE + 6, -4},   // reaching exactly 0 still runs one more
      {0, CODE + 2, -4},   // a budget of 0 runs one instruction
      {-1, CODE, -1},      // a negative budget runs nothing
  };
  for (const Row& row : rows) {
    put(CYCLONE, supervisor_at(CODE, 0x2700));
    cyc.cycles = row.budget;
    cyclone_run(&cyc);
    EXPECT_EQ(get(CYCLONE).pc, row.pc_after) << "budget " << row.budget;
    EXPECT_EQ(cyc.cycles, row.cycles_after) << "budget " << row.budget;
  }
}

// --- Cyclone status between runs -------------------------------------------

// A run finds the status bytes the caller left in the context, whether the
// caller changed them since the last run or another context ran between.
TEST(CycloneStatus, FlagsTheCallerWroteOrAnotherContextLeftAreTakenUp) {
  constexpr uint32_t OTHER = 0x2000;
  clear_memory();
  poke_words(CODE, {0x4A40, 0x6702, 0x7201, 0x4E71});  // tst.w d0; beq.s +2; moveq #1,d1; nop
  poke_words(OTHER, {0x7401});                          // moveq #1,d2 (Z clear)
  struct Case {
    const char* what;
    uint32_t d0;        // tst.w sets Z from it
    int set_z;          // -1: leave the flags, 0/1: the caller writes Z between the runs
    bool other_runs;    // another context runs between the two
    uint32_t d1;        // 0 when BEQ was taken
  };
  const Case cases[] = {
      {"Z from the first run", 0, -1, false, 0},
      {"Z clear from the first run", 1, -1, false, 1},
      {"Z set by the caller", 1, 1, false, 0},
      {"Z cleared by the caller", 0, 0, false, 1},
      {"another context ran between", 0, -1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Regs r = supervisor_at(CODE, 0x2700);
    r.d[0] = c.d0;
    put(CYCLONE, r);
    step(CYCLONE);  // tst.w d0
    if (c.set_z >= 0) cyc.flags = static_cast<uint8_t>((cyc.flags & ~4u) | (c.set_z ? 4u : 0u));
    if (c.other_runs) {
      CycloneContext other;
      flat_cyclone_setup(&other);
      other.sr_high = 0x27;
      other.a[7] = SSP;
      other.pc = other.code_base + OTHER;
      other.cycles = 0;
      cyclone_run(&other);
      EXPECT_EQ(other.d[2], 1u);
      EXPECT_EQ(other.flags & 4u, 0u);
    }
    step(CYCLONE);  // beq.s
    step(CYCLONE);  // moveq #1,d1 or nop
    EXPECT_EQ(cyc.d[1], c.d1);
  }
}

// --- Cyclone code region -------------------------------------------------

std::vector<uint32_t> fetched;
uint32_t logging_fetch16(uint32_t address) {
  fetched.push_back(address);
  return m68k_read16(address);
}

// Gives the Cyclone context a code region of its own (heap, so a read
// outside it is caught) holding the words at 68000 address region_at, puts
// the PC at pc and logs fetch16. The caller keeps the buffer.
std::unique_ptr<uint16_t[]> own_region(uint32_t region_at, uint32_t pc, const std::vector<uint16_t>& words) {
  auto region = std::make_unique<uint16_t[]>(words.size());
  for (size_t i = 0; i < words.size(); ++i) region[i] = words[i];
  uintptr_t host = reinterpret_cast<uintptr_t>(region.get());
  cyc.code_base = host - region_at;
  cyc.code_start = host;
  cyc.code_end = host + 2 * words.size();
  cyc.pc = cyc.code_base + pc;
  cyc.fetch16 = logging_fetch16;
  fetched.clear();
  return region;
}

TEST(CycloneRegion, SequentialFetchesLeaveTheRegionThroughFetch16) {
  // An 8-byte code region of its own (heap, so a read past it is caught):
  // 68000 addresses 0x1000-0x1007. The program runs on past its end into
  // the flat memory behind fetch16.
  clear_memory();
  poke_words(CODE, {0x0000, 0x0000, 0x0000, 0x0000});                 // what the buffer hides
  poke_words(CODE + 8, {0x5280, 0x203C, 0x1234, 0x5678, 0x5281});    // addq.l #1,d0; move.l #imm,d0; addq.l #1,d1
  put(CYCLONE, supervisor_at(CODE, 0x2700));
  auto region = own_region(CODE, CODE, {0x7001, 0x5280, 0x5280, 0x4E71});  // moveq #1,d0; addq.l #1,d0 (x2); nop
  for (int i = 0; i < 4; ++i) step(CYCLONE);
  EXPECT_EQ(cyc.d[0], 3u);  // the first four instructions came from the buffer
  EXPECT_TRUE(fetched.empty());
  for (int i = 0; i < 3; ++i) step(CYCLONE);
  EXPECT_EQ(cyc.d[0], 0x12345678u);
  EXPECT_EQ(cyc.d[1], 1u);
  EXPECT_EQ(fetched, (std::vector<uint32_t>{CODE + 8, CODE + 10, CODE + 12, CODE + 14, CODE + 16}));
  EXPECT_EQ(get(CYCLONE).pc, CODE + 18);
}

TEST(CycloneRegion, ARegionNarrowedBetweenRunsIsHonouredAtTheNextEntry) {
  // The region 0x1000-0x1007 is cut to 0x1000-0x1003 between two runs, with
  // the same code_base and code_start: the word at 0x1004 must then come
  // through fetch16.
  clear_memory();
  poke_words(CODE + 4, {0x7007, 0x7208});  // moveq #7,d0; moveq #8,d1
  put(CYCLONE, supervisor_at(CODE, 0x2700));
  auto region = own_region(CODE, CODE, {0x4E71, 0x4E71, 0x7001, 0x7202});  // nop; nop; moveq #1,d0; moveq #2,d1
  step(CYCLONE);
  cyc.code_end = cyc.code_start + 4;
  for (int i = 0; i < 3; ++i) step(CYCLONE);
  EXPECT_EQ(cyc.d[0], 7u);
  EXPECT_EQ(cyc.d[1], 8u);
  EXPECT_EQ(fetched, (std::vector<uint32_t>{CODE + 4, CODE + 6}));
}

std::vector<uint32_t> rebased;  // 68000 addresses handed to rebase_pc, in order
uintptr_t logging_rebase(uintptr_t host_pointer) {
  rebased.push_back(static_cast<uint32_t>(host_pointer - cyc.code_base));
  return host_pointer;
}

TEST(CycloneRegion, WithinOneRunOnlyTheRegionsWordsComeThroughThePointer) {
  // The whole program runs in one call, so the PC crosses the region's
  // edges without a rebase.
  struct Case {
    const char* what;
    uint32_t start, region_at;
    std::vector<uint16_t> region;   // the buffer's words
    int32_t budget;                 // one cycle short of the program's time
    std::vector<uint32_t> fetched;  // addresses that must come through fetch16
    uint32_t d0, d1, d2, d3, pc;
  };
  const Case cases[] = {
      // 0x1000-0x1007 (flat): moveq #0,d0; moveq #0,d1; nop; nop. The region
      // 0x1008-0x100F: addq.l #1,d0 (x3); move.l #imm,d1 with its two
      // extension words past the region's end. Then addq.l #1,d2.
      {"into the region from below and out past its end", CODE, CODE + 8,
       {0x5280, 0x5280, 0x5280, 0x223C}, 4 + 4 + 4 + 4 + 3 * 8 + 12 + 8 - 1,
       {CODE, CODE + 2, CODE + 4, CODE + 6, CODE + 16, CODE + 18, CODE + 20},
       3, 0x12345678, 1, 0, CODE + 22},
      // A region at the top of the address space, its last word at
      // 0xFFFFFFFE: nop (x3); addq.l #1,d0. The PC wraps round to 0, which
      // is outside it: moveq #5,d3 comes from the flat memory.
      {"the PC wrapping round past the region's last word", 0xFFFFFFF8, 0xFFFFFFF8,
       {0x4E71, 0x4E71, 0x4E71, 0x5280}, 3 * 4 + 8 + 4 - 1, {0}, 1, 0, 0, 5, 2},
  };
  for (const Case& c : cases) {
    clear_memory();
    poke_words(0, {0x7605});                                              // moveq #5,d3
    poke_words(CODE, {0x7000, 0x7200, 0x4E71, 0x4E71});                   // moveq #0,d0; moveq #0,d1; nop; nop
    poke_words(CODE + 8, {0x7063, 0x7063, 0x7063, 0x7063});               // what the buffer hides: moveq #99,d0
    poke_words(CODE + 16, {0x1234, 0x5678, 0x5282});                      // the immediate; addq.l #1,d2
    put(CYCLONE, supervisor_at(c.start, 0x2700));
    auto region = own_region(c.region_at, c.start, c.region);
    cyc.cycles = c.budget;
    cyclone_run(&cyc);
    EXPECT_EQ(cyc.cycles, -1) << c.what;
    EXPECT_EQ(fetched, c.fetched) << c.what;
    EXPECT_EQ(cyc.d[0], c.d0) << c.what;
    EXPECT_EQ(cyc.d[1], c.d1) << c.what;
    EXPECT_EQ(cyc.d[2], c.d2) << c.what;
    EXPECT_EQ(cyc.d[3], c.d3) << c.what;
    EXPECT_EQ(get(CYCLONE).pc, c.pc) << c.what;
  }
}

TEST(CycloneRegion, AnInstructionsWordsPastTheRegionsEndComeThroughFetch16) {
  // A 16-byte region (heap, so a read past it is caught) at 68000 addresses
  // 0x1000-0x100F, NOPs up to a five-word MOVE.L #imm,(abs).L placed so that
  // none, one or four of its extension words lie past the region's end,
  // then moveq #1,d7. Words past the end are in the flat memory behind
  // fetch16; the flat memory under the region holds decoys.
  constexpr uint32_t END = CODE + 16;
  const uint16_t move[] = {0x23FC, 0x1234, 0x5678, 0x00FF, 0x0000};  // move.l #$12345678,($FF0000).l
  for (uint32_t at : {CODE + 6, CODE + 8, CODE + 14}) {
    SCOPED_TRACE(at);
    clear_memory();
    std::vector<uint16_t> words((at - CODE) / 2, 0x4E71);  // nop
    words.insert(words.end(), std::begin(move), std::end(move));
    words.push_back(0x7E01);  // moveq #1,d7
    std::vector<uint16_t> inside;
    std::vector<uint32_t> expect_fetched;
    for (size_t i = 0; i < words.size(); ++i) {
      const uint32_t address = CODE + static_cast<uint32_t>(2 * i);
      if (address < END) {
        inside.push_back(words[i]);
        flat_poke16(address, 0xDEAD);
      } else {
        flat_poke16(address, words[i]);
        expect_fetched.push_back(address);
      }
    }
    put(CYCLONE, supervisor_at(CODE, 0x2700));
    auto region = own_region(CODE, CODE, inside);
    for (size_t i = 0; i < (at - CODE) / 2 + 2; ++i) step(CYCLONE);
    EXPECT_EQ(flat_peek32(0xFF0000), 0x12345678u);
    EXPECT_EQ(cyc.d[7], 1u);
    EXPECT_EQ(get(CYCLONE).pc, at + 12);
    EXPECT_EQ(fetched, expect_fetched);
  }
}

TEST(CycloneRegion, RelativeBranchesInsideTheRegionKeepItEverythingElseRebases) {
  // The code region is 68000 addresses 0x1000-0x101F. One instruction at
  // 0x1000 per row; a Bcc/DBcc displacement counts from 0x1002.
  struct Case {
    const char* what;
    std::vector<uint16_t> code;
    uint32_t target;
    bool rebases;
  };
  const Case cases[] = {
      {"bra.s to the region's last word", {0x601C}, 0x101E, false},
      {"bra.s to the first word past it", {0x601E}, 0x1020, true},
      {"beq.w back out of the region", {0x6700, 0xFFF0}, 0x0FF2, true},
      {"dbra inside the region", {0x51C8, 0x0010}, 0x1012, false},
      {"dbra out of it", {0x51C8, 0x0100}, 0x1102, true},
      {"jmp inside it still rebases", {0x4EF8, 0x1010}, 0x1010, true},
      {"bsr.s inside it still rebases", {0x6104}, 0x1006, true},
  };
  for (const Case& c : cases) {
    clear_memory();
    for (size_t i = 0; i < c.code.size(); ++i) flat_poke16(CODE + 2 * static_cast<uint32_t>(i), c.code[i]);
    Regs r = supervisor_at(CODE, 0x2704);  // Z set: beq is taken
    r.d[0] = 5;                            // dbra counts down and branches
    put(CYCLONE, r);
    cyc.code_start = cyc.code_base + CODE;
    cyc.code_end = cyc.code_base + CODE + 0x20;
    cyc.rebase_pc = logging_rebase;
    rebased.clear();
    step(CYCLONE);
    EXPECT_EQ(get(CYCLONE).pc, c.target) << c.what;
    EXPECT_EQ(rebased, c.rebases ? std::vector<uint32_t>{c.target} : std::vector<uint32_t>{}) << c.what;
  }
}

int32_t cycles_at_rebase;
uintptr_t rebase_noting_cycles(uintptr_t host_pointer) {
  cycles_at_rebase = cyc.cycles;
  return host_pointer;
}

TEST(CycloneRegion, RebasePcSeesTheCountWithTheBranchCharged) {
  // A word branch out of the 8-byte region at 0x1000 rebases; rebase_pc
  // finds the branch's 10 cycles already taken from a budget of 100.
  struct Case {
    const char* what;
    std::vector<uint16_t> region;
  };
  const Case cases[] = {
      {"bra.w", {0x6000, 0x0100, 0x4E71, 0x4E71}},
      {"dbra taken", {0x51C8, 0x0100, 0x4E71, 0x4E71}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_memory();
    Regs r = supervisor_at(CODE, 0x2700);
    r.d[0] = 5;
    put(CYCLONE, r);
    auto region = own_region(CODE, CODE, c.region);
    cyc.rebase_pc = rebase_noting_cycles;
    cycles_at_rebase = 0;
    cyc.cycles = 100;
    cyclone_run(&cyc);
    EXPECT_EQ(cycles_at_rebase, 90);
  }
}

TEST(CycloneRegion, DbraAcrossTheRegionsEdgesReadsEachWordFromWhereItLies) {
  // A taken DBRA whose displacement word or whose target lies on the other
  // side of the region's edge, in one run: words outside the 8-byte buffer
  // come through fetch16 and words inside it through the pointer (the flat
  // memory behind the buffer holds moveq #99 to show a wrong source), and
  // no branch here rebases.
  struct Case {
    const char* what;
    uint32_t region_at;
    std::vector<uint16_t> region;  // the buffer's four words
    std::vector<uint16_t> flat;    // the flat memory's words from CODE on
    int32_t budget;                // one cycle short of the program's time
    std::vector<uint32_t> fetched;
    uint32_t d0, d1, pc;
  };
  const Case cases[] = {
      // moveq #2,d0; nop; nop; dbra d0 with its displacement (-6, back to
      // the first nop) past the region's end; then addq.l #1,d1. Two taken
      // branches (10 cycles each) and an expired one (14).
      {"the displacement word past the region's end", CODE,
       {0x7002, 0x4E71, 0x4E71, 0x51C8}, {0x7063, 0x7063, 0x7063, 0x7063, 0xFFFA, 0x5281},
       4 + 3 * (4 + 4) + 2 * 10 + 14 + 8 - 1, {CODE + 8, CODE + 8, CODE + 10}, 0xFFFF, 1, CODE + 12},
      // moveq #1,d0; dbra d0 by 4 from below the region into it; there
      // addq.l #1,d1 twice.
      {"the target inside the region, the DBRA below it", CODE + 8,
       {0x5281, 0x5281, 0x4E71, 0x4E71}, {0x7001, 0x51C8, 0x0004, 0x4E71, 0x7263, 0x7263},
       4 + 10 + 8 + 8 - 1, {CODE, CODE + 2, CODE + 4}, 0, 2, CODE + 12},
  };
  for (const Case& c : cases) {
    clear_memory();
    for (size_t i = 0; i < c.flat.size(); ++i) flat_poke16(CODE + 2 * static_cast<uint32_t>(i), c.flat[i]);
    put(CYCLONE, supervisor_at(CODE, 0x2700));
    auto region = own_region(c.region_at, CODE, c.region);
    cyc.rebase_pc = logging_rebase;
    rebased.clear();
    cyc.cycles = c.budget;
    cyclone_run(&cyc);
    EXPECT_EQ(cyc.cycles, -1) << c.what;
    EXPECT_EQ(fetched, c.fetched) << c.what;
    EXPECT_TRUE(rebased.empty()) << c.what;
    EXPECT_EQ(cyc.d[0], c.d0) << c.what;
    EXPECT_EQ(cyc.d[1], c.d1) << c.what;
    EXPECT_EQ(get(CYCLONE).pc, c.pc) << c.what;
  }
}

// --- opcodes the 68000 does not have ---------------------------------------

TEST(Illegal, LaterProcessorsOpcodesTakeTheIllegalVectorOnBothFaces) {
  // ILLEGAL itself, then encodings that only later processors define:
  // RTD, MOVEC, MOVES, EXTB.L, MOVE from CCR, BKPT, LINK.L, CAS, CHK.L.
  const uint16_t opcodes[] = {0x4AFC, 0x4E74, 0x4E7A, 0x0E10, 0x49C0, 0x42C0, 0x4848, 0x480A, 0x0AD0, 0x4100};
  for (Face f : {MUSASHI, CYCLONE}) {
    for (uint16_t op : opcodes) {
      clear_memory();
      flat_poke32(4 * 4, HANDLER);
      poke_words(CODE, {op, 0x0000, 0x0000});
      put(f, supervisor_at(CODE, 0x2704));
      int used = step(f);
      Regs after = get(f);
      EXPECT_EQ(after.pc, HANDLER) << face_name(f) << " " << std::hex << op;
      EXPECT_EQ(flat_peek32(SSP - 4), CODE) << face_name(f) << " " << std::hex << op;  // the opcode itself
      EXPECT_EQ(flat_peek16(SSP - 6), 0x2704u);
      EXPECT_EQ(used, 34) << face_name(f) << " " << std::hex << op;
    }
  }
}

// --- TAS ----------------------------------------------------------------

struct TasRow {
  const char* form;
  std::vector<uint16_t> code;
  int an;             // address register used (-1: none)
  uint32_t an_before;
  uint32_t an_after;
  uint32_t address;   // byte tested
};

TEST(Tas, MemoryFormsSetFlagsAndWriteNothingOnBothFaces) {
  const TasRow rows[] = {
      {"(A2)", {0x4AD2}, 2, 0x5000, 0x5000, 0x5000},
      {"(A2)+", {0x4ADA}, 2, 0x5000, 0x5001, 0x5000},
      {"(A7)+", {0x4ADF}, 7, 0x5000, 0x5002, 0x5000},
      {"-(A2)", {0x4AE2}, 2, 0x5001, 0x5000, 0x5000},
      {"-(A7)", {0x4AE7}, 7, 0x5002, 0x5000, 0x5000},
      {"d16(A2)", {0x4AEA, 0xFFF0}, 2, 0x5010, 0x5010, 0x5000},
      {"d8(A2,D3.w)", {0x4AF2, 0x3004}, 2, 0x4F00, 0x4F00, 0x5000},  // 0x4F00 + 4 + 0xFC
      {"abs.W", {0x4AF8, 0x5000}, -1, 0, 0, 0x5000},
      {"abs.L", {0x4AF9, 0x0000, 0x5000}, -1, 0, 0, 0x5000},
  };
  const struct {
    uint8_t value;
    uint32_t ccr;  // X kept (set before), N, Z; V and C cleared
  } values[] = {{0x00, 0x14}, {0x80, 0x18}, {0x41, 0x10}};
  for (Face f : {MUSASHI, CYCLONE}) {
    for (const TasRow& row : rows) {
      for (const auto& v : values) {
        clear_memory();
        uint32_t a = CODE;
        for (uint16_t w : row.code) {
          flat_poke16(a, w);
          a += 2;
        }
        flat_poke8(row.address, v.value);
        Regs r = supervisor_at(CODE, 0x2713);  // X N V C set, Z clear
        if (row.an >= 0) r.a[row.an] = row.an_before;
        r.d[3] = 0xFFFF00FC;
        put(f, r);
        step(f);
        Regs after = get(f);
        SCOPED_TRACE(std::string(face_name(f)) + " TAS " + row.form);
        EXPECT_EQ(after.sr & 0x1F, v.ccr) << "value " << int{v.value};
        EXPECT_EQ(after.pc, a);
        if (row.an >= 0) {
          EXPECT_EQ(after.a[row.an], row.an_after);
        }
        EXPECT_EQ(flat_peek8(row.address), v.value);
        EXPECT_TRUE(flat_writes.empty());
      }
    }
    // TAS Dn sets bit 7 as published.
    clear_memory();
    poke_words(CODE, {0x4AC0});
    Regs r = supervisor_at(CODE, 0x2700);
    r.d[0] = 0x12345600;
    put(f, r);
    step(f);
    EXPECT_EQ(get(f).d[0], 0x12345680u) << face_name(f);
    EXPECT_EQ(get(f).sr & 0x1F, 0x04u) << face_name(f);
  }
}

// --- byte and word arithmetic on a data register ---------------------------

// One instruction with D3 as destination and D6 as source. The cases put a
// carry, a borrow or a zero result at the operand's edge with other bits
// above it, where a register form would go wrong if it let those bits into
// the flags or the operation into them.
struct RegisterRow {
  const char* form;
  std::vector<uint16_t> code;
  uint32_t d3, d6;
  uint32_t sr;         // before; the CCR after is in ccr
  uint32_t d3_after;
  uint32_t ccr;        // X N Z V C
};

TEST(RegisterArithmetic, ByteAndWordFormsKeepTheUpperBitsAndFlagTheOperandAlone) {
  const RegisterRow rows[] = {
      {"SUB.W D6,D3 equal words", {0x9646}, 0x12340005, 0xABCD0005, 0x2700, 0x12340000, 0x04},
      {"SUB.W D6,D3 overflow", {0x9646}, 0x00008000, 0x00000001, 0x2700, 0x00007FFF, 0x02},
      {"SUB.B D6,D3 borrow", {0x9606}, 0xFFFFFF00, 0x00000001, 0x2700, 0xFFFFFFFF, 0x19},
      {"ADD.W D6,D3 carry to 0", {0xD646}, 0x1234FFFF, 0x00000001, 0x2700, 0x12340000, 0x15},
      {"ADD.B D6,D3 overflow", {0xD606}, 0x7F7F7F7F, 0x00000001, 0x2700, 0x7F7F7F80, 0x0A},
      {"CMP.W D6,D3 equal words", {0xB646}, 0x12345678, 0xFFFF5678, 0x2710, 0x12345678, 0x14},
      {"CMP.W D6,D3 borrow", {0xB646}, 0xFFFF0001, 0x00000002, 0x2700, 0xFFFF0001, 0x09},
      {"ADDQ.B #1,D3 carry to 0", {0x5203}, 0x123456FF, 0, 0x2700, 0x12345600, 0x15},
      {"SUBQ.W #1,D3 borrow", {0x5343}, 0xABCD0000, 0, 0x2700, 0xABCDFFFF, 0x19},
      {"AND.W D6,D3 to 0", {0xC646}, 0xFFFF00FF, 0x0000FF00, 0x2713, 0xFFFF0000, 0x14},
      {"OR.B D6,D3 negative", {0x8606}, 0x12345600, 0x00000080, 0x2700, 0x12345680, 0x08},
      {"EOR.W D6,D3 to 0", {0xBD43}, 0x2222AAAA, 0x1111AAAA, 0x2700, 0x22220000, 0x04},
      {"ANDI.W #0,D3", {0x0243, 0x0000}, 0xFFFFFFFF, 0, 0x2700, 0xFFFF0000, 0x04},
      {"NEG.W D3 of 0", {0x4443}, 0x56780000, 0, 0x2711, 0x56780000, 0x04},
      {"NEG.W D3 of 0x8000", {0x4443}, 0x56788000, 0, 0x2700, 0x56788000, 0x1B},
      {"ADDX.W D6,D3 carry to 0 keeps Z", {0xD746}, 0x1234FFFF, 0x00000000, 0x2714, 0x12340000, 0x15},
      {"SUBX.B D6,D3 borrow to 0, Z stays clear", {0x9706}, 0xAABBCC00, 0x000000FF, 0x2710, 0xAABBCC00, 0x11},
      {"NEGX.B D3 of 0 with X", {0x4003}, 0x12345600, 0, 0x2714, 0x123456FF, 0x19},
  };
  for (Face f : {MUSASHI, CYCLONE}) {
    for (const RegisterRow& row : rows) {
      clear_memory();
      uint32_t a = CODE;
      for (uint16_t w : row.code) {
        flat_poke16(a, w);
        a += 2;
      }
      Regs r = supervisor_at(CODE, row.sr);
      r.d[3] = row.d3;
      r.d[6] = row.d6;
      put(f, r);
      step(f);
      Regs after = get(f);
      SCOPED_TRACE(std::string(face_name(f)) + " " + row.form);
      EXPECT_EQ(after.d[3], row.d3_after);
      EXPECT_EQ(after.d[6], row.d6);
      EXPECT_EQ(after.sr & 0x1F, row.ccr);
      EXPECT_EQ(after.pc, a);
    }
  }
}

// DBcc counts in the register's low word: the upper word stays as it is
// when the count runs out from 0 to 0xFFFF.
TEST(RegisterArithmetic, DbraCountsTheLowWordAlone) {
  const struct {
    uint32_t d3, d3_after;
    uint32_t pc_after;
  } rows[] = {
      {0xABCD0001, 0xABCD0000, CODE + 2 + 0x10},  // counts down to 0: branches
      {0x12340000, 0x1234FFFF, CODE + 4},         // ran out: falls through
      {0x00010000, 0x0001FFFF, CODE + 4},
  };
  for (Face f : {MUSASHI, CYCLONE}) {
    for (const auto& row : rows) {
      clear_memory();
      poke_words(CODE, {0x51CB, 0x0010});  // DBF D3,*+0x12
      Regs r = supervisor_at(CODE, 0x2700);
      r.d[3] = row.d3;
      put(f, r);
      step(f);
      Regs after = get(f);
      EXPECT_EQ(after.d[3], row.d3_after) << face_name(f) << " D3 " << std::hex << row.d3;
      EXPECT_EQ(after.pc, row.pc_after) << face_name(f) << " D3 " << std::hex << row.d3;
    }
  }
}

// --- MOVE between a data register and the indexed mode ---------------------

// Every opcode of these forms has a handler of its own with its register
// numbers built in, so every An/Dn pair of every size is run: a slip in one
// copy shows as a wrong register, address or value.
struct IndexedSize {
  const char* name;
  int bytes;
  uint16_t size_bits;  // MOVE's size field, bits 13-12
  int cycles;          // the load and the store alike
};

uint8_t load_pattern(uint32_t address) { return static_cast<uint8_t>(address ^ 0xC3); }

TEST(IndexedMove, EveryRegisterPairLoadsAndStoresOnBothFaces) {
  const IndexedSize sizes[] = {{"B", 1, 0x1000, 14}, {"W", 2, 0x3000, 14}, {"L", 4, 0x2000, 18}};
  for (Face f : {MUSASHI, CYCLONE}) {
    for (const IndexedSize& z : sizes) {
      const uint32_t mask = z.bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * z.bytes)) - 1;
      for (int an = 0; an < 8; ++an) {
        for (int dn = 0; dn < 8; ++dn) {
          SCOPED_TRACE(std::string(face_name(f)) + " MOVE." + z.name + " A" + std::to_string(an) + " D" +
                       std::to_string(dn));
          Regs r = supervisor_at(CODE, 0x2713);  // X, V and C set
          for (uint32_t i = 0; i < 8; ++i) {
            r.d[i] = 0x80604020u + 0x02020202u * i;  // low words 0x4020-0x4E2E: positive indexes
            r.a[i] = 0x2000u + 0x100u * i;
          }

          // MOVE.z -2(An,Dx.W),Dn with x = n + 3.
          const int xl = (dn + 3) & 7;
          const uint32_t from = r.a[an] + (r.d[xl] & 0xFFFF) - 2;
          clear_memory();
          uint32_t v = 0;
          for (int b = 0; b < z.bytes; ++b) {
            const uint32_t address = from + static_cast<uint32_t>(b);
            flat_poke8(address, load_pattern(address));
            v = (v << 8) | load_pattern(address);
          }
          poke_words(CODE, {static_cast<uint16_t>(z.size_bits | dn << 9 | 0x30 | an),
                            static_cast<uint16_t>(xl << 12 | 0xFE)});
          put(f, r);
          EXPECT_EQ(step(f), z.cycles) << "load";
          Regs want = r;
          want.d[dn] = (r.d[dn] & ~mask) | v;
          const uint32_t msb = 1u << (8 * z.bytes - 1);
          Regs after = get(f);
          for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(after.d[i], want.d[i]) << "load, D" << i;
            EXPECT_EQ(after.a[i], want.a[i]) << "load, A" << i;
          }
          EXPECT_EQ(after.pc, CODE + 4) << "load";
          EXPECT_EQ(after.sr, 0x2710u | ((v & msb) ? 0x08u : 0u) | (v == 0 ? 0x04u : 0u)) << "load";
          EXPECT_TRUE(flat_writes.empty()) << "load";

          // MOVE.z Dn,6(An,Ax.L) with x = n + 5.
          const int xs = (an + 5) & 7;
          const uint32_t to = r.a[an] + r.a[xs] + 6;
          clear_memory();
          poke_words(CODE, {static_cast<uint16_t>(z.size_bits | an << 9 | 0x180 | dn),
                            static_cast<uint16_t>(0x8800 | xs << 12 | 0x06)});
          put(f, r);
          EXPECT_EQ(step(f), z.cycles) << "store";
          after = get(f);
          std::vector<uint32_t> written;
          for (int b = 0; b < z.bytes; ++b) {
            const uint32_t address = to + static_cast<uint32_t>(b);
            written.push_back(address);
            EXPECT_EQ(flat_peek8(address), static_cast<uint8_t>(r.d[dn] >> (8 * (z.bytes - 1 - b)))) << "store";
          }
          EXPECT_EQ(flat_writes, written) << "store";
          for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(after.d[i], r.d[i]) << "store, D" << i;
            EXPECT_EQ(after.a[i], r.a[i]) << "store, A" << i;
          }
          EXPECT_EQ(after.pc, CODE + 4) << "store";
          const uint32_t stored = r.d[dn] & mask;
          EXPECT_EQ(after.sr, 0x2710u | ((stored & msb) ? 0x08u : 0u) | (stored == 0 ? 0x04u : 0u)) << "store";
        }
      }
    }
  }
}

// --- one program on both faces -------------------------------------------

std::vector<uint8_t> read_program() {
  std::vector<uint8_t> bytes;
  FILE* file = std::fopen(M68K_CROSS_PROGRAM, "rb");
  if (!file) return bytes;
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(file);
  return bytes;
}

struct ProgramRun {
  Regs regs;
  int64_t cycles;
  int interrupts;
  std::vector<uint8_t> work_ram;
};

ProgramRun run_program(Face f, const std::vector<uint8_t>& program) {
  clear_memory();
  std::memset(flat_mem + 0xFF0000, 0, 0x10000);
  for (size_t i = 0; i < program.size(); ++i) flat_poke8(static_cast<uint32_t>(i), program[i]);
  Regs r{};
  r.a[7] = flat_peek32(0);
  r.pc = flat_peek32(4);
  r.sr = 0x2700;
  put(f, r);
  ProgramRun run{};
  for (int i = 0; i < 30000; ++i) {
    if (i % 997 == 996) {
      // Raise level 6: Musashi takes it inside the call; Cyclone on entry
      // to the next run, whose budget of 0 the interrupt alone uses up.
      ++run.interrupts;
      if (f == MUSASHI) {
        musashi_set_irq_level(6);
        continue;
      }
      cyc.irq_level = 6;
    }
    run.cycles += step(f);
  }
  run.regs = get(f);
  run.work_ram.assign(flat_mem + 0xFF0000, flat_mem + 0x1000000);
  return run;
}

TEST(CrossFace, OneProgramGivesTheSameStateOnBothFaces) {
  std::vector<uint8_t> program = read_program();
  ASSERT_FALSE(program.empty()) << M68K_CROSS_PROGRAM;
  ProgramRun m = run_program(MUSASHI, program);
  ProgramRun c = run_program(CYCLONE, program);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(m.regs.d[i], c.regs.d[i]) << "D" << i;
    EXPECT_EQ(m.regs.a[i], c.regs.a[i]) << "A" << i;
  }
  EXPECT_EQ(m.regs.pc, c.regs.pc);
  EXPECT_EQ(m.regs.sr, c.regs.sr);
  EXPECT_TRUE(m.work_ram == c.work_ram);
  // The handler counted every interrupt in both runs.
  EXPECT_EQ(flat_peek16(0xFF0004), static_cast<uint32_t>(c.interrupts));
  // Musashi takes an interrupt between runs, outside any budget; Cyclone
  // counts its 44 cycles in the run that takes it.
  EXPECT_EQ(m.cycles + 44 * m.interrupts, c.cycles);
}

}  // namespace
