// The audio path: sizes the emulated frame in samples, owns the chips' frame
// buffers, takes the device's blocks from the audio thread, and at the end of
// every frame completes both chips' samples and mixes them straight into the
// published block.
//
// The mix is the emulation's only pacing: a sample that finds the block full
// waits in 1 ms sleeps until the device publishes the next block, so the
// frame rate settles at the device's pace without losing a sample. A device
// that publishes nothing for a whole second (stopped) costs that frame's
// remaining samples, and from then on, until a block comes, each sample that
// does not fit costs one 1 ms sleep and is dropped, so the program never
// hangs on a dead device.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "machine/machine.h"
#include "sound/sn76489.h"
#include "sound/sound.h"
#include "sound/ym2612.h"

static constexpr int32_t STALL_LIMIT_MS = 1000;

// The buffers audio_init hands to sound_state; kept here so a second call
// (tests) replaces them instead of leaking.
static int16_t* placeholder_block;
static int16_t* fm_left_buf;
static int16_t* fm_right_buf;
static int16_t* psg_frame_buf;

// Set when a sample has waited a whole second for a block; cleared as soon as
// a sample fits again.
static bool audio_stalled;

static int16_t* allocate(int16_t*& slot, int32_t samples) {
  std::free(slot);
  slot = static_cast<int16_t*>(std::calloc(static_cast<size_t>(samples), sizeof(int16_t)));
  return slot;
}

int audio_init(int32_t rate) {
  SoundState& s = sound_state;
  sound_state_clear();
  audio_stalled = false;
  if (rate < SAMPLE_RATE_MIN || rate > SAMPLE_RATE_MAX) return 0;

  s.samples_per_frame = rate / vdp_rate;
  s.sample_rate = rate;
  const int32_t spf = s.samples_per_frame;
  bool ok = allocate(placeholder_block, spf * 2) != nullptr;
  ok = allocate(fm_left_buf, spf) != nullptr && ok;
  ok = allocate(fm_right_buf, spf) != nullptr && ok;
  ok = allocate(psg_frame_buf, spf) != nullptr && ok;
  s.out_buffer.store(placeholder_block, std::memory_order_relaxed);
  s.fm_left = fm_left_buf;
  s.fm_right = fm_right_buf;
  s.psg_buf = psg_frame_buf;
  if (ok) {
    sn76489_init(PSG_CLOCK, PSG_GAIN, rate);
    // No timer or interrupt callbacks: the program keeps its own FM timers.
    ok = ym2612_init(1, FM_CLOCK, rate, nullptr, nullptr) == 0;
  }
  if (!ok) {
    std::fputs("Error allocating sound buffers.\nSound disabled.\n", stderr);
    return 0;
  }
  s.enabled = 1;
  for (int i = 0; i < SOUND_LINES_PER_FRAME; ++i)
    sound_line_pos[i] = i * spf / SOUND_LINES_PER_FRAME;
  return 0;
}

void audio_callback(void* /*user*/, uint8_t* block, int length) {
  SoundState& s = sound_state;
  // Address, then position, then capacity: a mix that sees the capacity
  // (acquire) also sees the block it belongs to.
  s.out_buffer.store(reinterpret_cast<int16_t*>(block), std::memory_order_relaxed);
  s.out_pos.store(0, std::memory_order_relaxed);
  s.out_capacity.store(length / 4, std::memory_order_release);
}

static int16_t saturate(int32_t v) {
  return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// Stores one stereo frame at the next free position. False when the block
// is full.
static bool mix_store(int16_t left, int16_t right) {
  SoundState& s = sound_state;
  int32_t capacity = s.out_capacity.load(std::memory_order_acquire);
  int32_t p = s.out_pos.load(std::memory_order_relaxed);
  if (p >= capacity) return false;
  s.out_pos.store(p + 1, std::memory_order_relaxed);
  int16_t* out = s.out_buffer.load(std::memory_order_relaxed);
  // The device may start playing this block while we write it.
  std::atomic_ref<int16_t>(out[p * 2]).store(left, std::memory_order_relaxed);
  std::atomic_ref<int16_t>(out[p * 2 + 1]).store(right, std::memory_order_relaxed);
  return true;
}

void audio_frame_mix() {
  SoundState& s = sound_state;
  const int32_t spf = s.samples_per_frame;
  int16_t* fm_buffers[2] = {s.fm_left + s.fm_pos, s.fm_right + s.fm_pos};
  ym2612_update(0, fm_buffers, spf - s.fm_pos);
  sn76489_update(0, s.psg_buf + s.psg_pos, spf - s.psg_pos);

  for (int32_t i = 0; i < spf; ++i) {
    // The PSG is unipolar (0 to 32767): half of it rides on both channels.
    int32_t h = s.psg_buf[i] / 2;
    int16_t left = saturate(s.fm_left[i] + h);
    int16_t right = saturate(s.fm_right[i] + h);
    if (mix_store(left, right)) {
      audio_stalled = false;
      continue;
    }
    if (audio_stalled) {
      audio_delay_ms(1);  // still no block: pace and drop
      continue;
    }
    int32_t waited = 0;
    bool stored = false;
    while (!stored && waited < STALL_LIMIT_MS) {
      audio_delay_ms(1);
      ++waited;
      stored = mix_store(left, right);
    }
    if (!stored) {
      audio_stalled = true;
      return;  // a second without a block: drop the rest of this frame
    }
  }
}
