// The PSG against the chip's documented behaviour: pitch from the tone
// register, the level of a square wave, both noise shift-register patterns,
// and the latch/data byte protocol.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/sn76489.h"

namespace {

constexpr int32_t CLOCK = 3579545;
constexpr int32_t FULL = 10922;  // attenuation 0

const Sn76489Chip& chip() { return sn76489_chips[0]; }

void setup(int32_t rate, int32_t clock = CLOCK) { sn76489_init(clock, 100, rate); }

void write(std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) sn76489_write(0, b);
}

std::vector<int16_t> render(int32_t n) {
  std::vector<int16_t> buf(n);
  sn76489_update(0, buf.data(), n);
  return buf;
}

TEST(Psg, PowerOnStateIsSilentWithAttenuationRegistersAt15) {
  setup(44100);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(chip().registers[k * 2 + 1], 15);
    EXPECT_EQ(chip().volume[k], 0);
  }
  EXPECT_EQ(chip().rng, 0xF35u);
  EXPECT_EQ(chip().output[3], 1);
  for (int16_t s : render(500)) ASSERT_EQ(s, 0);
}

TEST(Psg, UpdateStepAndVolumeTable) {
  struct Case { int32_t rate; uint32_t step; };
  for (Case c : {Case{44100, 12918}, Case{22050, 6459}, Case{11025, 3229}, Case{8000, 2343}}) {
    setup(c.rate);
    EXPECT_EQ(chip().update_step, c.step) << c.rate;
  }
  const int32_t expected[16] = {10922, 8675, 6891, 5473, 4348, 3453, 2743, 2179,
                                1731,  1374, 1092, 867,  689,  547,  434,  0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(chip().vol_table[i], expected[i]) << i;
  // Boost steps raise the quieter entries but the loudest stays at 10922.
  sn76489_set_gain(0, 10);
  EXPECT_EQ(chip().vol_table[0], 10922);
  EXPECT_GT(chip().vol_table[1], 8675);
}

// Tone register N gives a square wave of clock / (32 N) Hz.
TEST(Psg, ToneFrequencyFollowsTheRegister) {
  for (int32_t n : {254, 100, 1000}) {
    setup(44100);
    write({0x90, static_cast<uint8_t>(0x80 | (n & 0x0F)), static_cast<uint8_t>(n >> 4)});
    auto buf = render(44100);
    int rises = 0;
    for (size_t i = 1; i < buf.size(); ++i)
      if (buf[i - 1] < FULL / 2 && buf[i] >= FULL / 2) ++rises;
    double expected = CLOCK / (32.0 * n);
    EXPECT_NEAR(rises, expected, expected * 0.005 + 1) << n;
  }
}

TEST(Psg, HalfDutyToneAtFullVolumeAveragesHalfTheAmplitude) {
  // Register 128 at 44100 Hz: 6459 samples are exactly 128 periods
  // (6459 * 65536 = 128 * 2 * 128 * 12918 sub-steps).
  setup(44100);
  write({0x90, 0x80, 0x08});
  auto buf = render(6459);
  double sum = 0;
  for (int16_t s : buf) {
    ASSERT_GE(s, 0);
    ASSERT_LE(s, FULL);
    sum += s;
  }
  // Each sample truncates by less than 1.
  EXPECT_NEAR(sum / buf.size(), FULL / 2.0 - 0.5, 0.6);
}

TEST(Psg, ToneRegisterZeroActsAsOne) {
  setup(44100);
  write({0x90, 0x80, 0x00});
  auto zero = render(300);
  setup(44100);
  write({0x90, 0x81, 0x00});
  auto one = render(300);
  EXPECT_EQ(zero, one);
  EXPECT_EQ(chip().period[0], static_cast<int32_t>(chip().update_step));
}

TEST(Psg, FourChannelsAtFullVolumeClipAt32767) {
  // All three tones at register 0x3FF (high for samples 0.2 to 201.8, then
  // from 403.4 to 605) and periodic noise at rate 3, twice tone 2's period:
  // the noise goes low 0.2 samples in and high again at 403.5.
  setup(44100);
  write({0x90, 0xB0, 0xD0, 0xF0, 0x8F, 0x3F, 0xAF, 0x3F, 0xCF, 0x3F, 0xE3});
  auto buf = render(700);
  // Three channels at full volume: (3 * 10922 * 65536) >> 16.
  for (int i = 1; i <= 200; ++i) ASSERT_EQ(buf[i], 32766) << i;
  // Four would be 43688: the sum stops at 0x7FFF0000.
  for (int i = 405; i <= 603; ++i) ASSERT_EQ(buf[i], 32767) << i;
}

// Makes one noise step exactly one output sample: update_step 2048, noise
// rate 0 (32 units). Right after the write the count left over from set-up is
// 2048, so sample k is high for 2048 sub-steps on bit k and 63488 on bit k+1
// (bit 0 being the output 1 the write sets).
std::vector<int> noise_bits_after_write(uint8_t control, int n) {
  setup(8000, 8000 * 512);
  EXPECT_EQ(chip().update_step, 2048u);
  write({0xF0, control});
  auto buf = render(n);
  std::vector<int> bits{1};
  for (int16_t s : buf) bits.push_back(s >= FULL / 2 ? 1 : 0);
  for (int k = 0; k < n; ++k) {
    int32_t expected = (FULL * (2048 * bits[k] + 63488 * bits[k + 1])) >> 16;
    EXPECT_EQ(buf[k], expected) << k;
  }
  return std::vector<int>(bits.begin() + 1, bits.end());
}

TEST(Psg, PeriodicNoiseRepeatsEvery15Steps) {
  std::vector<int> cycle = {0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1};
  auto bits = noise_bits_after_write(0xE0, 45);
  for (int k = 0; k < 45; ++k) EXPECT_EQ(bits[k], cycle[k % 15]) << k;
}

TEST(Psg, WhiteNoiseFirstBitsAfterAWrite) {
  std::vector<int> first = {0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 1};
  EXPECT_EQ(noise_bits_after_write(0xE4, 16), first);
}

TEST(Psg, NoiseWriteRestartsTheShiftRegister) {
  setup(44100);
  write({0xF0, 0xE4});
  render(200);
  EXPECT_NE(chip().rng, 0xF35u);
  write({0xE4});
  EXPECT_EQ(chip().rng, 0xF35u);
  EXPECT_EQ(chip().output[3], 1);
}

TEST(Psg, WithoutANoiseWriteTheShiftRegisterEmpties) {
  setup(8000, 8000 * 512);
  sn76489_chips[0].noise_fb = 0;  // as at program start
  write({0xF0});                  // audible, feedback still 0
  render(64);
  EXPECT_EQ(chip().rng, 0u);
  EXPECT_EQ(chip().output[3], 0);
}

TEST(Psg, LatchAndDataSequences) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int reg;
    int32_t value;
  };
  const Case cases[] = {
      {"latch then data sets all ten bits", {0x8F, 0x3F}, 0, 0x3FF},
      {"data byte fills the high six bits", {0x8A, 0x05}, 0, 0x05A},
      {"latch keeps the high bits", {0xA0, 0x3F, 0xA5}, 2, 0x3F5},
      {"repeated data bytes go to the last tone", {0xC1, 0x01, 0x02}, 4, 0x021},
      {"data after an attenuation latch is ignored", {0x90, 0x3F}, 1, 0},
      {"data after the noise latch is ignored", {0xE4, 0x01}, 6, 4},
      {"data byte masks to six bits", {0x80, 0x7F}, 0, 0x3F0},
  };
  for (const Case& c : cases) {
    setup(44100);
    for (uint8_t b : c.bytes) sn76489_write(0, b);
    EXPECT_EQ(chip().registers[c.reg], c.value) << c.what;
  }
  setup(44100);
  write({0x90, 0x3F});
  EXPECT_EQ(chip().volume[0], FULL);
  write({0xE4, 0x01});
  EXPECT_EQ(chip().noise_fb, 0x12000u);
  write({0xE1});
  EXPECT_EQ(chip().noise_fb, 0x8000u);
  EXPECT_EQ(chip().period[3], static_cast<int32_t>(chip().update_step << 6));
}

TEST(Psg, NoiseRateThreeFollowsToneTwo) {
  setup(44100);
  const int32_t step = static_cast<int32_t>(chip().update_step);
  write({0xC5, 0x02, 0xE3});
  EXPECT_EQ(chip().period[3], 2 * 0x25 * step);
  write({0xC0, 0x10});
  EXPECT_EQ(chip().period[3], 2 * 0x100 * step);
}

TEST(Psg, SilentChannelKeepsItsOutputBit) {
  setup(44100);
  write({0x90, 0x8A, 0x00});  // tone 0 audible, period 10 units
  render(7);
  int32_t bit = chip().output[0];
  int32_t count = chip().count[0];
  write({0x9F});  // silent
  render(500);
  EXPECT_EQ(chip().output[0], bit);
  EXPECT_EQ(chip().count[0], count);
}

}  // namespace
