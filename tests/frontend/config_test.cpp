// The configuration files: the line grammar (blanks, carriage returns,
// comments, '=' in values, the line-length limit, a last line without a
// newline, unknown and repeated keys, the failures that stop reading), the
// lookup and set rules of both instances, both writers' files byte for
// byte, including a failed write that must leave the old file alone, and
// which written values the reader takes back.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frontend/config.h"
#include "tests/frontend/expected_config.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string make_temp_dir() {
  std::string pattern = ::testing::TempDir() + "conf_test_XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Entries entries(const ConfEntry* list) {
  Entries out;
  for (const ConfEntry* e = list; e != nullptr; e = e->next) out.emplace_back(e->key, e->value);
  return out;
}

class ConfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conf_clear();
    romconf_clear();
    dir_ = make_temp_dir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    conf_clear();
    romconf_clear();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  // Writes the text to a file and reads it into the global list; returns
  // the result and what went to standard error.
  std::pair<int, std::string> load_text(const std::string& text) {
    write_file(path("in.cfg"), text);
    ::testing::internal::CaptureStderr();
    const int result = conf_load(path("in.cfg").c_str());
    return {result, ::testing::internal::GetCapturedStderr()};
  }
  std::string dir_;
};

TEST_F(ConfTest, LineGrammar) {
  const std::string long_1500(1500, 'x');
  const std::string fits = "k = " + std::string(1018, 'v');  // 1022 bytes before the newline
  const std::string too_long = "k = " + std::string(1019, 'v');  // 1023 bytes
  struct Case {
    const char* what;
    std::string text;
    int result;
    Entries expected;
    std::string message;  // empty: nothing on standard error
  } cases[] = {
      {"blanks around key and value, CR LF", "  Sound  =   on  \r\n", 0, {{"Sound", "on"}}, ""},
      {"further '=' stay in the value", "z80=drz80=x\n", 0, {{"z80", "drz80=x"}}, ""},
      {"empty key", "= on\n", 0, {{"", "on"}}, ""},
      {"empty value", "sound =\n", 0, {{"sound", ""}}, ""},
      {"a tab is no blank", "\tsound = on\n", 0, {{"\tsound", "on"}}, ""},
      {"'#' after the start is text", "sound = on # loud\n", 0, {{"sound", "on # loud"}}, ""},
      {"';' inside a key is text", "x ; y = 2\n", 0, {{"x ; y", "2"}}, ""},
      {"every CR becomes a blank", "so\rund = o\rn\r\n", 0, {{"so und", "o n"}}, ""},
      {"a NUL byte ends the line's text", std::string("sound = on \0 off\nz = 1\n", 23), 0, {{"sound", "on"}, {"z", "1"}},
       ""},
      {"comments and empty lines", "# a = 1\n;b = 2\n   # c = 3\n\n    \n\r\r\n", 0, {}, ""},
      {"empty file", "", 0, {}, ""},
      {"last line without newline", "a = 1\ntapzone_6 = c", 0, {{"a", "1"}, {"tapzone_6", "c"}}, ""},
      {"unknown and repeated keys stay, in file order", "foo = 1\nsound = on\nSOUND = off\n", 0,
       {{"foo", "1"}, {"sound", "on"}, {"SOUND", "off"}}, ""},
      {"a line without '=' ends the read", "a = 1\nb = 2\nc = 3\nd = 4\nsound on\ne = 5\n", -1,
       {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}},
       "Quarvel/PocketPC: line 5 not understood in conf file\n"},
      {"a 1500-byte line is skipped", "a = 1\nb = 2\n" + long_1500 + "\nd = 4\n", 0, {{"a", "1"}, {"b", "2"}, {"d", "4"}},
       "Quarvel/PocketPC: line 3 too long in conf file, ignoring.\n"},
      {"1022 bytes fit", fits + "\nz = 1\n", 0, {{"k", std::string(1018, 'v')}, {"z", "1"}}, ""},
      {"1023 bytes do not", too_long + "\nz = 1\n", 0, {{"z", "1"}},
       "Quarvel/PocketPC: line 1 too long in conf file, ignoring.\n"},
      {"a CR counts towards the length", fits + "\r\nz = 1\n", 0, {{"z", "1"}},
       "Quarvel/PocketPC: line 1 too long in conf file, ignoring.\n"},
      {"1023 bytes at the end of the file", "a = 1\n" + too_long, 0, {{"a", "1"}},
       "Quarvel/PocketPC: line 2 too long in conf file, ignoring.\n"},
      {"lines after a long one keep counting", "a = 1\n" + long_1500 + "\n#\nbad\n", -1, {{"a", "1"}},
       "Quarvel/PocketPC: line 2 too long in conf file, ignoring.\n"
       "Quarvel/PocketPC: line 4 not understood in conf file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    conf_clear();
    const auto [result, message] = load_text(c.text);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(entries(conf_list), c.expected);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(conf_open_failed, 0);
  }
}

