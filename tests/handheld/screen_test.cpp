// The layer's display: the modes it offers and the surfaces it hands out,
// flips and rectangle updates into the panel (upright, or turned by the mode's
// rotation flag), freeing the screen surface, the desktop window that shows
// the panel at twice its size, and the panel's PNG snapshots.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/display_map.h"
#include "platform/handheld/handheld.h"

namespace {

// Follows pixels from a screen surface through a flip or rectangle update to the panel, and from
// there to the desktop window or a PNG file. Drawing into a surface shows nothing by itself; the
// tests compare copies of the panel taken before and after the call that publishes it. TearDown
// closes the display, so each test starts without a mode and has to set one before it can read the
// panel.
class ScreenTest : public ::testing::Test {
 protected:
  void TearDown() override { handheld_quit(); }

  static std::vector<uint16_t> panel() {
    // The pixels are copied before handheld_end_draw, so the result stays usable after later
    // updates. A mode must be set first, as handheld_begin_draw returns null without one.
    const uint16_t* fb = handheld_begin_draw();
    std::vector<uint16_t> copy(fb, fb + DEVICE_FB_PIXELS);
    handheld_end_draw();
    return copy;
  }
};

TEST_F(ScreenTest, ModesAndTheirRows) {
  // A row is the width times two bytes, 240 * 2 = 480 or 320 * 2 = 640, with no padding. The
  // rotate flag changes neither size nor pitch, since the turn happens only on the way to the
  // panel. Other sizes and depths are refused.
  struct Case {
    int w, h, bpp;
    Uint32 flags;
    int pitch;  // 0: no such mode
  } cases[] = {
      {240, 320, 16, SDL_FULLSCREEN, 480},
      {320, 240, 16, SDL_FULLSCREEN, 640},
      {320, 240, 16, SDL_FULLSCREEN | VIDEO_ROTATE_RIGHT, 640},
      {240, 320, 16, 0, 480},
      {320, 224, 16, SDL_FULLSCREEN, 0},
      {640, 480, 16, 0, 0},
      {240, 320, 32, SDL_FULLSCREEN, 0},
      {320, 240, 8, SDL_FULLSCREEN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.bpp));
    SDL_Surface* s = handheld_set_video_mode(c.w, c.h, c.bpp, c.flags);
    if (c.pitch == 0) {
      EXPECT_EQ(s, nullptr);
      // The error must name the refused size, for example "no 320x224".
      EXPECT_NE(std::string(SDL_GetError()).find("no " + std::to_string(c.w) + "x" + std::to_string(c.h)),
                std::string::npos)
          << SDL_GetError();
      continue;
    }
    ASSERT_NE(s, nullptr) << SDL_GetError();
    EXPECT_EQ(s->w, c.w);
    EXPECT_EQ(s->h, c.h);
    EXPECT_EQ(s->pitch, c.pitch);
    EXPECT_EQ(s->format->BitsPerPixel, 16);
    EXPECT_EQ(s->format->Rmask, 0xF800u);
    EXPECT_EQ(s->format->Gmask, 0x07E0u);
    EXPECT_EQ(s->format->Bmask, 0x001Fu);
  }
}

TEST_F(ScreenTest, TheWindowIsTwiceThePanelAndNeverFullScreen) {
  // Holds only because the fixture closes the display after each test.
  EXPECT_EQ(handheld_begin_draw(), nullptr);  // no display before a mode set
  SDL_Surface* s = handheld_set_video_mode(240, 320, 16, SDL_FULLSCREEN);
  ASSERT_NE(s, nullptr) << SDL_GetError();
  const SDL_Surface* window = SDL_GetVideoSurface();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->w, 480);
  EXPECT_EQ(window->h, 640);
  EXPECT_EQ(window->flags & SDL_FULLSCREEN, 0u);

  uint16_t* fb = handheld_begin_draw();
  ASSERT_NE(fb, nullptr);
  // Panel row 7, column 5 becomes window rows 14 and 15, columns 10 and 11.
  fb[7 * 240 + 5] = 0xF81F;
  handheld_end_draw();
  // Each panel pixel is a 2x2 block of the window.
  ASSERT_EQ(window->format->BytesPerPixel, 2);
  const auto* shown = static_cast<const uint16_t*>(window->pixels);
  // SDL gives the pitch in bytes; halved, it counts 16-bit pixels.
  const int32_t pitch = window->pitch / 2;
  // The colour is mapped through the window's own format, whose masks need not be those of the
  // panel.
  const Uint32 magenta = SDL_MapRGB(window->format, 255, 0, 255);
  for (const int dy : {0, 1})
    for (const int dx : {0, 1}) EXPECT_EQ(shown[(14 + dy) * pitch + 10 + dx], magenta);
  // Column 12 belongs to the next panel pixel, so the block is no wider than two.
  EXPECT_NE(shown[14 * pitch + 12], magenta);
}

