#include "frontend/osd.h"

#include <cstring>

OsdMessage osd_messages[OSD_MAX_MESSAGES];

// Sequence number of each record's insertion, so that a full queue can give
// up its oldest message rather than an arbitrary one.
static uint32_t osd_age[OSD_MAX_MESSAGES];
static uint32_t osd_next_seq = 1;

void osd_message_add(const char* text, int frames) {
  if (text == nullptr || frames <= 0) return;
  int slot = -1;
  for (int i = 0; i < OSD_MAX_MESSAGES; ++i) {
    if (osd_messages[i].frames <= 0) {
      slot = i;
      break;
    }
  }
  if (slot < 0) {
    slot = 0;
    for (int i = 1; i < OSD_MAX_MESSAGES; ++i)
      if (osd_age[i] < osd_age[slot]) slot = i;
  }
  std::size_t len = strnlen(text, OSD_TEXT_SIZE - 1);
  std::memcpy(osd_messages[slot].text, text, len);
  osd_messages[slot].text[len] = '\0';
  osd_messages[slot].frames = frames;
  osd_age[slot] = osd_next_seq++;
}

int osd_message_count() {
  int n = 0;
  for (const OsdMessage& m : osd_messages)
    if (m.frames > 0) ++n;
  return n;
}

void osd_message_clear() {
  for (int i = 0; i < OSD_MAX_MESSAGES; ++i) {
    osd_messages[i] = OsdMessage{};
    osd_age[i] = 0;
  }
}
