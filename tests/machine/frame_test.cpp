// The frame step against recording fakes, over the four combinations of
// engine faces. Expectations are the frame's documented line plan: which
// lines draw, parse sprites, count the H interrupt, start the V-blank, and
// how the Z80 slices and interrupt are gated.
#include <gtest/gtest.h>

#include <tuple>

#include "tests/machine/test_setup.h"

namespace {

// Each test prepares the machine with frame_setup, sets a few registers or an engine hook, calls
// system_run_frame and then examines the recorded events by kind or by line. The FrameStep tests
// run once for each pair of engine faces, and the two plain tests at the end cover behaviour of a
// single Z80 face. Events carry the v_counter value of their line, so the helpers can rebuild the
// order of steps within one line. Tests with a table of rows repeat the setup for each row.
struct Faces {
  bool cyclone;
  bool drz80;
};

// The assignments come after test_machine_setup so that they have the last word. With these values
// the Z80 gets its slices and its interrupt, and the frame end mixes sound. Tests that want
// otherwise change them after this call.
void frame_setup(Faces faces) {
  test_machine_setup(faces.cyclone, faces.drz80);
  z80_reset_line = 1;  // Z80 running, bus not requested
  z80_busreq = 0;
  z80_busack = 1;
  sound_state.enabled = 1;
  v_counter = -1;  // frame-start events show as line -1
}

class FrameStep : public ::testing::TestWithParam<Faces> {
 protected:
  void SetUp() override { setup(); }
  // Kept apart from SetUp because gtest calls that just once per test, while a test with several
  // rows needs a fresh machine for each.
  void setup() { frame_setup(GetParam()); }
};

std::vector<int32_t> args(Ev kind) {
  std::vector<int32_t> out;
  for (const Event& e : fake_filter(kind)) out.push_back(e.arg);
  return out;
}

std::vector<int32_t> lines_of(const std::vector<Event>& events) {
  std::vector<int32_t> out;
  for (const Event& e : events) out.push_back(e.line);
  return out;
}

// Both ends are included, and a last below first gives an empty list: range(0, -1) is what a
// skipped frame expects for its drawn lines.
std::vector<int32_t> range(int32_t first, int32_t last, int32_t step = 1) {
  std::vector<int32_t> out;
  for (int32_t i = first; i <= last; i += step) out.push_back(i);
  return out;
}

std::vector<Event> events_on_line(int32_t line) {
  std::vector<Event> out;
  // A request field changed after the last recorded call has no event yet, so it is synced before
  // the list is searched.
  fake_sync();
  for (const Event& e : fake_events)
    if (e.line == line) out.push_back(e);
  return out;
}

// The line can stay 0 because Event's comparison ignores it. The tests select by line beforehand.
Event ev(Ev kind, int32_t arg = 0) { return {kind, arg, 0, 0}; }

// RENDER_LINE carries the sound target as its second argument, which would differ from the zero
// that ev puts there.
std::vector<Event> strip_arg2(std::vector<Event> events) {
  for (Event& e : events) e.arg2 = 0;
  return events;
}

}  // namespace

TEST_P(FrameStep, HaltedFrameChangesNothing) {
  system_running = 0;
  vdp_status = VDP_STATUS_VBLANK;
  // These values are ones a running frame would alter: V-blank cleared, the odd field toggled and
  // the sound positions reset. Finding them unchanged shows that the frame start was not entered.
  interlace_double = 1;
  sound_state.fm_pos = 5;
  sound_state.psg_target = 7;
  EXPECT_EQ(system_run_frame(0), 0);
  EXPECT_TRUE(fake_events.empty()) << fake_describe(fake_events);
  EXPECT_EQ(vdp_status, VDP_STATUS_VBLANK);
  EXPECT_EQ(sound_state.fm_pos, 5);
  EXPECT_EQ(sound_state.psg_target, 7);
}

