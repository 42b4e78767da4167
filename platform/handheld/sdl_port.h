// The front-end's SDL header: SDL 1.2 as the handheld's port offers it.
//
// The front-end includes this instead of <SDL.h> and calls SDL as it would
// on the handheld (SDL_SetVideoMode (240, 320, 16, SDL_FULLSCREEN), flips,
// rectangle updates, event polls); the macros below send the calls in which
// the handheld's port differs from a desktop's to the platform layer, in the
// spirit of SDL's own "#define main SDL_main". The rest (the emulation
// surface, SDL_Delay, SDL_GetError, audio) is SDL's own.
#pragma once

#include <SDL.h>

#include "platform/handheld/handheld.h"

#define SDL_SetVideoMode handheld_set_video_mode
#define SDL_Flip handheld_flip
#define SDL_UpdateRect handheld_update_rect
#define SDL_PollEvent handheld_poll_event
#define SDL_FreeSurface handheld_free_surface
#define SDL_Quit handheld_quit