TEST_F(ScreenTest, APortraitFlipCopiesTheSurfaceUpright) {
  SDL_Surface* s = handheld_set_video_mode(240, 320, 16, SDL_FULLSCREEN);
  ASSERT_NE(s, nullptr);
  auto* pixels = static_cast<uint16_t*>(s->pixels);
  // Neighbouring pixels differ, and as 3 is odd a value returns only after 65536 pixels, so a copy
  // shifted by a column or a row would not compare equal.
  for (int32_t i = 0; i < DEVICE_FB_PIXELS; ++i) pixels[i] = static_cast<uint16_t>(i * 3 + 1);
  EXPECT_EQ(panel(), std::vector<uint16_t>(DEVICE_FB_PIXELS, 0));  // nothing shows before the flip
  EXPECT_EQ(handheld_flip(s), 0);
  EXPECT_EQ(panel(), std::vector<uint16_t>(pixels, pixels + DEVICE_FB_PIXELS));
}

TEST_F(ScreenTest, LandscapeUpdatesAreTurnedByTheModeFlag) {
  // The second pass relies on the mode set clearing the panel; pixels left from the first would
  // spoil the count below.
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right);
    SDL_Surface* s = handheld_set_video_mode(320, 240, 16, SDL_FULLSCREEN | (right ? VIDEO_ROTATE_RIGHT : 0));
    ASSERT_NE(s, nullptr);
    auto* pixels = static_cast<uint16_t*>(s->pixels);
    // Landscape (x, y) lands at panel row 319 - x, column y when turned left, and at row x, column
    // 239 - y when turned right. So (0, 0) goes to 319 * 240 = 76560 or to 239, the far corner
    // (319, 239) to the other of the two, and (3, 225) to row 316, column 225 or to row 3, column
    // 14.
    pixels[0] = 0x1111;              // (0, 0)
    pixels[239 * 320 + 319] = 0x2222;  // (319, 239)
    pixels[225 * 320 + 3] = 0x3333;    // (3, 225), in the bar's rows
    handheld_update_rect(s, 0, 224, 320, 16);
    std::vector<uint16_t> fb = panel();
    // Only the bar's rows were copied.
    EXPECT_EQ(fb[right ? 239 : 76560], 0);
    EXPECT_EQ(fb[right ? 76560 : 239], 0x2222);
    EXPECT_EQ(fb[right ? 3 * 240 + 14 : 316 * 240 + 225], 0x3333);
    // Two of the three marked pixels lie in rows 224 to 239; the one in row 0 must not have come
    // along.
    EXPECT_EQ(std::count(fb.begin(), fb.end(), 0), DEVICE_FB_PIXELS - 2);

    // A width and height of 0 stand for the whole surface, which now brings the pixel of row 0 as
    // well.
    handheld_update_rect(s, 0, 0, 0, 0);  // all of it
    fb = panel();
    EXPECT_EQ(fb[right ? 239 : 76560], 0x1111);
  }
}