// The line plan by active height, H-interrupt reload value and counter,
// and the skip flag.
TEST_P(FrameStep, LinePlan) {
  struct Row {
    const char* name;
    int32_t visible;
    uint8_t reg10;
    int32_t counter;  // hint_counter at frame start
    int32_t skip;
    int32_t rendered;  // lines 0 .. rendered - 1 drawn
    std::vector<int32_t> hint_lines;
  };
  const Row rows[] = {
      {"224 lines, reg 10 = 0: H interrupt on every counting line", 224, 0, 0, 0, 224, range(0, 224)},
      {"240 lines, reg 10 = 0", 240, 0, 0, 0, 240, range(0, 240)},
      {"224 lines, counter expires on the first V-blank line", 224, 7, 224, 0, 224, {224}},
      {"240 lines, counter expires on the first V-blank line", 240, 7, 240, 0, 240, {240}},
      {"224 lines, counter one too high never expires", 224, 7, 225, 0, 224, {}},
      {"reload from register 10 after expiry", 224, 99, 10, 0, 224, {10, 110, 210}},
      {"skipped frame still counts", 224, 0, 0, 1, 0, range(0, 224)},
      {"a counter below 0 (from a state file) expires on line 0", 224, 99, -5, 0, 224, {0, 100, 200}},
  };
  for (const Row& r : rows) {
    setup();
    visible_lines = r.visible;
    vdp_reg[0] = 0x10;  // H interrupt enabled
    vdp_reg[1] = 0x20;  // V interrupt enabled
    vdp_reg[10] = r.reg10;
    hint_counter = r.counter;
    EXPECT_EQ(system_run_frame(r.skip), 1) << r.name;

    EXPECT_EQ(args(Ev::RENDER_LINE), range(0, r.rendered - 1)) << r.name;
    std::vector<int32_t> sprites = {128};
    if (!r.skip)
      for (int32_t line = 0; line <= r.visible - 2; ++line) sprites.push_back(line + 129);
    EXPECT_EQ(args(Ev::PARSE_SPRITES), sprites) << r.name;

    std::vector<Event> irqs = fake_filter(Ev::M68K_IRQ);
    std::vector<int32_t> hint_lines, vint_lines;
    // Every level other than 4 falls into vint_lines, so an unexpected level also makes the
    // comparison below fail.
    for (const Event& e : irqs) (e.arg == 4 ? hint_lines : vint_lines).push_back(e.line);
    EXPECT_EQ(hint_lines, r.hint_lines) << r.name;
    EXPECT_EQ(vint_lines, std::vector<int32_t>{r.visible}) << r.name;
    EXPECT_EQ(hint_counter, r.reg10) << r.name << ": reloaded on the last lines";
    // No fake 68000 acknowledges an interrupt, so the flag stays set once a line has raised it.
    EXPECT_EQ(hint_pending, r.hint_lines.empty() ? 0 : 1) << r.name;

    // The 16-cycle slice runs on the first V-blank line only.
    std::vector<int32_t> short_slices;
    for (const Event& e : fake_filter(Ev::M68K_RUN))
      if (e.arg == VINT_DELAY_CYCLES) short_slices.push_back(e.line);
    EXPECT_EQ(short_slices, std::vector<int32_t>{r.visible}) << r.name;
    // One slice for each of the 262 lines, plus the short one on the first V-blank line.
    EXPECT_EQ(fake_filter(Ev::M68K_RUN).size(), 263u) << r.name;
    EXPECT_EQ(lines_of(fake_filter(Ev::FM_TICK)), range(0, 261)) << r.name;
    EXPECT_EQ(fake_events.back().kind, Ev::FRAME_MIX) << r.name;
    EXPECT_EQ(vdp_status & 0x88, 0x88) << r.name;
    EXPECT_EQ(vint_pending, 1) << r.name;
  }
}

