// The file dialog: the command line's answer, and the chooser on the panel
// driven by an event script: its listing and filter, choosing with keys and
// with the stylus, directories in and out, cancelling, the byte-for-byte
// path, and the refusal of a path of 260 bytes or more.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/handheld/chooser_layout.h"
#include "platform/handheld/handheld.h"
#include "tests/handheld/start_dialog.h"

namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fclose(f);
}

class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/qvlpc_chooser_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
    for (const char* dir : {"b_dir", "a_dir", ".hidden_dir"}) fs::create_directory(root_ / dir);
    for (const char* file : {"game.bin", "Other.SMD", "zip.Zip", "readme.txt", ".secret.bin", "noext",
                             "archive.zip.txt", "b_dir/inner.BIN"})
      touch(root_ / file);
    handheld_set_chooser_dir(root_.string());
    handheld_set_dialog_answer("");
    ASSERT_NE(handheld_set_video_mode(240, 320, 16, SDL_FULLSCREEN), nullptr) << SDL_GetError();
  }
  void TearDown() override {
    std::string error;
    handheld_script_set("", error);
    handheld_quit();
    fs::remove_all(root_);
  }
  static void script(const std::string& text) {
    std::string error;
    ASSERT_EQ(handheld_script_set(text, error), 0) << error;
  }
  // A stylus press and release on list row i, in window pixels.
  static std::string tap_row(int round, int32_t row) {
    const int32_t y = 2 * (CHOOSER_LIST_Y + row * CHOOSER_LIST_ROW_HEIGHT + 4);
    return std::to_string(round) + " press 40 " + std::to_string(y) + "\n" + std::to_string(round) +
           " release 40 " + std::to_string(y) + "\n";
  }

  fs::path root_;
};

TEST_F(ChooserTest, ListsDirectoriesAndMatchingFiles) {
  std::vector<std::string> entries;
  ASSERT_TRUE(handheld_chooser_list(root_.string(), "*.bin;*.smd;*.zip", entries));
  EXPECT_EQ(entries, (std::vector<std::string>{"../", "a_dir/", "b_dir/", "game.bin", "Other.SMD", "zip.Zip"}));
  ASSERT_TRUE(handheld_chooser_list(root_.string(), " *.txt ; no?xt", entries));
  EXPECT_EQ(entries, (std::vector<std::string>{"../", "a_dir/", "b_dir/", "archive.zip.txt", "noext", "readme.txt"}));
  ASSERT_TRUE(handheld_chooser_list("/", "*.bin", entries));
  ASSERT_FALSE(entries.empty());
  EXPECT_NE(entries[0], "../");  // nothing above the root
  EXPECT_FALSE(handheld_chooser_list((root_ / "no_such_dir").string(), "*", entries));
}

