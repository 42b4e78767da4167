// The toolbar file "qvlpc.dat" and the button layout of the one the build
// makes.
//
// The file holds N (a 32-bit little-endian row count), N rows of 320 RGB565
// art pixels and then N rows of 320 one-byte button codes, the code of every
// art pixel. Art rows 0 to 15 are the bar, shown at the bottom of the
// landscape screen (rows 224 to 239); rows 16 to N - 1 are the panel, which
// opens over the bar against the bottom edge (screen rows 256 - N to 239).
// The panel's top 17 rows close it on any tap; the selected buttons and the
// frame-skip digit are drawn from row 32 on.
//
// TOOLBAR_BUTTONS is where the build's tool (tools/mkdata.cpp) draws each
// button and writes its code; the tests tap buttons by it.
#pragma once

#include <cstdint>
#include <string_view>

// The byte of the tap map.
enum ToolbarCode : uint8_t {
  TOOLBAR_NONE = 0,
  TOOLBAR_PAD_START = 1,
  TOOLBAR_PAD_MODE = 2,
  TOOLBAR_PAD_A = 3,
  TOOLBAR_PAD_B = 4,
  TOOLBAR_PAD_C = 5,
  TOOLBAR_QUIT = 6,
  TOOLBAR_RESET = 7,
  TOOLBAR_PANEL = 8,
  TOOLBAR_SAVE_SLOT = 11,  // 11 to 15: slots 1 to 5
  TOOLBAR_LOAD_SLOT = 21,  // 21 to 25: slots 1 to 5
  TOOLBAR_Z80_OFF = 30,
  TOOLBAR_Z80_MAME = 31,
  TOOLBAR_Z80_DRZ80 = 32,
  TOOLBAR_68K_MUSASHI = 33,
  TOOLBAR_68K_CYCLONE = 34,
  TOOLBAR_FRAMESKIP_UP = 35,
  TOOLBAR_FRAMESKIP_DOWN = 36,
  TOOLBAR_SAVE_OPTIONS = 37,
  TOOLBAR_FRAMESKIP_DIGIT = 38,
};

inline constexpr int32_t TOOLBAR_WIDTH = 320;
inline constexpr int32_t TOOLBAR_BAR_ROWS = 16;
inline constexpr int32_t TOOLBAR_CLOSE_ROWS = 17;
inline constexpr int32_t TOOLBAR_HIGHLIGHT_FIRST_ROW = 32;
inline constexpr int32_t TOOLBAR_MAX_ROWS = 240;

// N of the file the build makes: the bar, the close rows and five lines of
// buttons.
inline constexpr int32_t TOOLBAR_FILE_ROWS = 128;

// A button of that file: a rectangle of art pixels that all carry code. y is
// the art row (below 16: the bar). The label is drawn centred on it.
struct ToolbarButton {
  std::string_view name;
  uint8_t code;
  int16_t x, y, w, h;
  std::string_view label;
};

inline constexpr ToolbarButton TOOLBAR_BUTTONS[] = {
    // The bar: pad Start, Mode, A, B, C, the save and load slots, reset,
    // the panel (the font's code 0xF0, three bars) and quit.
    {"bar_start", TOOLBAR_PAD_START, 1, 2, 20, 13, "St"},
    {"bar_mode", TOOLBAR_PAD_MODE, 22, 2, 20, 13, "Md"},
    {"bar_a", TOOLBAR_PAD_A, 43, 2, 12, 13, "A"},
    {"bar_b", TOOLBAR_PAD_B, 56, 2, 12, 13, "B"},
    {"bar_c", TOOLBAR_PAD_C, 69, 2, 12, 13, "C"},
    {"bar_save1", TOOLBAR_SAVE_SLOT + 0, 84, 2, 18, 13, "S1"},
    {"bar_save2", TOOLBAR_SAVE_SLOT + 1, 103, 2, 18, 13, "S2"},
    {"bar_save3", TOOLBAR_SAVE_SLOT + 2, 122, 2, 18, 13, "S3"},
    {"bar_save4", TOOLBAR_SAVE_SLOT + 3, 141, 2, 18, 13, "S4"},
    {"bar_save5", TOOLBAR_SAVE_SLOT + 4, 160, 2, 18, 13, "S5"},
    {"bar_load1", TOOLBAR_LOAD_SLOT + 0, 181, 2, 18, 13, "L1"},
    {"bar_load2", TOOLBAR_LOAD_SLOT + 1, 200, 2, 18, 13, "L2"},
    {"bar_load3", TOOLBAR_LOAD_SLOT + 2, 219, 2, 18, 13, "L3"},
    {"bar_load4", TOOLBAR_LOAD_SLOT + 3, 238, 2, 18, 13, "L4"},
    {"bar_load5", TOOLBAR_LOAD_SLOT + 4, 257, 2, 18, 13, "L5"},
    {"bar_reset", TOOLBAR_RESET, 278, 2, 13, 13, "R"},
    {"bar_panel", TOOLBAR_PANEL, 292, 2, 13, 13, "\xF0"},
    {"bar_quit", TOOLBAR_QUIT, 306, 2, 13, 13, "X"},
    // Panel line 1: save and load slots.
    {"panel_save1", TOOLBAR_SAVE_SLOT + 0, 52, 35, 18, 15, "1"},
    {"panel_save2", TOOLBAR_SAVE_SLOT + 1, 73, 35, 18, 15, "2"},
    {"panel_save3", TOOLBAR_SAVE_SLOT + 2, 94, 35, 18, 15, "3"},
    {"panel_save4", TOOLBAR_SAVE_SLOT + 3, 115, 35, 18, 15, "4"},
    {"panel_save5", TOOLBAR_SAVE_SLOT + 4, 136, 35, 18, 15, "5"},
    {"panel_load1", TOOLBAR_LOAD_SLOT + 0, 214, 35, 18, 15, "1"},
    {"panel_load2", TOOLBAR_LOAD_SLOT + 1, 235, 35, 18, 15, "2"},
    {"panel_load3", TOOLBAR_LOAD_SLOT + 2, 256, 35, 18, 15, "3"},
    {"panel_load4", TOOLBAR_LOAD_SLOT + 3, 277, 35, 18, 15, "4"},
    {"panel_load5", TOOLBAR_LOAD_SLOT + 4, 298, 35, 18, 15, "5"},
    // Line 2: the Z80's engine; line 3: the 68000's.
    {"panel_z80_off", TOOLBAR_Z80_OFF, 52, 53, 30, 15, "Off"},
    {"panel_z80_mame", TOOLBAR_Z80_MAME, 85, 53, 38, 15, "MAME"},
    {"panel_z80_drz80", TOOLBAR_Z80_DRZ80, 126, 53, 46, 15, "DrZ80"},
    {"panel_68k_musashi", TOOLBAR_68K_MUSASHI, 52, 71, 62, 15, "Musashi"},
    {"panel_68k_cyclone", TOOLBAR_68K_CYCLONE, 118, 71, 62, 15, "Cyclone"},
    // Line 4: frame skip down and up around the digit, saving the options.
    {"panel_skip_down", TOOLBAR_FRAMESKIP_DOWN, 52, 89, 18, 15, "-"},
    {"panel_skip_up", TOOLBAR_FRAMESKIP_UP, 94, 89, 18, 15, "+"},
    {"panel_save_options", TOOLBAR_SAVE_OPTIONS, 206, 89, 106, 15, "Save options"},
    // Line 5.
    {"panel_reset", TOOLBAR_RESET, 6, 107, 64, 15, "Reset"},
    {"panel_close", TOOLBAR_PANEL, 128, 107, 64, 15, "Close"},
    {"panel_quit", TOOLBAR_QUIT, 250, 107, 64, 15, "Quit"},
};

