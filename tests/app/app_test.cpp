// End-to-end runs of the real program, headless, driven by the platform
// layer's event script, on the demo cartridge: the first start with its
// messages, written configuration and battery RAM; the other turn of the
// picture; play with keys, the bar and the tap zones; focus loss; save and
// load slots, CPU-kit switches, saved options and the frame-skip digit; the
// ways a start fails; and the pacing without sound.
//
// Expected pictures come from the headless whole-machine runner, which
// plays the same cartridge with the same pad through the machine core, turned
// onto the panel by the display mapping and framed the way the program frames
// it: the picture centred across the landscape screen, black beside it, the
// bar's art below it, and the queued messages drawn over it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/display_map.h"
#include "frontend/osd.h"
#include "frontend/toolbar_layout.h"
#include "machine/machine.h"
#include "platform/handheld/handheld.h"
#include "tests/app/app_harness.h"
#include "tests/frontend/expected_config.h"
#include "tests/e2e/runner.h"

namespace {

constexpr int32_t FRAMESKIP = 3;  // the global file's default
constexpr int32_t ROWS = TOOLBAR_FILE_ROWS;

// ---------------------------------------------------------------------------
// Event scripts

std::string line(int32_t round, const std::string& what) { return std::to_string(round) + " " + what + "\n"; }

// The window pixel of a landscape screen position.
std::string window_xy(HandheldTurn turn, int32_t x, int32_t y) {
  uint16_t wx, wy;
  handheld_window_position(turn, static_cast<uint16_t>(x), static_cast<uint16_t>(y), &wx, &wy);
  return std::to_string(wx) + " " + std::to_string(wy);
}

// The screen position of a toolbar button's middle; panel buttons as shown
// with the panel open.
void button_xy(const std::string& name, int32_t& x, int32_t& y) {
  const ToolbarButton* b = toolbar_button(name);
  if (!b) {
    ADD_FAILURE() << "no toolbar button " << name;
    x = y = 0;
    return;
  }
  x = b->x + b->w / 2;
  y = toolbar_screen_y(b->y + b->h / 2, ROWS);
}

std::string press(int32_t round, const std::string& button, HandheldTurn turn = HANDHELD_TURN_LEFT) {
  int32_t x, y;
  button_xy(button, x, y);
  return line(round, "press " + window_xy(turn, x, y));
}
std::string release(int32_t round, const std::string& button, HandheldTurn turn = HANDHELD_TURN_LEFT) {
  int32_t x, y;
  button_xy(button, x, y);
  return line(round, "release " + window_xy(turn, x, y));
}
std::string tap(int32_t round, const std::string& button) { return press(round, button) + release(round, button); }

// ---------------------------------------------------------------------------
// Expected pictures

struct Expect {
  std::vector<uint16_t> picture;  // the runner's last shown picture
  int32_t w = 256, h = 224;
};

// Plays the cartridge as the program does with the default options (Cyclone,
// MAME's core, no sound, frame skip 3) and keeps the last shown picture after
// each of the frame counts asked for (frames emulated, 1-based).
std::map<int32_t, Expect> runner_pictures(const std::set<int32_t>& at, const std::vector<PadEvent>& pad,
                                          uint8_t cyclone = 1, uint8_t drz80 = 0,
                                          const std::vector<uint8_t>& sram = {}) {
  std::map<int32_t, Expect> out;
  RunnerSetup setup;
  setup.cart_path = std::getenv("QVL_DEMO_CART");
  setup.cyclone = cyclone;
  setup.drz80 = drz80;
  setup.sample_rate = 0;
  setup.keep_samples = false;
  setup.pad_script = pad;
  setup.sram_initial = sram;
  RunnerResult result;
  if (!runner_begin(setup, result)) {
    ADD_FAILURE() << result.stop_reason;
    return out;
  }
  const int32_t last = *at.rbegin();
  for (int32_t frame = 1; frame <= last; ++frame) {
    if (!runner_frame(frame % (FRAMESKIP + 1) != 0, result)) {
      ADD_FAILURE() << result.stop_reason;
      break;
    }
    if (at.count(frame)) out[frame] = Expect{result.picture, result.width, result.height};
  }
  runner_end();
  return out;
}

std::vector<uint8_t> toolbar_file() {
  const std::string program = std::getenv("QVL_PROGRAM");
  const std::string dat = file_read(program.substr(0, program.rfind('/')) + "/qvlpc.dat");
  return {dat.begin(), dat.end()};
}

// The panel as the program shows it with the panel closed: the picture with
// the messages over it, centred across the landscape screen, the bar's art
// below, turned onto the panel.
Panel expected_panel(const Expect& e, const std::vector<std::string>& messages, bool right) {
  static const std::vector<uint8_t> dat = toolbar_file();
  std::vector<uint16_t> land(SCREEN_WIDTH * SCREEN_HEIGHT, 0);
  for (int32_t y = 0; y < TOOLBAR_BAR_ROWS; ++y)
    for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
      const std::size_t at = 4 + 2 * (static_cast<std::size_t>(y) * TOOLBAR_WIDTH + x);
      land[(224 + y) * SCREEN_WIDTH + x] = static_cast<uint16_t>(dat[at] | dat[at + 1] << 8);
    }
  // The messages are drawn into the 1024-pixel-wide bitmap, so a long one
  // runs on past the shown picture there and is cut by the copy.
  std::vector<uint16_t> bitmap(1024 * 512, 0);
  for (int32_t y = 0; y < e.h; ++y)
    std::memcpy(&bitmap[y * 1024 + 32], &e.picture[y * e.w], static_cast<std::size_t>(e.w) * 2);
  // The queue keeps at most 79 characters of a text.
  for (std::size_t i = 0; i < messages.size(); ++i)
    osd_draw_text(&bitmap[32], 5, 5 + 10 * static_cast<int32_t>(i), messages[i].substr(0, OSD_TEXT_SIZE - 1).c_str());
  const int32_t dx = (SCREEN_WIDTH - e.w) >> 1;
  for (int32_t y = 0; y < e.h; ++y)
    for (int32_t x = 0; x < e.w; ++x) land[y * SCREEN_WIDTH + dx + x] = bitmap[y * 1024 + 32 + x];
  Panel p(DEVICE_FB_PIXELS);
  for (int32_t y = 0; y < SCREEN_HEIGHT; ++y)
    for (int32_t x = 0; x < SCREEN_WIDTH; ++x) p[display_panel_index(x, y, right)] = land[y * SCREEN_WIDTH + x];
  return p;
}