// The order of one line's steps on the first V-blank line and the next.
TEST_P(FrameStep, VBlankLineOrder) {
  vdp_reg[0] = 0x10;
  vdp_reg[1] = 0x20;
  vdp_reg[10] = 0;
  ASSERT_EQ(system_run_frame(0), 1);
  const std::vector<Event> line_223 = {ev(Ev::M68K_RUN, 487), ev(Ev::Z80_RUN, 228), ev(Ev::RENDER_LINE, 223),
                                       ev(Ev::M68K_IRQ, 4), ev(Ev::FM_TICK)};
  const std::vector<Event> line_224 = {ev(Ev::M68K_RUN, 487), ev(Ev::Z80_RUN, 228), ev(Ev::M68K_IRQ, 4),
                                       ev(Ev::M68K_RUN, 16),  ev(Ev::M68K_IRQ, 6),  ev(Ev::Z80_IRQ, 1),
                                       ev(Ev::FM_TICK)};
  // The withdrawal follows the Z80 slice. If it came first, the Z80 would never run with the
  // request standing.
  const std::vector<Event> line_225 = {ev(Ev::M68K_RUN, 487), ev(Ev::Z80_RUN, 228), ev(Ev::Z80_IRQ, 0),
                                       ev(Ev::FM_TICK)};
  EXPECT_EQ(strip_arg2(events_on_line(223)), line_223) << fake_describe(events_on_line(223));
  EXPECT_EQ(strip_arg2(events_on_line(224)), line_224) << fake_describe(events_on_line(224));
  EXPECT_EQ(strip_arg2(events_on_line(225)), line_225) << fake_describe(events_on_line(225));
  EXPECT_EQ(z80_irq_pending, 0);
}

TEST_P(FrameStep, Z80Gating) {
  struct Row {
    const char* name;
    uint8_t reset_line;
    uint8_t busreq;
    uint8_t enabled;
    size_t runs;
    bool irq;
  };
  // Reset and bus request stop both the slices and the interrupt, but the option stops the slices
  // alone. A running Z80 gets 262 slices, one per line.
  const Row rows[] = {
      {"running", 1, 0, 1, 262, true},
      {"held in reset", 0, 0, 1, 0, false},
      {"off its bus", 1, 1, 1, 0, false},
      {"Z80 option off: no slices, interrupt still asserted", 1, 0, 0, 0, true},
  };
  for (const Row& r : rows) {
    setup();
    z80_reset_line = r.reset_line;
    z80_busreq = r.busreq;
    opt_z80_enabled = r.enabled;
    ASSERT_EQ(system_run_frame(0), 1);
    EXPECT_EQ(fake_filter(Ev::Z80_RUN).size(), r.runs) << r.name;
    const std::vector<Event> irq = fake_filter(Ev::Z80_IRQ);
    if (r.irq) {
      ASSERT_EQ(irq.size(), 2u) << r.name << ": " << fake_describe(irq);
      EXPECT_EQ(irq[0].arg, 1);
      EXPECT_EQ(irq[0].line, 224);
      EXPECT_EQ(irq[1].arg, 0);
      EXPECT_EQ(irq[1].line, 225);
    } else {
      EXPECT_TRUE(irq.empty()) << r.name << ": " << fake_describe(irq);
    }
    // This holds in the gated rows too: no request may be left over for a later frame.
    EXPECT_EQ(z80_irq_pending, 0) << r.name;
  }
}

TEST_P(FrameStep, LockUpStopsTheFrame) {
  struct Row {
    const char* name;
    int32_t line;
    bool in_z80;
    int32_t budget;  // the 68000 slice that locks up (Z80 rows: ignored)
    std::vector<Event> last_line;
  };
  // Each list ends with the slice that locked up, since nothing else on that line may follow
  // except the final mix. In the Z80 row the 68000 slice has already run.
  const Row rows[] = {
      {"68000 slice of line 100", 100, false, 487, {ev(Ev::M68K_RUN, 487)}},
      {"Z80 slice of line 100", 100, true, 0, {ev(Ev::M68K_RUN, 487), ev(Ev::Z80_RUN, 228)}},
      {"V-interrupt slice", 224, false, 16, {ev(Ev::M68K_RUN, 487), ev(Ev::Z80_RUN, 228), ev(Ev::M68K_RUN, 16)}},
  };
  for (const Row& r : rows) {
    setup();
    vdp_reg[1] = 0x20;
    const int32_t line = r.line;
    const int32_t budget = r.budget;
    if (r.in_z80) {
      fake_z80_run_hook = [line](int32_t) {
        if (v_counter == line) system_running = 0;
      };
    } else {
      fake_m68k_run_hook = [line, budget](int32_t b) {
        if (v_counter == line && b == budget) system_running = 0;
        return 0;
      };
    }
    EXPECT_EQ(system_run_frame(0), 0) << r.name;
    std::vector<Event> on_line = events_on_line(r.line);
    ASSERT_FALSE(on_line.empty());
    EXPECT_EQ(on_line.back().kind, Ev::FRAME_MIX) << r.name;
    // The mix was checked just above and is removed so that the rest can be compared with the
    // row's list.
    on_line.pop_back();
    EXPECT_EQ(strip_arg2(on_line), r.last_line) << r.name << ": " << fake_describe(on_line);
    // The mix is the last event of all and carries the line of the lock-up, so the line counter
    // did not move on.
    EXPECT_EQ(fake_events.back().line, r.line) << r.name << ": later lines ran";
    // Halted: the next call returns at once.
    fake_clear();
    // fake_clear removed the hook but system_running is still 0, so this call must record nothing,
    // not even another mix.
    EXPECT_EQ(system_run_frame(0), 0);
    EXPECT_TRUE(fake_events.empty());
  }
  // Without sound the frame end does not mix.
  setup();
  sound_state.enabled = 0;
  fake_m68k_run_hook = [](int32_t) {
    system_running = 0;
    return 0;
  };
  EXPECT_EQ(system_run_frame(0), 0);
  EXPECT_TRUE(fake_filter(Ev::FRAME_MIX).empty());
}

