// Display output: the turned, shadow-compared copy of the picture into the
// frame buffer, the full clear, and the re-centring after a size change.
#include "frontend/display.h"

#include <algorithm>
#include <cstring>

#include "frontend/options.h"
#include "frontend/toolbar.h"
#include "video/bitmap.h"

// How far ahead of the pixel being copied the source is fetched, in pixels.
static constexpr int32_t PREFETCH_AHEAD = 48;

uint16_t fb_shadow[DEVICE_FB_PIXELS];

// The start-up sets these again before the first frame; a 256x224 picture
// is what the machine shows after its reset.
SDL_Rect blit_src_rect = {32, 0, 256, 224};
SDL_Rect blit_dst_rect = {32, 0, 256, 224};

uint16_t* gapi_begin_draw() { return handheld_begin_draw(); }

void gapi_end_draw() { handheld_end_draw(); }

void display_clear() {
  if (uint16_t* fb = gapi_begin_draw()) {
    std::memset(fb, 0, DEVICE_FB_PIXELS * sizeof *fb);
    gapi_end_draw();
  }
  std::memset(fb_shadow, 0, sizeof fb_shadow);
}

void display_recentre() {
  // The viewport also comes back from save-state files, so its size is held
  // to what the landscape screen can show.
  const auto w = static_cast<Uint16>(std::clamp(bitmap.viewport.w, int32_t{0}, SCREEN_WIDTH));
  const auto h = static_cast<Uint16>(std::clamp(bitmap.viewport.h, int32_t{0}, SCREEN_HEIGHT));
  blit_src_rect.w = blit_dst_rect.w = w;
  blit_src_rect.h = blit_dst_rect.h = h;
  blit_dst_rect.x = static_cast<Sint16>((SCREEN_WIDTH - w) >> 1);
  bitmap.viewport.size_changed = 0;
  display_clear();
  toolbar_redraw();
}

void display_blit() {
  uint16_t* fb = gapi_begin_draw();
  if (fb == nullptr) return;
  // Both rectangles are kept inside the screen and the bitmap, so no write
  // can leave the frame buffer whatever they were set to.
  const int32_t sx = blit_src_rect.x, sy = blit_src_rect.y;
  const int32_t dx = blit_dst_rect.x, dy = blit_dst_rect.y;
  const int32_t row_pixels = bitmap.pitch / 2;
  const int32_t w = std::min({int32_t{blit_dst_rect.w}, SCREEN_WIDTH - dx, bitmap.width - sx});
  const int32_t h = std::min({int32_t{blit_dst_rect.h}, SCREEN_HEIGHT - dy, bitmap.height - sy});
  if (bitmap.pixels == nullptr || sx < 0 || sy < 0 || dx < 0 || dy < 0 || w <= 0 || h <= 0) {
    gapi_end_draw();
    return;
  }
  const bool right = opt_rotate_right != 0;
  // One landscape column on is one panel row away; one landscape row on is
  // one panel pixel.
  const int32_t column_step = right ? DEVICE_FB_WIDTH : -DEVICE_FB_WIDTH;
  const auto* pixels = reinterpret_cast<const uint16_t*>(bitmap.pixels);
  for (int32_t r = 0; r < h; ++r) {
    const uint16_t* src = pixels + (sy + r) * row_pixels + sx;
    int32_t k = display_panel_index(dx, dy + r, right);
    const auto copy = [&](int32_t c) {
      const uint16_t p = src[c];
      if (fb_shadow[k] != p) {
        fb[k] = p;
        fb_shadow[k] = p;
      }
      k += column_step;
    };
    // The row's first 0, 32 and 64 bytes are fetched before the walk and
    // then 96 bytes ahead of each pixel, as long as that stays inside the
    // bitmap's row; for the 1024-pixel bitmap that is the whole walk.
    const int32_t prefetch_end = std::clamp(row_pixels - sx - PREFETCH_AHEAD, int32_t{0}, w);
    if (prefetch_end > 0) {
      __builtin_prefetch(src);
      __builtin_prefetch(src + 16);
      __builtin_prefetch(src + 32);
    }
    int32_t c = 0;
    for (; c < prefetch_end; ++c) {
      __builtin_prefetch(src + c + PREFETCH_AHEAD);
      copy(c);
    }
    for (; c < w; ++c) copy(c);
  }
  gapi_end_draw();
}