// Compares two panels and says where the first difference lies.
::testing::AssertionResult same_panel(const Panel& got, const Panel& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << "panel of " << got.size() << " pixels, expected " << want.size();
  int32_t differ = 0, first = -1;
  for (std::size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i] && differ++ == 0) first = static_cast<int32_t>(i);
  if (differ == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differ << " pixels differ, the first at panel (" << first % DEVICE_FB_WIDTH
                                       << ", " << first / DEVICE_FB_WIDTH << "): " << std::hex << got[first]
                                       << " instead of " << want[first];
}

// ---------------------------------------------------------------------------
// Files the program leaves behind. The configuration it writes when it finds
// none is expected_global_file(): the header, then every key with its
// description, its values and its default.

// The start counter the demo keeps in battery RAM (".srm", bytes 8 and 10).
int32_t start_count(const AppDir& d) {
  const std::vector<uint8_t> sram = gz_file_read(d.path + "/demo.srm");
  if (sram.size() != 0x4000) {
    ADD_FAILURE() << "demo.srm holds " << sram.size() << " bytes";
    return -1;
  }
  return sram[8] << 8 | sram[10];
}

const std::vector<std::string> FIRST_MESSAGES = {"Sound: Off @ 11025Hz", "Core: Cyclone", "Z80: MAME", "VDP Rate: 60Hz",
                                                 "System reset"};

// ---------------------------------------------------------------------------