TEST_F(ScreenTest, RectanglesAreCutToTheSurface) {
  SDL_Surface* s = handheld_set_video_mode(320, 240, 16, SDL_FULLSCREEN);
  ASSERT_NE(s, nullptr);
  auto* pixels = static_cast<uint16_t*>(s->pixels);
  std::fill(pixels, pixels + 320 * 240, 0x0841);
  // Columns 300 to 319 and rows 230 to 239 remain, 20 * 10 pixels.
  handheld_update_rect(s, 300, 230, 100, 100);  // reaches past the right and bottom edges
  std::vector<uint16_t> fb = panel();
  EXPECT_EQ(std::count(fb.begin(), fb.end(), 0x0841), 20 * 10);
  // A negative origin shortens the rectangle and does not shift it: columns -10 to 9 and rows -10
  // to 4 leave 10 * 5 pixels. They do not overlap the first patch, so the counts add up to 250.
  handheld_update_rect(s, -10, -10, 20, 15);
  fb = panel();
  EXPECT_EQ(std::count(fb.begin(), fb.end(), 0x0841), 20 * 10 + 10 * 5);
  handheld_update_rect(s, 400, 0, 10, 10);  // wholly outside
  fb = panel();
  EXPECT_EQ(std::count(fb.begin(), fb.end(), 0x0841), 20 * 10 + 10 * 5);
}

TEST_F(ScreenTest, OnlyTheCurrentScreenIsShown) {
  SDL_Surface* portrait = handheld_set_video_mode(240, 320, 16, SDL_FULLSCREEN);
  ASSERT_NE(portrait, nullptr);
  std::memset(portrait->pixels, 0xFF, 480 * 320);
  SDL_Surface* landscape = handheld_set_video_mode(320, 240, 16, SDL_FULLSCREEN);
  ASSERT_NE(landscape, nullptr);
  // Setting the landscape mode retired the portrait screen. Its flip is refused with -1, and the
  // rectangle update, which has no result to check, must leave the panel alone.
  EXPECT_EQ(handheld_flip(portrait), -1);
  handheld_update_rect(portrait, 0, 0, 0, 0);
  // A surface that is not a screen at all is refused in the same way, though its format matches.
  SDL_Surface* own = SDL_CreateRGBSurface(SDL_SWSURFACE, 16, 16, 16, 0xF800, 0x07E0, 0x001F, 0);
  EXPECT_EQ(handheld_flip(own), -1);
  handheld_free_surface(own);
  EXPECT_EQ(panel(), std::vector<uint16_t>(DEVICE_FB_PIXELS, 0));
}

TEST_F(ScreenTest, FreeingTheScreenLeavesItUsable) {
  // The start-up frees the portrait screen before it sets the landscape mode.
  SDL_Surface* s = handheld_set_video_mode(240, 320, 16, SDL_FULLSCREEN);
  ASSERT_NE(s, nullptr);
  handheld_free_surface(s);
  handheld_free_surface(nullptr);
  // Writing after the free is the point here: freeing the screen must leave its pixels in place.
  static_cast<uint16_t*>(s->pixels)[0] = 0x1234;
  EXPECT_EQ(handheld_flip(s), 0);
  EXPECT_EQ(panel()[0], 0x1234);
  SDL_Surface* l = handheld_set_video_mode(320, 240, 16, SDL_FULLSCREEN);
  ASSERT_NE(l, nullptr);
  handheld_free_surface(l);
  static_cast<uint16_t*>(l->pixels)[0] = 0x4321;
  handheld_update_rect(l, 0, 0, 1, 1);
  // Landscape (0, 0) turned left is panel row 319, column 0, index 76560.
  EXPECT_EQ(panel()[76560], 0x4321);
}

TEST_F(ScreenTest, AModeSetStartsBlack) {
  SDL_Surface* s = handheld_set_video_mode(240, 320, 16, SDL_FULLSCREEN);
  ASSERT_NE(s, nullptr);
  std::memset(s->pixels, 0x5A, 480 * 320);
  // The flip puts the pattern on the panel too, so the next mode set has both the surface and the
  // panel to clear, even though the size stays the same.
  handheld_flip(s);
  s = handheld_set_video_mode(240, 320, 16, SDL_FULLSCREEN);
  ASSERT_NE(s, nullptr);
  const auto* pixels = static_cast<const uint16_t*>(s->pixels);
  EXPECT_EQ(std::count(pixels, pixels + DEVICE_FB_PIXELS, 0), DEVICE_FB_PIXELS);
  EXPECT_EQ(panel(), std::vector<uint16_t>(DEVICE_FB_PIXELS, 0));
}

