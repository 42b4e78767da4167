// The Z80's bus-request, reset and bank registers, the engines' reset and
// acknowledge glue, and the rule that a running Z80 engine is never entered
// again from its own bus accesses.
#include <gtest/gtest.h>

#include "tests/machine/test_setup.h"

// Drives the Z80's control registers on a freshly set-up machine, then checks the globals they
// change and the events the fake neighbours record. Tests that loop over drz80 hold both engines
// to the same rules: the MAME core's reset shows as a Z80_RESET event, DrZ80's in its own context.
// The order of writes matters, since z80_busack depends on the reset line as well as on the
// request.
TEST(Z80Control, BusAcknowledge) {
  struct Row {
    const char* name;
    uint8_t reset_line;
    uint32_t busreq;
    uint8_t busack;
    uint32_t read_even;  // byte read of 0xA11100
  };
  // Only a request with the Z80 out of reset brings z80_busack to 0, and bit 0 of the byte read
  // follows it: 0 gives 0x4E, 1 gives 0x4F.
  const Row rows[] = {
      {"request, Z80 out of reset", 1, 1, 0, 0x4E},
      {"request, Z80 held in reset", 0, 1, 1, 0x4F},
      {"release, Z80 out of reset", 1, 0, 1, 0x4F},
      {"release, Z80 held in reset", 0, 0, 1, 0x4F},
  };
  for (const Row& r : rows) {
    test_machine_setup();
    z80_reset_write(r.reset_line);
    z80_busreq_write(r.busreq);
    EXPECT_EQ(z80_busack, r.busack) << r.name;
    EXPECT_EQ(m68k_read8(0xA11100), r.read_even) << r.name;
    EXPECT_EQ(z80_busack_read(), r.busack) << r.name;
  }
}

TEST(Z80Control, BusReleaseRunsTheZ80) {
  struct Row {
    const char* name;
    uint8_t reset_line;
    uint8_t enabled;
    size_t runs;  // after two writes of 0
  };
  const Row rows[] = {
      {"out of reset: 32 cycles at every write of 0", 1, 1, 2},
      {"held in reset: nothing", 0, 1, 0},
      {"Z80 option off: nothing", 1, 0, 0},
  };
  for (bool drz80 : {false, true}) {
    for (const Row& r : rows) {
      test_machine_setup(false, drz80);
      opt_z80_enabled = r.enabled;
      z80_reset_line = r.reset_line;
      z80_busreq_write(0);
      // The second write leaves the request as it is, yet must run the Z80 again: a run belongs to
      // the write, not to a change of level.
      z80_busreq_write(0);
      const std::vector<Event> runs = fake_filter(Ev::Z80_RUN);
      EXPECT_EQ(runs.size(), r.runs) << r.name;
      for (const Event& e : runs) EXPECT_EQ(e.arg, Z80_BUSREQ_RELEASE_CYCLES) << r.name;
    }
  }
}

