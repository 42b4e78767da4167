// What the platform layer's files share among themselves: the panel, the
// window that shows it, and the raw event source that the event poll and the
// file chooser both read.
#pragma once

#include "frontend/display_map.h"
#include "platform/handheld/handheld.h"

// The panel's pixels, RGB565, row-major, 240 a row.
extern uint16_t handheld_panel[DEVICE_FB_PIXELS];

// The desktop window shows each panel pixel as a square of 2x2.
inline constexpr int32_t HANDHELD_WINDOW_SCALE = 2;
inline constexpr int32_t HANDHELD_WINDOW_WIDTH = DEVICE_FB_WIDTH * HANDHELD_WINDOW_SCALE;
inline constexpr int32_t HANDHELD_WINDOW_HEIGHT = DEVICE_FB_HEIGHT * HANDHELD_WINDOW_SCALE;

// Opens the desktop window (SDL's video first) unless it is open. False,
// with the cause for SDL_GetError, when it cannot be had.
bool handheld_open_window();

// Shows the panel in the window, upright at twice its size; nothing while
// the window is not open.
void handheld_present();

// How the current screen mode lies on the panel.
HandheldTurn handheld_current_turn();

// The next event as it comes, before any translation: the script's for the
// current round, then SDL's. 0 when there is none, which ends the round.
int handheld_next_event(SDL_Event* event);
