// The file chooser's look on the 240x320 panel, in panel pixels: the header
// with the dialog's title and filter, the current directory, the list, a
// message band and a row of buttons along the bottom edge.
#pragma once

#include <cstdint>

#include "frontend/display_map.h"

constexpr uint16_t chooser_rgb(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

inline constexpr uint16_t CHOOSER_BACKGROUND = chooser_rgb(14, 22, 44);
inline constexpr uint16_t CHOOSER_HEADER = chooser_rgb(36, 70, 118);
inline constexpr uint16_t CHOOSER_RULE = chooser_rgb(80, 100, 150);
inline constexpr uint16_t CHOOSER_SELECTION = chooser_rgb(206, 120, 28);
inline constexpr uint16_t CHOOSER_MESSAGE_BAND = chooser_rgb(150, 34, 34);
inline constexpr uint16_t CHOOSER_BUTTON_FACE = chooser_rgb(56, 62, 96);
inline constexpr uint16_t CHOOSER_BUTTON_EDGE = chooser_rgb(120, 130, 180);

// Text lines are 8 pixels a character and one more for the shadow.
inline constexpr int32_t CHOOSER_TEXT_X = 4;
inline constexpr int32_t CHOOSER_LINE_CHARS = (DEVICE_FB_WIDTH - 2 * CHOOSER_TEXT_X) / 8;
inline constexpr int32_t CHOOSER_TITLE_Y = 3;
inline constexpr int32_t CHOOSER_DESCRIPTION_Y = 14;
inline constexpr int32_t CHOOSER_PATTERN_Y = 25;
inline constexpr int32_t CHOOSER_HEADER_HEIGHT = 36;
inline constexpr int32_t CHOOSER_DIR_Y = 40;
inline constexpr int32_t CHOOSER_RULE_Y = 50;
// List row i shows its text from row CHOOSER_LIST_Y + 10 * i; the row's
// band (and where a tap hits it) starts one pixel higher.
inline constexpr int32_t CHOOSER_LIST_Y = 53;
inline constexpr int32_t CHOOSER_LIST_ROW_HEIGHT = 10;
inline constexpr int32_t CHOOSER_LIST_ROWS = 23;
inline constexpr int32_t CHOOSER_MESSAGE_TOP = 284;
inline constexpr int32_t CHOOSER_MESSAGE_HEIGHT = 12;
inline constexpr int32_t CHOOSER_BUTTON_TOP = 298;
inline constexpr int32_t CHOOSER_BUTTON_HEIGHT = 20;

enum class ChooserAction : uint8_t { PARENT, PAGE_UP, PAGE_DOWN, OPEN, CANCEL };

struct ChooserButton {
  const char* label;
  int32_t x, w;
  ChooserAction action;
};

// The arrows are the font's codes 0x18 and 0x19.
inline constexpr ChooserButton CHOOSER_BUTTONS[] = {
    {"Back", 2, 46, ChooserAction::PARENT},    {"\x18", 50, 30, ChooserAction::PAGE_UP},
    {"\x19", 82, 30, ChooserAction::PAGE_DOWN}, {"Open", 114, 54, ChooserAction::OPEN},
    {"Cancel", 170, 68, ChooserAction::CANCEL},
};
