// The platform layer, the display output and the data files together, the
// way the program's start-up and first frame use them, through sdl_port.h:
// the start-up picture through the portrait screen, the dialog's answer, the
// landscape mode with the bar drawn through the screen surface, a frame with
// a message copied turned onto the panel under the bar, and the events of
// an event script. toolbar_redraw here draws the collapsed bar as the
// toolbar does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/display.h"
#include "frontend/options.h"
#include "frontend/osd.h"
#include "frontend/toolbar.h"
#include "tests/frontend/data_files.h"
#include "tests/handheld/start_dialog.h"
#include "video/bitmap.h"

namespace {

SDL_Surface* screen;
std::vector<uint8_t> toolbar_file;

}  // namespace

// The collapsed bar: art rows 0-15 into screen rows 224-239, then shown.
void toolbar_redraw() {
  std::memcpy(static_cast<uint8_t*>(screen->pixels) + 224 * 640, toolbar_file.data() + 4, 16 * 640);
  SDL_UpdateRect(screen, 0, 224, 320, 16);
}

namespace {

TEST(StartupFlowTest, LogoDialogBarPictureMessagesAndEvents) {
  const std::vector<uint8_t> logo = read_data_file("QVLPC_LOGO");
  toolbar_file = read_data_file("QVLPC_DAT");
  ASSERT_EQ(logo.size(), 153600u);
  ASSERT_GT(toolbar_file.size(), 4u + 16 * 640);

  screen = SDL_SetVideoMode(240, 320, 16, SDL_FULLSCREEN);
  ASSERT_NE(screen, nullptr) << SDL_GetError();
  std::memcpy(screen->pixels, logo.data(), logo.size());
  SDL_Flip(screen);
  const auto shows_logo = [&] {
    const uint16_t* fb = gapi_begin_draw();
    bool same = true;
    for (int32_t i = 0; i < DEVICE_FB_PIXELS && same; ++i) same = fb[i] == data_file_pixel(&logo[2 * i]);
    gapi_end_draw();
    return same;
  };
  EXPECT_TRUE(shows_logo());

  handheld_set_dialog_answer("/roms/game.bin");
  StartDialog dialog;
  ASSERT_EQ(GetOpenFileNameW(&dialog.record), 1);
  EXPECT_EQ(dialog.narrowed(), "/roms/game.bin");
  SDL_Flip(screen);
  EXPECT_TRUE(shows_logo());

  osd_message_clear();
  osd_message_add("\xDB System reset", 100);
  opt_rotate_right = 1;
  SDL_FreeSurface(screen);
  screen = SDL_SetVideoMode(320, 240, 16, SDL_FULLSCREEN | VIDEO_ROTATE_RIGHT);
  ASSERT_NE(screen, nullptr) << SDL_GetError();
  toolbar_redraw();

  SDL_Surface* bitmap_surface = SDL_CreateRGBSurface(SDL_SWSURFACE, 1024, 512, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(bitmap_surface, nullptr);
  bitmap = Bitmap{static_cast<uint8_t*>(bitmap_surface->pixels), 1024, 512, 16, 2048, 2, 1, {32, 0, 320, 224, 0, 0, 1}};
  auto* pixels = static_cast<uint16_t*>(bitmap_surface->pixels);
  for (int32_t y = 0; y < 224; ++y)
    for (int32_t x = 0; x < 320; ++x) pixels[y * 1024 + 32 + x] = 0x001F;  // a blue picture

  // One shown frame: re-centre, messages, copy.
  display_recentre();
  osd_messages_draw(&pixels[blit_src_rect.y * 1024 + blit_src_rect.x]);
  display_blit();

  const uint16_t* fb = gapi_begin_draw();
  for (int32_t row = 0; row < 16; ++row)
    for (int32_t x = 0; x < 320; ++x)
      ASSERT_EQ(fb[display_panel_index(x, 224 + row, true)], data_file_pixel(&toolbar_file[4 + (row * 320 + x) * 2]))
          << "bar " << x << "," << row;
  EXPECT_EQ(fb[display_panel_index(200, 100, true)], 0x001F);
  EXPECT_EQ(fb[display_panel_index(5, 5, true)], 0xFFFF);    // the message's block
  EXPECT_EQ(fb[display_panel_index(13, 13, true)], 0x0000);  // and its shadow
  gapi_end_draw();

  std::string error;
  ASSERT_EQ(handheld_script_set("0 down escape\n0 press 0 0\n1 quit\n", error), 0) << error;
  std::vector<SDL_Event> events;
  for (int32_t round = 0; round < 2; ++round) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) events.push_back(e);
  }
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].key.keysym.sym, opt_keys[OPT_KEY_SWITCH]);
  EXPECT_EQ(events[1].type, SDL_MOUSEBUTTONDOWN);
  EXPECT_EQ(events[1].button.x, 0);    // the panel's top-left corner is
  EXPECT_EQ(events[1].button.y, 239);  // landscape (0, 239) when turned right
  EXPECT_EQ(events[2].type, SDL_QUIT);

  const std::string png = ::testing::TempDir() + "/startup_flow.png";
  std::remove(png.c_str());
  setenv("QVLPC_QUIT_PNG", png.c_str(), 1);
  SDL_Quit();
  unsetenv("QVLPC_QUIT_PNG");
  std::FILE* f = std::fopen(png.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  SDL_FreeSurface(bitmap_surface);
}

}  // namespace
