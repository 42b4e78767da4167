// FM synthesiser tests: table entries worked out by hand from the table
// formulas, and the sound of small register setups (pitch, level per total
// level, carriers and modulators of the eight algorithms, release timing,
// DAC, pan, channel-3 special frequencies), plus the rule that the way a run
// is cut into calls does not change the samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "sound/ym2612.h"
#include "sound/ym2612_internal.h"

namespace {

constexpr int32_t RATE = 44100;

struct Stereo {
  std::vector<int16_t> left, right;
};

void reg(int part, int address, int data) {
  ym2612_write(0, part * 2, address);
  ym2612_write(0, part * 2 + 1, data);
}

Stereo render(int n) {
  Stereo s{std::vector<int16_t>(n), std::vector<int16_t>(n)};
  int16_t* buffers[2] = {s.left.data(), s.right.data()};
  ym2612_update(0, buffers, n);
  return s;
}

// Channel c (0-5) register address in its part, and that part.
int part_of(int c) { return c < 3 ? 0 : 1; }
int chan_reg(int base, int c) { return base + c % 3; }
// Slot k (1-4) register offset: slots 1, 3, 2, 4 sit at +0, +4, +8, +12.
int slot_reg(int base, int c, int slot) {
  static constexpr int OFFSET[4] = {0, 8, 4, 12};
  return base + OFFSET[slot - 1] + c % 3;
}

void set_frequency(int c, int block, int fnum) {
  reg(part_of(c), chan_reg(0xA4, c), (block << 3) | (fnum >> 8));
  reg(part_of(c), chan_reg(0xA0, c), fnum & 0xFF);
}

// A slot with an instant attack that holds full level (sustain level 0,
// no decay or sustain movement), multiple mul, release rate rr.
void set_slot(int c, int slot, int total_level, int mul = 1, int rr = 15) {
  int p = part_of(c);
  reg(p, slot_reg(0x30, c, slot), mul);
  reg(p, slot_reg(0x40, c, slot), total_level);
  reg(p, slot_reg(0x50, c, slot), 0x1F);
  reg(p, slot_reg(0x60, c, slot), 0);
  reg(p, slot_reg(0x70, c, slot), 0);
  reg(p, slot_reg(0x80, c, slot), rr);
}

void key(int c, int slot_bits) { reg(0, 0x28, (slot_bits << 4) | (c < 3 ? c : c + 1)); }

// One channel with algorithm alg; slots whose bit is set in `loud` at total
// level 0, the others at 127 (silent); all four keyed on.
void setup_channel(int c, int alg, int loud, int block, int fnum, int feedback = 0) {
  reg(part_of(c), chan_reg(0xB0, c), alg | (feedback << 3));
  for (int s = 1; s <= 4; s++) set_slot(c, s, (loud >> (s - 1)) & 1 ? 0 : 127);
  set_frequency(c, block, fnum);
  key(c, 0xF);
}

// The frequency of a tone from its rising zero crossings, interpolated.
double measure_frequency(const std::vector<int16_t>& v) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = 1; i < v.size(); i++) {
    if (v[i - 1] < 0 && v[i] >= 0) {
      double t = (i - 1) + static_cast<double>(-v[i - 1]) / (v[i] - v[i - 1]);
      if (first < 0) first = t;
      last = t;
      crossings++;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * RATE / (last - first);
}

bool all_zero(const std::vector<int16_t>& v) {
  for (int16_t x : v)
    if (x != 0) return false;
  return true;
}

// The chip's published pitch formula: F-number x (clock / 144) x 2^block x
// multiple / 2^21.
double expected_frequency(int fnum, int block, double multiple) {
  return fnum * (FM_CLOCK / 144.0) * std::ldexp(1.0, block) * multiple / std::ldexp(1.0, 21);
}

class Fm : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (ym2612_chips == nullptr) {
      ASSERT_EQ(ym2612_init(1, FM_CLOCK, RATE, nullptr, nullptr), 0);
    }
  }
  void SetUp() override {
    ym2612_chips[0].rate = RATE;
    ym2612_reset(0);
    // Reset keeps the latched DAC sample; start every test from silence.
    reg(0, 0x2A, 0x80);
  }
};

TEST_F(Fm, SecondInitIsRefused) { EXPECT_EQ(ym2612_init(1, FM_CLOCK, RATE, nullptr, nullptr), -1); }

TEST_F(Fm, ShutdownAllowsANewStart) {
  ym2612_shutdown();
  EXPECT_EQ(ym2612_chips, nullptr);
  EXPECT_EQ(ym2612_level_table, nullptr);
  ASSERT_EQ(ym2612_init(2, FM_CLOCK, RATE, nullptr, nullptr), 0);
  EXPECT_EQ(ym2612_chip_count, 2);
  EXPECT_EQ(ym2612_chips[1].index, 1);
  EXPECT_EQ(ym2612_chips[1].fnum_inc[1], 618u);
  ym2612_shutdown();
  ASSERT_EQ(ym2612_init(1, FM_CLOCK, RATE, nullptr, nullptr), 0);
}

