// The sound chips' ports: the program's FM timer model (periods, load and
// enable bits, flag reset, part-1 writes), the status read, and the rule
// that a write first renders its chip when two or more samples are pending.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "sound/sn76489.h"
#include "sound/sound.h"
#include "sound/ym2612.h"

namespace {

// Zeroes the timers, register shadows, address latches and status but leaves the period tables
// alone. Timers start with period_us 0 and get a period only when a value register is written,
// which is why the expected rows below hold all zeros for an unused timer.
void clear_timer_model() {
  std::memset(fm_timers, 0, sizeof fm_timers);
  std::memset(fm_regs, 0, sizeof fm_regs);
  std::memset(fm_addr_latch, 0, sizeof fm_addr_latch);
  fm_status = 0;
}

// Part 0 or 1 register write through the address and data ports.
void reg(int part, uint8_t r, uint8_t data) {
  // Each part owns a pair of ports, address then data: part 0 uses ports 0 and 1, part 1 uses
  // ports 2 and 3.
  sound_fm_write(part * 2, r);
  sound_fm_write(part * 2 + 1, data);
}

// One tick is one line and adds 64 us to a running timer, so 300 ticks bring a count to 19200.
void ticks(int n) {
  for (int i = 0; i < n; ++i) sound_fm_timers_tick();
}

class SoundPorts : public ::testing::Test {
 protected:
  // These are globals that outlive a test, so each test resets them. The tables must be filled
  // before a script writes a value register, because the expected periods come from them.
  void SetUp() override {
    sound_init_timer_tables();
    clear_timer_model();
    sound_state_clear();  // sound off
  }
};

// A period shrinks as the register value grows. Timer A lasts 1024 - n units of about 18.77 us and
// timer B 256 - n units of about 300.37 us, with the fraction dropped: A at 1022 is 37.5, stored
// as 37.
TEST_F(SoundPorts, TimerPeriodTables) {
  struct Row { const int32_t* table; int n; int32_t us; };
  const Row rows[] = {
      {fm_timer_a_periods, 0, 19223}, {fm_timer_a_periods, 1, 19205},
      {fm_timer_a_periods, 2, 19186}, {fm_timer_a_periods, 1022, 37},
      {fm_timer_a_periods, 1023, 18}, {fm_timer_b_periods, 0, 76895},
      {fm_timer_b_periods, 1, 76595}, {fm_timer_b_periods, 2, 76294},
      {fm_timer_b_periods, 254, 600}, {fm_timer_b_periods, 255, 300},
  };
  for (const Row& r : rows) EXPECT_EQ(r.table[r.n], r.us) << r.n;
}

// One step of a timer script: a part-0/1 register write, or line ticks.
struct Step {
  int part;  // 0 or 1; -1 for ticks
  uint8_t reg;
  uint8_t data;
  int ticks;
};
// w writes part 0, w1 writes part 1 and t runs lines; the negative part is what marks a step as
// ticks.
Step w(uint8_t r, uint8_t d) { return {0, r, d, 0}; }
Step w1(uint8_t r, uint8_t d) { return {1, r, d, 0}; }
Step t(int n) { return {-1, 0, 0, n}; }

// The status and both timers are compared once, after the last step. Status bit 0 is A's overflow
// flag and bit 1 is B's.
struct TimerCase {
  std::string what;
  std::vector<Step> steps;
  uint8_t status;
  FmTimer a, b;  // running, flag_enable, count_us, period_us, value
};

// In register 0x27, bits 0 and 1 load A and B, bits 2 and 3 enable their flags, and bits 4 and 5
// clear the flags. A's value is 0x24 shifted left by 2 plus the low two bits of 0x25, so 0xFF
// alone gives 1020. Overflow needs a count above the period: B at 255 (300 us) survives 4 lines at
// 256 and overflows on the 5th at 320. It then stops with its count at 0. Writing 0x26 while B
// runs moves the count up to the new period, whereas 0x24 leaves A's count as it was.
TEST_F(SoundPorts, TimerScripts) {
  const TimerCase cases[] = {
      {"A 1023 with flag overflows on the first line and stops",
       {w(0x24, 0xFF), w(0x25, 0x03), w(0x27, 0x05), t(1)},
       1, {0, 1, 0, 18, 1023}, {0, 0, 0, 0, 0}},
      {"0x24 and 0x25 set the value; B stays stopped without its flag",
       {w(0x24, 0xFF), w(0x25, 0x03), w(0x27, 0x05)},
       0, {1, 1, 0, 18, 1023}, {0, 0, 0, 0, 0}},
      {"A 0 survives 300 lines",
       {w(0x24, 0x00), w(0x27, 0x05), t(300)},
       0, {1, 1, 19200, 19223, 0}, {0, 0, 0, 0, 0}},
      {"A 0 overflows on the 301st line",
       {w(0x24, 0x00), w(0x27, 0x05), t(301)},
       1, {0, 1, 0, 19223, 0}, {0, 0, 0, 0, 0}},
      {"B 255 overflows on the 5th line, not the 4th",
       {w(0x26, 0xFF), w(0x27, 0x0A), t(4)},
       0, {0, 0, 0, 0, 0}, {1, 1, 256, 300, 255}},
      {"B 255 overflows on the 5th line",
       {w(0x26, 0xFF), w(0x27, 0x0A), t(5)},
       2, {0, 0, 0, 0, 0}, {0, 1, 0, 300, 255}},
      {"overflow with the flag disabled only stops the timer",
       {w(0x24, 0xFF), w(0x25, 0x03), w(0x27, 0x01), t(1)},
       0, {0, 0, 0, 18, 1023}, {0, 0, 0, 0, 0}},
      {"0x15 clears A's flag and restarts A from 0",
       {w(0x24, 0xFF), w(0x25, 0x03), w(0x27, 0x05), t(1), w(0x27, 0x15)},
       0, {1, 1, 0, 18, 1023}, {0, 0, 0, 0, 0}},
      {"reset bit 5 clears only B's flag",
       {w(0x24, 0xFF), w(0x25, 0x03), w(0x26, 0xFF), w(0x27, 0x0F), t(5), w(0x27, 0x20)},
       1, {0, 0, 0, 18, 1023}, {0, 0, 0, 300, 255}},
      {"a load bit restarts a running timer from 0",
       {w(0x24, 0x00), w(0x27, 0x01), t(10), w(0x27, 0x01), t(2)},
       0, {1, 0, 128, 19223, 0}, {0, 0, 0, 0, 0}},
      {"a cleared load bit stops the timer and keeps its count",
       {w(0x24, 0x00), w(0x27, 0x01), t(10), w(0x27, 0x00), t(5)},
       0, {0, 0, 640, 19223, 0}, {0, 0, 0, 0, 0}},
      {"0x26 while B runs: overflow on the next line",
       {w(0x26, 0x00), w(0x27, 0x0A), t(3), w(0x26, 0x80)},
       0, {0, 0, 0, 0, 0}, {1, 1, 38447, 38447, 0x80}},
      {"0x26 while B runs, then one line",
       {w(0x26, 0x00), w(0x27, 0x0A), t(3), w(0x26, 0x80), t(1)},
       2, {0, 0, 0, 0, 0}, {0, 1, 0, 38447, 0x80}},
      {"0x24 while A runs changes only the period",
       {w(0x24, 0x00), w(0x27, 0x05), t(10), w(0x24, 0xFF)},
       0, {1, 1, 640, 75, 1020}, {0, 0, 0, 0, 0}},
      {"A overflows once its count exceeds the new period",
       {w(0x24, 0x00), w(0x27, 0x05), t(10), w(0x24, 0xFF), t(1)},
       1, {0, 1, 0, 75, 1020}, {0, 0, 0, 0, 0}},
      {"part-1 timer registers leave the timers alone",
       {w1(0x24, 0xFF), w1(0x25, 0x03), w1(0x26, 0xFF), w1(0x27, 0x0F), t(400)},
       0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
  };
  for (const TimerCase& c : cases) {
    // All cases share one fixture, so the state left by the previous script has to go first.
    clear_timer_model();
    for (const Step& s : c.steps) {
      if (s.part < 0)
        ticks(s.ticks);
      else
        reg(s.part, s.reg, s.data);
    }
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fm_status, c.status);
    const FmTimer* want[2] = {&c.a, &c.b};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(fm_timers[i].running, want[i]->running) << "timer " << i;
      EXPECT_EQ(fm_timers[i].flag_enable, want[i]->flag_enable) << "timer " << i;
      EXPECT_EQ(fm_timers[i].count_us, want[i]->count_us) << "timer " << i;
      EXPECT_EQ(fm_timers[i].period_us, want[i]->period_us) << "timer " << i;
      EXPECT_EQ(fm_timers[i].value, want[i]->value) << "timer " << i;
    }
  }
}