// ---- PNG snapshots ---------------------------------------------------------

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, which decode_png then turns down as too
  // short.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// PNG stores its numbers with the high byte first. The first byte is widened to unsigned before
// the shift by 24, which could otherwise run into the sign bit of an int.
uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The 8-bit RGB pixels of a PNG file as written by the layer (one IDAT,
// no filtering), with its size.
bool decode_png(const std::vector<uint8_t>& file, uint32_t& w, uint32_t& h, std::vector<uint8_t>& rgb) {
  if (file.size() < 8 || std::memcmp(file.data(), "\x89PNG\r\n\x1A\n", 8) != 0) return false;
  std::vector<uint8_t> packed;
  for (size_t at = 8; at + 12 <= file.size();) {
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The data therefore
    // starts at offset 8, and the next chunk 12 + length bytes on.
    const uint32_t length = be32(&file[at]);
    const std::string type(file.begin() + at + 4, file.begin() + at + 8);
    if (type == "IHDR") {
      w = be32(&file[at + 8]);
      h = be32(&file[at + 12]);
    } else if (type == "IDAT") {
      packed.insert(packed.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
    }
    at += 12 + length;
  }
  // Each row has one filter byte and three bytes per pixel: 721 bytes for 240 pixels, 230720 for
  // 320 rows.
  std::vector<uint8_t> raw(static_cast<size_t>(h) * (1 + w * 3));
  uLongf size = raw.size();
  // uncompress takes the room in size and returns the bytes written there, so data that is too
  // short is caught as well as data that is damaged.
  if (uncompress(raw.data(), &size, packed.data(), packed.size()) != Z_OK || size != raw.size()) return false;
  rgb.clear();
  const size_t row = 1 + w * 3;  // the filter byte, then the pixels
  for (uint32_t y = 0; y < h; ++y) rgb.insert(rgb.end(), raw.begin() + y * row + 1, raw.begin() + (y + 1) * row);
  return true;
}

TEST_F(ScreenTest, PanelSnapshotsAtQuitAndOnRequest) {
  const std::string dir = ::testing::TempDir();
  const std::string requested = dir + "/handheld_panel.png", at_quit = dir + "/handheld_quit.png";
  // Pictures from an earlier run are removed, or they could pass for new ones.
  std::remove(requested.c_str());
  std::remove(at_quit.c_str());
  SDL_Surface* s = handheld_set_video_mode(240, 320, 16, SDL_FULLSCREEN);
  ASSERT_NE(s, nullptr);
  auto* pixels = static_cast<uint16_t*>(s->pixels);
  pixels[10 * 240 + 20] = 0xF800;  // red
  pixels[319 * 240 + 239] = 0x07FF;  // cyan
  handheld_flip(s);
  ASSERT_EQ(handheld_write_panel_png(requested.c_str()), 0);
  // The variable has to be set before handheld_quit, which writes the picture, and is removed
  // afterwards so that the quit in TearDown and later tests write none.
  setenv("QVLPC_QUIT_PNG", at_quit.c_str(), 1);
  handheld_quit();
  unsetenv("QVLPC_QUIT_PNG");
  for (const std::string& path : {requested, at_quit}) {
    SCOPED_TRACE(path);
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(decode_png(read_file(path), w, h, rgb));
    EXPECT_EQ(w, 240u);
    EXPECT_EQ(h, 320u);
    const auto at = [&](int x, int y) {
      const size_t i = (y * 240 + x) * 3;
      return std::vector<uint8_t>(&rgb[i], &rgb[i + 3]);
    };
    // The 5-bit and 6-bit channels must be stretched to the full range: red 31 becomes 255, where
    // a plain shift by three would give 248.
    EXPECT_EQ(at(20, 10), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(at(239, 319), (std::vector<uint8_t>{0, 255, 255}));
    EXPECT_EQ(at(0, 0), (std::vector<uint8_t>{0, 0, 0}));
  }
  EXPECT_EQ(handheld_write_panel_png((dir + "/no/such/dir/x.png").c_str()), -1);
}

}  // namespace
