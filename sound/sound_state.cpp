// The sound record shared by the chips' ports, the frame step and the audio
// path, and the two clears that machine init and system reset apply to it.
#include "sound/sound.h"

#include <algorithm>
#include <atomic>

SoundState sound_state;
int32_t sound_line_pos[SOUND_LINES_PER_FRAME];

void sound_state_clear() {
  SoundState& s = sound_state;
  s.sample_rate = 0;
  s.enabled = 0;
  s.samples_per_frame = 0;
  s.out_capacity.store(0, std::memory_order_release);
  s.out_pos.store(0, std::memory_order_relaxed);
  s.out_buffer.store(nullptr, std::memory_order_relaxed);
  s.fm_target = 0;
  s.fm_pos = 0;
  s.fm_left = nullptr;
  s.fm_right = nullptr;
  s.psg_target = 0;
  s.psg_pos = 0;
  s.psg_buf = nullptr;
}

void sound_clear_buffers() {
  SoundState& s = sound_state;
  int32_t frames = s.samples_per_frame;
  // Until the first block arrives out_buffer is the placeholder of one
  // frame; afterwards it is a device block, which may in principle be
  // smaller than a frame, so never clear past its end.
  int32_t capacity = s.out_capacity.load(std::memory_order_acquire);
  if (capacity > 0) frames = std::min(frames, capacity);
  int16_t* out = s.out_buffer.load(std::memory_order_relaxed);
  if (out != nullptr) {
    // The block may be handed to the device while we clear it: store through
    // atomic references so the device's copy never races with us.
    for (int32_t i = 0; i < frames * 2; ++i)
      std::atomic_ref<int16_t>(out[i]).store(0, std::memory_order_relaxed);
  }
  for (int32_t i = 0; i < s.samples_per_frame; ++i) {
    if (s.fm_left) s.fm_left[i] = 0;
    if (s.fm_right) s.fm_right[i] = 0;
    if (s.psg_buf) s.psg_buf[i] = 0;
  }
}