TEST_F(Fm, TableEntries) {
  const Ym2612Chip& c = ym2612_chips[0];
  struct Case {
    const char* what;
    int64_t actual, expected;
  } cases[] = {
      {"level[0]", ym2612_level_table[0], 67108863},
      {"level[1]", ym2612_level_table[1], 66928024},
      {"level[256] (6 dB)", ym2612_level_table[256], 33634105},
      {"level[3327]", ym2612_level_table[3327], 8471},
      {"level[3328]", ym2612_level_table[3328], 0},
      {"level[6229]", ym2612_level_table[6229], 0},
      {"level[6230]", ym2612_level_table[6230], -67108863},
      {"level[6230+3327]", ym2612_level_table[6230 + 3327], -8471},
      {"sine[0]", ym2612_sine_table[0], 3328},
      {"sine[1]", ym2612_sine_table[1], 2144},
      {"sine[2]", ym2612_sine_table[2], 1887},
      {"sine[4]", ym2612_sine_table[4], 1630},
      {"sine[64]", ym2612_sine_table[64], 605},
      {"sine[100]", ym2612_sine_table[100], 443},
      {"sine[256]", ym2612_sine_table[256], 128},
      {"sine[511]", ym2612_sine_table[511], 0},
      {"sine[512]", ym2612_sine_table[512], 0},
      {"sine[1023]", ym2612_sine_table[1023], 2144},
      {"sine[1024]", ym2612_sine_table[1024], 3328},
      {"sine[1025]", ym2612_sine_table[1025], 6230 + 2144},
      {"sine[1536]", ym2612_sine_table[1536], 6230},
      {"sine[2047]", ym2612_sine_table[2047], 6230 + 2144},
      {"env[0]", ym2612_env_curve[0], 4088},
      {"env[1]", ym2612_env_curve[1], 4080},
      {"env[100]", ym2612_env_curve[100], 3354},
      {"env[1000]", ym2612_env_curve[1000], 435},
      {"env[2646]", ym2612_env_curve[2646], 1},
      {"env[2647]", ym2612_env_curve[2647], 0},
      {"env[4096]", ym2612_env_curve[4096], 0},
      {"env[8191]", ym2612_env_curve[8191], 4095},
      {"attack[3]", c.attack_rate_table[3], 0},
      {"attack[4]", c.attack_rate_table[4], 812},
      {"attack[5]", c.attack_rate_table[5], 1015},
      {"attack[6]", c.attack_rate_table[6], 1218},
      {"attack[7]", c.attack_rate_table[7], 1421},
      {"attack[34]", c.attack_rate_table[34], 155972},
      {"attack[60]", c.attack_rate_table[60], 13309678},
      {"attack[61]", c.attack_rate_table[61], 13309678},
      {"attack[62]", c.attack_rate_table[62], 0x10000000},
      {"attack[93]", c.attack_rate_table[93], 0x10000000},
      {"decay[3]", c.decay_rate_table[3], 0},
      {"decay[4]", c.decay_rate_table[4], 58},
      {"decay[7]", c.decay_rate_table[7], 102},
      {"decay[34]", c.decay_rate_table[34], 11289},
      {"decay[60]", c.decay_rate_table[60], 963344},
      {"decay[63]", c.decay_rate_table[63], 963344},
      {"decay[93]", c.decay_rate_table[93], 963344},
      {"detune[0][31]", c.detune_table[0][31], 0},
      {"detune[3][0]", c.detune_table[3][0], 19},
      {"detune[3][5]", c.detune_table[3][5], 28},
      {"detune[3][8]", c.detune_table[3][8], 38},
      {"detune[3][31]", c.detune_table[3][31], 212},
      {"detune[7][31]", c.detune_table[7][31], -212},
      {"detune[6][0]", c.detune_table[6][0], -9},
      {"fnum_inc[1]", c.fnum_inc[1], 618},
      {"fnum_inc[1083]", c.fnum_inc[1083], 669758},
  };
  for (const Case& k : cases) EXPECT_EQ(k.actual, k.expected) << k.what;
  EXPECT_DOUBLE_EQ(c.freqbase, 1.2078692680776013);
}

TEST_F(Fm, RateTablesFollowTheOutputRate) {
  ym2612_chips[0].rate = 11025;
  ym2612_reset(0);
  const Ym2612Chip& c = ym2612_chips[0];
  EXPECT_DOUBLE_EQ(c.freqbase, 4.831477072310405);
  EXPECT_EQ(c.attack_rate_table[4], 3249);
  EXPECT_EQ(c.decay_rate_table[63], 3853379);
  EXPECT_EQ(c.fnum_inc[1], 2473u);
  EXPECT_EQ(c.detune_table[3][31], 850);
}

TEST_F(Fm, PitchFollowsFnumberBlockAndMultiple) {
  struct Case {
    int fnum, block, mul;
    double multiple;
  } cases[] = {
      {1083, 4, 1, 1.0},  // 440 Hz
      {617, 5, 1, 1.0},
      {1200, 2, 2, 2.0},
      {1083, 5, 0, 0.5},  // multiple 0 is one half
      {700, 1, 3, 3.0},
      {2047, 6, 1, 1.0},
  };
  for (const Case& k : cases) {
    SetUp();
    reg(0, 0xB0, 7);
    set_slot(0, 4, 0, k.mul);
    set_frequency(0, k.block, k.fnum);
    key(0, 0x8);
    Stereo s = render(RATE / 2);
    double want = expected_frequency(k.fnum, k.block, k.multiple);
    EXPECT_NEAR(measure_frequency(s.left), want, want * 0.005)
        << "fnum " << k.fnum << " block " << k.block << " mul " << k.mul;
  }
}

TEST_F(Fm, BlockLatchTakesEffectAtTheNextFnumberWrite) {
  reg(0, 0xB0, 7);
  set_slot(0, 4, 0);
  set_frequency(0, 4, 1083);
  key(0, 0x8);
  render(100);
  reg(0, 0xA4, (5 << 3) | (1083 >> 8));
  Stereo same = render(RATE / 4);
  EXPECT_NEAR(measure_frequency(same.left), 440.1, 2.2);
  reg(0, 0xA0, 1083 & 0xFF);
  Stereo octave = render(RATE / 4);
  EXPECT_NEAR(measure_frequency(octave.left), 880.2, 4.4);
}

