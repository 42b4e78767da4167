// The queue of on-screen messages. The machine core, the saves and the
// front-end queue short status texts; the front-end draws them over the
// picture and ages them by the frames emulated.
#pragma once

#include <cstdint>

inline constexpr int OSD_MAX_MESSAGES = 32;
inline constexpr int OSD_TEXT_SIZE = 80;

struct OsdMessage {
  char text[OSD_TEXT_SIZE];  // NUL-terminated, at most 79 characters
  int32_t frames;            // frames left to show; 0 = free record
};

extern OsdMessage osd_messages[OSD_MAX_MESSAGES];

// Queues text for the given number of frames. A text of 80 bytes or more is
// cut to 79 characters. When every record is in use the message with the
// fewest frames left (the oldest) gives way to the new one.
void osd_message_add(const char* text, int frames);

// Number of records in use.
int osd_message_count();

// Frees every record.
void osd_message_clear();
