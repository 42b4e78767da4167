/*
 * Holds the one shared surface description; attaching stores the caller's pointer without copying
 * the pixels, so that memory must outlive its use.
 */
#include "video/bitmap.h"

Bitmap bitmap;

void bitmap_attach(uint8_t* pixels) {
  bitmap = Bitmap{};
  bitmap.pixels = pixels;
  bitmap.width = BITMAP_SURFACE_WIDTH;
  bitmap.height = BITMAP_SURFACE_HEIGHT;
  bitmap.depth = 16;
  bitmap.pitch = BITMAP_SURFACE_WIDTH * 2;
  bitmap.bytes_per_pixel = 2;
  bitmap.use_palette = 1;
  bitmap.viewport.x = 32;
  bitmap.viewport.y = 0;
  bitmap.viewport.w = 256;
  bitmap.viewport.h = 224;
}
