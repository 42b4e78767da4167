// The toolbar and the stylus.
//
// Three places of the 320x240 landscape screen take the stylus: six tap
// zones over the picture hold pad buttons by the configured masks; the
// collapsed bar in the bottom 16 rows holds Start, Mode, A, B and C and
// offers quit, reset, the panel and the state slots; the panel opens upward
// from the bottom edge, keeps the emulation paused while it is open and
// offers the slots, reset, quit, the CPU kits, the frame skip and saving the
// options. The look and the meaning of every pixel come from "qvlpc.dat"
// (its layout and the button codes are in toolbar_layout.h).
#pragma once

#include <SDL.h>

#include <cstdint>

#include "frontend/toolbar_layout.h"

inline constexpr int32_t TAPZONE_COUNT = 6;
// The landscape screen row at which the bar starts.
inline constexpr int32_t TOOLBAR_BAR_Y = 224;

extern int32_t toolbar_rows;                                      // N
extern uint16_t toolbar_art[TOOLBAR_MAX_ROWS * TOOLBAR_WIDTH];    // as read
extern uint8_t toolbar_tapmap[TOOLBAR_MAX_ROWS * TOOLBAR_WIDTH];  // a ToolbarCode per art pixel
extern uint16_t toolbar_panel[TOOLBAR_MAX_ROWS * TOOLBAR_WIDTH];  // the art with highlights and digit
extern uint16_t toolbar_slot_used[5];  // slot k + 1 held a file with the state magic, as last probed
extern uint8_t toolbar_expanded;       // 1 while the panel is open
extern int32_t toolbar_digit_x;        // where the frame-skip digit was last anchored;
extern int32_t toolbar_digit_y;        // -1 when the panel has no anchor

// Reads the toolbar file. 0, or -1 (with the cause on stderr) when it cannot
// be read, its row count lies outside 16 to 240, or it is shorter than its
// row count says.
int32_t toolbar_load(const char* path);

// One stylus press (pressed 1) or release (0) at landscape coordinates.
void stylus_input(uint16_t x, uint16_t y, int32_t pressed);
void toolbar_bar_tap(const SDL_MouseButtonEvent* event, int32_t pressed);
void toolbar_panel_tap(const SDL_MouseButtonEvent* event, int32_t pressed);

void toolbar_open_panel();
void toolbar_close_panel();
// Rebuilds toolbar_panel; a nonzero probe first looks which slots hold a state.
void toolbar_compose_panel(int32_t probe);
// Shows the bar or the open panel, whichever is current, through the SDL
// screen surface.
void toolbar_redraw();
