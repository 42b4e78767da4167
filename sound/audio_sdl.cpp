// The SDL side of the audio path: opening the device and the millisecond
// sleep that paces the mix. Everything SDL-specific in the sound subsystem
// lives here; the device's blocks are managed by audio_device.cpp.
#include <SDL.h>

#include <cstdio>

#include "sound/audio_device.h"
#include "sound/sound.h"

static void sdl_delay(uint32_t ms) { SDL_Delay(ms); }

void (*audio_delay_ms)(uint32_t ms) = sdl_delay;

static void sdl_audio_callback(void* /*user*/, Uint8* stream, int len) {
  audio_device_consume(stream, len);
}

int audio_start() {
  SoundState& s = sound_state;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == -1) {
    std::fputs("SDL_InitSubSystem failed", stderr);
    s.enabled = 0;
    return 1;
  }
  const int32_t request = AUDIO_BLOCK_FRAMES * s.samples_per_frame;
  if (audio_device_open(audio_device_block_frames(s.sample_rate, request)) != 0) {
    std::fputs("Error allocating sound buffers.\nSound disabled.\n", stderr);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.enabled = 0;
    return 1;
  }
  SDL_AudioSpec want{};
  want.userdata = s.out_buffer.load(std::memory_order_relaxed);  // the placeholder
  want.freq = s.sample_rate;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = static_cast<Uint16>(request);
  want.callback = sdl_audio_callback;
  // Hand over the first block before SDL_OpenAudio creates the audio thread,
  // so the thread starts after everything it reads was written.
  audio_device_start();
  // No obtained-format record: SDL converts to the device's format, so the
  // stream always arrives as requested.
  if (SDL_OpenAudio(&want, nullptr) < 0) {
    std::fputs(SDL_GetError(), stderr);
    SDL_Delay(500);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.enabled = 0;
    return 1;
  }
  SDL_PauseAudio(0);
  return 0;
}