// The two parts keep separate shadows and latches, so the same register number can hold different
// data in each.
TEST_F(SoundPorts, ShadowAndLatchesByPart) {
  reg(0, 0x28, 0xF0);
  reg(1, 0x27, 0x0F);
  reg(1, 0x28, 0x12);
  EXPECT_EQ(fm_regs[0][0x28], 0xF0);
  EXPECT_EQ(fm_regs[1][0x27], 0x0F);
  EXPECT_EQ(fm_regs[1][0x28], 0x12);
  EXPECT_EQ(fm_regs[0][0x27], 0x00);
  EXPECT_EQ(fm_addr_latch[0], 0x28);
  EXPECT_EQ(fm_addr_latch[1], 0x28);
  // A second data write goes to the same latched register.
  sound_fm_write(1, 0x33);
  EXPECT_EQ(fm_regs[0][0x28], 0x33);
}

TEST_F(SoundPorts, StatusReadsTheSameOnEveryPort) {
  reg(0, 0x24, 0xFF);
  reg(0, 0x25, 0x03);
  reg(0, 0x26, 0xFF);
  reg(0, 0x27, 0xFF);  // bits 6 and 7 do nothing here
  ticks(5);
  for (uint32_t port = 0; port < 4; ++port) EXPECT_EQ(sound_fm_read(port), 0x03) << port;
}