TEST_P(FrameStep, OddFieldTogglesOnlyInInterlaceMode) {
  uint16_t vblank_at_line_0 = 0xFFFF;
  vdp_status = VDP_STATUS_VBLANK;
  auto hook = [&vblank_at_line_0](int32_t) {
    if (v_counter == 0) vblank_at_line_0 = vdp_status & VDP_STATUS_VBLANK;
    return 0;
  };
  fake_m68k_run_hook = hook;
  ASSERT_EQ(system_run_frame(0), 1);
  EXPECT_EQ(vblank_at_line_0, 0) << "V-blank cleared at frame start";
  EXPECT_EQ(vdp_status & VDP_STATUS_ODD_FIELD, 0);

  interlace_double = 1;
  // The skipped frame in the middle toggles as well: the bit goes on, off and on again over the
  // three frames.
  const int32_t skips[] = {0, 1, 0};
  const uint16_t odd[] = {VDP_STATUS_ODD_FIELD, 0, VDP_STATUS_ODD_FIELD};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(system_run_frame(skips[i]), 1);
    EXPECT_EQ(vdp_status & VDP_STATUS_ODD_FIELD, odd[i]) << "frame " << i;
  }
}

TEST_P(FrameStep, SoundTargetsFollowTheLineJustRun) {
  sound_state.fm_pos = 77;
  sound_state.psg_pos = 66;
  int32_t fm_pos_at_line_0 = -1, psg_pos_at_line_0 = -1;
  fake_m68k_run_hook = [&](int32_t) {
    if (v_counter == 0) {
      fm_pos_at_line_0 = sound_state.fm_pos;
      psg_pos_at_line_0 = sound_state.psg_pos;
    }
    return 0;
  };
  ASSERT_EQ(system_run_frame(0), 1);
  EXPECT_EQ(fm_pos_at_line_0, 0);
  EXPECT_EQ(psg_pos_at_line_0, 0);
  // render_line(L) saw fm_target = sound_line_pos[L - 1] (3 L - 2), 0 on line 0.
  for (const Event& e : fake_filter(Ev::RENDER_LINE))
    EXPECT_EQ(e.arg2, e.arg == 0 ? 0 : 3 * (e.arg - 1) + 1) << "line " << e.arg;
  // The targets end at the position of the last line, 261: 3 * 261 + 1 = 784.
  EXPECT_EQ(sound_state.fm_target, 3 * 261 + 1);
  EXPECT_EQ(sound_state.psg_target, 3 * 261 + 1);
}

