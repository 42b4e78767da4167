// Display output on the platform layer's panel: the landscape-to-panel
// mapping for both turns, the copy that writes only changed pixels, the
// placement of 256- and 320-pixel pictures, re-centring, and that the
// layer's landscape screen updates lie on the panel exactly as the copy does.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "frontend/display.h"
#include "frontend/options.h"
#include "tests/frontend/toolbar_fake.h"
#include "video/bitmap.h"

namespace {

constexpr uint16_t UNTOUCHED = 0xDEAD;

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_rotate_ = opt_rotate_right;
    pixels_.assign(1024 * 512, 0);
    // As the start-up fills it: 1024x512, 16 bits, the viewport at (32, 0).
    bitmap = Bitmap{reinterpret_cast<uint8_t*>(pixels_.data()), 1024, 512, 16, 2048, 2, 1, {32, 0, 256, 224, 0, 0, 0}};
    set_mode(false);
  }
  void TearDown() override {
    opt_rotate_right = saved_rotate_;
    SDL_Quit();
  }

  void set_mode(bool rotate_right) {
    opt_rotate_right = rotate_right;
    screen_ = SDL_SetVideoMode(320, 240, 16, SDL_FULLSCREEN | (rotate_right ? VIDEO_ROTATE_RIGHT : 0));
    ASSERT_NE(screen_, nullptr) << SDL_GetError();
  }
  // The picture size the VDP chose, re-centred as the main loop does.
  void picture_size(int32_t w, int32_t h) {
    bitmap.viewport.w = w;
    bitmap.viewport.h = h;
    bitmap.viewport.size_changed = 1;
    display_recentre();
  }
  uint16_t& source(int32_t x, int32_t y) { return pixels_[y * 1024 + 32 + x]; }
  static std::vector<uint16_t> panel() {
    const uint16_t* fb = gapi_begin_draw();
    std::vector<uint16_t> copy(fb, fb + DEVICE_FB_PIXELS);
    gapi_end_draw();
    return copy;
  }
  static void paint_panel(uint16_t value) {
    uint16_t* fb = gapi_begin_draw();
    std::fill(fb, fb + DEVICE_FB_PIXELS, value);
    gapi_end_draw();
  }

  std::vector<uint16_t> pixels_;
  SDL_Surface* screen_ = nullptr;
  uint8_t saved_rotate_ = 0;
};

TEST(DisplayMapTest, CornersForBothTurns) {
  struct Case {
    bool right;
    int32_t x, y, k;
  } cases[] = {
      {false, 0, 0, 76560}, {false, 319, 239, 239}, {false, 319, 0, 0},   {false, 0, 239, 76799},
      {true, 0, 0, 239},    {true, 319, 239, 76560}, {true, 319, 0, 76799}, {true, 0, 239, 0},
      {false, 1, 0, 76320},  // one landscape column on: one panel row up
      {true, 0, 1, 238},     // one landscape row on: one panel pixel left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.right) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(display_panel_index(c.x, c.y, c.right), c.k);
  }
}

TEST(DisplayMapTest, EveryScreenPixelHasAPanelPixelOfItsOwn) {
  for (const bool right : {false, true}) {
    std::vector<bool> hit(DEVICE_FB_PIXELS);
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y)
      for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
        const int32_t k = display_panel_index(x, y, right);
        ASSERT_TRUE(k >= 0 && k < DEVICE_FB_PIXELS && !hit[k]) << x << "," << y;
        hit[k] = true;
      }
  }
}

TEST_F(DisplayTest, CopyPutsTheCornersWhereTheMappingSays) {
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right);
    set_mode(right);
    picture_size(320, 240);
    source(0, 0) = 0x1111;
    source(319, 239) = 0x2222;
    source(319, 0) = 0x3333;
    display_blit();
    const std::vector<uint16_t> fb = panel();
    EXPECT_EQ(fb[right ? 239 : 76560], 0x1111);
    EXPECT_EQ(fb[right ? 76560 : 239], 0x2222);
    EXPECT_EQ(fb[right ? 76799 : 0], 0x3333);
    EXPECT_EQ(std::count(fb.begin(), fb.end(), 0), DEVICE_FB_PIXELS - 3);
  }
}

