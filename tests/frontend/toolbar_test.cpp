// The toolbar's rules on small toolbar files of the test's own: the file's
// checks, held buttons and releases elsewhere, the tap zones, the close
// rows, the frame-skip limits and digit, a panel without rows, and the
// highlights of the kits and of the occupied slots.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/app.h"
#include "frontend/options.h"
#include "frontend/osd.h"
#include "frontend/toolbar.h"
#include "machine/machine.h"
#include "platform/handheld/sdl_port.h"
#include "saves/saves.h"

namespace {

namespace fs = std::filesystem;

// A toolbar file of rows rows: art pixel (x, row) = x + row * 320 (so an
// inverted pixel is told from any other), and the codes put at places.
struct Code {
  int32_t x, row, w, h;
  uint8_t code;
};

std::vector<uint8_t> toolbar_bytes(int32_t rows, const std::vector<Code>& codes) {
  std::vector<uint8_t> f(4 + 960 * static_cast<std::size_t>(rows));
  for (int i = 0; i < 4; ++i) f[i] = static_cast<uint8_t>(static_cast<uint32_t>(rows) >> (8 * i));
  for (int32_t i = 0; i < rows * 320; ++i) {
    f[4 + 2 * i] = static_cast<uint8_t>(i);
    f[5 + 2 * i] = static_cast<uint8_t>(i >> 8);
  }
  for (const Code& c : codes)
    for (int32_t y = c.row; y < c.row + c.h; ++y)
      for (int32_t x = c.x; x < c.x + c.w; ++x) f[4 + 640 * rows + y * 320 + x] = c.code;
  return f;
}

std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = (fs::current_path() / name).string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = SDL_SetVideoMode(320, 240, 16, SDL_FULLSCREEN);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    toolbar_expanded = 0;
    emu_paused = 0;
    emu_running = 1;
    pad_input = 0;
    opt_frameskip = 3;
    opt_cyclone = 1;
    opt_z80_enabled = 1;
    opt_z80_drz80 = 0;
    for (int32_t i = 0; i < TAPZONE_COUNT; ++i) opt_tapzone_mask[i] = 0;
    std::snprintf(rom_basename, sizeof rom_basename, "%s", (fs::current_path() / "toolbar_game").c_str());
    for (int32_t slot = 1; slot <= STATE_SLOT_COUNT; ++slot) std::remove(state_file_name(slot).c_str());
  }

  void load(int32_t rows, const std::vector<Code>& codes) {
    ASSERT_EQ(toolbar_load(write_file("toolbar_test.dat", toolbar_bytes(rows, codes)).c_str()), 0);
  }
  // The screen row of panel art row row while the panel is open.
  static int32_t panel_y(int32_t row) { return row + 240 - toolbar_rows; }
};

TEST_F(ToolbarTest, FileChecks) {
  struct Case {
    const char* what;
    int32_t rows;
    int64_t size_change;  // bytes added to (or taken from) the right size
    int32_t result;
  } cases[] = {
      {"the smallest file", 16, 0, 0},          {"the largest file", 240, 0, 0},
      {"extra bytes are not read", 100, 7, 0},  {"one byte short", 100, -1, -1},
      {"no tap map", 100, -32000, -1},          {"15 rows", 15, 0, -1},
      {"241 rows", 241, 0, -1},                 {"a negative row count", -1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = toolbar_bytes(c.rows > 0 ? c.rows : 16, {});
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(c.rows) >> (8 * i));
    bytes.resize(static_cast<std::size_t>(static_cast<int64_t>(bytes.size()) + c.size_change));
    EXPECT_EQ(toolbar_load(write_file("toolbar_check.dat", bytes).c_str()), c.result);
  }
  EXPECT_EQ(toolbar_load("no such toolbar file.dat"), -1);
}

TEST_F(ToolbarTest, ABarButtonIsHeldUntilReleasedOverIt) {
  load(64, {{40, 0, 10, 16, TOOLBAR_PAD_A}, {60, 0, 10, 16, TOOLBAR_PAD_START}});
  opt_tapzone_mask[1] = INPUT_B;  // zone 1: x 0-159, y 75-149
  stylus_input(45, 230, 1);
  EXPECT_EQ(pad_input, INPUT_A);
  stylus_input(45, 100, 0);  // a release over the picture is zone 1's
  EXPECT_EQ(pad_input, INPUT_A);
  stylus_input(65, 230, 0);  // and over another button that button's
  EXPECT_EQ(pad_input, INPUT_A);
  stylus_input(45, 239, 0);
  EXPECT_EQ(pad_input, 0u);
}