TEST_F(Fm, OutputLevelFollowsTotalLevel) {
  // A slow tone passes every sine step, so the peaks are the level table's
  // entry for the total level: (TL * 129) >> 2 steps of 0.0234375 dB.
  for (int tl : {0, 1, 8, 16, 40, 64, 89, 90, 127}) {
    SetUp();
    reg(0, 0xB0, 7);
    set_slot(0, 4, tl);
    set_frequency(0, 0, 100);
    key(0, 0x8);
    Stereo s = render(20000);
    int att = (tl * 129) >> 2;
    int32_t peak = att <= 2900 ? static_cast<int32_t>(67108863.0 / std::pow(10.0, att * 0.0234375 / 20.0)) : 0;
    int lo = 0, hi = 0;
    for (int16_t x : s.left) {
      lo = std::min<int>(lo, x);
      hi = std::max<int>(hi, x);
    }
    EXPECT_EQ(hi, peak >> 13) << "TL " << tl;
    EXPECT_EQ(lo, (-peak) >> 13) << "TL " << tl;
  }
}

// Carriers and direct modulation by algorithm, from the chip's connection
// diagrams: bit k-1 of carriers is slot k; modulates[m-1] has bit c-1 set
// when slot m feeds slot c.
struct Algorithm {
  int carriers;
  int modulates[4];
};
constexpr Algorithm ALGORITHMS[8] = {
    {0b1000, {0b0010, 0b0100, 0b1000, 0}},  // 1>2>3>4
    {0b1000, {0b0100, 0b0100, 0b1000, 0}},  // (1+2)>3>4
    {0b1000, {0b1000, 0b0100, 0b1000, 0}},  // (1+(2>3))>4
    {0b1000, {0b0010, 0b1000, 0b1000, 0}},  // ((1>2)+3)>4
    {0b1010, {0b0010, 0, 0b1000, 0}},       // (1>2)+(3>4)
    {0b1110, {0b1110, 0, 0, 0}},            // 1>(2,3,4)
    {0b1110, {0b0010, 0, 0, 0}},            // (1>2)+3+4
    {0b1111, {0, 0, 0, 0}},                 // 1+2+3+4
};

TEST_F(Fm, CarriersOfEachAlgorithm) {
  for (int alg = 0; alg < 8; alg++) {
    for (int slot = 1; slot <= 4; slot++) {
      SetUp();
      setup_channel(0, alg, 1 << (slot - 1), 4, 1083);
      bool audible = !all_zero(render(400).left);
      EXPECT_EQ(audible, ((ALGORITHMS[alg].carriers >> (slot - 1)) & 1) != 0)
          << "algorithm " << alg << " slot " << slot;
    }
  }
}

TEST_F(Fm, ModulatorsOfEachAlgorithm) {
  for (int alg = 0; alg < 8; alg++) {
    const Algorithm& a = ALGORITHMS[alg];
    for (int m = 1; m <= 3; m++) {
      if ((a.carriers >> (m - 1)) & 1) continue;
      for (int c = m + 1; c <= 4; c++) {
        if (!((a.carriers >> (c - 1)) & 1)) continue;
        SetUp();
        setup_channel(0, alg, 1 << (c - 1), 4, 1083);
        std::vector<int16_t> alone = render(400).left;
        SetUp();
        setup_channel(0, alg, (1 << (c - 1)) | (1 << (m - 1)), 4, 1083);
        std::vector<int16_t> both = render(400).left;
        EXPECT_EQ(alone != both, ((a.modulates[m - 1] >> (c - 1)) & 1) != 0)
            << "algorithm " << alg << " slot " << m << " into slot " << c;
      }
    }
  }
}

TEST_F(Fm, FeedbackChangesOnlySlotOne) {
  setup_channel(0, 7, 0b0001, 4, 1083, 0);
  std::vector<int16_t> plain = render(400).left;
  SetUp();
  setup_channel(0, 7, 0b0001, 4, 1083, 6);
  EXPECT_NE(render(400).left, plain);
  SetUp();
  setup_channel(0, 7, 0b1000, 4, 1083, 0);
  std::vector<int16_t> slot4 = render(400).left;
  SetUp();
  setup_channel(0, 7, 0b1000, 4, 1083, 6);
  EXPECT_EQ(render(400).left, slot4);
}

TEST_F(Fm, FeedbackSumsTheTwoLastOutputs) {
  // Slot 1 alone with a phase that stands still (F-number 0) and FB 7
  // (shift 2), its feedback memory seeded with 2^24 and 0. Its input each
  // sample is (last + one before) >> 2:
  //   1: 2^24 >> 2 = 4194304, step 512, level[0] = 67108863 -> 8191
  //   2: (67108863 + 2^24) >> 2 = 20971519, step 511 (sine 0) -> 8191
  //   3: (2 * 67108863) >> 2 = 33554431, step 2047: -level[2144] = -206195 -> -26
  //   4: (-206195 + 67108863) >> 2 = 16725667, step 2041 -> -1442785 -> -177
  // and on to -1253 and -7295.
  reg(0, 0xB0, 7 | (7 << 3));
  set_slot(0, 1, 0);
  set_frequency(0, 0, 0);
  key(0, 0x1);
  Ym2612Channel& ch = ym2612_chips[0].channels[0];
  ch.fb_out = 1 << 24;
  ch.fb_prev_out = 0;
  Stereo s = render(6);
  EXPECT_EQ(s.left, (std::vector<int16_t>{8191, 8191, -26, -177, -1253, -7295}));
}

