// The 68000 adapters: the battery-RAM window (in front of the byte
// handlers for both engines), Cyclone's run, reset and PC rebasing, the
// interrupt acknowledge, and the VDP's questions to the active engine.
#include <gtest/gtest.h>

#include "tests/machine/test_setup.h"

namespace {

// These tests put the machine in a known state, call one adapter and compare the returned value,
// the memory behind it and the engine context. Battery RAM, cartridge and work RAM are given
// different bytes, so the value read tells which of them answered. The engine itself is a fake:
// fake_m68k_run_hook stands in for the code a run would execute, and fake_events shows whether a
// run took place.
uint8_t battery[0x10000];

void with_battery_ram() {
  // Declared 0x200001-0x20FFFF: start 0x200000, 64 KB after the loader's
  // adjustment of the ends.
  std::memset(battery, 0, sizeof battery);
  sram_data = battery;
  sram_start = 0x200000;
  sram_size = 0x10000;
  sram_enabled = 1;
  sram_write_protect = 0;
  // The ROM gets its own bytes under the window, so a read of 0xC1 at 0x200001 came from the
  // cartridge and not from the zeroed battery buffer.
  cart_poke(0x200000, 0xC0);
  cart_poke(0x200001, 0xC1);
}

}  // namespace

TEST(BatteryWindow, BothEnginesByteAccesses) {
  using Read8 = uint32_t (*)(uint32_t);
  using Write8 = void (*)(uint32_t, uint32_t);
  struct Face {
    const char* name;
    Read8 read8;
    Write8 write8;
  };
  const Face faces[] = {{"Musashi (handlers)", m68k_read8, m68k_write8},
                        {"Cyclone (adapters)", cyclone_read8, cyclone_write8}};
  struct Row {
    const char* name;
    int32_t enabled;
    int32_t protect;
    uint32_t write_address;
    uint32_t read_address;
    uint32_t read;       // byte read back
    uint8_t offset0;     // battery byte at offset 0 afterwards
  };
  // The battery buffer is byte-swapped like the other memories: address 0x200001 is offset 1 in
  // the window and lands at 1 ^ 1 = 0, which is why offset0 shows the written 0x5A.
  const Row rows[] = {
      {"write and read back", 1, 0, 0x200001, 0x200001, 0x5A, 0x5A},
      {"write-protected: to the map (ignored)", 1, 2, 0x200001, 0x200001, 0x00, 0x00},
      {"disabled: reads the ROM, writes still land", 0, 0, 0x200001, 0x200001, 0xC1, 0x5A},
      {"outside the window: ROM", 1, 0, 0x1FFFFF, 0x210001, 0x00, 0x00},
  };
  for (const Face& f : faces) {
    for (const Row& r : rows) {
      test_machine_setup(f.read8 == cyclone_read8);
      // This must come before the two row settings below, because it sets sram_enabled to 1 and
      // sram_write_protect to 0. It also clears the byte written by the previous row.
      with_battery_ram();
      sram_enabled = r.enabled;
      sram_write_protect = r.protect;
      f.write8(r.write_address, 0x5A);
      EXPECT_EQ(f.read8(r.read_address), r.read) << f.name << ": " << r.name;
      EXPECT_EQ(battery[0], r.offset0) << f.name << ": " << r.name;
      // The cartridge buffer is swapped as well, so index 0x200000 holds the byte poked at
      // 0x200001.
      EXPECT_EQ(cart_rom[0x200000], 0xC1) << f.name << ": ROM never written";
    }
  }
}

