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

// The copy walks the shown area in bands of four rows. The same column of
// four consecutive landscape rows is four neighbouring panel pixels, one
// 64-bit word of the shadow: a still picture costs one compare per four
// pixels, and a band whose four pixels all changed is written as one word,
// where a single row would touch a new piece of the shadow and of the frame
// buffer at every pixel. Rows left over after the last band go one by one.
static constexpr int32_t BAND_ROWS = 4;  // pixels in a 64-bit word

struct BlitArea {
  uint16_t* fb;
  const uint16_t* src;   // the shown area's top-left pixel in the bitmap
  int32_t row_pixels;    // bitmap pixels per row
  int32_t dx, dy;        // the shown area's place on the landscape screen
  int32_t w;
  bool right;
  int32_t column_step;   // panel pixels from one landscape column to the next
  int32_t prefetch_end;  // columns whose source lies PREFETCH_AHEAD inside the row
};

static void put_pixel(uint16_t* fb, int32_t k, uint16_t p) {
  if (fb_shadow[k] != p) {
    fb[k] = p;
    fb_shadow[k] = p;
  }
}

// 1 in the top bit of every 16-bit lane of x that is zero.
static constexpr uint64_t zero_lanes(uint64_t x) {
  constexpr uint64_t LOW = 0x0001000100010001, HIGH = 0x8000800080008000;
  return (x - LOW) & ~x & HIGH;
}

template <bool RIGHT>
static void blit_band(const BlitArea& a, int32_t r) {
  const uint16_t* s0 = a.src + r * a.row_pixels;
  const uint16_t* s1 = s0 + a.row_pixels;
  const uint16_t* s2 = s1 + a.row_pixels;
  const uint16_t* s3 = s2 + a.row_pixels;
  // The rows' first 0, 32 and 64 bytes before the walk.
  for (const uint16_t* s : {s0, s1, s2, s3}) {
    __builtin_prefetch(s);
    __builtin_prefetch(s + 16);
    __builtin_prefetch(s + 32);
  }
  // The lowest panel index of the band's pixels in the first column: row i
  // of the band lies at low + i, or at low + 3 - i when turned right.
  int32_t low = display_panel_index(a.dx, a.dy + r, RIGHT) + (RIGHT ? 1 - BAND_ROWS : 0);
  for (int32_t c = 0; c < a.w; ++c, low += a.column_step) {
    if (c < a.prefetch_end && c % 32 == 0)
      for (const uint16_t* s : {s0, s1, s2, s3}) __builtin_prefetch(s + c + PREFETCH_AHEAD);
    // The band's pixels in panel order, packed in a register (not stored
    // one by one and read back whole, which the processor cannot forward
    // from its store buffer).
    const uint64_t p0 = s0[c], p1 = s1[c], p2 = s2[c], p3 = s3[c];
    const uint64_t band = RIGHT ? p3 | p2 << 16 | p1 << 32 | p0 << 48 : p0 | p1 << 16 | p2 << 32 | p3 << 48;
    uint64_t shadow;
    std::memcpy(&shadow, &fb_shadow[low], sizeof shadow);
    const uint64_t changed = band ^ shadow;
    if (changed == 0) continue;
    if (zero_lanes(changed) == 0) {
      std::memcpy(&a.fb[low], &band, sizeof band);
      std::memcpy(&fb_shadow[low], &band, sizeof band);
      continue;
    }
    for (int32_t i = 0; i < BAND_ROWS; ++i) put_pixel(a.fb, low + i, static_cast<uint16_t>(band >> (16 * i)));
  }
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
  const BlitArea a = {fb,
                      reinterpret_cast<const uint16_t*>(bitmap.pixels) + sy * row_pixels + sx,
                      row_pixels,
                      dx,
                      dy,
                      w,
                      right,
                      right ? DEVICE_FB_WIDTH : -DEVICE_FB_WIDTH,
                      std::clamp(row_pixels - sx - PREFETCH_AHEAD, int32_t{0}, w)};
  int32_t r = 0;
  for (; r + BAND_ROWS <= h; r += BAND_ROWS) right ? blit_band<true>(a, r) : blit_band<false>(a, r);
  for (; r < h; ++r) {
    const uint16_t* src = a.src + r * row_pixels;
    int32_t k = display_panel_index(dx, dy + r, right);
    for (int32_t c = 0; c < w; ++c, k += a.column_step) put_pixel(fb, k, src[c]);
  }
  gapi_end_draw();
}
