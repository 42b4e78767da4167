// The message queue with its per-frame drawing and ageing, and the text
// routine that draws with osd_font.
#include "frontend/osd.h"

#include <algorithm>
#include <cstring>

#include "frontend/options.h"

// Row pitches, in pixels, of the emulation bitmap and of the toolbar art.
static constexpr int32_t BITMAP_PITCH = 1024;
static constexpr int32_t TOOLBAR_PITCH = 320;

// Where the messages stand relative to the shown picture's top-left pixel.
static constexpr int32_t MESSAGE_X = 5;
static constexpr int32_t MESSAGE_Y = 5;
static constexpr int32_t MESSAGE_LINE_HEIGHT = 10;

OsdMessage osd_messages[OSD_MAX_MESSAGES];
int32_t osd_message_count = 0;

void osd_message_add(const char* text, int frames) {
  if (text == nullptr || frames <= 0) return;
  if (osd_message_count >= OSD_MAX_MESSAGES) osd_message_remove(0);
  OsdMessage& m = osd_messages[osd_message_count];
  const std::size_t len = strnlen(text, OSD_TEXT_SIZE - 1);
  std::memcpy(m.text, text, len);
  m.text[len] = '\0';
  m.frames = frames;
  ++osd_message_count;
}

void osd_message_remove(int index) {
  if (index < 0 || index >= osd_message_count) return;
  for (int i = index; i + 1 < osd_message_count; ++i) osd_messages[i] = osd_messages[i + 1];
  --osd_message_count;
  osd_messages[osd_message_count] = OsdMessage{};
}

void osd_message_clear() {
  for (OsdMessage& m : osd_messages) m = OsdMessage{};
  osd_message_count = 0;
}

void osd_messages_draw(uint16_t* origin) {
  // A frame skip of 0 or less shows every frame, so one frame has passed.
  const int32_t frames_passed = std::max(opt_frameskip, int32_t{0}) + 1;
  for (int32_t i = 0; i < osd_message_count; ++i) {
    osd_draw_text(origin, MESSAGE_X, MESSAGE_Y + MESSAGE_LINE_HEIGHT * i, osd_messages[i].text);
    osd_messages[i].frames -= frames_passed;
  }
  // From the back, so a removal does not move a message not yet looked at.
  for (int32_t i = osd_message_count - 1; i >= 0; --i)
    if (osd_messages[i].frames <= 0) osd_message_remove(i);
}

// The glyph walk of both text routines; put(x, y, colour) writes one pixel.
template <typename Put>
static void draw_text(int32_t x, int32_t y, const char* text, Put put) {
  for (; *text != '\0'; ++text, x += 8) {
    const uint8_t* glyph = &osd_font[static_cast<uint8_t>(*text) * 8];
    for (int32_t row = 0; row < 8; ++row) {
      // The walk ends once no set bit is left in the row.
      int32_t col = 0;
      for (uint8_t bits = glyph[row]; bits != 0; bits = static_cast<uint8_t>(bits << 1), ++col) {
        if ((bits & 0x80) == 0) continue;
        put(x + col, y + row, uint16_t{0xFFFF});
        put(x + col + 1, y + row + 1, uint16_t{0x0000});
      }
    }
  }
}

void osd_draw_text_pitched(uint16_t* dst, int32_t pitch, int32_t x, int32_t y, const char* text) {
  draw_text(x, y, text, [=](int32_t px, int32_t py, uint16_t colour) { dst[py * pitch + px] = colour; });
}

void osd_draw_text_clipped(uint16_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t x, int32_t y,
                           const char* text) {
  draw_text(x, y, text, [=](int32_t px, int32_t py, uint16_t colour) {
    if (px >= 0 && px < width && py >= 0 && py < height) dst[py * pitch + px] = colour;
  });
}

void osd_draw_text(uint16_t* dst, int32_t x, int32_t y, const char* text) {
  osd_draw_text_pitched(dst, BITMAP_PITCH, x, y, text);
}

void toolbar_draw_text(uint16_t* dst, int32_t x, int32_t y, const char* text) {
  osd_draw_text_pitched(dst, TOOLBAR_PITCH, x, y, text);
}