// The frame-skip digit's box between the two frame-skip buttons, and its
// one code-38 pixel: the digit is drawn with its top-left pixel one row
// below it, so its 9x9 pixels (with the shadow) sit in the box's middle.
inline constexpr int16_t TOOLBAR_DIGIT_BOX_X = 73;
inline constexpr int16_t TOOLBAR_DIGIT_BOX_Y = 89;
inline constexpr int16_t TOOLBAR_DIGIT_BOX_W = 18;
inline constexpr int16_t TOOLBAR_DIGIT_BOX_H = 15;
inline constexpr int16_t TOOLBAR_DIGIT_ANCHOR_X = 78;
inline constexpr int16_t TOOLBAR_DIGIT_ANCHOR_Y = 92;

// The landscape screen row that shows art row row of a file of rows rows:
// the bar's rows while the panel is closed, the panel's while it is open.
constexpr int32_t toolbar_screen_y(int32_t row, int32_t rows) {
  return row < TOOLBAR_BAR_ROWS ? 224 + row : row + 240 - rows;
}

// The button called name, or null.
constexpr const ToolbarButton* toolbar_button(std::string_view name) {
  for (const ToolbarButton& b : TOOLBAR_BUTTONS)
    if (b.name == name) return &b;
  return nullptr;
}

// Every button lies inside the art, a bar button inside the bar, a panel
// button below the close rows; no two overlap, nor a button the digit box.
constexpr bool toolbar_layout_sound() {
  const auto overlap = [](int32_t ax, int32_t ay, int32_t aw, int32_t ah, int32_t bx, int32_t by, int32_t bw,
                          int32_t bh) { return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah; };
  for (const ToolbarButton& a : TOOLBAR_BUTTONS) {
    const bool bar = a.y < TOOLBAR_BAR_ROWS;
    if (a.x < 0 || a.w <= 0 || a.h <= 0 || a.x + a.w > TOOLBAR_WIDTH) return false;
    if (bar ? a.y + a.h > TOOLBAR_BAR_ROWS
            : a.y < TOOLBAR_BAR_ROWS + TOOLBAR_CLOSE_ROWS || a.y + a.h > TOOLBAR_FILE_ROWS)
      return false;
    if (overlap(a.x, a.y, a.w, a.h, TOOLBAR_DIGIT_BOX_X, TOOLBAR_DIGIT_BOX_Y, TOOLBAR_DIGIT_BOX_W,
                TOOLBAR_DIGIT_BOX_H))
      return false;
    for (const ToolbarButton& b : TOOLBAR_BUTTONS)
      if (&a != &b && overlap(a.x, a.y, a.w, a.h, b.x, b.y, b.w, b.h)) return false;
  }
  return true;
}
static_assert(toolbar_layout_sound());
static_assert(TOOLBAR_FILE_ROWS > TOOLBAR_HIGHLIGHT_FIRST_ROW && TOOLBAR_FILE_ROWS <= TOOLBAR_MAX_ROWS);
