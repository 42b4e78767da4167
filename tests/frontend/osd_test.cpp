// The on-screen message queue: long texts are cut, a full queue gives way
// to new messages at its oldest record and never writes past its array, and
// a removal keeps the order of the messages behind it. The font and the text
// routine: glyph layout, white pixels with their shadow, the row pitch. The
// per-frame pass: where the messages stand and how they age.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frontend/options.h"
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

// ---- Font and text ----------------------------------------------------------

constexpr uint16_t BACKGROUND = 0x1234;

std::vector<uint8_t> glyph(int code) {
  return {osd_font.begin() + code * 8, osd_font.begin() + code * 8 + 8};
}

TEST(FontTest, OnlyCodesZeroAndSpaceAreBlankAndNoTwoGlyphsAreAlike) {
  std::set<std::vector<uint8_t>> seen;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const std::vector<uint8_t> g = glyph(code);
    const bool blank = g == std::vector<uint8_t>(8, 0);
    EXPECT_EQ(blank, code == 0 || code == ' ');
    if (!blank) {
      EXPECT_TRUE(seen.insert(g).second) << "the same drawing as an earlier code";
    }
  }
}

TEST(FontTest, BlocksShowTheByteLayout) {
  // Full block, left half, right half, lower half, upper half: bit 7 is the
  // leftmost pixel and the first byte the top row.
  EXPECT_EQ(glyph(0xDB), std::vector<uint8_t>(8, 0xFF));
  EXPECT_EQ(glyph(0xDD), std::vector<uint8_t>(8, 0xF0));
  EXPECT_EQ(glyph(0xDE), std::vector<uint8_t>(8, 0x0F));
  EXPECT_EQ(glyph(0xDC), (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(glyph(0xDF), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
}

// The pixel that a text of full blocks leaves at (x, y) when drawn at (tx, ty):
// white over the blocks, black one pixel to the right and down of them.
uint16_t expected_block_pixel(int32_t x, int32_t y, int32_t tx, int32_t ty, int32_t chars) {
  const int32_t right = tx + 8 * chars - 1, bottom = ty + 7;
  if (x >= tx && x <= right && y >= ty && y <= bottom) return 0xFFFF;
  if (x >= tx + 1 && x <= right + 1 && y >= ty + 1 && y <= bottom + 1) return 0x0000;
  return BACKGROUND;
}

TEST(TextTest, BlocksDrawWhiteWithAShadowAtEitherPitch) {
  struct Case {
    const char* routine;
    int32_t pitch;
    const char* text;
    int32_t chars;
  } cases[] = {{"osd", 1024, "\xDB", 1}, {"osd", 1024, "\xDB\xDB\xDB", 3}, {"toolbar", 320, "\xDB", 1},
               {"toolbar", 320, "\xDB\xDB", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.routine) + " " + std::to_string(c.chars));
    std::vector<uint16_t> buffer(static_cast<size_t>(c.pitch) * 16, BACKGROUND);
    const int32_t tx = 2, ty = 3;
    if (std::string(c.routine) == "osd")
      osd_draw_text(buffer.data(), tx, ty, c.text);
    else
      toolbar_draw_text(buffer.data(), tx, ty, c.text);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < c.pitch; ++x)
        ASSERT_EQ(buffer[y * c.pitch + x], expected_block_pixel(x, y, tx, ty, c.chars)) << x << "," << y;
  }
}

TEST(TextTest, ClearBitsAndEmptyTextsWriteNothing) {
  std::vector<uint16_t> buffer(1024 * 12, BACKGROUND);
  osd_draw_text(buffer.data(), 0, 0, "");
  // The right half block: columns 4-7 white, 5-8 black below them.
  osd_draw_text(buffer.data(), 0, 0, "\xDE");
  for (int32_t x = 0; x < 12; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(buffer[2 * 1024 + x], x >= 4 && x <= 7 ? 0xFFFF : x == 8 ? 0x0000 : BACKGROUND);
    EXPECT_EQ(buffer[8 * 1024 + x], x >= 5 && x <= 8 ? 0x0000 : BACKGROUND);
  }
}

// ---- Drawing and ageing the messages -----------------------------------------

class MessagesDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    osd_message_clear();
    saved_frameskip_ = opt_frameskip;
  }
  void TearDown() override { opt_frameskip = saved_frameskip_; }

  // One shown frame: the bitmap cleared, the messages drawn at the shown
  // area's corner (32, 0) and aged.
  void draw() {
    std::fill(bitmap_.begin(), bitmap_.end(), BACKGROUND);
    osd_messages_draw(&bitmap_[32]);
  }
  // Whether a message of full blocks stands in line i.
  bool line_drawn(int32_t i) const { return bitmap_[(5 + 10 * i) * 1024 + 32 + 5] == 0xFFFF; }

  std::vector<uint16_t> bitmap_ = std::vector<uint16_t>(1024 * 512);
  int32_t saved_frameskip_ = 0;
};

