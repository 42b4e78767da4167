// The on-screen message queue: long texts are cut, a full queue gives way
// to new messages at its oldest record and never writes past its array, and
// a removal keeps the order of the messages behind it.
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
    ASSERT_EQ(osd_message_count, 1);
    EXPECT_EQ(std::string(osd_messages[0].text), text.substr(0, c.stored));
    EXPECT_EQ(osd_messages[0].frames, 60);
  }
}

TEST_F(OsdTest, FullQueueReplacesTheOldest) {
  for (int i = 0; i < OSD_MAX_MESSAGES; ++i) osd_message_add(("message " + std::to_string(i)).c_str(), 100);
  ASSERT_EQ(osd_message_count, OSD_MAX_MESSAGES);

  osd_message_add("newest", 100);
  EXPECT_EQ(osd_message_count, OSD_MAX_MESSAGES);
  EXPECT_NE(find("newest"), nullptr);
  EXPECT_EQ(find("message 0"), nullptr);
  EXPECT_NE(find("message 1"), nullptr);

  osd_message_add("newer still", 100);
  EXPECT_EQ(find("message 1"), nullptr);
  EXPECT_NE(find("newest"), nullptr);
  EXPECT_NE(find("message 31"), nullptr);
}

TEST_F(OsdTest, FullQueueKeepsTheOrderOfAdding) {
  for (int i = 0; i < OSD_MAX_MESSAGES + 2; ++i) osd_message_add(("message " + std::to_string(i)).c_str(), 100);
  for (int i = 0; i < OSD_MAX_MESSAGES; ++i) EXPECT_EQ(std::string(osd_messages[i].text), "message " + std::to_string(i + 2));
}

TEST_F(OsdTest, RemoveMovesTheLaterMessagesDown) {
  struct Case {
    int remove;
    const char* left;  // the texts left, in order, joined by spaces
  } cases[] = {{0, "b c d"}, {1, "a c d"}, {3, "a b c"}, {4, "a b c d"}, {-1, "a b c d"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remove);
    osd_message_clear();
    for (const char* t : {"a", "b", "c", "d"}) osd_message_add(t, 10);
    osd_message_remove(c.remove);
    std::string left;
    for (int i = 0; i < osd_message_count; ++i) left += (i ? " " : "") + std::string(osd_messages[i].text);
    EXPECT_EQ(left, c.left);
    // The records behind the queue hold nothing.
    for (int i = osd_message_count; i < OSD_MAX_MESSAGES; ++i) EXPECT_EQ(osd_messages[i].frames, 0);
  }
}

TEST_F(OsdTest, CountOfZeroOrLessQueuesNothing) {
  osd_message_add("none", 0);
  osd_message_add("none", -5);
  EXPECT_EQ(osd_message_count, 0);
}

}  // namespace
