// Sound: the FM synthesiser and the PSG, their ports and the program's FM
// timers, and the audio path that mixes each frame into the device block.
#pragma once

#include <cstdint>

// The sound record. The audio callback (on SDL's audio thread) publishes a
// block through out_buffer, out_pos and out_capacity; everything else is the
// main thread's. Sample buffers are host pointers.
struct SoundState {
  int32_t sample_rate;        // Hz
  int32_t enabled;            // 1 when sound is running
  int32_t samples_per_frame;  // sample_rate / vdp_rate
  int32_t out_capacity;       // stereo frames in the published audio block
  int32_t out_pos;            // next stereo frame to write
  int16_t* out_buffer;        // interleaved left/right
  int32_t fm_target;          // FM sample the current line renders up to
  int32_t fm_pos;             // FM samples already rendered this frame
  int16_t* fm_left;
  int16_t* fm_right;
  int32_t psg_target;
  int32_t psg_pos;
  int16_t* psg_buf;           // mono
};

extern SoundState sound_state;
