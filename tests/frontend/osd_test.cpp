// The on-screen message queue: long texts are cut, a full queue gives way
// to new messages at its oldest record and never writes past its array.
#include <gtest/gtest.h>

#include <string>

#include "frontend/osd.h"

namespace {

class OsdTest : public ::testing::Test {
 protected:
  void SetUp() override { osd_message_clear(); }
};

const OsdMessage* find(const std::string& text) {
  for (const OsdMessage& m : osd_messages)
    if (m.frames > 0 && text == m.text) return &m;
  return nullptr;
}

TEST_F(OsdTest, TextLengths) {
  struct Case {
    std::size_t length;
    std::size_t stored;
  } cases[] = {{0, 0}, {1, 1}, {79, 79}, {80, 79}, {81, 79}, {500, 79}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    osd_message_clear();
    const std::string text(c.length, 'x');
    osd_message_add(text.c_str(), 60);
    ASSERT_EQ(osd_message_count(), 1);
    EXPECT_EQ(std::string(osd_messages[0].text), text.substr(0, c.stored));
    EXPECT_EQ(osd_messages[0].frames, 60);
  }
}

TEST_F(OsdTest, FullQueueReplacesTheOldest) {
  for (int i = 0; i < OSD_MAX_MESSAGES; ++i) osd_message_add(("message " + std::to_string(i)).c_str(), 100);
  ASSERT_EQ(osd_message_count(), OSD_MAX_MESSAGES);

  osd_message_add("newest", 100);
  EXPECT_EQ(osd_message_count(), OSD_MAX_MESSAGES);
  EXPECT_NE(find("newest"), nullptr);
  EXPECT_EQ(find("message 0"), nullptr);
  EXPECT_NE(find("message 1"), nullptr);

  osd_message_add("newer still", 100);
  EXPECT_EQ(find("message 1"), nullptr);
  EXPECT_NE(find("newest"), nullptr);
  EXPECT_NE(find("message 31"), nullptr);
}

TEST_F(OsdTest, FreedRecordIsReused) {
  osd_message_add("first", 10);
  osd_message_add("second", 10);
  osd_messages[0].frames = 0;  // aged out
  osd_message_add("third", 10);
  EXPECT_EQ(osd_message_count(), 2);
  EXPECT_STREQ(osd_messages[0].text, "third");
}

}  // namespace