TEST_F(ToolbarTest, TapZones) {
  load(64, {});
  for (int32_t i = 0; i < TAPZONE_COUNT; ++i) opt_tapzone_mask[i] = 1 << i;
  struct Case {
    uint16_t x, y;
    int32_t zone;
  } cases[] = {{0, 0, 0},     {159, 74, 0},  {0, 75, 1},    {159, 149, 1}, {0, 150, 2},
               {159, 223, 2}, {160, 0, 3},   {319, 74, 3},  {160, 75, 4},  {319, 223, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    pad_input = 0;
    stylus_input(c.x, c.y, 1);
    EXPECT_EQ(pad_input, 1u << c.zone);
  }
  // A press in zone 0 and a release in zone 3 leave zone 0's bits held.
  opt_tapzone_mask[0] = INPUT_A | INPUT_B | INPUT_C;
  opt_tapzone_mask[3] = INPUT_A;
  pad_input = 0;
  stylus_input(10, 10, 1);
  stylus_input(200, 10, 0);
  EXPECT_EQ(pad_input, INPUT_B | INPUT_C);
}

TEST_F(ToolbarTest, CloseRowsCloseOnPressAndReleaseAndStillAct) {
  // Art rows 16-32 close the panel; a code there acts after closing.
  load(64, {{0, 0, 20, 16, TOOLBAR_PANEL}, {100, 20, 20, 5, TOOLBAR_FRAMESKIP_UP}, {0, 40, 20, 5, TOOLBAR_PANEL}});
  stylus_input(5, 230, 1);
  ASSERT_EQ(toolbar_expanded, 1);
  EXPECT_EQ(emu_paused, 1);
  stylus_input(5, 230, 0);  // the release lands on the open panel's art row 54: no code
  EXPECT_EQ(toolbar_expanded, 1);

  stylus_input(50, static_cast<uint16_t>(panel_y(16)), 0);  // a release in the close rows
  EXPECT_EQ(toolbar_expanded, 0);
  EXPECT_EQ(emu_paused, 0);

  toolbar_open_panel();
  stylus_input(105, static_cast<uint16_t>(panel_y(22)), 1);
  EXPECT_EQ(toolbar_expanded, 0);
  EXPECT_EQ(opt_frameskip, 4);

  toolbar_open_panel();
  stylus_input(5, static_cast<uint16_t>(panel_y(42)), 1);  // the panel's own close button
  EXPECT_EQ(toolbar_expanded, 0);
  EXPECT_EQ(emu_paused, 0);
}

TEST_F(ToolbarTest, FrameSkipButtonsKeepZeroToNine) {
  load(64, {{0, 40, 20, 5, TOOLBAR_FRAMESKIP_UP}, {40, 40, 20, 5, TOOLBAR_FRAMESKIP_DOWN}});
  struct Case {
    int32_t from;
    bool up;
    int32_t to;
  } cases[] = {{15, true, 9}, {15, false, 14}, {0, false, 0}, {9, true, 9}, {3, true, 4}, {3, false, 2}};
  toolbar_open_panel();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << (c.up ? " up" : " down"));
    opt_frameskip = c.from;
    stylus_input(c.up ? 5 : 45, static_cast<uint16_t>(panel_y(42)), 1);
    EXPECT_EQ(opt_frameskip, c.to);
    EXPECT_EQ(toolbar_expanded, 1) << "the panel stays open";
  }
}

TEST_F(ToolbarTest, APanelWithoutRowsPausesAndLeavesTheStylusToTheZones) {
  load(16, {{0, 0, 20, 16, TOOLBAR_PANEL}});
  opt_tapzone_mask[3] = INPUT_C;
  stylus_input(5, 230, 1);
  ASSERT_EQ(toolbar_expanded, 1);
  EXPECT_EQ(emu_paused, 1);
  stylus_input(5, 239, 1);  // no panel row there: a zone, (0 / 160) * 3 + 239 / 75 = 3
  EXPECT_EQ(pad_input, INPUT_C);
  EXPECT_EQ(toolbar_expanded, 1);
  toolbar_close_panel();
  EXPECT_EQ(emu_paused, 0);
}

