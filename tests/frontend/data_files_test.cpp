// The data files the build draws: the start-up picture's size, and the
// toolbar file's size, codes and layout. Every code of the toolbar's table
// has its place on the bar or the panel, the close rows carry no code, the
// digit anchor is alone with room for the digit, and every button of
// TOOLBAR_BUTTONS (by which the tests tap buttons) is where the file has it.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "frontend/toolbar_layout.h"
#include "tests/frontend/data_files.h"

namespace {

class ToolbarFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = read_data_file("QVLPC_DAT");
    ASSERT_GE(file_.size(), 4u);
    rows_ = static_cast<int32_t>(file_[0] | file_[1] << 8 | file_[2] << 16 | uint32_t{file_[3]} << 24);
    ASSERT_EQ(rows_, TOOLBAR_FILE_ROWS);
    ASSERT_EQ(file_.size(), 4u + static_cast<size_t>(rows_) * 960);
  }
  uint8_t code(int32_t x, int32_t row) const { return file_[4 + rows_ * 640 + row * 320 + x]; }
  uint16_t art(int32_t x, int32_t row) const {
    return data_file_pixel(&file_[4 + (static_cast<size_t>(row) * 320 + x) * 2]);
  }
  std::set<int> codes_in(int32_t first_row, int32_t end_row) const {
    std::set<int> codes;
    for (int32_t row = first_row; row < end_row; ++row)
      for (int32_t x = 0; x < 320; ++x) codes.insert(code(x, row));
    return codes;
  }

  std::vector<uint8_t> file_;
  int32_t rows_ = 0;
};

TEST(LogoFileTest, IsOnePortraitScreenOfPixels) {
  const std::vector<uint8_t> logo = read_data_file("QVLPC_LOGO");
  EXPECT_EQ(logo.size(), 153600u);
  // A drawing, not a blank screen.
  EXPECT_GT(std::set<uint8_t>(logo.begin(), logo.end()).size(), 16u);
}

TEST_F(ToolbarFileTest, TheBarHoldsItsCodesAndNoOthers) {
  const std::set<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 21, 22, 23, 24, 25};
  EXPECT_EQ(codes_in(0, TOOLBAR_BAR_ROWS), expected);
}

TEST_F(ToolbarFileTest, ThePanelHoldsItsCodesBelowTheCloseRows) {
  const std::set<int> expected = {0, 6, 7, 8, 11, 12, 13, 14, 15, 21, 22, 23, 24, 25,
                                  30, 31, 32, 33, 34, 35, 36, 37, 38};
  EXPECT_EQ(codes_in(TOOLBAR_BAR_ROWS + TOOLBAR_CLOSE_ROWS, rows_), expected);
  // Art rows 16 to 32 close the panel on any tap and do nothing else.
  EXPECT_EQ(codes_in(TOOLBAR_BAR_ROWS, TOOLBAR_BAR_ROWS + TOOLBAR_CLOSE_ROWS), std::set<int>{0});
}

TEST_F(ToolbarFileTest, OneDigitAnchorWithRoomForTheDigit) {
  int32_t anchors = 0, ax = -1, ay = -1;
  for (int32_t row = 0; row < rows_; ++row)
    for (int32_t x = 0; x < 320; ++x)
      if (code(x, row) == TOOLBAR_FRAMESKIP_DIGIT) {
        ++anchors;
        ax = x;
        ay = row;
      }
  ASSERT_EQ(anchors, 1);
  EXPECT_EQ(ax, TOOLBAR_DIGIT_ANCHOR_X);
  EXPECT_EQ(ay, TOOLBAR_DIGIT_ANCHOR_Y);
  EXPECT_GE(ay, TOOLBAR_HIGHLIGHT_FIRST_ROW);
  // The digit with its shadow covers 9x9 pixels from one row below the
  // anchor; none of them may be highlighted on top of it.
  ASSERT_LE(ax + 9, 320);
  ASSERT_LE(ay + 1 + 9, rows_);
  for (int32_t row = ay + 1; row < ay + 10; ++row)
    for (int32_t x = ax; x < ax + 9; ++x) EXPECT_EQ(code(x, row), TOOLBAR_NONE) << x << "," << row;
}

TEST_F(ToolbarFileTest, EveryButtonOfTheLayoutIsWhereTheFileHasIt) {
  for (const ToolbarButton& b : TOOLBAR_BUTTONS) {
    SCOPED_TRACE(std::string(b.name));
    int32_t white = 0;
    for (int32_t row = b.y; row < b.y + b.h; ++row)
      for (int32_t x = b.x; x < b.x + b.w; ++x) {
        ASSERT_EQ(code(x, row), b.code) << x << "," << row;
        white += art(x, row) == 0xFFFF;
      }
    // The label is drawn on the key.
    EXPECT_GT(white, 4);
    // Just outside the key the code stops (or another key begins).
    const int32_t left = b.x - 1, right = b.x + b.w;
    if (left >= 0) {
      EXPECT_NE(code(left, b.y), b.code);
    }
    if (right < 320) {
      EXPECT_NE(code(right, b.y), b.code);
    }
  }
}

TEST(ToolbarGeometryTest, ArtRowsOnTheScreen) {
  EXPECT_EQ(toolbar_screen_y(0, 128), 224);
  EXPECT_EQ(toolbar_screen_y(15, 128), 239);
  EXPECT_EQ(toolbar_screen_y(16, 128), 128);  // the panel's top, 256 - N
  EXPECT_EQ(toolbar_screen_y(127, 128), 239);
  EXPECT_EQ(toolbar_screen_y(32, 40), 232);
}

TEST_F(ToolbarFileTest, EachCodedPixelBelongsToAButtonOfTheLayout) {
  int32_t coded = 0, in_buttons = 0;
  for (int32_t row = 0; row < rows_; ++row)
    for (int32_t x = 0; x < 320; ++x) coded += code(x, row) != TOOLBAR_NONE && code(x, row) != TOOLBAR_FRAMESKIP_DIGIT;
  for (const ToolbarButton& b : TOOLBAR_BUTTONS) in_buttons += b.w * b.h;
  EXPECT_EQ(coded, in_buttons);
}

}  // namespace