TEST_F(Fm, ReleaseTiming) {
  // Key code 6 (block 1, F-number 1083) gives key scale 0, so release rate
  // register 8 runs at effective rate 34: 11289 counts a sample at 44100 Hz.
  // From full level (count 0x10000000) the slot passes attenuation 2900
  // (count 6997 << 16) after ceil(190119936 / 11289) = 16842 samples and
  // reaches the end of the decay line (0x1FFFFFFF) after
  // ceil(268435455 / 11289) = 23779 samples.
  reg(0, 0xB0, 7);
  set_slot(0, 4, 0, 1, 8);
  set_frequency(0, 1, 1083);
  key(0, 0x8);
  EXPECT_FALSE(all_zero(render(1000).left));
  key(0, 0);

  std::vector<int16_t> tail = render(16842).left;
  int last = -1;
  for (int i = 0; i < static_cast<int>(tail.size()); i++)
    if (tail[i] != 0) last = i;
  EXPECT_EQ(tail.back(), 0);
  EXPECT_GE(last, 16841 - 100);  // a 55 Hz tone is non-zero away from its crossings
  EXPECT_LT(last, 16841);

  const Ym2612Operator& s4 = ym2612_chips[0].channels[0].op[3];
  render(23778 - 16842);
  EXPECT_EQ(s4.env_count, 0x10000000 + 23778 * 11289);
  EXPECT_EQ(s4.env_rate, 11289);
  render(1);
  EXPECT_EQ(s4.env_count, 0x1FFFFFFF);
  EXPECT_EQ(s4.env_rate, 0);
  EXPECT_TRUE(all_zero(render(100).left));
}

TEST_F(Fm, KeyOnOfASoundingSlotIsIgnored) {
  reg(0, 0xB0, 7);
  set_slot(0, 4, 0);
  set_frequency(0, 4, 1083);
  key(0, 0x8);
  render(37);
  const Ym2612Operator& s4 = ym2612_chips[0].channels[0].op[3];
  int32_t phase = s4.phase;
  key(0, 0x8);
  EXPECT_EQ(s4.phase, phase);
  key(0, 0);
  key(0, 0x8);
  EXPECT_EQ(s4.phase, 0);
  EXPECT_EQ(s4.env_count, 0);
}

TEST_F(Fm, KeyOffDuringAttackKeepsTheAttenuation) {
  // Attack rate register 1 is effective rate 2: the count stands still.
  reg(0, 0xB0, 7);
  set_slot(0, 4, 0, 1, 8);
  reg(0, slot_reg(0x50, 0, 4), 0x01);
  set_frequency(0, 1, 1083);
  render(1);  // the key scale (0 here) comes with the channel's recompute
  key(0, 0x8);
  render(1);
  Ym2612Operator& s4 = ym2612_chips[0].channels[0].op[3];
  EXPECT_EQ(s4.env_count, 0);
  // Half way up the attack the curve reads 15 (entry 2048), which is decay
  // line count (15 << 16) + 0x10000000.
  s4.env_count = 0x08000000;
  key(0, 0);
  EXPECT_EQ(s4.env_count, 0x100F0000);
  EXPECT_EQ(s4.env_rate, 11289);
  EXPECT_EQ(s4.env_end, 0x1FFFFFFF);
}

TEST_F(Fm, CsmModeHoldsChannelThreeTotalLevel) {
  reg(0, 0x27, 0x80);
  reg(0, slot_reg(0x40, 2, 4), 0x20);
  reg(1, slot_reg(0x40, 5, 4), 0x20);
  const Ym2612Chip& c = ym2612_chips[0];
  EXPECT_EQ(c.channels[2].op[3].total_level, (0x20 * 129) >> 2);
  EXPECT_EQ(c.channels[2].op[3].total_level_active, 0);
  EXPECT_EQ(c.channels[5].op[3].total_level_active, (0x20 * 129) >> 2);
  reg(0, 0x27, 0x00);
  reg(0, slot_reg(0x40, 2, 4), 0x20);
  EXPECT_EQ(c.channels[2].op[3].total_level_active, (0x20 * 129) >> 2);
}

TEST_F(Fm, KeyScalingSpeedsUpTheRelease) {
  // KS 3 keeps the whole key code 18 (block 4, F-number 1083) as key scale:
  // release register 8 then runs at effective rate 34 + 18 = 52, which is
  // (int)(freqbase * 4096 * 2^28 / 5514396) = 240836 counts a sample; full
  // level passes attenuation 2900 after ceil(190119936 / 240836) = 790.
  reg(0, 0xB0, 7);
  set_slot(0, 4, 0, 1, 8);
  reg(0, slot_reg(0x50, 0, 4), 0xDF);
  set_frequency(0, 4, 1083);
  key(0, 0x8);
  render(100);
  const Ym2612Operator& s4 = ym2612_chips[0].channels[0].op[3];
  EXPECT_EQ(s4.key_scale, 18);
  EXPECT_EQ(s4.release_rate, 240836);
  key(0, 0);
  Stereo s = render(1000);
  int last = -1;
  for (int i = 0; i < 1000; i++)
    if (s.left[i] != 0) last = i;
  EXPECT_LT(last, 789);
  EXPECT_GT(last, 789 - 30);
}

TEST_F(Fm, SustainRateWriteReachesARunningSustain) {
  // Sustain level 0: the decay ends at once and the slot holds full level in
  // its sustain phase until a sustain rate arrives. Rate register 31 is
  // effective rate 62, 963344 counts a sample: silent after
  // ceil(190119936 / 963344) = 198 samples.
  reg(0, 0xB0, 7);
  set_slot(0, 4, 0);
  set_frequency(0, 1, 1083);
  key(0, 0x8);
  EXPECT_FALSE(all_zero(render(3000).left));
  reg(0, slot_reg(0x70, 0, 4), 31);
  Stereo s = render(300);
  int last = -1;
  for (int i = 0; i < 300; i++)
    if (s.left[i] != 0) last = i;
  EXPECT_LT(last, 197);
  EXPECT_GT(last, 100);
}