TEST(BatteryWindow, WordsAndHighAddressesBypassIt) {
  test_machine_setup(true);
  with_battery_ram();
  // 0x77 appears nowhere in the ROM bytes, so a word access that wrongly reached the window would
  // show in the reads or in this byte.
  battery[0] = 0x77;
  EXPECT_EQ(m68k_read16(0x200000), 0xC0C1u) << "word reads see the ROM";
  EXPECT_EQ(cyclone_read16(0x200001), 0xC0C1u) << "bit 0 cleared, ROM";
  cyclone_write16(0x200000, 0xFFFF);
  EXPECT_EQ(battery[0], 0x77);
  // A window declared at or above 0xA00000 is never served, read or write.
  sram_start = 0xFF0000;
  // The old value 0x42 makes the later 0x99 proof that the write went through to work RAM.
  work_poke(0xFF0001, 0x42);
  m68k_write8(0xFF0001, 0x99);
  EXPECT_EQ(battery[0], 0x77);
  EXPECT_EQ(work_peek(0xFF0001), 0x99);
  // No battery RAM: every byte goes to the map.
  sram_size = 0;
  // The start is put back on the ROM bytes and sram_enabled is still 1, so the zero size alone
  // must close the window.
  sram_start = 0x200000;
  EXPECT_EQ(cyclone_read8(0x200001), 0xC1u);
}

TEST(Cyclone, RunCycles) {
  test_machine_setup(true);
  EXPECT_EQ(cyclone_run_cycles(-4), -4);
  EXPECT_EQ(cyclone_run_cycles(0), 0);
  EXPECT_TRUE(fake_events.empty()) << "no run for a budget of 0 or less";
  // The fake run leaves the cycle count at -7, and the adapter reports budget minus remainder: 487
  // + 7 = 494.
  fake_m68k_run_hook = [](int32_t) { return 7; };
  EXPECT_EQ(cyclone_run_cycles(487), 494) << "overshoot included";
  // A processor halted by STOP returns at once with nothing left to do.
  fake_m68k_run_hook = nullptr;
  EXPECT_EQ(cyclone_run_cycles(487), 487);
}

TEST(Cyclone, SliceCyclesDuringABusCallback) {
  test_machine_setup(true);
  int32_t seen = -1;
  fake_m68k_run_hook = [&seen](int32_t budget) {
    // With a budget of 487 the count becomes 387, and m68k_slice_cycles must return the part
    // already used, 487 - 387 = 100.
    cyclone_ctx.cycles = budget - 100;  // the engine's count before a callback
    seen = m68k_slice_cycles();
    return 0;
  };
  cyclone_run_cycles(487);
  EXPECT_EQ(seen, 100);
  m68k_set_irq(6);
  EXPECT_EQ(cyclone_ctx.irq_level, 6);
  opt_cyclone = 0;
  // fake_clear also takes the context's level 6 as already seen. Without it, the next recorded
  // event would be preceded by one for that level and the comparison below would fail.
  fake_clear();
  m68k_set_irq(4);
  EXPECT_EQ(fake_events, (std::vector<Event>{{Ev::M68K_IRQ, 4, 0, 0}}));
  EXPECT_EQ(cyclone_ctx.irq_level, 6) << "Musashi chosen: the context is not touched";
}

TEST(Cyclone, CheckPc) {
  const uintptr_t ram = reinterpret_cast<uintptr_t>(work_ram);
  const uintptr_t rom = reinterpret_cast<uintptr_t>(cart_rom);
  struct Row {
    const char* name;
    uint32_t from_pc;  // where the code_base came from
    uint32_t pc;
    uintptr_t host;
    uintptr_t start;
    uintptr_t end;
  };
  const Row rows[] = {
      {"cartridge", 0x000000, 0x000200, rom + 0x200, rom, rom + CART_ROM_SIZE},
      {"work RAM", 0x000000, 0xFF1234, ram + 0x1234, ram, ram + WORK_RAM_SIZE},
      {"work RAM mirror", 0x000000, 0xE01234, ram + 0x1234, ram, ram + WORK_RAM_SIZE},
      {"from work RAM back to the cartridge", 0xFF0000, 0x000400, rom + 0x400, rom, rom + CART_ROM_SIZE},
      {"work RAM to work RAM", 0xFF0000, 0xFFFFFE, ram + 0xFFFE, ram, ram + WORK_RAM_SIZE},
      {"beyond the cartridge: bounds left to fetch16", 0x000000, 0x500000, rom + 0x500000, rom,
       rom + CART_ROM_SIZE},
  };
  for (const Row& r : rows) {
    test_machine_setup(true);
    cyclone_ctx.code_base = 0;
    // With code_base at 0 the argument is a plain 68000 address, so this first call sets up the
    // base for from_pc. The second call then passes a host pointer relative to that base, as a
    // running engine would.
    cyclone_checkpc(r.from_pc);
    const uintptr_t host = cyclone_checkpc(cyclone_ctx.code_base + r.pc);
    EXPECT_EQ(host, r.host) << r.name;
    // Host pointer minus base must give back the PC as it was asked for: the mirror address
    // 0xE01234 stays 0xE01234 although it shares its host byte with 0xFF1234.
    EXPECT_EQ(static_cast<uint32_t>(host - cyclone_ctx.code_base), r.pc) << r.name << ": saved PC";
    EXPECT_EQ(cyclone_ctx.code_start, r.start) << r.name;
    EXPECT_EQ(cyclone_ctx.code_end, r.end) << r.name;
  }
}