TEST(AppFirstStart, PictureMessagesConfigurationAndBatteryRam) {
  const AppDir d = app_dir_create("first_start");
  const std::string script = line(4, "png " + d.path + "/r4.png") + line(120, "png " + d.path + "/r120.png") +
                             line(121, "quit");
  const AppRun run = app_run(d, {d.cart}, script);
  ASSERT_EQ(run.exit_status, 0) << run.err;

  const auto want = runner_pictures({4, 120}, {});
  // The first shown frame carries the start-up's messages in the order they
  // were queued; by frame 120 all of them have expired.
  EXPECT_TRUE(same_panel(panel_read(d.path + "/r4.png"), expected_panel(want.at(4), FIRST_MESSAGES, false)));
  EXPECT_TRUE(same_panel(panel_read(d.path + "/r120.png"), expected_panel(want.at(120), {}, false)));

  EXPECT_EQ(file_read(d.path + "/qvlpc.cfg"), expected_global_file());
  EXPECT_FALSE(file_exists(d.path + "/demo.cfg")) << "nothing writes the per-game file at exit";
  EXPECT_EQ(start_count(d), 1);

  const AppRun again = app_run(d, {d.cart}, line(30, "quit"));
  ASSERT_EQ(again.exit_status, 0) << again.err;
  EXPECT_EQ(start_count(d), 2);
  EXPECT_EQ(file_read(d.path + "/qvlpc.cfg"), expected_global_file()) << "a global file that reads is left alone";
}

TEST(AppFirstStart, RelativeCartridgeFromElsewhere) {
  // Started from the cartridge's folder with a relative path, the program
  // still finds its data files beside itself.
  const AppDir d = app_dir_create("relative");
  const AppRun run = app_run(d, {"demo.bin"}, line(8, "quit"), {}, d.path);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(file_exists(d.path + "/demo.srm"));
}

TEST(AppTurnedRight, EveryPictureIsTheHalfTurnOfTheLeftOneAndTheBarPressesStart) {
  const AppDir left = app_dir_create("turn_left");
  const AppDir right = app_dir_create("turn_right");
  file_write(right.path + "/qvlpc.cfg", "rotateright = true\r\n");
  const auto script = [](const AppDir& d, HandheldTurn turn) {
    return line(120, "png " + d.path + "/a.png") + press(150, "bar_start", turn) +
           line(200, "png " + d.path + "/b.png") + release(210, "bar_start", turn) + line(211, "quit");
  };
  ASSERT_EQ(app_run(left, {left.cart}, script(left, HANDHELD_TURN_LEFT)).exit_status, 0);
  const AppRun run = app_run(right, {right.cart}, script(right, HANDHELD_TURN_RIGHT));
  ASSERT_EQ(run.exit_status, 0) << run.err;

  for (const char* name : {"/a.png", "/b.png"}) {
    const Panel l = panel_read(left.path + name), r = panel_read(right.path + name);
    ASSERT_EQ(l.size(), r.size());
    Panel turned(l.rbegin(), l.rend());
    EXPECT_TRUE(same_panel(r, turned)) << name;
  }
  // Start held from the press on: the demo shows it, as the runner's pad.
  const auto want = runner_pictures({200}, {{150, INPUT_START}});
  const auto without = runner_pictures({200}, {});
  ASSERT_NE(want.at(200).picture, without.at(200).picture) << "the demo must show Start";
  EXPECT_TRUE(same_panel(panel_read(right.path + "/b.png"), expected_panel(want.at(200), {}, true)));
}

TEST(AppPlay, KeysAndTapZonesPressThePad) {
  const AppDir d = app_dir_create("play");
  std::string script;
  script += line(130, "down right") + line(150, "up right") + line(150, "down up") + line(160, "up up");
  script += line(170, "down z") + line(171, "down x") + line(172, "down c") + line(173, "down tab") +
            line(174, "down return");
  script += line(200, "png " + d.path + "/keys.png");
  for (const char* k : {"z", "x", "c", "tab", "return"}) script += line(205, std::string("up ") + k);
  // Zone 0 holds A, B and C (tap zone 1's default); a release in zone 3
  // lets go of A only (tap zone 4's); a press and release in zone 0 lets go
  // of all three.
  script += line(210, "press " + window_xy(HANDHELD_TURN_LEFT, 10, 10));
  script += line(220, "release " + window_xy(HANDHELD_TURN_LEFT, 200, 10));
  script += line(232, "png " + d.path + "/zone.png");
  script += line(240, "press " + window_xy(HANDHELD_TURN_LEFT, 10, 10));
  script += line(250, "release " + window_xy(HANDHELD_TURN_LEFT, 10, 10));
  script += line(264, "png " + d.path + "/none.png") + line(265, "quit");
  const AppRun run = app_run(d, {d.cart}, script);
  ASSERT_EQ(run.exit_status, 0) << run.err;

  const std::vector<PadEvent> pad = {{130, INPUT_RIGHT},
                                     {150, INPUT_UP},
                                     {160, 0},
                                     {170, INPUT_A},
                                     {171, INPUT_A | INPUT_B},
                                     {172, INPUT_A | INPUT_B | INPUT_C},
                                     {173, INPUT_A | INPUT_B | INPUT_C | INPUT_MODE},
                                     {174, INPUT_A | INPUT_B | INPUT_C | INPUT_MODE | INPUT_START},
                                     {205, 0},
                                     {210, INPUT_A | INPUT_B | INPUT_C},
                                     {220, INPUT_B | INPUT_C},
                                     {240, INPUT_A | INPUT_B | INPUT_C},
                                     {250, 0}};
  const auto want = runner_pictures({200, 232, 264}, pad);
  const auto still = runner_pictures({200, 232}, {});
  ASSERT_NE(want.at(200).picture, still.at(200).picture);
  ASSERT_NE(want.at(232).picture, still.at(232).picture);
  EXPECT_TRUE(same_panel(panel_read(d.path + "/keys.png"), expected_panel(want.at(200), {}, false)));
  EXPECT_TRUE(same_panel(panel_read(d.path + "/zone.png"), expected_panel(want.at(232), {}, false)));
  EXPECT_TRUE(same_panel(panel_read(d.path + "/none.png"), expected_panel(want.at(264), {}, false)));
}