TEST_F(Fm, PhaseBelowZeroRoundsTowardZero) {
  // F-number 0 with detune 7 (row 3 negated, -19 at key code 0) and multiple
  // 1 runs the phase backwards by 38 a sample. Counts -1 to -8191 are sine
  // step 0 (silent); -8208, reached at sample 216, is step 2047, whose level
  // index 6230 + 2144 gives (-206195) >> 13 = -26.
  reg(0, 0xB0, 7);
  set_slot(0, 4, 0, 0x71);
  set_frequency(0, 0, 0);
  key(0, 0x8);
  Stereo s = render(216);
  for (int i = 0; i < 215; i++) ASSERT_EQ(s.left[i], 0) << "sample " << i + 1;
  EXPECT_EQ(s.left[215], -26);
}

TEST_F(Fm, SixLoudChannelsClip) {
  for (int c = 0; c < 6; c++) setup_channel(c, 7, 0b1111, 4, 1083);
  Stereo s = render(400);
  int at_top = 0, at_bottom = 0;
  for (int16_t x : s.left) {
    at_top += x == 32767;
    at_bottom += x == -32768;
  }
  EXPECT_GT(at_top, 10);
  EXPECT_GT(at_bottom, 10);
  EXPECT_EQ(s.left, s.right);
}

TEST_F(Fm, DacFreezesChannelSix) {
  setup_channel(5, 7, 0b1000, 4, 1083);
  render(100);
  const Ym2612Operator& s4 = ym2612_chips[0].channels[5].op[3];
  int32_t phase = s4.phase;
  int32_t env = s4.env_count;
  reg(0, 0x2B, 0x80);
  EXPECT_TRUE(all_zero(render(100).left));  // DAC at 0x80 is silence
  EXPECT_EQ(s4.phase, phase);
  EXPECT_EQ(s4.env_count, env);
  reg(0, 0x2B, 0x00);
  render(1);
  EXPECT_EQ(s4.phase, static_cast<int32_t>(static_cast<uint32_t>(phase) + static_cast<uint32_t>(s4.phase_inc)));
}

TEST_F(Fm, ZeroSamplesStillBringChannelsUpToDate) {
  set_frequency(1, 4, 1083);
  const Ym2612Operator& s1 = ym2612_chips[0].channels[1].op[0];
  EXPECT_EQ(s1.phase_inc, -1);
  int16_t dummy = 0x1234;
  int16_t* buffers[2] = {&dummy, &dummy};
  ym2612_update(0, buffers, 0);
  EXPECT_EQ(dummy, 0x1234);
  // Multiple 0 after reset counts one half: (669758 >> 3) * 1.
  EXPECT_EQ(s1.phase_inc, 669758 >> 3);
}

TEST_F(Fm, SpecialModeWaitsForAFrequencyWrite) {
  setup_channel(2, 7, 0b0001, 4, 1083);
  reg(0, 0xAD, (4 << 3) | (700 >> 8));  // latched, channel 3 not yet stale
  render(10);
  reg(0, 0x27, 0x40);
  Stereo before = render(RATE / 4);
  EXPECT_NEAR(measure_frequency(before.left), expected_frequency(1083, 4, 1.0), 2.5);
  reg(0, 0xA9, 700 & 0xFF);
  Stereo after = render(RATE / 4);
  EXPECT_NEAR(measure_frequency(after.left), expected_frequency(700, 4, 1.0), 1.5);
}

TEST_F(Fm, KeyRegisterChannelSelection) {
  struct Case {
    int part, data;
    int channel;  // -1: no channel keyed
  } cases[] = {
      {0, 0xF0, 0}, {0, 0xF1, 1}, {0, 0xF2, 2}, {0, 0xF3, -1},
      {0, 0xF4, 3}, {0, 0xF5, 4}, {0, 0xF6, 5}, {0, 0xF7, -1},
      {1, 0xF0, -1},  // part 1 has no key register
  };
  for (const Case& k : cases) {
    SetUp();
    reg(k.part, 0x28, k.data);
    for (int c = 0; c < 6; c++) {
      const Ym2612Operator& s4 = ym2612_chips[0].channels[c].op[3];
      EXPECT_EQ(s4.env_count == 0, c == k.channel) << "data " << k.data << " channel " << c;
    }
  }
}

TEST_F(Fm, SustainRunOutThenKeyOff) {
  // Sustain rate 31 runs the slot to the end of the decay line, where it
  // holds silent, still sustaining; a key-on is then ignored, a key-off
  // releases it and it is off one sample later.
  reg(0, 0xB0, 7);
  set_slot(0, 4, 0);
  reg(0, slot_reg(0x70, 0, 4), 31);
  set_frequency(0, 1, 1083);
  key(0, 0x8);
  render(400);
  const Ym2612Operator& s4 = ym2612_chips[0].channels[0].op[3];
  EXPECT_EQ(s4.env_count, 0x1FFFFFFF);
  EXPECT_EQ(s4.env_rate, 0);
  key(0, 0x8);
  EXPECT_EQ(s4.env_count, 0x1FFFFFFF);
  key(0, 0);
  EXPECT_NE(s4.env_rate, 0);
  render(1);
  EXPECT_EQ(s4.env_count, 0x1FFFFFFF);
  EXPECT_EQ(s4.env_rate, 0);
  key(0, 0x8);
  EXPECT_EQ(s4.env_count, 0);
}

TEST_F(Fm, ZeroOutputRateStopsEverythingButTheFullAttack) {
  ym2612_chips[0].rate = 0;
  ym2612_reset(0);
  const Ym2612Chip& c = ym2612_chips[0];
  EXPECT_EQ(c.freqbase, 0.0);
  EXPECT_EQ(c.fnum_inc[2047], 0u);
  EXPECT_EQ(c.detune_table[3][31], 0);
  EXPECT_EQ(c.attack_rate_table[61], 0);
  EXPECT_EQ(c.decay_rate_table[63], 0);
  EXPECT_EQ(c.attack_rate_table[62], 0x10000000);
  EXPECT_EQ(c.attack_rate_table[63], 0x10000000);
}