TEST(Z80Control, ResetWrite) {
  struct Row {
    const char* name;
    uint32_t value;
    uint8_t enabled;
    int32_t sound;
    bool engine_reset;
    bool fm_reset;
  };
  const Row rows[] = {
      {"0 resets the engine and the FM chip", 0, 1, 1, true, true},
      {"0 with the Z80 option off still resets", 0, 0, 1, true, true},
      {"0 with sound off leaves the FM chip", 0, 1, 0, true, false},
      {"1 only moves the line", 1, 1, 1, false, false},
  };
  for (bool drz80 : {false, true}) {
    for (const Row& r : rows) {
      test_machine_setup(false, drz80);
      opt_z80_enabled = r.enabled;
      sound_state.enabled = r.sound;
      // With the bus requested, the reset write alone decides z80_busack: raising the line grants
      // the bus (0), lowering it takes the grant away (1).
      z80_busreq_write(1);
      // Values a reset must wipe out: A is held in the top byte, here 0x12, and pc is a host
      // address, here 0x123 past its base.
      drz80_ctx.reg_a = 0x12000000;
      drz80_ctx.pc = drz80_ctx.pc_base + 0x123;
      fake_clear();
      z80_reset_write(r.value);
      EXPECT_EQ(z80_reset_line, r.value) << r.name;
      EXPECT_EQ(z80_busack, r.value ? 0 : 1) << r.name;
      EXPECT_EQ(fake_filter(Ev::FM_RESET).size(), r.fm_reset ? 1u : 0u) << r.name;
      if (drz80) {
        EXPECT_EQ(drz80_ctx.reg_a == 0, r.engine_reset) << r.name;
        EXPECT_EQ(drz80_ctx.pc - drz80_ctx.pc_base, r.engine_reset ? 0u : 0x123u) << r.name;
      } else {
        EXPECT_EQ(fake_filter(Ev::Z80_RESET).size(), r.engine_reset ? 1u : 0u) << r.name;
      }
    }
  }
}

// Each write moves the bank one bit down and puts bit 0 of the value in at bit 23; only bits 23 to
// 15 are kept. A 1 followed by eight 0s goes from 0x800000 down to 0x008000, and one more write
// drops it.
TEST(Z80Control, BankRegisterShiftsInFromTheTop) {
  struct Row {
    std::vector<uint32_t> bits;
    uint32_t bank;
  };
  const Row rows[] = {
      {{1, 0, 0, 0, 0, 0, 0, 0, 0}, 0x008000},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 0xFF8000},
      {{0, 0, 0, 0, 0, 0, 0, 0, 1}, 0x800000},
      {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x000000},  // a tenth write pushes the oldest out
      {{0xFE, 0xFF}, 0x800000},                    // bit 0 only
  };
  for (const Row& r : rows) {
    test_machine_setup();
    for (uint32_t b : r.bits) z80_bank_register_write(b);
    EXPECT_EQ(z80_bank, r.bank);
  }
}

TEST(Z80Control, MameAcknowledge) {
  test_machine_setup();
  z80_irq_pending = 1;
  EXPECT_EQ(mamez80_irq_ack(0), 0xFF);
  EXPECT_EQ(z80_irq_pending, 0);
  EXPECT_EQ(fake_events, (std::vector<Event>{{Ev::Z80_IRQ, 0, 0, 0}}));
  z80_irq_pending = 1;
  drz80_irq_ack();
  EXPECT_EQ(z80_irq_pending, 0);
}

TEST(Z80Control, DrZ80Reset) {
  test_machine_setup(false, true);
  // The fill stops short of irq_ack_callback to spare the callbacks, and a register the reset
  // forgets would still show 0xA5 bytes.
  std::memset(&drz80_ctx, 0xA5, offsetof(DrZ80Context, irq_ack_callback));
  drz80_ctx.reg_r = drz80_ctx.memptr = drz80_ctx.q = 0x5A5A5A5A;
  drz80_reset_cpu();
  EXPECT_EQ(drz80_ctx.reg_r, 0u);
  EXPECT_EQ(drz80_ctx.memptr, 0u);
  EXPECT_EQ(drz80_ctx.q, 0u);
  EXPECT_EQ(drz80_ctx.reg_a, 0u);
  // 4 is DrZ80's Z flag, which is 0x40 in the Z80's own F.
  EXPECT_EQ(drz80_ctx.reg_f, 4u);
  EXPECT_EQ(drz80_ctx.reg_f_alt, 4u);
  EXPECT_EQ(drz80_ctx.reg_bc, 0u);
  EXPECT_EQ(drz80_ctx.reg_hl_alt, 0u);
  // Register pairs sit in the upper 16 bits, so this is IX = 0xFFFF.
  EXPECT_EQ(drz80_ctx.reg_ix, 0xFFFF0000u);
  EXPECT_EQ(drz80_ctx.reg_iy, 0xFFFF0000u);
  EXPECT_EQ(drz80_ctx.reg_i, 0u);
  EXPECT_EQ(drz80_ctx.irq_pending, 0);
  EXPECT_EQ(drz80_ctx.iff, 0);
  EXPECT_EQ(drz80_ctx.im, 0);
  EXPECT_EQ(drz80_ctx.irq_vector, 0u);
  EXPECT_EQ(drz80_ctx.pc_base, reinterpret_cast<uintptr_t>(z80_ram));
  EXPECT_EQ(drz80_ctx.pc - drz80_ctx.pc_base, 0u);
  // One past the 8 KB of RAM: a push decrements first, so its first byte lands at 0x1FFF.
  EXPECT_EQ(drz80_ctx.sp - drz80_ctx.sp_base, 0x2000u);
  // The callbacks stay.
  EXPECT_EQ(drz80_ctx.read8, drz80_read8);
  EXPECT_EQ(drz80_ctx.rebase_pc, drz80_rebase_pc);
  EXPECT_EQ(drz80_ctx.irq_ack_callback, drz80_irq_ack);
}