// Under Cyclone each slice asks for the frame's target minus what was done.
TEST_P(FrameStep, CycloneOvershootCarry) {
  struct Row {
    const char* name;
    int32_t line;      // line whose 487-cycle slice overshoots
    int32_t overshoot;
    // (line, budget) of the slices that follow, under Cyclone
    std::vector<std::pair<int32_t, int32_t>> next;
  };
  const Row rows[] = {
      {"5 cycles over shorten the next line", 10, 5, {{11, 482}, {12, 487}}},
      {"20 over before V-blank: the 16-cycle slice is skipped", 224, 20, {{225, 487}}},
      {"the last line's overshoot is not carried into the next frame", 261, 5, {{0, 487}, {1, 487}}},
  };
  for (const Row& r : rows) {
    setup();
    const int32_t line = r.line, overshoot = r.overshoot;
    int32_t frame = 0;
    // frame is captured by reference, so setting it to 1 below turns the overshoot off for the
    // second frame. line and overshoot are copies.
    fake_m68k_run_hook = [&frame, line, overshoot](int32_t budget) {
      return (frame == 0 && v_counter == line && budget == 487) ? overshoot : 0;
    };
    ASSERT_EQ(system_run_frame(0), 1);
    frame = 1;
    ASSERT_EQ(system_run_frame(0), 1);
    std::vector<Event> runs = fake_filter(Ev::M68K_RUN);
    // Find the overshooting slice in the first frame and look at what follows.
    size_t at = 0;
    while (at < runs.size() && !(runs[at].line == r.line && runs[at].arg == 487)) ++at;
    // Fails if the overshooting slice was not found or too few slices follow it, which keeps the
    // indexing below within the list.
    ASSERT_LT(at + r.next.size(), runs.size()) << r.name;
    for (size_t i = 0; i < r.next.size(); ++i) {
      const int32_t expected = GetParam().cyclone ? r.next[i].second : 487;
      // The -1 is a filler that is not compared: under Musashi just the budget is checked.
      const int32_t expected_line = GetParam().cyclone ? r.next[i].first : -1;
      const Event& e = runs[at + 1 + i];
      if (GetParam().cyclone) {
        EXPECT_EQ(e.line, expected_line) << r.name;
        EXPECT_EQ(e.arg, expected) << r.name;
      } else {
        // Musashi drops its overrun: every line asks afresh.
        EXPECT_TRUE(e.arg == 487 || e.arg == 16) << r.name;
      }
    }
  }
}

// The MAME core may take the interrupt inside the assertion; its
// acknowledge then leaves nothing for the next line's withdrawal.
TEST(FrameStepMame, Z80InterruptAcceptedInsideTheAssertion) {
  for (bool cyclone : {false, true}) {
    frame_setup({cyclone, false});
    fake_mame_accepts_irq = true;
    ASSERT_EQ(system_run_frame(0), 1);
    const std::vector<Event> irq = fake_filter(Ev::Z80_IRQ);
    ASSERT_EQ(irq.size(), 2u) << fake_describe(irq);
    EXPECT_EQ(irq[0].arg, 1);
    EXPECT_EQ(irq[0].line, 224);
    EXPECT_EQ(irq[1].arg, 0);
    EXPECT_EQ(irq[1].line, 224) << "withdrawn by the acknowledge, not by line 225";
    EXPECT_EQ(z80_irq_pending, 0);
  }
}

TEST(FrameStepDrZ80, RequestFieldsHeldUntilTheNextSlice) {
  for (bool cyclone : {false, true}) {
    frame_setup({cyclone, true});
    uint32_t vector_at_225 = 0, pending_at_225 = 9;
    fake_z80_run_hook = [&](int32_t) {
      // The hook runs inside the slice, so it sees the fields as the Z80 would, before the
      // withdrawal that follows on the same line.
      if (v_counter == 225) {
        vector_at_225 = drz80_ctx.irq_vector;
        pending_at_225 = drz80_ctx.irq_pending;
      }
    };
    ASSERT_EQ(system_run_frame(0), 1);
    EXPECT_EQ(pending_at_225, 1u) << "held until line 225's slice has run";
    EXPECT_EQ(vector_at_225, 0xFFu);
    EXPECT_EQ(drz80_ctx.irq_pending, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Faces, FrameStep,
                         ::testing::Values(Faces{false, false}, Faces{false, true}, Faces{true, false},
                                           Faces{true, true}),
                         [](const ::testing::TestParamInfo<Faces>& info) {
                           // Builds names such as "CycloneMame", so a failing combination can be
                           // read from the test's name.
                           return std::string(info.param.cyclone ? "Cyclone" : "Musashi") +
                                  (info.param.drz80 ? "DrZ80" : "Mame");
                         });
