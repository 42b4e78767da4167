// How the 320x240 landscape screen lies on the handheld's 240x320 portrait
// panel. The picture copy, the platform layer's landscape screen updates and
// its stylus translation all use this one mapping, so the picture, the
// toolbar and the stylus line up for either turn.
//
// With the rotation clear, landscape (0, 0) is the panel's bottom-left corner
// and landscape x runs up the panel; with it set, (0, 0) is the top-right
// corner and x runs down. Needs no SDL, so the platform layer can include it.
#pragma once

#include <cstdint>

// The panel: RGB565 pixels, row 0 at the top, 480 bytes from row to row.
inline constexpr int32_t DEVICE_FB_WIDTH = 240;
inline constexpr int32_t DEVICE_FB_HEIGHT = 320;
inline constexpr int32_t DEVICE_FB_PIXELS = DEVICE_FB_WIDTH * DEVICE_FB_HEIGHT;

// The landscape screen the front-end draws on, y down.
inline constexpr int32_t SCREEN_WIDTH = 320;
inline constexpr int32_t SCREEN_HEIGHT = 240;

// The panel pixel (row-major, 240 a row) that shows landscape (x, y), for
// x in 0-319 and y in 0-239.
constexpr int32_t display_panel_index(int32_t x, int32_t y, bool rotate_right) {
  return rotate_right ? x * DEVICE_FB_WIDTH + (DEVICE_FB_WIDTH - 1 - y)
                      : (DEVICE_FB_HEIGHT - 1 - x) * DEVICE_FB_WIDTH + y;
}