// The Z80 reaches its own control registers through the bank window. A
// bus release during its run must not start a nested run; a reset must stop
// the slice and wait until the engine has returned.
TEST(Z80Control, NoReentryFromTheRunningZ80) {
  for (bool drz80 : {false, true}) {
    const char* face = drz80 ? "DrZ80" : "MAME";
    test_machine_setup(false, drz80);
    sound_state.enabled = 1;
    z80_reset_line = 1;
    // The window adds the low 15 address bits to the bank: 0x9100 reaches 0xA11100 (bus request)
    // and 0x9200 reaches 0xA11200 (reset).
    z80_bank = 0xA10000;
    bool reset_inside = false;
    int calls = 0;
    fake_z80_run_hook = [&](int32_t) {
      // A nested run would enter this hook again; returning at once ends the recursion and leaves
      // calls above 1 for the check below.
      if (calls++) return;
      drz80_ctx.reg_a = 0x12000000;
      z80_write8(0x9100, 0x00);  // bus release: no nested run
      z80_write8(0x9200, 0x00);  // reset itself
      reset_inside = drz80 ? drz80_ctx.reg_a == 0 : !fake_filter(Ev::Z80_RESET).empty();
    };
    z80_run_cycles(228);
    EXPECT_EQ(calls, 1) << face;
    EXPECT_FALSE(reset_inside) << face << ": engine reset inside its own run";
    const std::vector<Event> expected_order = {
        {Ev::Z80_RUN, 228, 0, 0}, {Ev::FM_RESET, 0, 0, 0}, {Ev::Z80_END_SLICE, drz80 ? 1 : 0, 0, 0}};
    std::vector<Event> got;
    // The MAME core's reset event is left out here; its place as the last event is checked below.
    for (const Event& e : fake_events)
      if (e.kind != Ev::Z80_RESET) got.push_back(e);
    EXPECT_EQ(got, expected_order) << face << ": " << fake_describe(fake_events);
    if (drz80) {
      EXPECT_EQ(drz80_ctx.reg_a, 0u) << "reset after the run";
      EXPECT_EQ(drz80_ctx.sp - drz80_ctx.sp_base, 0x2000u);
    } else {
      ASSERT_EQ(fake_filter(Ev::Z80_RESET).size(), 1u);
      EXPECT_EQ(fake_events.back().kind, Ev::Z80_RESET);
    }
    EXPECT_EQ(z80_reset_line, 0);
    // A later run from the 68000 side works as before.
    fake_clear();
    // The line must go up first, because a bus release runs nothing while the Z80 is held in
    // reset.
    z80_reset_write(1);
    z80_busreq_write(0);
    EXPECT_EQ(fake_filter(Ev::Z80_RUN).size(), 1u) << face;
  }
}
