// Save states on the whole machine with the demo cartridge, on all four
// engine combinations: save at frame N and run on to N + M; load and run
// the same M frames again: the picture, work RAM, battery RAM and the whole
// state are those of the unbroken run. And the engine switch the toolbar
// makes (save slot 0 under one pair of engines, load it under another):
// the registers arrive unchanged and the game runs on as it would have.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "machine/machine.h"
#include "saves/saves.h"
#include "saves/state_regs.h"
#include "tests/saves/saves_test_util.h"

namespace {

struct Engines {
  uint8_t cyclone, drz80;
  const char* name;
};
constexpr std::array<Engines, 4> ENGINES = {{
    {0, 0, "musashi_mame"}, {0, 1, "musashi_drz80"}, {1, 0, "cyclone_mame"}, {1, 1, "cyclone_drz80"}}};

constexpr int32_t SAVE_FRAME = 120;
constexpr int32_t RUN_ON = 60;

// The face moves during the frames after the save, so the pad replays
// there too.
const std::vector<PadEvent> SCRIPT = {{20, INPUT_RIGHT}, {40, 0},         {125, INPUT_LEFT | INPUT_A},
                                      {140, INPUT_DOWN}, {150, INPUT_UP}, {165, 0}};

struct Outcome {
  std::vector<uint16_t> picture;
  std::vector<uint8_t> work_ram, sram, state;
  uint32_t sp;  // the 68000's A7 at the end
};

// Runs RUN_ON frames from the frame the run is at, and records the end.
Outcome run_on(RunnerResult& result) {
  for (int32_t i = 0; i < RUN_ON; ++i) {
    EXPECT_TRUE(runner_frame(false, result)) << result.stop_reason;
    if (result.stopped_early) break;
  }
  Outcome o;
  o.picture = result.picture;
  o.work_ram.assign(work_ram, work_ram + WORK_RAM_SIZE);
  o.sram = runner_sram();
  o.sp = state_m68k_pack().a[7];
  EXPECT_EQ(state_save(STATE_SLOT_SCRATCH), 0);
  o.state = gunzip_file(state_file_name(STATE_SLOT_SCRATCH));
  state_delete(STATE_SLOT_SCRATCH);
  return o;
}

class StateRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = saves_temp_dir();
    saves_set_basename(dir_);
  }
  void TearDown() override { runner_end(); }
  std::string dir_;
};

TEST_F(StateRoundTripTest, SaveLoadAndRunOn) {
  for (const Engines& e : ENGINES) {
    SCOPED_TRACE(e.name);
    RunnerResult result;
    demo_begin(result, e.cyclone, e.drz80, SAVE_FRAME, 44100, SCRIPT);
    ASSERT_FALSE(runner_sram().empty());
    ASSERT_EQ(state_save(1), 0);
    const Outcome unbroken = run_on(result);

    ASSERT_EQ(state_load(1, 0), 0);
    runner_seek(SAVE_FRAME, result);
    const Outcome reloaded = run_on(result);

    ASSERT_EQ(reloaded.picture.size(), unbroken.picture.size());
    EXPECT_TRUE(reloaded.picture == unbroken.picture);
    EXPECT_TRUE(reloaded.work_ram == unbroken.work_ram);
    EXPECT_TRUE(reloaded.sram == unbroken.sram);
    ASSERT_EQ(reloaded.state.size(), 141399u);
    for (std::size_t i = 0; i < reloaded.state.size(); ++i)
      ASSERT_EQ(reloaded.state[i], unbroken.state[i]) << "state offset " << i;
    runner_end();
  }
}

// What the toolbar does to switch engines: set the new one up and reset
// it, then it takes the machine over from slot 0.
void switch_engines(const Engines& to) {
  if (to.cyclone != opt_cyclone) {
    opt_cyclone = to.cyclone;
    if (opt_cyclone) {
      cyclone_setup();
      cyclone_reset_cpu();
    } else {
      musashi_select_model(1);
      musashi_reset();
    }
  }
  if (to.drz80 != opt_z80_drz80) {
    opt_z80_drz80 = to.drz80;
    if (opt_z80_drz80) {
      drz80_setup();
      drz80_reset_cpu();
    } else {
      mamez80_reset(nullptr);
      mamez80_set_ack_callback(mamez80_irq_ack);
    }
  }
}

