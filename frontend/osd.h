// The queue of on-screen messages. The machine core, the saves and the
// front-end queue short status texts; the front-end draws them over the
// picture and ages them by the frames emulated.
//
// The queue is kept in the order of adding: osd_messages[0] is the oldest
// message still alive, and the first osd_message_count records are in use.
// Records from osd_message_count on are always zero.
#pragma once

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