TEST_F(ToolbarTest, HighlightsFollowTheKitsAndTheOccupiedSlots) {
  const std::vector<Code> codes = {
      {0, 40, 4, 2, TOOLBAR_Z80_OFF},          {10, 40, 4, 2, TOOLBAR_Z80_MAME},
      {20, 40, 4, 2, TOOLBAR_Z80_DRZ80},       {30, 40, 4, 2, TOOLBAR_68K_MUSASHI},
      {40, 40, 4, 2, TOOLBAR_68K_CYCLONE},     {50, 40, 4, 2, TOOLBAR_SAVE_SLOT + 2},
      {60, 40, 4, 2, TOOLBAR_LOAD_SLOT + 2},   {70, 40, 4, 2, TOOLBAR_SAVE_SLOT + 3},
      {80, 20, 4, 2, TOOLBAR_68K_CYCLONE},  // above the highlight rows: never changed
  };
  load(64, codes);
  // Slot 3 holds the state magic, slot 4 a file without it.
  std::ofstream(state_file_name(3), std::ios::binary) << "FSVQ";
  std::ofstream(state_file_name(4), std::ios::binary) << "QVSF";
  const auto inverted = [](int32_t x, int32_t row) {
    const int32_t i = row * 320 + x;
    return toolbar_panel[i] == static_cast<uint16_t>(~i);
  };
  struct Case {
    uint8_t cyclone, z80, drz80;
    bool off, mame, drz, musashi, cyclone_lit;
  } cases[] = {
      {1, 1, 0, false, true, false, false, true},
      {0, 1, 1, false, false, true, true, false},
      {0, 0, 1, true, false, false, true, false},
  };
  for (const Case& c : cases) {
    opt_cyclone = c.cyclone;
    opt_z80_enabled = c.z80;
    opt_z80_drz80 = c.drz80;
    toolbar_compose_panel(1);
    EXPECT_EQ(inverted(0, 40), c.off);
    EXPECT_EQ(inverted(10, 41), c.mame);
    EXPECT_EQ(inverted(20, 40), c.drz);
    EXPECT_EQ(inverted(30, 40), c.musashi);
    EXPECT_EQ(inverted(40, 40), c.cyclone_lit);
    EXPECT_FALSE(inverted(80, 20));
    EXPECT_TRUE(inverted(50, 40) && inverted(60, 40)) << "slot 3 is used";
    EXPECT_FALSE(inverted(70, 40)) << "slot 4's file lacks the magic";
    EXPECT_FALSE(inverted(5, 40)) << "a pixel without a code";
  }
  // The Z80-off button clears both flags, also when the Z80 is off already.
  opt_z80_enabled = 0;
  opt_z80_drz80 = 1;
  toolbar_open_panel();
  stylus_input(1, static_cast<uint16_t>(panel_y(40)), 1);
  EXPECT_EQ(opt_z80_enabled, 0);
  EXPECT_EQ(opt_z80_drz80, 0);
  toolbar_close_panel();
}

TEST_F(ToolbarTest, TheDigitIsClippedToThePanel) {
  // Anchors at the right edge and three rows above the bottom of the
  // largest file: what fits is drawn, nothing past the panel is touched.
  load(240, {{316, 236, 1, 1, TOOLBAR_FRAMESKIP_DIGIT}, {0, 238, 320, 2, TOOLBAR_FRAMESKIP_DIGIT}});
  opt_frameskip = 123456;
  toolbar_compose_panel(0);
  EXPECT_EQ(toolbar_digit_x, 316);
  EXPECT_EQ(toolbar_digit_y, 236);
  // The text's first glyph starts at (316, 237): its visible rows are the
  // glyph's rows 0-2, columns 0-3.
  const uint8_t* glyph = &osd_font['1' * 8];
  for (int32_t row = 0; row < 3; ++row)
    for (int32_t col = 0; col < 4; ++col)
      if (glyph[row] & (0x80 >> col)) {
        EXPECT_EQ(toolbar_panel[(237 + row) * 320 + 316 + col], 0xFFFF) << row << "," << col;
      }
  // Nothing of the text wrapped round into the next rows' first columns.
  for (int32_t row = 238; row < 240; ++row)
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(toolbar_panel[row * 320 + x], static_cast<uint16_t>(row * 320 + x)) << x << "," << row;
}

}  // namespace
