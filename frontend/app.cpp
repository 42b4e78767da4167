// The application's shared state and its pause pair (see app.h). The pause
// flag and the audio device's pause state always change together, so the
// audio thread never runs its callback while the emulation stands still.
#include "frontend/app.h"

#include "platform/handheld/sdl_port.h"

int32_t emu_running = 1;
int32_t emu_paused = 0;
int32_t frame_skip_counter = 0;
SDL_Surface* screen = nullptr;
SDL_Surface* bitmap_surface = nullptr;

void emu_pause() {
  emu_paused = 1;
  SDL_PauseAudio(1);
}

void emu_resume() {
  emu_paused = 0;
  SDL_PauseAudio(0);
}

void hook_after_logo() {}
void hook_at_exit() {}