TEST(AppPlay, NoFrameIsEmulatedWhileTheFocusIsLost) {
  const AppDir d = app_dir_create("focus");
  // 40 rounds without focus: from then on the picture is 40 frames behind
  // the rounds. A press during the loss reaches the pad all the same.
  const std::string script = line(120, "focus lost") + line(140, "down right") + line(160, "focus gained") +
                             line(220, "png " + d.path + "/after.png") + line(221, "quit");
  const AppRun run = app_run(d, {d.cart}, script);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const auto want = runner_pictures({180}, {{120, INPUT_RIGHT}});
  EXPECT_TRUE(same_panel(panel_read(d.path + "/after.png"), expected_panel(want.at(180), {}, false)));
}

TEST(AppToolbar, SlotTwoSavedAndLoadedBackGivesThePictureAgain) {
  const AppDir d = app_dir_create("slot");
  // Saved after frame 120, loaded after frame 208: 80 frames on from each,
  // with the same phase of the frame skip, show the same picture.
  const std::string script = tap(120, "bar_save2") + line(200, "png " + d.path + "/a.png") + tap(208, "bar_load2") +
                             line(288, "png " + d.path + "/b.png") + line(289, "quit");
  const AppRun run = app_run(d, {d.cart}, script);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(file_exists(d.path + "/demo.gs2"));
  const Panel a = panel_read(d.path + "/a.png");
  EXPECT_TRUE(same_panel(panel_read(d.path + "/b.png"), a));
  const auto want = runner_pictures({200}, {});
  EXPECT_TRUE(same_panel(a, expected_panel(want.at(200), {}, false)));
}