TEST_F(MessagesDrawTest, TheIthMessageStandsTenRowsBelowTheLast) {
  opt_frameskip = 0;
  for (int i = 0; i < 3; ++i) osd_message_add("\xDB\xDB", 50);
  draw();
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The first block covers x 5-12, y 5 + 10i to 12 + 10i of the shown area.
    const int32_t top = (5 + 10 * i) * 1024 + 32;
    EXPECT_EQ(bitmap_[top + 5], 0xFFFF);
    EXPECT_EQ(bitmap_[top + 20], 0xFFFF);
    EXPECT_EQ(bitmap_[top + 4], BACKGROUND);
    EXPECT_EQ(bitmap_[top - 1024 + 5], BACKGROUND);
    EXPECT_EQ(bitmap_[top + 7 * 1024 + 5], 0xFFFF);
    EXPECT_EQ(bitmap_[top + 8 * 1024 + 6], 0x0000);
  }
  EXPECT_FALSE(line_drawn(3));
}

TEST_F(MessagesDrawTest, AMessageIsShownOnItsFramesOverTheFramesPerShownFrame) {
  struct Case {
    int32_t frameskip, frames, shown;
  } cases[] = {
      {3, 100, 25}, {0, 100, 100}, {3, 101, 26}, {3, 1, 1}, {9, 100, 10}, {1, 3, 2},
      // Below 0 every frame is shown, so each shown frame is one frame.
      {-1, 5, 5}, {-4, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frameskip) + " " + std::to_string(c.frames));
    osd_message_clear();
    opt_frameskip = c.frameskip;
    osd_message_add("\xDB", c.frames);
    int32_t shown = 0;
    for (int32_t frame = 0; frame < 1000 && osd_message_count > 0; ++frame) {
      draw();
      if (line_drawn(0)) ++shown;
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(osd_message_count, 0);
  }
}

std::string queue_texts() {
  std::string texts;
  for (int i = 0; i < osd_message_count; ++i) texts += (i ? " " : "") + std::string(osd_messages[i].text);
  return texts;
}

TEST_F(MessagesDrawTest, MessagesExpiringTogetherAreAllGoneAndTheRestMoveUp) {
  struct Case {
    std::vector<int32_t> frames;  // of messages a, b, c, d
    const char* left;             // after two shown frames under frame skip 3
  } cases[] = {
      {{8, 100, 8, 100}, "b d"},   // not next to each other
      {{8, 8, 100, 100}, "c d"},   // next to each other
      {{100, 8, 8, 100}, "a d"},
      {{8, 8, 8, 8}, ""},
      {{9, 100, 8, 100}, "a b d"},  // 1 frame left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    osd_message_clear();
    opt_frameskip = 3;
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) osd_message_add(names[i], c.frames[i]);
    draw();
    draw();
    EXPECT_EQ(queue_texts(), c.left);
  }
}

TEST_F(MessagesDrawTest, LaterMessagesMoveUpAtTheNextShownFrame) {
  opt_frameskip = 0;
  osd_message_add("a", 1);
  osd_message_add("\xDB", 10);
  draw();
  EXPECT_FALSE(line_drawn(0));  // "a" has no pixel at (5, 5)
  EXPECT_TRUE(line_drawn(1));
  draw();
  EXPECT_TRUE(line_drawn(0));
  EXPECT_FALSE(line_drawn(1));
}

}  // namespace
