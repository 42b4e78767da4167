// The frame-buffer description shared by the front-end and the VDP. The
// front-end fills it (a 1024x512 16-bit surface); the renderer draws each
// line into it and the VDP changes the viewport size when the display mode
// changes.
#pragma once

#include <cstdint>

struct Bitmap {
  uint8_t* pixels;          // first byte of the surface
  int32_t width;            // pixels per row of the surface
  int32_t height;           // rows of the surface
  int32_t depth;            // 8, 15, 16 or 32
  int32_t pitch;            // bytes per row
  int32_t bytes_per_pixel;
  int32_t use_palette;      // render pixel codes and convert them through the palette tables
  struct {
    int32_t x, y;           // top-left of the console picture in the surface
    int32_t w, h;           // 256 or 320 by 224 or 240
    int32_t prev_w, prev_h;
    int32_t size_changed;   // set by the VDP, cleared by the front-end after re-centring
  } viewport;
};

extern Bitmap bitmap;

// The emulation surface's size as the front-end makes it: 1024 x 512 pixels
// of 16 bits.
inline constexpr int32_t BITMAP_SURFACE_WIDTH = 1024;
inline constexpr int32_t BITMAP_SURFACE_HEIGHT = 512;

// Fills bitmap for such a surface at pixels, as the front-end does at
// start-up: 16 bits, a pitch of 2048 bytes, palette conversion on, the
// viewport at (32, 0) 256 x 224, no size change pending.
void bitmap_attach(uint8_t* pixels);