TEST_F(DisplayTest, AStillPictureWritesNothingAndAChangeWritesOnlyItsPixel) {
  picture_size(256, 224);
  for (int32_t y = 0; y < 224; ++y)
    for (int32_t x = 0; x < 256; ++x) source(x, y) = static_cast<uint16_t>(1 + x + 256 * y);
  display_blit();
  // Whatever is on the panel now stays: the copy does not write pixels that
  // equal what it wrote last.
  paint_panel(UNTOUCHED);
  display_blit();
  std::vector<uint16_t> fb = panel();
  EXPECT_EQ(std::count(fb.begin(), fb.end(), UNTOUCHED), DEVICE_FB_PIXELS);

  source(10, 20) = 0x4444;
  display_blit();
  fb = panel();
  EXPECT_EQ(std::count(fb.begin(), fb.end(), UNTOUCHED), DEVICE_FB_PIXELS - 1);
  EXPECT_EQ(fb[display_panel_index(32 + 10, 20, false)], 0x4444);
  EXPECT_EQ(fb_shadow[display_panel_index(32 + 10, 20, false)], 0x4444);
}

TEST_F(DisplayTest, ScatteredChangesAreWrittenWhereTheMappingSaysAndNothingElse) {
  // Heights that are and are not a whole number of the copy's bands, both
  // turns: after a first copy, a few pixels change (some to the value they
  // had, which is no change); exactly the changed ones reach the panel.
  struct Case {
    bool right;
    int32_t w, h;
  } cases[] = {{false, 320, 224}, {true, 320, 240}, {false, 256, 222}, {true, 256, 221}};
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.right ? " right" : " left"));
    set_mode(c.right);
    picture_size(c.w, c.h);
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) source(x, y) = static_cast<uint16_t>(next() >> 16);
    display_blit();
    paint_panel(UNTOUCHED);
    std::map<int32_t, uint16_t> before;  // panel pixel: the value last copied there
    for (int32_t n = 0; n < 2000; ++n) {
      const int32_t x = static_cast<int32_t>(next() >> 8) % c.w, y = static_cast<int32_t>(next() >> 8) % c.h;
      const int32_t k = display_panel_index((320 - c.w) / 2 + x, y, c.right);
      before.emplace(k, source(x, y));
      // Every fourth is set to what it was; no new value is the panel's paint.
      if (n % 4 != 0) source(x, y) = static_cast<uint16_t>(std::min<uint32_t>(next() >> 16, UNTOUCHED - 1));
    }
    display_blit();
    const std::vector<uint16_t> fb = panel();
    int32_t written = 0;
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) {
        const int32_t k = display_panel_index((320 - c.w) / 2 + x, y, c.right);
        const auto found = before.find(k);
        const bool change = found != before.end() && found->second != source(x, y);
        ASSERT_EQ(fb[k], change ? source(x, y) : UNTOUCHED) << "landscape " << x << "," << y;
        written += change;
      }
    EXPECT_EQ(std::count(fb.begin(), fb.end(), UNTOUCHED), DEVICE_FB_PIXELS - written);
    EXPECT_GT(written, 1000);
  }
}

TEST_F(DisplayTest, AfterAClearBlackPixelsAreNotWrittenAgain) {
  picture_size(320, 224);
  for (int32_t x = 0; x < 320; ++x) source(x, 5) = x % 2 ? 0x0841 : 0x0000;
  display_clear();
  paint_panel(UNTOUCHED);
  display_blit();
  const std::vector<uint16_t> fb = panel();
  EXPECT_EQ(std::count(fb.begin(), fb.end(), 0x0841), 160);
  EXPECT_EQ(std::count(fb.begin(), fb.end(), UNTOUCHED), DEVICE_FB_PIXELS - 160);
}

TEST_F(DisplayTest, PicturesCoverTheirColumnsAndRowsOnly) {
  struct Case {
    int32_t w, h;
    int32_t first_x, last_x, last_y;
  } cases[] = {{256, 224, 32, 287, 223}, {320, 224, 0, 319, 223}, {256, 240, 32, 287, 239}, {320, 240, 0, 319, 239}};
  for (const Case& c : cases) {
    for (const bool right : {false, true}) {
      SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(right));
      set_mode(right);
      std::fill(pixels_.begin(), pixels_.end(), 0x7BEF);
      const int32_t redraws = toolbar_redraw_calls;
      picture_size(c.w, c.h);
      EXPECT_EQ(toolbar_redraw_calls, redraws + 1);
      EXPECT_EQ(bitmap.viewport.size_changed, 0);
      EXPECT_EQ(blit_dst_rect.x, c.first_x);
      EXPECT_EQ(blit_src_rect.x, 32);
      display_blit();
      const std::vector<uint16_t> fb = panel();
      for (int32_t y = 0; y < SCREEN_HEIGHT; ++y)
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
          const bool inside = x >= c.first_x && x <= c.last_x && y <= c.last_y;
          ASSERT_EQ(fb[display_panel_index(x, y, right)], inside ? 0x7BEF : 0) << x << "," << y;
        }
    }
  }
}