TEST_F(Fm, ResetKeepsTheDacSample) {
  reg(0, 0x2A, 0xC0);
  reg(0, 0x2B, 0x80);
  EXPECT_EQ(render(1).left[0], 64 * 64);
  ym2612_reset(0);
  EXPECT_EQ(render(1).left[0], 0);  // reset turns the DAC off
  reg(0, 0x2B, 0x80);
  EXPECT_EQ(render(1).left[0], 64 * 64);
}

struct TimerCall {
  int chip, timer;
  int32_t count;
};
std::vector<TimerCall> timer_calls;
std::vector<int> irq_calls;
void record_timer(int chip, int timer, int32_t count, double) { timer_calls.push_back({chip, timer, count}); }
void record_irq(int, int irq) { irq_calls.push_back(irq); }

TEST_F(Fm, ChipTimersAndStatus) {
  Ym2612Chip& c = ym2612_chips[0];
  c.timer_handler = record_timer;
  c.irq_handler = record_irq;
  timer_calls.clear();
  irq_calls.clear();

  reg(0, 0x24, 0xFF);
  reg(0, 0x25, 0x02);
  EXPECT_EQ(c.timer_a, 0x3FE);
  reg(0, 0x26, 0x80);
  reg(0, 0x27, 0x0F);  // load and enable both
  EXPECT_EQ(c.timer_a_count, 2);
  EXPECT_EQ(c.timer_b_count, (256 - 0x80) * 16);
  ASSERT_EQ(timer_calls.size(), 2u);
  EXPECT_EQ(timer_calls[0].timer, 1);
  EXPECT_EQ(timer_calls[0].count, 2048);
  EXPECT_EQ(timer_calls[1].timer, 0);
  EXPECT_EQ(timer_calls[1].count, 2);

  EXPECT_EQ(ym2612_timer_over(0, 1), 1);
  EXPECT_EQ(ym2612_read_status(0, 3), 2);
  EXPECT_EQ(ym2612_timer_over(0, 0), 1);
  EXPECT_EQ(ym2612_read_status(0, 0), 3);
  EXPECT_EQ(irq_calls, std::vector<int>{1});

  reg(0, 0x27, 0x2F);  // reset B's flag
  EXPECT_EQ(c.status, 1);
  reg(0, 0x27, 0x1F);  // reset A's flag
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(irq_calls, (std::vector<int>{1, 0}));

  timer_calls.clear();
  reg(0, 0x27, 0x00);  // both stopped
  EXPECT_EQ(c.timer_a_count, 0);
  EXPECT_EQ(c.timer_b_count, 0);
  ASSERT_EQ(timer_calls.size(), 2u);
  EXPECT_EQ(timer_calls[0].count, 0);
  EXPECT_EQ(timer_calls[1].count, 0);
  c.timer_handler = nullptr;
  c.irq_handler = nullptr;
}

TEST_F(Fm, CsmKeyOnFromTimerA) {
  reg(0, 0x27, 0x80);
  reg(0, slot_reg(0x40, 2, 1), 0x10);
  const Ym2612Operator& s1 = ym2612_chips[0].channels[2].op[0];
  EXPECT_EQ(s1.total_level_active, 0);
  ym2612_timer_over(0, 0);
  EXPECT_EQ(s1.total_level_active, (0x10 * 129) >> 2);
  for (const Ym2612Operator& op : ym2612_chips[0].channels[2].op) EXPECT_EQ(op.env_count, 0);
}

TEST_F(Fm, DacReplacesChannelSix) {
  struct Case {
    int data, out;
  } cases[] = {{0x00, -8192}, {0x80, 0}, {0xFF, 8128}, {0x81, 64}, {0x7F, -64}};
  reg(0, 0x2B, 0x80);
  for (const Case& k : cases) {
    reg(0, 0x2A, k.data);
    Stereo s = render(4);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(s.left[i], k.out) << "data " << k.data;
      EXPECT_EQ(s.right[i], k.out) << "data " << k.data;
    }
  }
  // Channel 6's pan steers the DAC; disabling it silences the DAC.
  reg(0, 0x2A, 0xFF);
  reg(1, 0xB6, 0x80);
  Stereo left_only = render(2);
  EXPECT_EQ(left_only.left[0], 8128);
  EXPECT_EQ(left_only.right[0], 0);
  reg(0, 0x2B, 0x00);
  Stereo off = render(2);
  EXPECT_EQ(off.left[0], 0);
  EXPECT_EQ(off.right[0], 0);
}

TEST_F(Fm, PanLeftRightBothOff) {
  struct Case {
    int bits;
    bool left, right;
  } cases[] = {{0xC0, true, true}, {0x80, true, false}, {0x40, false, true}, {0x00, false, false}};
  for (int channel : {0, 4}) {
    for (const Case& k : cases) {
      SetUp();
      setup_channel(channel, 7, 0b1000, 4, 1083);
      reg(part_of(channel), chan_reg(0xB4, channel), k.bits);
      Stereo s = render(200);
      EXPECT_EQ(!all_zero(s.left), k.left) << "channel " << channel << " pan " << k.bits;
      EXPECT_EQ(!all_zero(s.right), k.right) << "channel " << channel << " pan " << k.bits;
      if (k.left && k.right) {
        EXPECT_EQ(s.left, s.right);
      }
    }
  }
}

