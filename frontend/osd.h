// On-screen text and the queue of on-screen messages. The machine core, the
// saves and the front-end queue short status texts; once per shown frame the
// front-end draws them over the picture and ages them by the frames emulated.
//
// The queue is kept in the order of adding: osd_messages[0] is the oldest
// message still alive, and the first osd_message_count records are in use.
// Records from osd_message_count on are always zero.
//
// Text is drawn with osd_font, white with a black shadow one pixel to the
// right and one down, straight into 16-bit pixel memory; nothing here needs
// SDL, so the host tools draw the toolbar's labels with the same routine.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int OSD_MAX_MESSAGES = 32;
inline constexpr int OSD_TEXT_SIZE = 80;

struct OsdMessage {
  char text[OSD_TEXT_SIZE];  // NUL-terminated, at most 79 characters
  int32_t frames;            // emulated frames the message still has to live
};

extern OsdMessage osd_messages[OSD_MAX_MESSAGES];
extern int32_t osd_message_count;  // records in use, 0 to OSD_MAX_MESSAGES

// Appends text for the given number of frames (a count of 0 or less queues
// nothing). A text of 80 bytes or more is cut to 79 characters. When the
// queue is full the oldest message gives way to the new one.
void osd_message_add(const char* text, int frames);

// Removes message index and moves the later ones down one place, keeping
// their order. An index outside the queue changes nothing.
void osd_message_remove(int index);

// Empties the queue.
void osd_message_clear();

// Draws every message, the i-th at (5, 5 + 10 * i) from origin (a pixel of
// the 1024-pixel-wide emulation bitmap), then ages each by the frames
// emulated since the last shown frame (opt_frameskip + 1) and removes the
// ones whose time is up. A frame skip below 0 ages by 1, since every frame
// is shown then.
void osd_messages_draw(uint16_t* origin);

// ---- Text --------------------------------------------------------------

// 256 glyphs of 8 bytes in the PC code page 437 layout: the glyph of code c
// is bytes c * 8 to c * 8 + 7, one byte a row from the top, bit 7 the
// leftmost pixel. Codes 0 and 32 are blank.
inline constexpr int32_t OSD_FONT_SIZE = 256 * 8;
extern const std::array<uint8_t, OSD_FONT_SIZE> osd_font;

// Draws text with its first character's top-left pixel at (x, y) from dst,
// in rows of pitch pixels: every set glyph bit writes white (0xFFFF) and then
// black (0x0000) one pixel to the right and one down; clear bits write
// nothing. Characters are 8 pixels apart. Nothing is clipped: each character
// touches the 9x9 pixels from its top-left corner, which the caller keeps
// inside its buffer.
void osd_draw_text_pitched(uint16_t* dst, int32_t pitch, int32_t x, int32_t y, const char* text);

// The same, writing only the pixels that lie inside the width x height
// picture at dst, for a text whose place comes from data.
void osd_draw_text_clipped(uint16_t* dst, int32_t pitch, int32_t width, int32_t height, int32_t x, int32_t y,
                           const char* text);

// The same into the emulation bitmap (a pitch of 1024 pixels) and into the
// toolbar's pictures (a pitch of 320 pixels).
void osd_draw_text(uint16_t* dst, int32_t x, int32_t y, const char* text);
void toolbar_draw_text(uint16_t* dst, int32_t x, int32_t y, const char* text);