TEST_F(DisplayTest, ATallPictureOverwritesTheBarWhereItDiffersFromTheShadow) {
  picture_size(320, 240);
  // The bar, drawn as the toolbar does, through the screen surface.
  auto* surface = static_cast<uint16_t*>(screen_->pixels);
  std::fill(surface + 224 * 320, surface + 240 * 320, 0x1234);
  SDL_UpdateRect(screen_, 0, 224, 320, 16);
  for (int32_t x = 160; x < 320; ++x) source(x, 230) = 0x5678;
  display_blit();
  const std::vector<uint16_t> fb = panel();
  EXPECT_EQ(fb[display_panel_index(100, 230, false)], 0x1234);  // black picture pixel: shadow already 0
  EXPECT_EQ(fb[display_panel_index(200, 230, false)], 0x5678);
  EXPECT_EQ(fb[display_panel_index(200, 231, false)], 0x1234);
}

TEST_F(DisplayTest, ClearErasesThePanelAndTheShadow) {
  picture_size(320, 240);
  std::fill(pixels_.begin(), pixels_.end(), 0x0F0F);
  display_blit();
  display_clear();
  const std::vector<uint16_t> fb = panel();
  EXPECT_EQ(std::count(fb.begin(), fb.end(), 0), DEVICE_FB_PIXELS);
  EXPECT_EQ(std::count(fb_shadow, fb_shadow + DEVICE_FB_PIXELS, 0), DEVICE_FB_PIXELS);
  // So the next copy writes the whole picture again.
  display_blit();
  EXPECT_EQ(std::count(fb_shadow, fb_shadow + DEVICE_FB_PIXELS, 0x0F0F), DEVICE_FB_PIXELS);
}

TEST_F(DisplayTest, AnOversizedViewportIsHeldToTheScreen) {
  // A save state's picture size is outside input.
  std::fill(pixels_.begin(), pixels_.end(), 0x0101);
  picture_size(1000, 600);
  EXPECT_EQ(blit_dst_rect.w, 320);
  EXPECT_EQ(blit_dst_rect.h, 240);
  EXPECT_EQ(blit_dst_rect.x, 0);
  display_blit();
  const std::vector<uint16_t> fb = panel();
  EXPECT_EQ(std::count(fb.begin(), fb.end(), 0x0101), DEVICE_FB_PIXELS);
}

TEST_F(DisplayTest, WithoutADisplayNothingIsCopied) {
  SDL_Quit();
  EXPECT_EQ(gapi_begin_draw(), nullptr);
  std::fill(pixels_.begin(), pixels_.end(), 0x0101);
  std::fill(fb_shadow, fb_shadow + DEVICE_FB_PIXELS, 0);
  display_blit();
  EXPECT_EQ(std::count(fb_shadow, fb_shadow + DEVICE_FB_PIXELS, 0), DEVICE_FB_PIXELS);
}

TEST_F(DisplayTest, ALandscapeUpdateLiesOnThePanelAsTheCopyDoes) {
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right);
    set_mode(right);
    auto* surface = static_cast<uint16_t*>(screen_->pixels);
    for (int32_t y = 0; y < 240; ++y)
      for (int32_t x = 0; x < 320; ++x) {
        const auto p = static_cast<uint16_t>((x * 7 + y * 131) | 1);
        surface[y * 320 + x] = p;
        source(x, y) = p;
      }
    SDL_UpdateRect(screen_, 0, 0, 0, 0);
    const std::vector<uint16_t> through_surface = panel();

    picture_size(320, 240);
    EXPECT_EQ(panel(), std::vector<uint16_t>(DEVICE_FB_PIXELS, 0));
    display_blit();
    EXPECT_EQ(panel(), through_surface);
  }
}

}  // namespace
