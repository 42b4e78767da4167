// End-to-end runs of the demo cartridge on all four engine combinations
// (Musashi or Cyclone face for the 68000, MAME or DrZ80 face for the Z80):
// the picture is the same on all four, pixels worked out from what the
// cartridge draws are right, the tune's notes sound at their pitches, the pad
// moves the face, and the start counter lands in battery RAM where the
// cartridge writes it. The last picture and the tune of each run are left in
// the test's directory as demo_<engines>.png and .wav for a look and a listen.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "machine/machine.h"
#include "tests/e2e/runner.h"
#include "video/vdp.h"

namespace {

constexpr int32_t RATE = 44100;
constexpr int32_t SAMPLES_PER_FRAME = RATE / 60;
constexpr int32_t SCENE_FRAMES = 300;

struct Engines {
  uint8_t cyclone, drz80;
  const char* name;
};
constexpr std::array<Engines, 4> ENGINES = {{
    {0, 0, "musashi_mame"}, {0, 1, "musashi_drz80"}, {1, 0, "cyclone_mame"}, {1, 1, "cyclone_drz80"}}};

std::string cart(const char* var) {
  const char* path = std::getenv(var);
  return path ? path : "";
}

// The scene's pad script: the face goes right, left, up and down by the same
// amounts (ending where it started, facing left), then A, B, C and Start are
// held to the end.
const std::vector<PadEvent> SCENE_SCRIPT = {
    {20, INPUT_RIGHT}, {50, INPUT_LEFT}, {80, 0}, {90, INPUT_UP}, {100, INPUT_DOWN}, {110, 0},
    {250, INPUT_A | INPUT_B | INPUT_C | INPUT_START}};

// One scene run per engine combination, shared by the tests below.
const RunnerResult& scene(const Engines& e) {
  static std::map<std::string, RunnerResult> runs;
  auto found = runs.find(e.name);
  if (found != runs.end()) return found->second;
  RunnerSetup setup;
  setup.cart_path = cart("QVL_DEMO_CART");
  setup.cyclone = e.cyclone;
  setup.drz80 = e.drz80;
  setup.sample_rate = RATE;
  setup.pad_script = SCENE_SCRIPT;
  RunnerResult result = runner_run(setup, SCENE_FRAMES);
  runner_write_png(std::string("demo_") + e.name + ".png", result);
  runner_write_wav(std::string("demo_") + e.name + ".wav", result.samples, RATE);
  return runs.emplace(e.name, std::move(result)).first->second;
}

// RGB565 of a CRAM word (0000 BBB0 GGG0 RRR0) at normal intensity and in
// the shadow row: a 3-bit component c is c << 2 of 5 bits (c << 3 of 6 for
// green) normally and half that in shadow.
constexpr uint16_t normal565(uint16_t cram) {
  return static_cast<uint16_t>(((cram >> 1) & 7) << 13 | ((cram >> 5) & 7) << 8 | ((cram >> 9) & 7) << 2);
}
constexpr uint16_t shadow565(uint16_t cram) {
  return static_cast<uint16_t>(((cram >> 1) & 7) << 12 | ((cram >> 5) & 7) << 7 | ((cram >> 9) & 7) << 1);
}
static_assert(normal565(0x0EEE) == 0xE71C);  // white

// The cartridge's colours (demo.s, palettes).
constexpr uint16_t BACKDROP = 0x0620;   // palette 0 entry 0
constexpr uint16_t TEXT_BAR = 0x0422;   // palette 2 entry 2: glyph background
constexpr uint16_t TEXT_INK = 0x0EEE;   // palette 2 entry 1
constexpr uint16_t FACE = 0x00EE;       // palette 3 entry 1

struct PixelCase {
  const char* what;
  int32_t x, y;
  uint16_t expected;
};

// Worked out from demo.s: the window's first two cell rows hold the title
// (start counter "0001" in columns 28-31) and the pad line, glyphs in
// font.inc; the face (32 x 32) is back at 112,104, its shadow operator
// (32 x 8) at 112,134 over the backdrop band of lines 128-143, whose plane B
// cells have priority (normal intensity). Shadow/highlight is on, and every
// window cell has priority, so the text is at normal intensity.
const PixelCase SCENE_PIXELS[] = {
    {"window bar: blank cell, column 0", 2, 3, normal565(TEXT_BAR)},
    {"title 'Q' (column 1), top bar", 11, 0, normal565(TEXT_INK)},
    {"counter '1' (column 31), foot", 252, 6, normal565(TEXT_INK)},
    {"counter '0' (column 30), left of its foot", 240, 6, normal565(TEXT_BAR)},
    {"'UP' not held: '-' (column 5), its bar", 42, 11, normal565(TEXT_INK)},
    {"'UP' not held: '-' (column 5), above its bar", 42, 8, normal565(TEXT_BAR)},
    {"'A' held (column 17), its tip", 139, 8, normal565(TEXT_INK)},
    {"'ST' held: 'S' (column 23), top bar", 186, 8, normal565(TEXT_INK)},
    {"face, left of its middle", 120, 120, normal565(FACE)},
    {"shadow operator over the bright backdrop band", 128, 138, shadow565(BACKDROP)},
    {"backdrop band beside the shadow", 100, 138, normal565(BACKDROP)},
};

double goertzel_power(const std::vector<double>& x, double freq) {
  const double w = 2.0 * M_PI * freq / RATE, c = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (double v : x) {
    const double s0 = v + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return (s1 * s1 + s2 * s2 - c * s1 * s2) / (static_cast<double>(x.size()) * x.size());
}

// Frames [first, last) of the tune, both channels averaged, mean removed.
std::vector<double> frames_mono(const std::vector<int16_t>& samples, int32_t first, int32_t last) {
  std::vector<double> x;
  for (size_t i = static_cast<size_t>(first) * SAMPLES_PER_FRAME;
       i < static_cast<size_t>(last) * SAMPLES_PER_FRAME && 2 * i + 1 < samples.size(); ++i)
    x.push_back((samples[2 * i] + samples[2 * i + 1]) / 2.0);
  double mean = 0;
  for (double v : x) mean += v;
  mean /= x.empty() ? 1 : static_cast<double>(x.size());
  for (double& v : x) v -= mean;
  return x;
}

double note_hz(int32_t note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

struct NoteCase {
  const char* what;
  int32_t first_frame, last_frame;  // a stretch in which the note sounds
  int32_t note;                     // 60 = middle C
};

// From song.inc: a step is six frames and step 0 starts at the first V
// interrupt, in frame 0. Bass alternates A2/A3 through steps 0-7 and F2/F3
// through steps 16-23; the lead holds E5 for steps 0-3; the PSG arpeggio
// plays A5 in step 0 and C6 in step 1.
const NoteCase TUNE_NOTES[] = {
    {"bass A2 (FM 1, algorithm 0)", 1, 47, 45},
    {"bass A3", 1, 47, 57},
    {"lead E5 (FM 2, algorithm 4)", 1, 23, 76},
    {"bass F2 under the F chord", 97, 143, 41},
    {"bass F3", 97, 143, 53},
    {"arpeggio A5 (PSG)", 1, 6, 81},
    {"arpeggio C6 (PSG)", 7, 12, 84},
};

class DemoOnEngines : public testing::TestWithParam<Engines> {};

TEST_P(DemoOnEngines, RunsTheWholeSceneWithoutStopping) {
  const RunnerResult& r = scene(GetParam());
  EXPECT_FALSE(r.stopped_early) << r.stop_reason;
  EXPECT_EQ(r.frames_run, SCENE_FRAMES);
  EXPECT_EQ(r.width, 256);
  EXPECT_EQ(r.height, 224);
}

TEST_P(DemoOnEngines, PictureMatchesTheFirstCombination) {
  const RunnerResult& reference = scene(ENGINES[0]);
  const RunnerResult& r = scene(GetParam());
  ASSERT_EQ(r.picture.size(), reference.picture.size());
  EXPECT_EQ(runner_picture_checksum(r), runner_picture_checksum(reference));
  size_t differing = 0;
  for (size_t i = 0; i < r.picture.size(); ++i) differing += r.picture[i] != reference.picture[i];
  EXPECT_EQ(differing, 0u);
}

TEST_P(DemoOnEngines, PixelsWorkedOutFromTheCartridge) {
  const RunnerResult& r = scene(GetParam());
  for (const PixelCase& c : SCENE_PIXELS)
    EXPECT_EQ(runner_pixel(r, c.x, c.y), c.expected) << c.what << " at " << c.x << "," << c.y;
}

TEST_P(DemoOnEngines, TuneIsNotSilent) {
  const RunnerResult& r = scene(GetParam());
  ASSERT_EQ(r.samples.size(), static_cast<size_t>(SCENE_FRAMES) * SAMPLES_PER_FRAME * 2);
  const std::vector<double> x = frames_mono(r.samples, 0, SCENE_FRAMES);
  double energy = 0;
  for (double v : x) energy += v * v;
  const double rms = std::sqrt(energy / static_cast<double>(x.size()));
  EXPECT_GT(rms, 1000.0);  // a tune at a sensible level, not a whisper
}

TEST_P(DemoOnEngines, TuneHasItsNotesPitches) {
  const RunnerResult& r = scene(GetParam());
  for (const NoteCase& c : TUNE_NOTES) {
    const std::vector<double> x = frames_mono(r.samples, c.first_frame, c.last_frame);
    const double f = note_hz(c.note);
    const double on = goertzel_power(x, f);
    const double below = goertzel_power(x, f * std::pow(2.0, -1.0 / 12));
    const double above = goertzel_power(x, f * std::pow(2.0, 1.0 / 12));
    EXPECT_GT(on, 8 * std::max(below, above)) << c.what << ": " << f << " Hz against its semitone neighbours";
  }
}

// Right held for 30 frames moves the face 2 pixels a frame: its X word in
// the sprite table (sprite 0, VRAM 0xD806) grows by 60, and the pad line
// shows "RT" while it is held.
TEST_P(DemoOnEngines, RightFor30FramesMovesTheFaceRight) {
  RunnerSetup setup;
  setup.cart_path = cart("QVL_DEMO_CART");
  setup.cyclone = GetParam().cyclone;
  setup.drz80 = GetParam().drz80;
  setup.sample_rate = 0;
  setup.pad_script = {{60, INPUT_RIGHT}, {90, 0}};
  RunnerResult r;
  ASSERT_TRUE(runner_begin(setup, r)) << r.stop_reason;
  auto sprite0_x = [] { return vram[0xD806] | vram[0xD807] << 8; };  // host-order word
  auto face_left_edge = [&r] {
    for (int32_t x = 0; x < r.width; ++x)
      if (runner_pixel(r, x, 120) == normal565(FACE)) return x;
    return -1;
  };
  int32_t x_before = 0, x_after = 0, edge_before = 0, edge_after = 0;
  uint16_t rt_held = 0, rt_released = 0;
  for (int32_t f = 0; f < 100 && runner_frame(false, r); ++f) {
    if (f == 59) {
      x_before = sprite0_x();
      edge_before = face_left_edge();
    }
    if (f == 75) rt_held = runner_pixel(r, 114, 8);  // 'R' of "RT", top bar
    if (f == 99) {
      x_after = sprite0_x();
      edge_after = face_left_edge();
      rt_released = runner_pixel(r, 114, 8);
    }
  }
  runner_end();
  EXPECT_FALSE(r.stopped_early) << r.stop_reason;
  EXPECT_EQ(x_before, 128 + 112);
  EXPECT_EQ(x_after - x_before, 60);
  EXPECT_GE(edge_before, 0);
  EXPECT_EQ(edge_after - edge_before, 60);
  EXPECT_EQ(rt_held, normal565(TEXT_INK));
  EXPECT_EQ(rt_released, normal565(TEXT_BAR));  // '-' has no top bar
}

// Skipping frames only leaves the picture undrawn: after 299 skipped frames
// the 300th is drawn exactly as in the scene where every frame was, and the
// sound is the same sample for sample.
TEST_P(DemoOnEngines, SkippedFramesChangeNothingButTheDrawing) {
  const RunnerResult& drawn = scene(GetParam());
  RunnerSetup setup;
  setup.cart_path = cart("QVL_DEMO_CART");
  setup.cyclone = GetParam().cyclone;
  setup.drz80 = GetParam().drz80;
  setup.sample_rate = RATE;
  setup.pad_script = SCENE_SCRIPT;
  RunnerResult r;
  ASSERT_TRUE(runner_begin(setup, r)) << r.stop_reason;
  for (int32_t f = 0; f < SCENE_FRAMES; ++f)
    if (!runner_frame(f < SCENE_FRAMES - 1, r)) break;
  runner_end();
  EXPECT_FALSE(r.stopped_early) << r.stop_reason;
  EXPECT_EQ(runner_picture_checksum(r), runner_picture_checksum(drawn));
  EXPECT_TRUE(r.samples == drawn.samples);
}

INSTANTIATE_TEST_SUITE_P(AllEngines, DemoOnEngines, testing::ValuesIn(ENGINES),
                         [](const testing::TestParamInfo<Engines>& info) { return std::string(info.param.name); });

// The start counter: the signature "QVLP" and a 16-bit count on the odd
// bytes 0x200001-0x20000B, which the battery RAM keeps at offsets 0, 2, ...
// (68000 byte a at offset (a ^ 1) - 0x200000); the even bytes stay as they
// were.
struct SramCase {
  const char* what;
  std::vector<uint8_t> before;
  std::array<uint8_t, 12> after;
};

const SramCase SRAM_CASES[] = {
    {"blank battery RAM: signature written, first start", {},
     {'Q', 0, 'V', 0, 'L', 0, 'P', 0, 0x00, 0, 0x01, 0}},
    {"511 starts kept: the count carries into its high byte", {'Q', 0, 'V', 0, 'L', 0, 'P', 0, 0x01, 0, 0xFF, 0},
     {'Q', 0, 'V', 0, 'L', 0, 'P', 0, 0x02, 0, 0x00, 0}},
    {"a foreign signature starts the count afresh", {'Q', 0, 'V', 0, 'L', 0, 'X', 0, 0x12, 0x77, 0x34, 0x66},
     {'Q', 0, 'V', 0, 'L', 0, 'P', 0, 0x00, 0x77, 0x01, 0x66}},
};

TEST(DemoBatteryRam, StartCounterBytes) {
  for (const Engines& e : ENGINES) {
    for (const SramCase& c : SRAM_CASES) {
      RunnerSetup setup;
      setup.cart_path = cart("QVL_DEMO_CART");
      setup.cyclone = e.cyclone;
      setup.drz80 = e.drz80;
      setup.sample_rate = 0;
      setup.sram_initial = c.before;
      const RunnerResult r = runner_run(setup, 10);
      ASSERT_FALSE(r.stopped_early) << r.stop_reason;
      ASSERT_EQ(r.sram.size(), 0x4000u) << "declared 0x200001-0x203FFF";
      for (size_t i = 0; i < c.after.size(); ++i)
        EXPECT_EQ(r.sram[i], c.after[i]) << e.name << ", " << c.what << ", offset " << i;
    }
  }
}

// The runner's own stop rule: the tiny cartridge counts in a loop with every
// interrupt masked, so after a second of frames the runner gives up and says
// why.
TEST(Runner, StopsAndSaysSoWhenTheMachineHangs) {
  RunnerSetup setup;
  setup.cart_path = cart("QVL_TINY_CART");
  setup.sample_rate = 0;
  const RunnerResult r = runner_run(setup, 200);
  EXPECT_TRUE(r.stopped_early);
  EXPECT_EQ(r.frames_run, 60);
  EXPECT_NE(r.stop_reason.find("hung"), std::string::npos) << r.stop_reason;
}

TEST(Runner, SaysSoWhenTheImageDoesNotLoad) {
  RunnerSetup setup;
  setup.cart_path = "no_such_cartridge.bin";
  RunnerResult r;
  EXPECT_FALSE(runner_begin(setup, r));
  EXPECT_TRUE(r.stopped_early);
  EXPECT_FALSE(runner_frame(false, r));
  runner_end();
}

}  // namespace
