// The panel and its window: the screen surfaces that mode sets hand out, the
// copies from them into the panel (upright, or turned by the same mapping as
// the front-end's picture copy), GAPI's direct access, and the panel's
// presentation in an ordinary desktop window at twice its size.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/handheld/handheld_internal.h"
#include "video/png_write.h"

namespace {

// RGB565, the panel's and the screen surfaces' pixel format.
constexpr Uint32 RED_MASK = 0xF800, GREEN_MASK = 0x07E0, BLUE_MASK = 0x001F;

}  // namespace

uint16_t handheld_panel[DEVICE_FB_PIXELS];

// SDL's own screen (the desktop window) and the panel doubled in size, in
// the panel's format, which SDL converts to whatever the window holds.
static SDL_Surface* window;
static SDL_Surface* window_image;
// One screen surface for each shape, made at its first mode set and kept
// until handheld_quit; current_screen is the one the last mode set returned.
static SDL_Surface* portrait_screen;
static SDL_Surface* landscape_screen;
static SDL_Surface* current_screen;
static HandheldTurn current_turn = HANDHELD_UPRIGHT;

static SDL_Surface* create_rgb565(int32_t width, int32_t height) {
  return SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 16, RED_MASK, GREEN_MASK, BLUE_MASK, 0);
}

bool handheld_open_window() {
  if (window != nullptr) return true;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) return false;
  // A window, never the full screen: a full-screen mode would take over the
  // whole desktop, where on the handheld it only hides the task bar.
  SDL_Surface* opened = SDL_SetVideoMode(HANDHELD_WINDOW_WIDTH, HANDHELD_WINDOW_HEIGHT, 16, SDL_SWSURFACE);
  if (opened == nullptr) return false;
  window_image = create_rgb565(HANDHELD_WINDOW_WIDTH, HANDHELD_WINDOW_HEIGHT);
  if (window_image == nullptr) return false;
  window = opened;
  SDL_WM_SetCaption("QvlPC", "QvlPC");
  return true;
}

void handheld_present() {
  static_assert(HANDHELD_WINDOW_SCALE == 2, "each panel pixel is written twice across and twice down");
  if (window == nullptr) return;
  auto* out = static_cast<uint16_t*>(window_image->pixels);
  const int32_t out_pitch = window_image->pitch / 2;
  for (int32_t y = 0; y < DEVICE_FB_HEIGHT; ++y) {
    const uint16_t* in = handheld_panel + y * DEVICE_FB_WIDTH;
    uint16_t* row = out + y * HANDHELD_WINDOW_SCALE * out_pitch;
    for (int32_t x = 0; x < DEVICE_FB_WIDTH; ++x) row[2 * x] = row[2 * x + 1] = in[x];
    std::memcpy(row + out_pitch, row, HANDHELD_WINDOW_WIDTH * sizeof *row);
  }
  SDL_BlitSurface(window_image, nullptr, window, nullptr);
  SDL_UpdateRect(window, 0, 0, 0, 0);
}

HandheldTurn handheld_current_turn() { return current_turn; }

SDL_Surface* handheld_set_video_mode(int width, int height, int bpp, Uint32 flags) {
  SDL_Surface** screen;
  HandheldTurn turn;
  if (bpp == 16 && width == DEVICE_FB_WIDTH && height == DEVICE_FB_HEIGHT) {
    screen = &portrait_screen;
    turn = HANDHELD_UPRIGHT;
  } else if (bpp == 16 && width == SCREEN_WIDTH && height == SCREEN_HEIGHT) {
    screen = &landscape_screen;
    turn = (flags & VIDEO_ROTATE_RIGHT) != 0 ? HANDHELD_TURN_RIGHT : HANDHELD_TURN_LEFT;
  } else {
    SDL_SetError("the handheld has no %dx%d mode at %d bits", width, height, bpp);
    return nullptr;
  }
  if (!handheld_open_window()) return nullptr;
  if (*screen == nullptr) {
    *screen = create_rgb565(width, height);
    if (*screen == nullptr) return nullptr;
  }
  // The program writes whole rows at the handheld's row step.
  if ((*screen)->pitch != width * 2) {
    SDL_SetError("a %dx%d surface came with rows of %d bytes", width, height, (*screen)->pitch);
    return nullptr;
  }
  std::memset((*screen)->pixels, 0, static_cast<size_t>((*screen)->pitch) * height);
  current_screen = *screen;
  current_turn = turn;
  // A new mode starts on a black display.
  std::memset(handheld_panel, 0, sizeof handheld_panel);
  handheld_present();
  return current_screen;
}

// Copies columns x0..x1-1 of rows y0..y1-1 of the current screen surface
// into the panel as the current mode shows them.
static void copy_to_panel(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const auto* pixels = static_cast<const uint16_t*>(current_screen->pixels);
  const int32_t pitch = current_screen->pitch / 2;
  if (current_turn == HANDHELD_UPRIGHT) {
    for (int32_t y = y0; y < y1; ++y)
      std::memcpy(handheld_panel + y * DEVICE_FB_WIDTH + x0, pixels + y * pitch + x0, (x1 - x0) * sizeof *pixels);
    return;
  }
  const bool right = current_turn == HANDHELD_TURN_RIGHT;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) handheld_panel[display_panel_index(x, y, right)] = pixels[y * pitch + x];
}

int handheld_flip(SDL_Surface* screen) {
  if (screen == nullptr || screen != current_screen) {
    SDL_SetError("only the current screen surface can be flipped");
    return -1;
  }
  copy_to_panel(0, 0, screen->w, screen->h);
  handheld_present();
  return 0;
}

void handheld_update_rect(SDL_Surface* screen, Sint32 x, Sint32 y, Uint32 w, Uint32 h) {
  if (screen == nullptr || screen != current_screen) return;
  if (x == 0 && y == 0 && w == 0 && h == 0) {
    w = static_cast<Uint32>(screen->w);
    h = static_cast<Uint32>(screen->h);
  }
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{x} + w, screen->w);
  const int64_t y1 = std::min<int64_t>(int64_t{y} + h, screen->h);
  if (x0 >= x1 || y0 >= y1) return;
  copy_to_panel(static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1), static_cast<int32_t>(y1));
  handheld_present();
}

void handheld_free_surface(SDL_Surface* surface) {
  if (surface == nullptr || surface == portrait_screen || surface == landscape_screen || surface == window ||
      surface == window_image)
    return;
  SDL_FreeSurface(surface);
}

uint16_t* handheld_begin_draw() { return current_screen != nullptr ? handheld_panel : nullptr; }

void handheld_end_draw() { handheld_present(); }

int handheld_write_panel_png(const char* path) {
  return png_write_rgb565(path, handheld_panel, DEVICE_FB_WIDTH, DEVICE_FB_HEIGHT, DEVICE_FB_WIDTH) ? 0 : -1;
}

void handheld_quit() {
  if (const char* path = std::getenv("QVLPC_QUIT_PNG"); path != nullptr && *path != '\0')
    if (handheld_write_panel_png(path) != 0) std::fprintf(stderr, "qvlpc: cannot write %s\n", path);
  for (SDL_Surface* s : {portrait_screen, landscape_screen, window_image})
    if (s != nullptr) SDL_FreeSurface(s);
  portrait_screen = landscape_screen = window_image = current_screen = window = nullptr;
  current_turn = HANDHELD_UPRIGHT;
  std::memset(handheld_panel, 0, sizeof handheld_panel);
  SDL_Quit();
}