TEST(AppToolbar, CpuKitSwitchesCarryTheMachineAcross) {
  // The panel opens and closes at the same rounds in both runs; one of them
  // switches both processors' engines and back while it is open.
  const auto script = [](const AppDir& d, bool switches) {
    std::string s = line(120, "down escape") + line(121, "up escape");
    if (switches) s += tap(125, "panel_68k_musashi") + tap(126, "panel_z80_drz80");
    s += line(127, "png " + d.path + "/panel.png") + line(130, "down escape") + line(131, "up escape");
    s += line(200, "png " + d.path + "/a.png");
    s += line(210, "down escape") + line(211, "up escape");
    if (switches) s += tap(215, "panel_68k_cyclone") + tap(216, "panel_z80_mame");
    s += line(220, "down escape") + line(221, "up escape") + line(300, "png " + d.path + "/b.png") + line(301, "quit");
    return s;
  };
  const AppDir plain = app_dir_create("kits_plain");
  const AppDir switched = app_dir_create("kits_switched");
  ASSERT_EQ(app_run(plain, {plain.cart}, script(plain, false)).exit_status, 0);
  const AppRun run = app_run(switched, {switched.cart}, script(switched, true));
  ASSERT_EQ(run.exit_status, 0) << run.err;
  for (const char* name : {"/a.png", "/b.png"})
    EXPECT_TRUE(same_panel(panel_read(switched.path + name), panel_read(plain.path + name))) << name;
  EXPECT_FALSE(file_exists(switched.path + "/demo.gs0"));

  // The panel shows the choice: a button's edge pixel is the art's pixel
  // inverted while the button is the current choice.
  const std::vector<uint8_t> dat = toolbar_file();
  const auto art = [&](int32_t x, int32_t row) {
    const std::size_t at = 4 + 2 * (static_cast<std::size_t>(row) * TOOLBAR_WIDTH + x);
    return static_cast<uint16_t>(dat[at] | dat[at + 1] << 8);
  };
  const auto shown = [&](const Panel& p, const char* name) {
    const ToolbarButton* b = toolbar_button(name);
    return p[display_panel_index(b->x, toolbar_screen_y(b->y, ROWS), false)];
  };
  const auto lit = [&](const Panel& p, const char* name) {
    const ToolbarButton* b = toolbar_button(name);
    return shown(p, name) == static_cast<uint16_t>(~art(b->x, b->y));
  };
  const Panel before = panel_read(plain.path + "/panel.png"), after = panel_read(switched.path + "/panel.png");
  EXPECT_TRUE(lit(before, "panel_68k_cyclone") && lit(before, "panel_z80_mame"));
  EXPECT_FALSE(lit(before, "panel_68k_musashi") || lit(before, "panel_z80_drz80") || lit(before, "panel_z80_off"));
  EXPECT_TRUE(lit(after, "panel_68k_musashi") && lit(after, "panel_z80_drz80"));
  EXPECT_FALSE(lit(after, "panel_68k_cyclone") || lit(after, "panel_z80_mame") || lit(after, "panel_z80_off"));
}

TEST(AppToolbar, SavedOptionsAreTheNextStartsOptions) {
  const AppDir d = app_dir_create("options");
  const std::string script = line(120, "down escape") + line(121, "up escape") + tap(125, "panel_68k_musashi") +
                             tap(126, "panel_save_options") + line(140, "quit");
  ASSERT_EQ(app_run(d, {d.cart}, script).exit_status, 0);
  // The per-game file sets every key: the current sound, kits, frame skip
  // and rate, and the global text of the keys and tap zones.
  std::string want = "# Quarvel/PocketPC configuration file\r\n\r\n";
  for (const char* kv : {"sound = off", "samplerate = 11025", "core = musashi", "z80 = mame", "frameskip = 3",
                         "key_a = 194", "key_b = 195", "key_c = 196", "key_up = 273", "key_down = 274",
                         "key_left = 276", "key_right = 275", "key_start = 13", "key_mode = 197", "key_switch = 193",
                         "tapzone_1 = abc", "tapzone_2 = ab", "tapzone_3 = bc", "tapzone_4 = a", "tapzone_5 = b",
                         "tapzone_6 = c"})
    want += std::string(kv) + "\r\n";
  EXPECT_EQ(file_read(d.path + "/demo.cfg"), want);

  const std::vector<uint8_t> sram = gz_file_read(d.path + "/demo.srm");
  ASSERT_EQ(sram.size(), 0x4000u);
  const AppRun again = app_run(d, {d.cart}, line(4, "png " + d.path + "/again.png") + line(5, "quit"));
  ASSERT_EQ(again.exit_status, 0) << again.err;
  const auto pictures = runner_pictures({4}, {}, /*cyclone=*/0, /*drz80=*/0, sram);
  const std::vector<std::string> messages = {"Using options from " + d.path + "/demo.cfg", "Sound: Off @ 11025Hz",
                                             "Core: Musashi", "Z80: MAME", "VDP Rate: 60Hz", "System reset"};
  EXPECT_TRUE(same_panel(panel_read(d.path + "/again.png"), expected_panel(pictures.at(4), messages, false)));
}