TEST(Cyclone, ResetReadsTheVectors) {
  test_machine_setup(true);
  // Stack 0x00FFFE00, entry 0x00000200, as host-order words.
  const uint8_t vectors[8] = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x00};
  for (uint32_t i = 0; i < 8; ++i) cart_poke(i, vectors[i]);
  // Each of these starts with a value different from what a reset would leave or clear, so both
  // the changed and the untouched fields can be told apart.
  cyclone_ctx.stopped = 1;
  cyclone_ctx.sr_high = 0x00;
  cyclone_ctx.irq_level = 4;
  cyclone_ctx.d[3] = 0x1234;
  cyclone_reset_cpu();
  EXPECT_EQ(cyclone_ctx.a[7], 0x00FFFE00u);
  EXPECT_EQ(cyclone_ctx.pc, reinterpret_cast<uintptr_t>(cart_rom) + 0x200);
  EXPECT_EQ(cyclone_ctx.sr_high, 0x27);
  EXPECT_EQ(cyclone_ctx.stopped, 0u);
  EXPECT_EQ(cyclone_ctx.irq_level, 4) << "the pending level stays";
  EXPECT_EQ(cyclone_ctx.d[3], 0x1234u);
  EXPECT_EQ(cyclone_ctx.read16, cyclone_read16);
  EXPECT_EQ(cyclone_ctx.fetch32, cyclone_read32);
  EXPECT_EQ(cyclone_ctx.irq_ack_callback, m68k_irq_ack);
}

TEST(Cyclone, AdaptersCutAddresses) {
  test_machine_setup(true);
  cart_poke(0x000001, 0x11);
  cart_poke(0x000002, 0x22);
  cart_poke(0x000003, 0x33);
  EXPECT_EQ(cyclone_read8(0xFF000001), 0x11u);
  EXPECT_EQ(cyclone_read16(0x00000003), 0x2233u) << "bit 0 cleared";
  cyclone_write16(0x00FF0001, 0xABCD);
  EXPECT_EQ(work_peek(0xFF0000), 0xAB);
  EXPECT_EQ(work_peek(0xFF0001), 0xCD);
  // Both cuts apply here: 0x01FF0005 loses its top byte, giving 0xFF0005, and then bit 0, giving
  // 0xFF0004.
  cyclone_write32(0x01FF0005, 0x01020304);
  EXPECT_EQ(cyclone_read32(0xFF0004), 0x01020304u);
}

TEST(InterruptAck, ClearsTheVdpFlagOfItsLevel) {
  struct Row {
    int32_t level;
    int32_t hint;
    int32_t vint;
    uint16_t status;
  };
  // Both flags start at 1 and the status at 0x88. Level 6 drops bit 7, leaving 0x08, level 4
  // clears just hint_pending, and levels 2 and 7 leave all three as they were.
  const Row rows[] = {
      {4, 0, 1, 0x88},
      {6, 1, 0, 0x08},
      {2, 1, 1, 0x88},
      {7, 1, 1, 0x88},
  };
  for (const Row& r : rows) {
    test_machine_setup();
    hint_pending = vint_pending = 1;
    vdp_status = 0x88;
    EXPECT_EQ(m68k_irq_ack(r.level), -1);
    EXPECT_EQ(hint_pending, r.hint) << r.level;
    EXPECT_EQ(vint_pending, r.vint) << r.level;
    EXPECT_EQ(vdp_status, r.status) << r.level;
  }
}