TEST_F(ChooserTest, ChoosingWithKeys) {
  struct Case {
    const char* name;
    std::string script;
    std::string chosen;  // below the root
  } cases[] = {
      {"the fourth entry", "0 down down\n0 down down\n0 down down\n0 down return\n", "game.bin"},
      {"page down, then up", "0 down pagedown\n1 down up\n1 down return\n", "Other.SMD"},
      {"end", "0 down end\n0 down return\n", "zip.Zip"},
      {"into a directory", "0 down down\n0 down down\n0 down return\n1 down down\n1 down return\n", "b_dir/inner.BIN"},
      {"in and out again", "0 down right\n0 down home\n0 down down\n0 down down\n0 down return\n1 down backspace\n"
                           "2 down down\n2 down return\n", "game.bin"},
      {"in and up through ..", "0 down down\n0 down down\n0 down return\n1 down return\n2 down down\n2 down return\n",
       "game.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script(c.script);
    StartDialog d;
    ASSERT_EQ(GetOpenFileNameW(&d.record), 1);
    const std::string expected = (root_ / c.chosen).string();
    EXPECT_EQ(d.narrowed(), expected);
    EXPECT_EQ(d.record.nFileOffset, expected.rfind('/') + 1);
    EXPECT_EQ(d.record.nFileExtension, expected.rfind('.') + 1);
  }
}

TEST_F(ChooserTest, ChoosingWithTheStylus) {
  // A tap selects a row; a tap on the selected row opens it.
  script(tap_row(0, 2) + tap_row(1, 2) + tap_row(2, 1) + tap_row(3, 1));
  StartDialog d;
  ASSERT_EQ(GetOpenFileNameW(&d.record), 1);
  EXPECT_EQ(d.narrowed(), (root_ / "b_dir" / "inner.BIN").string());
}

TEST_F(ChooserTest, CancellingReturnsZero) {
  const ChooserButton& cancel = CHOOSER_BUTTONS[4];
  ASSERT_EQ(cancel.action, ChooserAction::CANCEL);
  const std::string tap_cancel = "0 press " + std::to_string(2 * (cancel.x + 4)) + " " +
                                 std::to_string(2 * (CHOOSER_BUTTON_TOP + 4)) + "\n";
  for (const std::string& text : {std::string("0 down down\n1 down escape\n"), std::string("1 quit\n"), tap_cancel}) {
    SCOPED_TRACE(text);
    script(text);
    StartDialog d;
    EXPECT_EQ(GetOpenFileNameW(&d.record), 0);
    EXPECT_EQ(d.path[0], 0);
  }
}

TEST_F(ChooserTest, APathComesBackByteForByte) {
  const std::string name = "Spiel \xC3\xBC\xE2\x82\xAC.bin";  // UTF-8 u-umlaut and euro sign
  touch(root_ / "a_dir" / name);
  script("0 down down\n0 down return\n1 down down\n1 down return\n");
  StartDialog d;
  ASSERT_EQ(GetOpenFileNameW(&d.record), 1);
  const std::string expected = (root_ / "a_dir").string() + "/" + name;
  EXPECT_EQ(d.narrowed(), expected);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(d.path[i], static_cast<unsigned char>(expected[i]));
  std::FILE* f = std::fopen(d.narrowed().c_str(), "rb");
  EXPECT_NE(f, nullptr);
  if (f != nullptr) std::fclose(f);
}

TEST_F(ChooserTest, APathOf260BytesIsRefusedAndTheChooserStaysOpen) {
  // In long/: "../", then a name whose path is 259 bytes, then one of 260.
  const fs::path dir = root_ / "long";
  fs::create_directory(dir);
  const size_t room = 259 - dir.string().size() - 1;  // the name's bytes for a 259-byte path
  const std::string fits = std::string(room - 4, 'a') + ".bin", too_long = std::string(room - 3, 'b') + ".bin";
  touch(dir / fits);
  touch(dir / too_long);
  ASSERT_EQ((dir / fits).string().size(), 259u);
  ASSERT_EQ((dir / too_long).string().size(), 260u);
  // Root: "../", a_dir/, b_dir/, long/; then in long/ the 260-byte one, refused,
  // and the 259-byte one.
  script("0 down down\n0 down down\n0 down down\n0 down return\n"
         "1 down end\n1 down return\n2 down up\n2 down return\n");
  StartDialog d;
  ASSERT_EQ(GetOpenFileNameW(&d.record), 1);
  EXPECT_EQ(d.narrowed(), (dir / fits).string());
  // The refusal's message is still on the panel.
  const uint16_t* panel = handheld_begin_draw();
  EXPECT_EQ(panel[CHOOSER_MESSAGE_TOP * DEVICE_FB_WIDTH], CHOOSER_MESSAGE_BAND);
  handheld_end_draw();
}

TEST_F(ChooserTest, TheCommandLineAnswersWithoutTheChooser) {
  handheld_set_dialog_answer("/roms/game.bin");
  StartDialog d;
  ASSERT_EQ(GetOpenFileNameW(&d.record), 1);
  EXPECT_EQ(d.narrowed(), "/roms/game.bin");
  EXPECT_EQ(d.record.nFileOffset, 6);
  EXPECT_EQ(d.record.nFileExtension, 11);
  // An answer that does not fit the record's buffer is no answer.
  handheld_set_dialog_answer("/" + std::string(259, 'x'));
  StartDialog too_small;
  EXPECT_EQ(GetOpenFileNameW(&too_small.record), 0);
  handheld_set_dialog_answer("");
  EXPECT_EQ(GetOpenFileNameW(nullptr), 0);
}

TEST_F(ChooserTest, TheChooserDrawsOnlyOnThePanel) {
  SDL_Surface* s = handheld_set_video_mode(240, 320, 16, SDL_FULLSCREEN);
  auto* pixels = static_cast<uint16_t*>(s->pixels);
  std::fill(pixels, pixels + DEVICE_FB_PIXELS, 0x1234);
  handheld_flip(s);
  script("0 down escape\n");
  StartDialog d;
  EXPECT_EQ(GetOpenFileNameW(&d.record), 0);
  const uint16_t* panel = handheld_begin_draw();
  EXPECT_EQ(panel[0], CHOOSER_HEADER);
  handheld_end_draw();
  EXPECT_EQ(std::count(pixels, pixels + DEVICE_FB_PIXELS, 0x1234), DEVICE_FB_PIXELS);
  // So the program's flip brings its picture back.
  handheld_flip(s);
  panel = handheld_begin_draw();
  EXPECT_EQ(std::count(panel, panel + DEVICE_FB_PIXELS, 0x1234), DEVICE_FB_PIXELS);
  handheld_end_draw();
}

}  // namespace