TEST(AppToolbar, FrameSkipButtonsChangeTheDigit) {
  const AppDir d = app_dir_create("digit");
  const std::string script = line(120, "down escape") + line(121, "up escape") +
                             line(122, "png " + d.path + "/three.png") + tap(123, "panel_skip_up") +
                             line(124, "png " + d.path + "/four.png") + line(125, "quit");
  ASSERT_EQ(app_run(d, {d.cart}, script).exit_status, 0);
  const Panel three = panel_read(d.path + "/three.png"), four = panel_read(d.path + "/four.png");
  ASSERT_FALSE(three.empty() || four.empty());
  // The digit stands one row below its anchor; its lit pixels are white and
  // nothing else of the panel changes.
  const int32_t x0 = TOOLBAR_DIGIT_ANCHOR_X, y0 = toolbar_screen_y(TOOLBAR_DIGIT_ANCHOR_Y, ROWS) + 1;
  std::set<int32_t> box;
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 9; ++x) box.insert(display_panel_index(x0 + x, y0 + y, false));
  for (const auto& [digit, panel] : {std::pair{'3', &three}, std::pair{'4', &four}}) {
    const uint8_t* glyph = &osd_font[static_cast<uint8_t>(digit) * 8];
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x)
        if (glyph[y] & (0x80 >> x)) {
          EXPECT_EQ((*panel)[display_panel_index(x0 + x, y0 + y, false)], 0xFFFF) << digit << " at " << x << "," << y;
        }
  }
  for (int32_t i = 0; i < DEVICE_FB_PIXELS; ++i)
    if (!box.count(i)) {
      ASSERT_EQ(three[i], four[i]) << "panel pixel " << i;
    }
  EXPECT_NE(three, four);
}

// ---------------------------------------------------------------------------
// Starts that fail, and the chooser

TEST(AppChooser, ShowsTitleAndListingAndStartsTheChoice) {
  const AppDir d = app_dir_create("chooser");
  // The listing of the launch directory: the parent, then demo.bin, the only
  // file that matches the filter; the second line is chosen.
  const std::string script = line(2, "png " + d.path + "/chooser.png") + line(3, "down down") + line(4, "up down") +
                             line(5, "down return") + line(6, "up return") + line(20, "quit");
  const AppRun run = app_run(d, {}, script, {}, d.path);
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_TRUE(file_exists(d.path + "/demo.srm")) << "the chosen cartridge ran";
  const Panel shown = panel_read(d.path + "/chooser.png");
  ASSERT_FALSE(shown.empty());
  // Every lit pixel of a text line's glyphs is white on the panel.
  const auto has_text = [&](int32_t x0, int32_t y0, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const uint8_t* glyph = &osd_font[static_cast<uint8_t>(text[i]) * 8];
      for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
          if ((glyph[y] & (0x80 >> x)) && shown[(y0 + y) * DEVICE_FB_WIDTH + x0 + 8 * static_cast<int32_t>(i) + x] != 0xFFFF)
            return false;
    }
    return true;
  };
  EXPECT_TRUE(has_text(4, 3, "QvlPC - Select ROM"));
  EXPECT_TRUE(has_text(4, 14, "Genesis/Megadrive ROMs"));
  EXPECT_TRUE(has_text(4, 53, "../"));
  EXPECT_TRUE(has_text(4, 63, "demo.bin"));
}

TEST(AppFailures, CancelledChooserEndsWithStatusOne) {
  const AppDir d = app_dir_create("cancel");
  const AppRun run = app_run(d, {}, line(3, "down escape"), {}, d.path);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_FALSE(file_exists(d.path + "/demo.srm"));
}

