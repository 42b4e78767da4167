// The application's outermost control: start-up, the event and frame loop,
// pause and exit. The platform's start-up calls qvlpc_main with the program's
// own directory as the current one.
#pragma once

#include <SDL.h>

#include <cstdint>

extern int32_t emu_running;         // the loop runs while nonzero
extern int32_t emu_paused;          // no frames are emulated while nonzero
extern int32_t frame_skip_counter;  // frames emulated since the last shown frame
extern SDL_Surface* screen;         // portrait at start-up, landscape from then on
extern SDL_Surface* bitmap_surface; // the 1024x512 emulation surface behind `bitmap`

// Pause and resume the emulation and the audio device together.
void emu_pause();
void emu_resume();

// Empty hooks: right after the start-up picture is shown, and after SDL_Quit.
void hook_after_logo();
void hook_at_exit();

// The program: 0 after an orderly end; exits with status 1 when no cartridge
// was chosen or it could not be loaded, or the display cannot be set up.
int qvlpc_main();
