#include "frontend/osd.h"

#include <cstring>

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