TEST(AppFailures, CorruptCartridgeEndsWithStatusOneOnTheLogo) {
  const AppDir d = app_dir_create("corrupt");
  const std::string bad = d.path + "/broken.zip";
  file_write(bad, std::string("PK\x03\x04", 4) + std::string(200, '\x5A'));
  const AppRun run = app_run(d, {bad}, "", {"QVLPC_QUIT_PNG=" + d.path + "/quit.png"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.err.find("cannot load the cartridge image"), std::string::npos) << run.err;
  // The start-up picture is what the panel shows when it ends.
  const std::string logo = file_read(d.path + "/qvlpc.logo");
  ASSERT_EQ(logo.size(), 153600u);
  const Panel quit = panel_read(d.path + "/quit.png");
  ASSERT_EQ(quit.size(), 76800u);
  for (int32_t i = 0; i < DEVICE_FB_PIXELS; ++i)
    ASSERT_EQ(quit[i], static_cast<uint16_t>(static_cast<uint8_t>(logo[2 * i]) | static_cast<uint8_t>(logo[2 * i + 1]) << 8))
        << "panel pixel " << i;
}

TEST(AppFailures, DamagedDataFilesEndWithStatusOne) {
  struct Case {
    const char* what;
    const char* file;
    std::size_t keep;        // bytes kept of the file
    int32_t rows;            // the row count written over the first four bytes; 0 keeps it
    const char* message;
  } cases[] = {
      {"toolbar file cut short", "qvlpc.dat", 4 + 960 * 40, 0, "shorter than its row count says"},
      {"toolbar row count too large", "qvlpc.dat", 0, 241, "outside 16 to 240"},
      {"toolbar row count too small", "qvlpc.dat", 0, 15, "outside 16 to 240"},
      {"start-up picture cut short", "qvlpc.logo", 153599, 0, "start-up picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AppDir d = app_dir_create("damaged");
    std::string data = file_read(d.path + "/" + c.file);
    if (c.keep) data.resize(c.keep);
    if (c.rows) {
      for (int i = 0; i < 4; ++i) data[i] = static_cast<char>(static_cast<uint32_t>(c.rows) >> (8 * i));
    }
    file_write(d.path + "/" + c.file, data);
    const AppRun run = app_run(d, {d.cart}, line(10, "quit"));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(file_exists(d.path + "/demo.srm"));
  }
}

TEST(AppPacing, ThreeHundredFramesWithoutSoundTakeFiveSeconds) {
  const AppDir d = app_dir_create("pacing");
  const AppRun run = app_run(d, {d.cart}, line(300, "quit"));
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_GE(run.seconds, 4.5) << "300 frames at 60 Hz last 5 s";
}

// ---------------------------------------------------------------------------
// One real window, under a virtual X server

// Waits up to seconds for a file to exist.
bool wait_for(const std::string& path, double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.05) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(AppWindow, TheWindowShowsThePanelAtTwiceItsSize) {
  // libX11 keeps a few strings until the process ends; a sanitizer build
  // must not count them as the program's leaks.
  const char* suppressions = std::getenv("QVL_X11_SUPPRESSIONS");
  ASSERT_NE(suppressions, nullptr) << "QVL_X11_SUPPRESSIONS is not set";
  int32_t display = 0;
  for (display = 60 + getpid() % 200; std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock");)
    ++display;
  const std::string name = ":" + std::to_string(display);
  std::vector<std::string> xargs = {"Xvfb", name, "-screen", "0", "640x700x24", "-nolisten", "tcp"};
  std::vector<char*> xargv;
  for (std::string& a : xargs) xargv.push_back(a.data());
  xargv.push_back(nullptr);
  pid_t server;
  ASSERT_EQ(posix_spawnp(&server, "Xvfb", nullptr, nullptr, xargv.data(), environ), 0) << "Xvfb is not installed";
  const bool up = wait_for("/tmp/.X11-unix/X" + std::to_string(display), 10);

  // The open panel keeps the emulation paused, whatever the window's focus
  // does, so the window shows the dumped panel until the quit.
  const AppDir d = app_dir_create("window");
  const std::string script = line(100, "down escape") + line(101, "up escape") +
                             line(110, "png " + d.path + "/panel.png") + line(5000, "quit");
  AppProcess program;
  if (up)
    program = app_start(d, {d.cart}, script,
                        {"SDL_VIDEODRIVER=x11", "DISPLAY=" + name, "LSAN_OPTIONS=suppressions=" + std::string(suppressions)});
  const bool dumped = up && wait_for(d.path + "/panel.png", 30);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string shot = d.path + "/window.png";
  const int shot_status =
      dumped ? std::system(("import -display " + name + " -window QvlPC PNG24:" + shot).c_str()) : -1;
  const AppRun run = app_wait(program);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);

  ASSERT_TRUE(up) << "the X server did not start";
  ASSERT_TRUE(dumped) << run.err;
  ASSERT_EQ(shot_status, 0) << "import failed";
  EXPECT_EQ(run.exit_status, 0) << run.err;
  int32_t w, h;
  const std::vector<uint16_t> window = png_read_565(shot, w, h);
  const Panel panel = panel_read(d.path + "/panel.png");
  ASSERT_EQ(w, 2 * PANEL_W);
  ASSERT_EQ(h, 2 * PANEL_H);
  ASSERT_EQ(panel.size(), static_cast<std::size_t>(DEVICE_FB_PIXELS));
  int32_t differ = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) differ += window[y * w + x] != panel[(y / 2) * PANEL_W + x / 2];
  EXPECT_EQ(differ, 0) << "window pixels that are not the panel's";
}

}  // namespace
