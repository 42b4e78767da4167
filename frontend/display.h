// Display output: the shown part of the emulation bitmap is copied, turned a
// quarter turn (display_map.h), straight into the handheld's portrait frame
// buffer. The copy keeps a shadow of every pixel it last wrote and writes
// only the pixels that changed, so a still picture costs no writes to
// display memory.
//
// The frame buffer is had through gapi_begin_draw and given back with
// gapi_end_draw; what is written in between is shown. The toolbar does not
// go through here: it is drawn through the SDL screen surface, which the
// platform shows turned the same way.
#pragma once

#include <cstdint>

#include "frontend/display_map.h"
#include "platform/handheld/sdl_port.h"

// The picture pixels last written to the frame buffer, in the panel's own
// layout, so one index serves both. Zeroed by display_clear.
extern uint16_t fb_shadow[DEVICE_FB_PIXELS];

// The shown part of the bitmap (x 32, y 0, the viewport's size) and where it
// lands on the landscape screen (the same size, centred across, y 0). Set
// at start-up and changed only by display_recentre.
extern SDL_Rect blit_src_rect;
extern SDL_Rect blit_dst_rect;

// The frame buffer: 240x320 RGB565, 480 bytes a row; null while the display
// is not set up. Valid until gapi_end_draw, which shows what was written.
uint16_t* gapi_begin_draw();
void gapi_end_draw();

// Sets every pixel of the frame buffer (the toolbar's too) and every entry of
// fb_shadow to 0.
void display_clear();

// Takes the viewport's new size from bitmap into both rectangles (at most
// the landscape screen's 320x240), centres the picture across, clears
// size_changed and the display, and redraws the toolbar.
void display_recentre();

// Copies the shown area of bitmap to the frame buffer, turned by
// opt_rotate_right, writing only the pixels that differ from fb_shadow.
void display_blit();