TEST_F(Fm, ChannelThreeSpecialFrequencies) {
  // 0xA9 drives slot 1, 0xAA slot 2, 0xA8 slot 3, the channel's own 0xA2
  // slot 4.
  struct Case {
    int slot, fnum;
  } cases[] = {{1, 700}, {2, 900}, {3, 500}, {4, 1083}};
  for (const Case& k : cases) {
    SetUp();
    reg(0, 0x27, 0x40);
    setup_channel(2, 7, 1 << (k.slot - 1), 4, 1083);
    const int special[3][2] = {{0xAC, 0xA8}, {0xAD, 0xA9}, {0xAE, 0xAA}};
    const int fnum[3] = {500, 700, 900};
    for (int i = 0; i < 3; i++) {
      reg(0, special[i][0], (4 << 3) | (fnum[i] >> 8));
      reg(0, special[i][1], fnum[i] & 0xFF);
    }
    Stereo s = render(RATE / 4);
    double want = expected_frequency(k.fnum, 4, 1.0);
    EXPECT_NEAR(measure_frequency(s.left), want, want * 0.005) << "slot " << k.slot;
  }
}

// n samples of chip 0 sample by sample through the routes that
// ym2612_set_algorithm records (ym2612_calc_channel per channel, then the
// accumulators' sum, clip and shift): the reference for the block renderer.
Stereo render_by_routes(int n) {
  Stereo s{std::vector<int16_t>(n), std::vector<int16_t>(n)};
  for (int i = 0; i < n; i++) {
    ym2612_out_acc[1] = ym2612_out_acc[2] = ym2612_out_acc[3] = 0;
    for (Ym2612Channel& ch : ym2612_chips[0].channels) ym2612_calc_channel(&ch);
    int32_t l = std::clamp(ym2612_out_acc[2] + ym2612_out_acc[3], -0x10000000, 0x0FFFFFFF);
    int32_t r = std::clamp(ym2612_out_acc[1] + ym2612_out_acc[3], -0x10000000, 0x0FFFFFFF);
    s.left[i] = static_cast<int16_t>(l >> 13);
    s.right[i] = static_cast<int16_t>(r >> 13);
  }
  return s;
}

// ym2612_update renders blocks with each algorithm's connections compiled
// in; sample by sample through the routes that ym2612_set_algorithm records
// (ym2612_calc_channel per channel, then the accumulators' sum, clip and
// shift) must give the same samples and leave the same slot state. Two
// rounds put all eight algorithms on channels with feedback, modulation
// depth and pans (left, right, both, none) that differ.
TEST_F(Fm, BlockRenderingFollowsTheRoutes) {
  constexpr int N = 700;
  constexpr int PAN[6] = {0xC0, 0x80, 0x40, 0xC0, 0x00, 0xC0};
  for (int round = 0; round < 2; round++) {
    SetUp();
    for (int c = 0; c < 6; c++) {
      int alg = (c + 6 * round) % 8;
      setup_channel(c, alg, 0b1111, 3 + c % 3, 500 + 150 * c, (c + round) % 8);
      for (int slot = 1; slot <= 3; slot++) {
        reg(part_of(c), slot_reg(0x30, c, slot), slot + c);
        reg(part_of(c), slot_reg(0x40, c, slot), 8 * slot);
      }
      reg(part_of(c), chan_reg(0xB4, c), PAN[(c + round) % 6]);
    }
    for (int segment = 0; segment < 2; segment++) {
      if (segment == 1) {
        for (int c = 0; c < 6; c++) key(c, 0b0101);  // slots 2 and 4 released
      }
      render(0);  // bring the channels up to date in both runs
      const Ym2612Chip saved = ym2612_chips[0];
      Stereo block = render(N);
      const Ym2612Chip after_block = ym2612_chips[0];
      ASSERT_FALSE(all_zero(block.left));

      ym2612_chips[0] = saved;
      const Stereo routed = render_by_routes(N);
      SCOPED_TRACE(::testing::Message() << "round " << round << " segment " << segment);
      EXPECT_EQ(routed.left, block.left);
      EXPECT_EQ(routed.right, block.right);
      for (int c = 0; c < 6; c++) {
        const Ym2612Channel& want = after_block.channels[c];
        const Ym2612Channel& got = ym2612_chips[0].channels[c];
        EXPECT_EQ(got.fb_out, want.fb_out) << "channel " << c;
        EXPECT_EQ(got.fb_prev_out, want.fb_prev_out) << "channel " << c;
        for (int k = 0; k < 4; k++) {
          EXPECT_EQ(got.op[k].phase, want.op[k].phase) << "channel " << c << " op " << k;
          EXPECT_EQ(got.op[k].env_count, want.op[k].env_count) << "channel " << c << " op " << k;
          EXPECT_EQ(got.op[k].env_phase_end, want.op[k].env_phase_end) << "channel " << c << " op " << k;
        }
      }
    }
  }
}

// Channels that are silent for a whole block (never keyed, or released to
// the end of their envelope) add nothing to it, and their slots' phases still
// move by one increment a sample: the same samples and the same slot state
// as the sample-by-sample routes, and phase = start + n * increment.
TEST_F(Fm, SilentChannelsAddNothingAndTheirPhasesRunOn) {
  constexpr int N = 1500;
  setup_channel(0, 7, 0b1111, 4, 600);
  reg(part_of(0), chan_reg(0xB4, 0), 0xC0);
  reg(part_of(1), chan_reg(0xB0, 1), 7);
  set_frequency(1, 5, 700);  // set up, never keyed
  reg(part_of(1), chan_reg(0xB4, 1), 0xC0);
  setup_channel(2, 4, 0b1010, 3, 900);
  reg(part_of(2), chan_reg(0xB4, 2), 0xC0);
  render(64);
  key(2, 0);  // release rate 15: silent long before the block ends
  render(0);
  const Ym2612Chip saved = ym2612_chips[0];
  Stereo block = render(N);
  const Ym2612Chip after_block = ym2612_chips[0];
  ASSERT_FALSE(all_zero(block.left));
  const Ym2612Operator& idle = after_block.channels[1].op[0];
  EXPECT_NE(idle.phase_inc, 0);
  EXPECT_EQ(static_cast<uint32_t>(idle.phase),
            static_cast<uint32_t>(saved.channels[1].op[0].phase) + static_cast<uint32_t>(idle.phase_inc) * N);
  EXPECT_EQ(after_block.channels[2].op[3].env_count, YM2612_ENV_OFF);

  ym2612_chips[0] = saved;
  const Stereo routed = render_by_routes(N);
  EXPECT_EQ(routed.left, block.left);
  EXPECT_EQ(routed.right, block.right);
  for (int c = 0; c < 6; c++) {
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(ym2612_chips[0].channels[c].op[k].phase, after_block.channels[c].op[k].phase) << c << " " << k;
      EXPECT_EQ(ym2612_chips[0].channels[c].op[k].env_count, after_block.channels[c].op[k].env_count) << c << " " << k;
    }
  }
}