TEST_F(SoundPorts, SoundOffRunsTimersButRendersNothing) {
  // With 100 samples pending on both chips, these writes would trigger a render if sound were on,
  // so positions still at 0 show that the enable check holds.
  sound_state.fm_target = 100;
  sound_state.psg_target = 100;
  reg(0, 0x24, 0xFF);
  reg(0, 0x25, 0x03);
  reg(0, 0x27, 0x05);
  sound_psg_write(0x90);
  ticks(1);
  EXPECT_EQ(sound_fm_read(0), 0x01);
  EXPECT_EQ(sound_state.fm_pos, 0);
  EXPECT_EQ(sound_state.psg_pos, 0);
}

// With sound on, a write renders its chip only when two or more samples are
// pending, and then exactly up to the target.
class SoundPortsOn : public SoundPorts {
 protected:
  // The base set-up leaves sound off, so audio_init has to come after it, and vdp_rate is set
  // before audio_init. A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    SoundPorts::SetUp();
    vdp_rate = 60;
    ym2612_shutdown();
    audio_init(44100);
    ASSERT_EQ(sound_state.enabled, 1);
  }
  void TearDown() override { ym2612_shutdown(); }
};

// Must be nonzero, since a silent chip renders zeros and untouched samples have to look different.
constexpr int16_t SENTINEL = 0x5A5A;

// A case of 10 to 11 has one sample pending and renders nothing; 10 to 40 renders samples 10 to 39
// and leaves the position at 40.
TEST_F(SoundPortsOn, CatchUpOnlyWhenTwoOrMoreSamplesPending) {
  struct Case { int32_t pos, target, pos_after; };
  const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 2}, {10, 11, 10}, {10, 40, 40}, {40, 40, 40}};
  SoundState& s = sound_state;
  for (const Case& c : cases) {
    for (bool fm : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (fm ? "FM " : "PSG ") << c.pos << " -> " << c.target);
      for (int i = 0; i < s.samples_per_frame; ++i)
        s.fm_left[i] = s.fm_right[i] = s.psg_buf[i] = SENTINEL;
      // Both chips get the same backlog, so a write that also rendered the other chip would show
      // up in its buffer and position.
      s.fm_pos = s.psg_pos = c.pos;
      s.fm_target = s.psg_target = c.target;
      // Both writes keep their chip silent: 0x9F sets tone 0 to attenuation 15, and register 0x30
      // keys no note on.
      if (fm)
        reg(0, 0x30, 0x01);
      else
        sound_psg_write(0x9F);
      const int16_t* bufs[3] = {s.fm_left, s.fm_right, s.psg_buf};
      for (int b = 0; b < 3; ++b) {
        bool rendered_here = fm ? b < 2 : b == 2;
        for (int i = 0; i < s.samples_per_frame; ++i) {
          bool inside = rendered_here && i >= c.pos && i < c.pos_after;
          // A silent chip renders zeros; outside the range nothing changes.
          ASSERT_EQ(bufs[b][i], inside ? 0 : SENTINEL) << "buffer " << b << " sample " << i;
        }
      }
      EXPECT_EQ(fm ? s.fm_pos : s.psg_pos, c.pos_after);
      EXPECT_EQ(fm ? s.psg_pos : s.fm_pos, c.pos);
    }
  }
}

// Checks chip state rather than the shadows. The PSG latch gives the low four bits and the data
// byte the high six: 0x3F << 4 | 0xF is 0x3FF.
TEST_F(SoundPortsOn, WritesReachTheChips) {
  sound_psg_write(0x8F);
  sound_psg_write(0x3F);
  EXPECT_EQ(sn76489_chips[0].registers[0], 0x3FF);
  reg(0, 0x2B, 0x80);
  // The chip keeps the enable bit in place, as 0x80 rather than 1.
  EXPECT_EQ(ym2612_chips[0].dac_enabled, 0x80);
  reg(1, 0xB4, 0x40);  // part 1: channel 4's pan, left off
  // The pan is the top two bits of the data, so 0x40 gives 1; part 1's first channel is index 3.
  EXPECT_EQ(ym2612_chips[0].channels[3].pan, 1);
}

}  // namespace
