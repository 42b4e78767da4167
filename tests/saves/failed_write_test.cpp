// A write that fails part-way leaves the old file exactly as it was: a
// save state, the battery RAM and both configuration files, written under a
// file-size limit too small for the new file. The limited write runs in a
// forked child (with SIGXFSZ ignored, so writes fail with EFBIG rather than
// ending the process); a read-only directory would not do, since the tests
// may run as root. The same writes without the limit replace the file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/config.h"
#include "frontend/osd.h"
#include "machine/machine.h"
#include "saves/safe_file.h"
#include "saves/saves.h"
#include "tests/saves/saves_test_util.h"

namespace {

// Runs write in a child process under a file-size limit of limit bytes (0:
// none) and returns its exit status: 0 when write returned the expected
// result and queued no message.
int run_child(rlim_t limit, const std::function<int()>& write, int expected) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (limit != 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit r{limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(3);
    }
    const int32_t messages = osd_message_count;
    const int result = write();
    if (result != expected) _exit(1);
    if (expected != 0 && osd_message_count != messages) _exit(2);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

class FailedWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = saves_temp_dir();
    saves_set_basename(dir_);
    conf_clear();
    romconf_clear();
  }
  void TearDown() override {
    runner_end();
    conf_clear();
    romconf_clear();
  }
  std::string dir_;
};

TEST_F(FailedWriteTest, OldFileStays) {
  RunnerResult result;
  demo_begin(result, 1, 1, 60, 0);
  // Battery RAM that does not compress, so its file is far beyond the limit.
  for (uint32_t i = 0; i < sram_size; ++i) sram_data[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  const std::string global_cfg = dir_ + "/qvlpc.cfg";
  const std::string game_cfg = dir_ + "/game.cfg";

  struct Case {
    const char* what;
    std::string path;
    std::function<int()> write;
    std::function<void()> change;  // what makes the next file differ
    std::string message;            // on standard error when the write fails
  } cases[] = {
      {"save state", state_file_name(1), [] { return static_cast<int>(state_save(1)); },
       [&] { runner_frame(false, result); }, "Saving\n"},
      {"battery RAM", sram_file_name(), [] { return static_cast<int>(sram_save()); }, [] { sram_data[3] ^= 0xFF; },
       ""},
      {"global configuration", global_cfg, [&] { return conf_save(global_cfg.c_str()); },
       [] { conf_set("sound", "on"); }, "Quarvel/PocketPC: error whilst writing conf: File too large\n"},
      {"per-game configuration", game_cfg, [&] { return romconf_save(game_cfg.c_str()); },
       [] { romconf_set("frameskip", "7"); }, "Quarvel/PocketPC: error whilst writing conf: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.write(), 0);  // the old file
    const std::vector<uint8_t> old_file = file_bytes(c.path);
    ASSERT_GT(old_file.size(), 200u);
    c.change();

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_child(100, c.write, -1), 0);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find(c.message), std::string::npos) << told;
    EXPECT_TRUE(file_bytes(c.path) == old_file);
    EXPECT_FALSE(file_exists(safe_file_temp_name(c.path)));

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_child(0, c.write, 0), 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(file_bytes(c.path) == old_file);
    EXPECT_FALSE(file_exists(safe_file_temp_name(c.path)));
  }
}

}  // namespace