// The chip model has no LFO, no SSG-EG, no AM or AMS/FMS and nothing behind
// the unused addresses: each of these writes, made while three channels
// play (channel 3 in special mode), leaves every sample as it was.
TEST_F(Fm, WritesWithoutEffectLeaveTheSound) {
  struct Case {
    const char* what;
    int part, address, data;
  } cases[] = {
      {"LFO on", 0, 0x22, 0x0F},
      {"test register", 0, 0x21, 0xFF},
      {"0x29", 0, 0x29, 0xFF},
      {"0x2C", 0, 0x2C, 0xFF},
      {"SSG-EG", 0, 0x90 + 12, 0x0F},
      {"AM bit with decay rate 0", 0, 0x60 + 12, 0x80},
      {"AMS/FMS bits with both pan bits", 0, 0xB4, 0xC0 | 0x37},
      {"channel number 3 of part 0", 0, 0xA3, 0x55},
      {"channel number 3 of part 1", 1, 0xA3, 0x55},
      {"0xB8 (offset 8)", 0, 0xB8, 0x3F},
      {"0xC0", 0, 0xC0, 0xFF},
      {"part 1 key register", 1, 0x28, 0x00},
      {"part 1 DAC enable", 1, 0x2B, 0x80},
      {"part 1 timer mode, CSM", 1, 0x27, 0x80},
      {"part 1 channel-3 frequency", 1, 0xA9, 0x12},
      {"part 1 channel-3 block", 1, 0xAD, 0x3F},
  };
  reg(0, 0x27, 0x40);
  setup_channel(0, 4, 0b1111, 4, 1083, 3);
  setup_channel(2, 7, 0b1111, 4, 900);
  reg(0, 0xAD, 5 << 3);
  reg(0, 0xA9, 0x80);
  setup_channel(5, 2, 0b1111, 3, 700, 5);
  render(10);
  const Ym2612Chip playing = ym2612_chips[0];
  const Stereo plain = render(1500);
  ASSERT_FALSE(all_zero(plain.left));
  for (const Case& k : cases) {
    ym2612_chips[0] = playing;
    reg(k.part, k.address, k.data);
    Stereo s = render(1500);
    EXPECT_EQ(s.left, plain.left) << k.what;
    EXPECT_EQ(s.right, plain.right) << k.what;
  }
}

TEST_F(Fm, ReleaseRateZeroDependsOnTheKeyScale) {
  // Release register 0 reads the decay table from effective rate 2 on: key
  // scales 0 and 1 land on the zero entries 2 and 3 (the level holds), key
  // scale 2 on rate 4 (58 counts a sample at 44100 Hz), 5 on rate 7 (102).
  // KS 3 makes the key scale the whole key code.
  struct Case {
    int block, fnum, key_scale;
    int32_t rate;
  } cases[] = {{0, 0x100, 0, 0}, {0, 0x380, 1, 0}, {0, 0x400, 2, 58}, {1, 0x380, 5, 102}};
  for (const Case& k : cases) {
    SetUp();
    reg(0, 0xB0, 7);
    set_slot(0, 4, 0, 1, 0);
    reg(0, slot_reg(0x50, 0, 4), 0xDF);
    set_frequency(0, k.block, k.fnum);
    key(0, 0x8);
    render(10);
    const Ym2612Operator& s4 = ym2612_chips[0].channels[0].op[3];
    ASSERT_EQ(s4.key_scale, k.key_scale);
    key(0, 0);
    const int32_t start = s4.env_count;
    render(100);
    EXPECT_EQ(s4.env_end, 0x1FFFFFFF) << "key scale " << k.key_scale;  // released
    EXPECT_EQ(s4.env_rate, k.rate) << "key scale " << k.key_scale;
    EXPECT_EQ(s4.env_count, start + 100 * k.rate) << "key scale " << k.key_scale;
  }
}

TEST_F(Fm, ChunkedRenderingEqualsOneCall) {
  setup_channel(0, 0, 0b1111, 4, 1083, 5);
  setup_channel(1, 4, 0b1111, 3, 700, 2);
  setup_channel(3, 5, 0b1111, 5, 617);
  setup_channel(5, 7, 0b0101, 2, 1500, 7);
  reg(0, 0x27, 0x40);
  setup_channel(2, 6, 0b1111, 4, 900);
  reg(0, 0xA9, 0x40);
  render(50);
  const Ym2612Chip saved = ym2612_chips[0];

  constexpr int N = 5000;
  Stereo whole = render(N);
  ASSERT_FALSE(all_zero(whole.left));

  ym2612_chips[0] = saved;
  std::vector<int16_t> left(N), right(N);
  std::mt19937 rng(7);
  for (int pos = 0; pos < N;) {
    int n = std::min<int>(N - pos, static_cast<int>(rng() % 300));
    int16_t* buffers[2] = {left.data() + pos, right.data() + pos};
    ym2612_update(0, buffers, n);
    pos += n;
  }
  EXPECT_EQ(left, whole.left);
  EXPECT_EQ(right, whole.right);
}

}  // namespace