TEST_F(ConfTest, ReadingAppendsToTheList) {
  ASSERT_EQ(load_text("a = 1\n").first, 0);
  ASSERT_EQ(load_text("b = 2\n").first, 0);
  EXPECT_EQ(entries(conf_list), (Entries{{"a", "1"}, {"b", "2"}}));
}

// The start-up creates the global file only when it could not be opened:
// a file that opened but failed to read is told apart.
TEST_F(ConfTest, OpenFailureToldApartFromReadFailure) {
  const std::string missing = path("missing.cfg");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(conf_load(missing.c_str()), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Quarvel/PocketPC: unable to open conf '" + missing + "' for reading: No such file or directory\n");
  EXPECT_EQ(conf_open_failed, 1);
  conf_get("sound");
  EXPECT_EQ(conf_open_failed, 0);

  EXPECT_EQ(romconf_load(missing.c_str()), -1);
  EXPECT_EQ(conf_open_failed, 1);

  // A directory opens for reading but cannot be read.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(conf_load(dir_.c_str()), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Quarvel/PocketPC: error whilst reading conf: Is a directory\n");
  EXPECT_EQ(conf_open_failed, 0);

  EXPECT_EQ(load_text("sound on\n").first, -1);
  EXPECT_EQ(conf_open_failed, 0);
}

TEST_F(ConfTest, Lookup) {
  ASSERT_EQ(load_text("SOUND = on\nsound = off\nKey_A = 13\n").first, 0);
  write_file(path("rom.cfg"), "core = musashi\n");
  ASSERT_EQ(romconf_load(path("rom.cfg").c_str()), 0);
  struct Case {
    const char* (*get)(const char*);
    const char* key;
    const char* expected;  // null: no value, with the warning
  } cases[] = {
      {conf_get, "sound", "on"},         // the first of two entries
      {conf_get, "key_a", "13"},         // keys match whatever their case
      {conf_get, "core", "cyclone"},     // the table's default
      {conf_get, "TAPZONE_1", "abc"},
      {conf_get, "nothing", nullptr},
      {romconf_get, "CORE", "musashi"},
      {romconf_get, "sound", "."},       // per-game default: the global setting stays
      {romconf_get, "rotateright", nullptr},  // not a per-game key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ::testing::internal::CaptureStdout();
    const char* value = c.get(c.key);
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (c.expected) {
      ASSERT_NE(value, nullptr);
      EXPECT_STREQ(value, c.expected);
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(value, nullptr);
      EXPECT_EQ(out, std::string("Warning: invalid option '") + c.key + "' requested.\n");
    }
  }
}

TEST_F(ConfTest, SetReplacesTheFirstMatchOrInsertsAtTheHead) {
  ASSERT_EQ(load_text("SOUND = on\nsound = off\n").first, 0);
  EXPECT_EQ(conf_set("sound", "loud"), 0);
  EXPECT_EQ(entries(conf_list), (Entries{{"SOUND", "loud"}, {"sound", "off"}}));
  EXPECT_EQ(conf_set("core", "musashi"), 0);
  EXPECT_EQ(entries(conf_list), (Entries{{"core", "musashi"}, {"SOUND", "loud"}, {"sound", "off"}}));
  // A value handed back from the list itself.
  EXPECT_EQ(conf_set("Core", conf_get("core")), 0);
  EXPECT_STREQ(conf_get("core"), "musashi");

  EXPECT_EQ(romconf_set("key_a", "13"), 0);
  EXPECT_STREQ(romconf_get("KEY_A"), "13");
  EXPECT_EQ(entries(conf_list).size(), 3u);
}

// The per-game file: one line per key of the global table but rotateright.
std::string rom_file(const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text = EXPECTED_CFG_HEADER;
  for (const ExpectedConfRow& r : EXPECTED_GLOBAL_ROWS) {
    if (std::string(r.key) == "rotateright") continue;
    std::string value = ".";
    for (const auto& [k, v] : values)
      if (k == r.key) value = v;
    text += std::string(r.key) + " = " + value + "\r\n";
  }
  return text;
}

TEST_F(ConfTest, GlobalWriterFromAnEmptyList) {
  const std::string out = path("qvlpc.cfg");
  ASSERT_EQ(conf_save(out.c_str()), 0);
  const std::string text = read_file(out);
  EXPECT_EQ(text, expected_global_file({}));
  // Spot checks of the documented beginning and end.
  const std::string begin = EXPECTED_CFG_HEADER + "# Sound on/off\r\n# values: on/off\r\nsound = off\r\n\r\n";
  const std::string end = "\r\n\r\n# TapZone 6\r\n# values: a,b,c,u,d,l,r\r\ntapzone_6 = c\r\n\r\n";
  ASSERT_GT(text.size(), begin.size() + end.size());
  EXPECT_EQ(text.substr(0, begin.size()), begin);
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST_F(ConfTest, WritersTakeTheListsValues) {
  ASSERT_EQ(load_text("SOUND = on\nfoo = 1\nsound = off\nKEY_B = 7 # b\n").first, 0);
  const std::string global = path("qvlpc.cfg");
  ASSERT_EQ(conf_save(global.c_str()), 0);
  EXPECT_EQ(read_file(global), expected_global_file({{"sound", "on"}, {"key_b", "7 # b"}}));

  write_file(path("game.cfg"), "Key_A = 13\nrotateright = true\n;x\n");
  ASSERT_EQ(romconf_load(path("game.cfg").c_str()), 0);
  ASSERT_EQ(romconf_set("z80", "off"), 0);
  const std::string rom = path("game_out.cfg");
  ASSERT_EQ(romconf_save(rom.c_str()), 0);
  EXPECT_EQ(read_file(rom), rom_file({{"key_a", "13"}, {"z80", "off"}}));

  // Writing anew replaces the old content whole.
  write_file(rom, std::string(5000, '#'));
  ASSERT_EQ(romconf_save(rom.c_str()), 0);
  EXPECT_EQ(read_file(rom), rom_file({{"key_a", "13"}, {"z80", "off"}}));
}

// A value read from the line "z80=value" LF is written back as "z80 = value"
// CR LF, whose text before the newline is four bytes longer: 1022 bytes
// still fit, 1023 do not, and the value is then lost to the next read. The
// per-game z80 line is line 6 of the file (header, empty line, sound,
// samplerate, core, z80).
TEST_F(ConfTest, WrittenLineKeepsItsValueOnlyWithinTheLimit) {
  struct Case {
    const char* what;
    std::size_t value_length;
    bool kept;
  } cases[] = {
      {"6 + 1015 + CR = 1022 bytes", 1015, true},
      {"6 + 1016 + CR = 1023 bytes", 1016, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    romconf_clear();
    const std::string value(c.value_length, 'x');
    write_file(path("game.cfg"), "z80=" + value + "\n");
    ASSERT_EQ(romconf_load(path("game.cfg").c_str()), 0);
    ASSERT_STREQ(romconf_get("z80"), value.c_str());
    ASSERT_EQ(romconf_save(path("game_out.cfg").c_str()), 0);

    romconf_clear();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(romconf_load(path("game_out.cfg").c_str()), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              c.kept ? "" : "Quarvel/PocketPC: line 6 too long in conf file, ignoring.\n");
    EXPECT_STREQ(romconf_get("z80"), c.kept ? value.c_str() : ".");
  }
}

TEST_F(ConfTest, WriterThatCannotCreateTheFile) {
  const std::string out = path("no_such_dir/qvlpc.cfg");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(conf_save(out.c_str()), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Quarvel/PocketPC: unable to open conf '" + out + "' for writing: No such file or directory\n");
  EXPECT_EQ(access(out.c_str(), F_OK), -1);
}

}  // namespace
