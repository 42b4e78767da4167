// The two-block device stand-in between SDL's audio callback and
// audio_callback (see audio_device.h).
#include "sound/audio_device.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "sound/sound.h"

AudioDevice audio_device;

static constexpr int32_t BYTES_PER_FRAME = 4;  // 16-bit left and right

int32_t audio_device_block_frames(int32_t rate, int32_t request_frames) {
  int32_t quarter = rate / 4;
  if (request_frames >= quarter) return request_frames;
  return (quarter + 3) & ~3;
}

// The main thread may still be writing into a block we clear or read (the
// mix read its address just before the switch): every sample goes through an
// atomic reference, so neither side races.
static void clear_block(int16_t* block, int32_t frames) {
  for (int32_t i = 0; i < frames * 2; ++i)
    std::atomic_ref<int16_t>(block[i]).store(0, std::memory_order_relaxed);
}

static void publish(int index) {
  AudioDevice& d = audio_device;
  audio_callback(nullptr, reinterpret_cast<uint8_t*>(d.blocks[index]),
                 d.block_frames * BYTES_PER_FRAME);
}

int audio_device_open(int32_t block_frames) {
  AudioDevice& d = audio_device;
  for (int16_t*& block : d.blocks) {
    std::free(block);
    block = nullptr;
  }
  d.block_frames = block_frames > 0 ? block_frames : 0;
  d.playing = 0;
  d.play_frame = 0;
  if (d.block_frames == 0) return 0;
  for (int16_t*& block : d.blocks) {
    block = static_cast<int16_t*>(std::calloc(static_cast<size_t>(d.block_frames) * 2, sizeof(int16_t)));
    if (block == nullptr) return -1;
  }
  return 0;
}

void audio_device_start() {
  AudioDevice& d = audio_device;
  d.playing = 0;
  d.play_frame = 0;
  if (d.block_frames > 0) publish(1);
}

void audio_device_consume(uint8_t* stream, int32_t length) {
  AudioDevice& d = audio_device;
  int32_t frames = length / BYTES_PER_FRAME;
  if (d.block_frames == 0) {
    std::memset(stream, 0, static_cast<size_t>(length));
    return;
  }
  while (frames > 0) {
    int32_t n = d.block_frames - d.play_frame;
    if (n > frames) n = frames;
    int16_t* from = d.blocks[d.playing] + d.play_frame * 2;
    for (int32_t i = 0; i < n * 2; ++i) {
      int16_t v = std::atomic_ref<int16_t>(from[i]).load(std::memory_order_relaxed);
      std::memcpy(stream, &v, sizeof v);
      stream += sizeof v;
    }
    frames -= n;
    d.play_frame += n;
    if (d.play_frame == d.block_frames) {
      // The played block goes back to the mix, silent, queued behind the
      // other one, which plays next.
      int played = d.playing;
      d.playing ^= 1;
      d.play_frame = 0;
      clear_block(d.blocks[played], d.block_frames);
      publish(played);
    }
  }
  // A length that is not whole frames ends in silence.
  std::memset(stream, 0, static_cast<size_t>(length % BYTES_PER_FRAME));
}
