// The audio path without a device: start-up sizes, the end-of-frame mix into
// blocks published by hand with a fake 1 ms delay (block full, block arriving
// mid-frame, no block at all), saturation, the reset clear, and the two-block
// device layer's order, sizes and silence.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "machine/machine.h"
#include "sound/audio_device.h"
#include "sound/sound.h"
#include "sound/ym2612.h"

namespace {

int delays;
std::function<void(int)> on_delay;  // called with the delay's number, from 1

void fake_delay(uint32_t ms) {
  EXPECT_EQ(ms, 1u);
  ++delays;
  if (on_delay) on_delay(delays);
}

void publish(std::vector<int16_t>& block) {
  audio_callback(nullptr, reinterpret_cast<uint8_t*>(block.data()),
                 static_cast<int>(block.size() * sizeof(int16_t)));
}

class Audio : public ::testing::Test {
 protected:
  void SetUp() override {
    ym2612_shutdown();
    vdp_rate = 60;
    delays = 0;
    on_delay = nullptr;
    saved_delay = audio_delay_ms;
    audio_delay_ms = fake_delay;
  }
  void TearDown() override {
    audio_delay_ms = saved_delay;
    on_delay = nullptr;
    ym2612_shutdown();
  }
  void init(int32_t rate, uint8_t frame_rate = 60) {
    ym2612_shutdown();
    vdp_rate = frame_rate;
    audio_init(rate);
    ASSERT_EQ(sound_state.enabled, 1);
  }
  // Puts sample i of this frame at fm (left), -fm (right) and psg, already
  // rendered, so the mix only mixes.
  void frame_of(std::function<int16_t(int)> fm, std::function<int16_t(int)> psg) {
    SoundState& s = sound_state;
    for (int i = 0; i < s.samples_per_frame; ++i) {
      s.fm_left[i] = fm(i);
      s.fm_right[i] = static_cast<int16_t>(-fm(i) - 1);
      s.psg_buf[i] = psg(i);
    }
    s.fm_pos = s.psg_pos = s.samples_per_frame;
  }
  void numbered_frame(int base) {
    frame_of([base](int i) { return static_cast<int16_t>(base + i); }, [](int) { return 0; });
  }
  void (*saved_delay)(uint32_t);
};

TEST_F(Audio, RatesOutsideTheRangeLeaveEverythingZero) {
  for (int32_t rate : {7999, 44101, 0, -8000}) {
    ::testing::internal::CaptureStderr();
    audio_init(rate);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << rate;
    const SoundState& s = sound_state;
    EXPECT_EQ(s.sample_rate, 0);
    EXPECT_EQ(s.enabled, 0);
    EXPECT_EQ(s.samples_per_frame, 0);
    EXPECT_EQ(s.out_capacity.load(), 0);
    EXPECT_EQ(s.out_pos.load(), 0);
    EXPECT_EQ(s.out_buffer.load(), nullptr);
    EXPECT_EQ(s.fm_left, nullptr);
    EXPECT_EQ(s.fm_right, nullptr);
    EXPECT_EQ(s.psg_buf, nullptr);
    EXPECT_EQ(s.fm_target | s.fm_pos | s.psg_target | s.psg_pos, 0);
  }
}

TEST_F(Audio, FrameSizesAndLinePositions) {
  struct Case { int32_t rate; uint8_t fps; int32_t spf; int32_t last; };
  const Case cases[] = {{8000, 60, 133, 132},   {8000, 50, 160, 159},   {11025, 60, 183, 182},
                        {11025, 50, 220, 219},  {22050, 60, 367, 365},  {22050, 50, 441, 439},
                        {44100, 60, 735, 732},  {44100, 50, 882, 878}};
  for (const Case& c : cases) {
    init(c.rate, c.fps);
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(sound_state.sample_rate, c.rate);
    EXPECT_EQ(sound_state.samples_per_frame, c.spf);
    EXPECT_EQ(sound_state.out_capacity.load(), 0);
    EXPECT_NE(sound_state.out_buffer.load(), nullptr);  // the placeholder
    EXPECT_EQ(sound_line_pos[0], 0);
    EXPECT_EQ(sound_line_pos[SOUND_LINES_PER_FRAME - 1], c.last);
  }
  init(11025, 60);
  const int32_t first[] = {0, 0, 1, 2, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sound_line_pos[i], first[i]) << i;
}

TEST_F(Audio, CallbackPublishesBlockPositionAndCapacity) {
  init(11025);
  std::vector<int16_t> block(2 * 2756);
  sound_state.out_pos = 77;
  publish(block);
  EXPECT_EQ(sound_state.out_buffer.load(), block.data());
  EXPECT_EQ(sound_state.out_pos.load(), 0);
  EXPECT_EQ(sound_state.out_capacity.load(), 2756);
}

TEST_F(Audio, AFrameAtPositionZeroRendersTheWholeFrame) {
  init(11025);
  std::vector<int16_t> block(2 * 400, 0x5A5A);
  publish(block);
  SoundState& s = sound_state;
  for (int i = 0; i < s.samples_per_frame; ++i) s.fm_left[i] = s.fm_right[i] = s.psg_buf[i] = 0x5A5A;
  audio_frame_mix();
  // Both chips are silent after set-up: every sample of the frame is 0.
  for (int i = 0; i < 2 * 183; ++i) ASSERT_EQ(block[i], 0) << i;
  for (int i = 2 * 183; i < 2 * 400; ++i) ASSERT_EQ(block[i], 0x5A5A) << i;
  EXPECT_EQ(s.out_pos.load(), 183);
  EXPECT_EQ(delays, 0);
}

TEST_F(Audio, MixSaturatesInsteadOfWrapping) {
  struct Case { int16_t fm_left, fm_right, psg; int16_t left, right; };
  const Case cases[] = {
      {30000, 0, 20000, 32767, 10000},     // 40000 does not wrap to -25536
      {-32768, -32768, 0, -32768, -32768},
      {-30000, 30000, 32767, -13617, 32767},
      {100, -100, -3, 99, -101},           // -3 / 2 truncates toward zero
      {32767, 32767, 1, 32767, 32767},
      {-32768, 5, -32768, -32768, -16379},
  };
  init(11025);
  std::vector<int16_t> block(2 * 300);
  publish(block);
  SoundState& s = sound_state;
  const int n = static_cast<int>(std::size(cases));
  for (int i = 0; i < s.samples_per_frame; ++i) {
    const Case& c = cases[i % n];
    s.fm_left[i] = c.fm_left;
    s.fm_right[i] = c.fm_right;
    s.psg_buf[i] = c.psg;
  }
  s.fm_pos = s.psg_pos = s.samples_per_frame;
  audio_frame_mix();
  for (int i = 0; i < s.samples_per_frame; ++i) {
    const Case& c = cases[i % n];
    ASSERT_EQ(block[2 * i], c.left) << i;
    ASSERT_EQ(block[2 * i + 1], c.right) << i;
  }
}

TEST_F(Audio, FullBlockWaitsForTheNextBlockAndLosesNothing) {
  init(11025);  // 183 samples a frame
  std::vector<int16_t> a(2 * 233), b(2 * 233);
  publish(a);
  sound_state.out_pos = 183;  // 50 frames free
  on_delay = [&](int n) {
    if (n == 20) publish(b);
  };
  numbered_frame(1000);
  audio_frame_mix();
  EXPECT_EQ(delays, 20);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(a[2 * (183 + i)], 1000 + i) << i;
  for (int i = 50; i < 183; ++i) {
    ASSERT_EQ(b[2 * (i - 50)], 1000 + i) << i;
    ASSERT_EQ(b[2 * (i - 50) + 1], -(1000 + i) - 1) << i;
  }
  EXPECT_EQ(sound_state.out_pos.load(), 133);
}

TEST_F(Audio, FirstBlockArrivingMidFrame) {
  init(11025);
  std::vector<int16_t> block(2 * 300);
  on_delay = [&](int n) {
    if (n == 5) publish(block);
  };
  numbered_frame(0);
  audio_frame_mix();
  EXPECT_EQ(delays, 5);
  for (int i = 0; i < 183; ++i) ASSERT_EQ(block[2 * i], i) << i;
}

TEST_F(Audio, NoBlockForASecondDropsTheRestOfTheFrame) {
  init(11025);
  int16_t* placeholder = sound_state.out_buffer.load();
  std::memset(placeholder, 0x11, 183 * 4);
  numbered_frame(1);
  audio_frame_mix();
  EXPECT_EQ(delays, 1000);
  EXPECT_EQ(sound_state.out_pos.load(), 0);
  // While no block comes, each sample costs one 1 ms sleep and is dropped.
  delays = 0;
  audio_frame_mix();
  EXPECT_EQ(delays, 183);
  for (int i = 0; i < 183 * 2; ++i) ASSERT_EQ(placeholder[i], 0x1111) << i;
  // A block ends the stall: the next frame is written whole.
  std::vector<int16_t> block(2 * 300);
  publish(block);
  delays = 0;
  numbered_frame(7);
  audio_frame_mix();
  EXPECT_EQ(delays, 0);
  for (int i = 0; i < 183; ++i) ASSERT_EQ(block[2 * i], 7 + i) << i;
}

TEST_F(Audio, FullBlockWithoutAnArrivalDropsAfterASecond) {
  init(11025);
  std::vector<int16_t> a(2 * 233);
  publish(a);
  sound_state.out_pos = 183;
  numbered_frame(1);
  audio_frame_mix();
  EXPECT_EQ(delays, 1000);
  EXPECT_EQ(sound_state.out_pos.load(), 233);
  EXPECT_EQ(a[2 * 232], 1 + 49);
}

TEST_F(Audio, ResetClearNeverPassesTheBlock) {
  init(11025);
  SoundState& s = sound_state;
  int16_t* placeholder = s.out_buffer.load();
  std::memset(placeholder, 0x22, 183 * 4);
  for (int i = 0; i < 183; ++i) s.fm_left[i] = s.fm_right[i] = s.psg_buf[i] = 9;
  sound_clear_buffers();
  for (int i = 0; i < 183 * 2; ++i) ASSERT_EQ(placeholder[i], 0) << i;
  for (int i = 0; i < 183; ++i) ASSERT_EQ(s.fm_left[i] | s.fm_right[i] | s.psg_buf[i], 0) << i;
  // A published block smaller than a frame is cleared only up to its end.
  std::vector<int16_t> memory(2 * 183, 0x3333);
  audio_callback(nullptr, reinterpret_cast<uint8_t*>(memory.data()), 10 * 4);
  sound_clear_buffers();
  for (int i = 0; i < 2 * 183; ++i) ASSERT_EQ(memory[i], i < 20 ? 0 : 0x3333) << i;
}

TEST(AudioDevice, BlockSizeIsAQuarterSecondInWholeFourFrames) {
  struct Case { int32_t rate, request, frames; };
  const Case cases[] = {{8000, 4 * 133, 2000},  {11025, 4 * 183, 2756}, {22050, 4 * 367, 5512},
                        {44100, 4 * 735, 11028}, {44100, 4 * 882, 11028}, {8000, 2400, 2400},
                        {8000, 2000, 2000}};
  for (const Case& c : cases)
    EXPECT_EQ(audio_device_block_frames(c.rate, c.request), c.frames) << c.rate << " " << c.request;
}

std::vector<int16_t> consume(int32_t bytes) {
  std::vector<int16_t> out(bytes / 2, 0x7777);
  audio_device_consume(reinterpret_cast<uint8_t*>(out.data()), bytes);
  return out;
}

std::vector<int16_t> ramp(int from, int n) {
  std::vector<int16_t> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<int16_t>(from + i);
  return v;
}

TEST(AudioDevice, BlocksAlternateAndPlayedBlocksComeBackSilent) {
  sound_state_clear();
  ASSERT_EQ(audio_device_open(8), 0);
  audio_device_start();
  int16_t* block0 = audio_device.blocks[0];
  int16_t* block1 = audio_device.blocks[1];
  // Block 0 plays silence while block 1 is handed to the mix.
  EXPECT_EQ(sound_state.out_buffer.load(), block1);
  EXPECT_EQ(sound_state.out_capacity.load(), 8);
  EXPECT_EQ(sound_state.out_pos.load(), 0);
  std::memcpy(block1, ramp(1, 16).data(), 32);

  EXPECT_EQ(consume(32), std::vector<int16_t>(16, 0));
  // Block 0 played out: it is the mix's now, block 1 plays.
  EXPECT_EQ(sound_state.out_buffer.load(), block0);
  std::memcpy(block0, ramp(101, 16).data(), 32);
  sound_state.out_pos = 8;

  // Pieces that do not line up with blocks.
  EXPECT_EQ(consume(20), ramp(1, 10));
  EXPECT_EQ(sound_state.out_buffer.load(), block0);
  EXPECT_EQ(sound_state.out_pos.load(), 8);
  auto rest = consume(24);  // 3 frames of block 1, 3 of block 0
  EXPECT_EQ(sound_state.out_buffer.load(), block1);
  EXPECT_EQ(sound_state.out_pos.load(), 0);
  std::vector<int16_t> expected = ramp(11, 6);
  auto more = ramp(101, 6);
  expected.insert(expected.end(), more.begin(), more.end());
  EXPECT_EQ(rest, expected);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(block1[i], 0) << i;

  EXPECT_EQ(consume(20), ramp(107, 10));
  // Block 1 was not filled again: it plays silence, not its old samples.
  EXPECT_EQ(consume(32), std::vector<int16_t>(16, 0));
  EXPECT_EQ(sound_state.out_buffer.load(), block1);
}

TEST(AudioDevice, WithoutBlocksTheDevicePlaysSilence) {
  ASSERT_EQ(audio_device_open(0), 0);
  audio_device_start();
  EXPECT_EQ(consume(64), std::vector<int16_t>(32, 0));
}

// The mix and the device layer together: the mix fills the published block
// frame by frame, waits when it is full, and the device's next demand plays
// it and hands back the other block.
TEST_F(Audio, MixFillsDeviceBlocksInOrder) {
  init(8000, 50);  // 160 samples a frame
  const int32_t frames = audio_device_block_frames(8000, AUDIO_BLOCK_FRAMES * 160);
  ASSERT_EQ(frames, 2000);
  ASSERT_EQ(audio_device_open(frames), 0);
  audio_device_start();
  std::vector<int16_t> played;
  on_delay = [&](int) {
    auto chunk = consume(frames * 4);
    played.insert(played.end(), chunk.begin(), chunk.end());
  };
  // 13 frames of 160: the first block takes 12.5 of them.
  for (int f = 0; f < 13; ++f) {
    numbered_frame(f * 160);
    audio_frame_mix();
  }
  // The first demand played block 0 (silence) and handed it back at once.
  EXPECT_EQ(delays, 1);
  ASSERT_EQ(played.size(), 4000u);
  for (int16_t v : played) ASSERT_EQ(v, 0);
  EXPECT_EQ(sound_state.out_buffer.load(), audio_device.blocks[0]);
  EXPECT_EQ(sound_state.out_pos.load(), 80);
  played.clear();
  auto chunk = consume(frames * 4);  // plays block 1: samples 0 to 1999
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(chunk[2 * i], i) << i;
    ASSERT_EQ(chunk[2 * i + 1], -i - 1) << i;
  }
  chunk = consume(80 * 4);  // block 0 begins with samples 2000 to 2079
  for (int i = 0; i < 80; ++i) ASSERT_EQ(chunk[2 * i], 2000 + i) << i;
}

}  // namespace
