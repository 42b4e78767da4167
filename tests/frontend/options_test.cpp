// The options from the configuration files: the global apply over the
// initial values, the per-game apply over the global one ("." keeps the
// global setting), word comparisons without regard to case, numbers as atoi
// reads them, the tap-zone letters, and the store into the per-game list
// with the file it then writes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "frontend/config.h"
#include "frontend/options.h"

namespace {

// The options as the program starts (the documented initial values).
void reset_options() {
  // The core, the Z80 choice and the tap zones start with values that differ from defaults(), so
  // the empty-file case passes only if the global apply really writes them.
  opt_sound = 0;
  opt_samplerate = 11025;
  opt_cyclone = 0;
  opt_z80_enabled = 1;
  opt_z80_drz80 = 1;
  opt_frameskip = 3;
  opt_rotate_right = 0;
  // The position is the OPT_KEY_ index, so the order is start, mode, a, b, c, switch, up, down,
  // left, right; note that left (276) comes before right (275). defaults() repeats the list in the
  // same order.
  const int32_t keys[OPT_KEY_COUNT] = {13, 197, 194, 195, 196, 193, 273, 274, 276, 275};
  for (int i = 0; i < OPT_KEY_COUNT; ++i) opt_keys[i] = keys[i];
  for (int32_t& m : opt_tapzone_mask) m = 0;
}

// Everything the options hold, for comparing whole.
struct Options {
  // current() and defaults() fill these members by position. They share one type, so a changed
  // order here still compiles and silently mixes up the values; change both functions along with
  // it.
  int32_t sound, samplerate, cyclone, z80_enabled, z80_drz80, frameskip, rotate_right;
  int32_t keys[OPT_KEY_COUNT];
  int32_t tapzones[OPT_TAPZONE_COUNT];
};

Options current() {
  // The arrays start as zeros and are copied element by element below, since an array member
  // cannot be initialised from another array.
  Options o{opt_sound, opt_samplerate, opt_cyclone, opt_z80_enabled, opt_z80_drz80, opt_frameskip, opt_rotate_right,
            {}, {}};
  for (int i = 0; i < OPT_KEY_COUNT; ++i) o.keys[i] = opt_keys[i];
  for (int i = 0; i < OPT_TAPZONE_COUNT; ++i) o.tapzones[i] = opt_tapzone_mask[i];
  return o;
}

// The options after a global apply of an empty file: the table's defaults
// (sound off, 11025 Hz, Cyclone, MAME's Z80 core, frame skip 3, tap zones
// abc, ab, bc, a, b, c).
Options defaults() {
  // The last list holds the tap-zone masks with a = 0x10, b = 0x20 and c = 0x40, so zone 1, "abc",
  // is 0x70 and zone 3, "bc", is 0x60.
  return Options{0, 11025, 1, 1, 0, 3, 0, {13, 197, 194, 195, 196, 193, 273, 274, 276, 275},
                 {0x70, 0x30, 0x60, 0x10, 0x20, 0x40}};
}

// Gives each test a directory of its own and a fresh program state. The options and both
// configuration lists are global, so without start() one test would see what another left behind.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X in place, which is why the pattern is a writable string and the
    // X stand at its end.
    std::string pattern = ::testing::TempDir() + "options_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    start();
  }
  void TearDown() override {
    conf_clear();
    romconf_clear();
    // With an error code passed in, a failed removal does not throw a filesystem error out of
    // TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // A fresh start of the program: empty lists, initial options.
  void start() {
    conf_clear();
    romconf_clear();
    reset_options();
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  void load_global(const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before conf_load reads it. Opening it also truncates, so nothing of an earlier case's
    // text remains.
    std::ofstream(path("qvlpc.cfg"), std::ios::binary) << text;
    ASSERT_EQ(conf_load(path("qvlpc.cfg").c_str()), 0);
  }
  void load_rom(const std::string& text) {
    std::ofstream(path("game.cfg"), std::ios::binary) << text;
    ASSERT_EQ(romconf_load(path("game.cfg").c_str()), 0);
  }
  std::string dir_;
};

// Compares member by member without stopping, so one run shows every option that differs. A member
// added to Options needs a line here, or its differences go unnoticed.
void expect_options(const Options& got, const Options& want) {
  EXPECT_EQ(got.sound, want.sound);
  EXPECT_EQ(got.samplerate, want.samplerate);
  EXPECT_EQ(got.cyclone, want.cyclone);
  EXPECT_EQ(got.z80_enabled, want.z80_enabled);
  EXPECT_EQ(got.z80_drz80, want.z80_drz80);
  EXPECT_EQ(got.frameskip, want.frameskip);
  EXPECT_EQ(got.rotate_right, want.rotate_right);
  for (int i = 0; i < OPT_KEY_COUNT; ++i) EXPECT_EQ(got.keys[i], want.keys[i]) << "key " << i;
  for (int i = 0; i < OPT_TAPZONE_COUNT; ++i) EXPECT_EQ(got.tapzones[i], want.tapzones[i]) << "zone " << i + 1;
}

TEST_F(OptionsTest, GlobalApply) {
  // Unknown words are not ignored in the global file: "core = 68000" gives Musashi and "z80 = foo"
  // gives DrZ80. Tap-zone letters, unlike the words, do depend on case, so "A,B" gives 0.
  struct Case {
    const char* text;
    void (*change)(Options&);  // from the defaults
  } cases[] = {
      {"", [](Options&) {}},
      {"sound = On\n", [](Options& o) { o.sound = 1; }},
      {"sound = yes\n", [](Options&) {}},
      {"samplerate = 22050Hz\n", [](Options& o) { o.samplerate = 22050; }},
      {"samplerate = 99999999999\n", [](Options& o) { o.samplerate = INT32_MAX; }},
      {"rotateright = TRUE\n", [](Options& o) { o.rotate_right = 1; }},
      {"rotateright = yes\n", [](Options&) {}},
      {"core = musashi\n", [](Options& o) { o.cyclone = 0; }},
      {"core = CycLone\n", [](Options&) {}},
      {"core = 68000\n", [](Options& o) { o.cyclone = 0; }},
      {"z80 = off\n", [](Options& o) { o.z80_enabled = 0, o.z80_drz80 = 1; }},
      {"z80 = foo\n", [](Options& o) { o.z80_drz80 = 1; }},
      {"z80 = DrZ80\n", [](Options& o) { o.z80_drz80 = 1; }},
      {"frameskip = 12\n", [](Options& o) { o.frameskip = 12; }},
      {"frameskip = -3\n", [](Options& o) { o.frameskip = 0; }},  // a negative skip is raised to 0
      {"frameskip = x\n", [](Options& o) { o.frameskip = 0; }},
      {"key_a = abc\n", [](Options& o) { o.keys[OPT_KEY_A] = 0; }},
      {"key_start = 32\nkey_switch = 27\nkey_right = 100\n",
       [](Options& o) { o.keys[OPT_KEY_START] = 32, o.keys[OPT_KEY_SWITCH] = 27, o.keys[OPT_KEY_RIGHT] = 100; }},
      {"tapzone_1 = A,B\n", [](Options& o) { o.tapzones[0] = 0; }},
      {"tapzone_2 = a,b,c,u,d,l,r\n", [](Options& o) { o.tapzones[1] = 0x7F; }},
      {"tapzone_3 =\n", [](Options& o) { o.tapzones[2] = 0; }},
      {"tapzone_4 = start\n", [](Options& o) { o.tapzones[3] = 0x14; }},  // a and r
      {"tapzone_6 = u d\n", [](Options& o) { o.tapzones[5] = 0x03; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Needed for each case: the first one leaves opt_cyclone at 1, and without the reset a later
    // case would pass even if the apply no longer wrote it.
    start();
    load_global(c.text);
    options_apply_global();
    Options want = defaults();
    c.change(want);
    expect_options(current(), want);
  }
}

TEST_F(OptionsTest, PerGameApply) {
  // Unknown words act differently per key here: "core = foo" and "z80 = bar" keep the global
  // setting, while "sound = maybe" turns the sound off.
  struct Case {
    const char* global;
    const char* rom;
    void (*change)(Options&);  // from the options the global apply set
  } cases[] = {
      {"", "core = musashi\n", [](Options& o) { o.cyclone = 0; }},
      {"core = musashi\n", "core = Cyclone\n", [](Options& o) { o.cyclone = 1; }},
      {"", "core = foo\n", [](Options&) {}},
      {"z80 = off\n", "z80 = mame\n", [](Options& o) { o.z80_enabled = 1, o.z80_drz80 = 0; }},
      {"z80 = off\n", "z80 = DRZ80\n", [](Options& o) { o.z80_enabled = 1, o.z80_drz80 = 1; }},
      {"", "z80 = off\n", [](Options& o) { o.z80_enabled = 0; }},
      {"z80 = off\n", "z80 = bar\n", [](Options&) {}},
      {"frameskip = 5\n", "frameskip = .\n", [](Options&) {}},
      {"frameskip = 5\n", "frameskip = -1\n", [](Options& o) { o.frameskip = 0; }},
      {"sound = on\n", "sound = off\n", [](Options& o) { o.sound = 0; }},
      {"sound = on\n", "sound = maybe\n", [](Options& o) { o.sound = 0; }},
      {"sound = on\n", "sound = .\n", [](Options&) {}},
      {"", "sound = ON\n", [](Options& o) { o.sound = 1; }},
      {"", "rotateright = true\n", [](Options&) {}},  // a global setting only
      {"key_a = 100\n", "key_a = 13\nkey_b = .\n", [](Options& o) { o.keys[OPT_KEY_A] = 13; }},
      {"", "samplerate = 8000\nkey_mode = 9\n", [](Options& o) { o.samplerate = 8000, o.keys[OPT_KEY_MODE] = 9; }},
      {"tapzone_1 = c\n", "tapzone_1 = r\ntapzone_2 = .\n", [](Options& o) { o.tapzones[0] = 0x04; }},
      {"tapzone_1 = c\n", "tapzone_1 =\n", [](Options& o) { o.tapzones[0] = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.global) + " | " + c.rom);
    start();
    load_global(c.global);
    options_apply_global();
    // Taken after the global apply and before the per-game one, so each case states only what the
    // game's file changes. With "z80 = off" and then "z80 = mame", z80_enabled goes from 0 to 1
    // and z80_drz80 to 0.
    Options want = current();
    c.change(want);
    load_rom(c.rom);
    options_apply_rom();
    expect_options(current(), want);
  }
}

TEST_F(OptionsTest, TapzoneLetters) {
  // Each letter sets one bit and other characters are skipped: "a1b2" is 0x10 | 0x20 = 0x30. A
  // repeated letter adds nothing, so "aa" stays 0x10.
  struct Case {
    const char* value;
    int32_t mask;
  } cases[] = {
      {"", 0},     {"a", 0x10}, {"b", 0x20}, {"c", 0x40},  {"u", 0x01},      {"d", 0x02},
      {"l", 0x08}, {"r", 0x04}, {"ABC", 0},  {"aa", 0x10}, {"s,t,m,x", 0}, {"a1b2", 0x30},
  };
  for (const Case& c : cases) EXPECT_EQ(options_tapzone_mask(c.value), c.mask) << c.value;
}

TEST_F(OptionsTest, StoreWithoutPerGameFile) {
  load_global("key_b = 100\ntapzone_3 = lr\nrotateright = true\n");
  options_apply_global();
  // From here the options move away from what the global file gave, to show that these settings
  // are stored from the variables, while keys and tap zones are stored from the configuration
  // text.
  opt_sound = 1;
  opt_cyclone = 0;
  opt_z80_enabled = 1;
  opt_z80_drz80 = 1;
  opt_frameskip = 2;
  opt_samplerate = 22050;
  opt_keys[OPT_KEY_A] = 55;  // a code changed since: the text is not made from it
  options_store_rom();

  struct Expected {
    const char* key;
    const char* value;
  } expected[] = {
      {"sound", "on"},       {"core", "musashi"},   {"z80", "drz80"},     {"frameskip", "2"},
      {"samplerate", "22050"}, {"key_start", "13"}, {"key_mode", "197"},  {"key_switch", "193"},
      {"key_a", "194"},      {"key_b", "100"},      {"key_c", "196"},     {"key_up", "273"},
      {"key_down", "274"},   {"key_left", "276"},   {"key_right", "275"}, {"tapzone_1", "abc"},
      {"tapzone_2", "ab"},   {"tapzone_3", "lr"},   {"tapzone_4", "a"},   {"tapzone_5", "b"},
      {"tapzone_6", "c"},
  };
  int count = 0;
  for (const ConfEntry* e = romconf_list; e != nullptr; e = e->next) ++count;
  // The global table's 22 keys without rotateright, which is not stored per game even though it is
  // set above. Together with the lookups below, the count rules out extra and duplicate entries.
  EXPECT_EQ(count, 21);
  for (const Expected& e : expected) {
    const char* value = romconf_get(e.key);
    ASSERT_NE(value, nullptr) << e.key;
    EXPECT_STREQ(value, e.value) << e.key;
  }

  // opt_z80_drz80 is still 1, so "off" has to win over the choice of core. The list is already
  // filled by now, so this store must also replace earlier values.
  opt_z80_enabled = 0;
  options_store_rom();
  EXPECT_STREQ(romconf_get("z80"), "off");
  opt_z80_enabled = 1;
  opt_z80_drz80 = 0;
  opt_sound = 0;
  opt_cyclone = 1;
  options_store_rom();
  EXPECT_STREQ(romconf_get("z80"), "mame");
  EXPECT_STREQ(romconf_get("sound"), "off");
  EXPECT_STREQ(romconf_get("core"), "cyclone");
}

TEST_F(OptionsTest, StoreKeepsThePerGameText) {
  load_global("key_a = 100\n");
  options_apply_global();
  load_rom("key_a = 13\ntapzone_2 = rl\nkey_b = .\n");
  options_apply_rom();
  // Three values now compete for key_a: 100 in the global text, 13 in the game's text and 99 in
  // the variable. The game's text must win.
  opt_keys[OPT_KEY_A] = 99;
  options_store_rom();
  EXPECT_STREQ(romconf_get("key_a"), "13");
  EXPECT_STREQ(romconf_get("tapzone_2"), "rl");
  EXPECT_STREQ(romconf_get("key_b"), "195");  // "." in the file: the global text
}

// The toolbar switched to Musashi and the options were saved: the game's
// next start uses Musashi although the global file says "cyclone".
TEST_F(OptionsTest, SavedOptionsWinAtTheNextStart) {
  load_global("core = cyclone\nframeskip = 1\n");
  options_apply_global();
  ASSERT_EQ(opt_cyclone, 1);
  opt_cyclone = 0;
  opt_frameskip = 7;
  options_store_rom();
  ASSERT_EQ(romconf_save(path("game.cfg").c_str()), 0);

  // Empties both lists, so the values below can only come from the two files, which are still in
  // dir_.
  start();
  ASSERT_EQ(conf_load(path("qvlpc.cfg").c_str()), 0);
  options_apply_global();
  // The reset also leaves opt_cyclone at 0. Seeing 1 here first proves that the 0 after the
  // per-game apply comes from game.cfg.
  EXPECT_EQ(opt_cyclone, 1);
  ASSERT_EQ(romconf_load(path("game.cfg").c_str()), 0);
  options_apply_rom();
  EXPECT_EQ(opt_cyclone, 0);
  // 7 is neither the initial 3 nor the global file's 1, so it can only be the saved value.
  EXPECT_EQ(opt_frameskip, 7);
}

}  // namespace