// The registers an engine switch carries: everything of the 68000, and of
// the Z80 all but R, the lines and the daisy chain. DrZ80 holds no F bits 3
// and 5.
void expect_same_registers(const StateM68kRegs& a, const StateZ80Regs& az, const StateM68kRegs& b,
                           const StateZ80Regs& bz, bool drz80_involved) {
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(a.d[i], b.d[i]) << "D" << i;
    EXPECT_EQ(a.a[i], b.a[i]) << "A" << i;
  }
  EXPECT_EQ(a.pc, b.pc);
  EXPECT_EQ(a.sr, b.sr);
  const uint32_t f_mask = drz80_involved ? 0xFFD7 : 0xFFFF;
  for (int v : {STATE_Z80_PC, STATE_Z80_SP, STATE_Z80_BC, STATE_Z80_DE, STATE_Z80_HL, STATE_Z80_IX, STATE_Z80_IY,
                STATE_Z80_I, STATE_Z80_BC2, STATE_Z80_DE2, STATE_Z80_HL2, STATE_Z80_IM, STATE_Z80_IFF1,
                STATE_Z80_IFF2, STATE_Z80_HALT})
    EXPECT_EQ(az.v[v], bz.v[v]) << "Z80 value " << v;
  EXPECT_EQ(az.v[STATE_Z80_AF] & f_mask, bz.v[STATE_Z80_AF] & f_mask);
  EXPECT_EQ(az.v[STATE_Z80_AF2] & f_mask, bz.v[STATE_Z80_AF2] & f_mask);
}

// Work RAM without the 256 bytes below the 68000's stack pointer. The two
// 68000 faces end a line's slice after different instructions (Cyclone
// carries its overshoot within the frame), so interrupts are taken at other
// instructions and leave other stack frames behind, in memory no longer in
// use.
std::vector<uint8_t> live_work_ram(const Outcome& o) {
  std::vector<uint8_t> ram = o.work_ram;
  const uint32_t sp = o.sp & 0xFFFF;
  for (uint32_t a = sp >= 256 ? sp - 256 : 0; a < sp; ++a) ram[a ^ 1] = 0;
  return ram;
}

TEST_F(StateRoundTripTest, EngineSwitch) {
  for (const Engines& from : ENGINES) {
    for (const Engines& to : ENGINES) {
      if (&from == &to) continue;
      SCOPED_TRACE(std::string(from.name) + " -> " + to.name);
      RunnerResult result;
      demo_begin(result, from.cyclone, from.drz80, SAVE_FRAME, 44100, SCRIPT);
      ASSERT_EQ(state_save(1), 0);
      const StateM68kRegs m68k = state_m68k_pack();
      const StateZ80Regs z80 = state_z80_pack();
      ASSERT_NE(m68k.sr & 0x2000, 0);  // the demo runs in supervisor mode
      const Outcome unbroken = run_on(result);
      ASSERT_EQ(state_load(1, 0), 0);

      ASSERT_EQ(state_save(STATE_SLOT_SCRATCH), 0);
      switch_engines(to);
      ASSERT_EQ(state_load(STATE_SLOT_SCRATCH, 0), 0);
      state_delete(STATE_SLOT_SCRATCH);
      expect_same_registers(m68k, z80, state_m68k_pack(), state_z80_pack(), from.drz80 || to.drz80);

      runner_seek(SAVE_FRAME, result);
      const Outcome switched = run_on(result);
      EXPECT_TRUE(switched.picture == unbroken.picture);
      EXPECT_EQ(switched.sp, unbroken.sp);
      EXPECT_TRUE(live_work_ram(switched) == live_work_ram(unbroken));
      runner_end();
    }
  }
}

}  // namespace
