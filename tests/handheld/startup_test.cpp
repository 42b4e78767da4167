// The platform's start-up, run as a process (the probe program): the
// executable's directory becomes current wherever it is started from, a
// relative cartridge argument is taken against the launch directory, and
// failures (usage, long paths, a bad event script) print their cause and
// end with status 1. Without an argument the chooser runs from the launch
// directory, driven here by an event script.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ProbeRun {
  int status = -1;
  std::string out, err;
};

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs program with args from directory dir, with extra environment entries.
ProbeRun run(const fs::path& program, const fs::path& dir, const std::vector<std::string>& args,
        const std::vector<std::string>& env = {}) {
  const fs::path out = fs::path(::testing::TempDir()) / "probe.out", err = fs::path(::testing::TempDir()) / "probe.err";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(125);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(126);
  }
  ProbeRun r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_text(out);
  r.err = read_text(err);
  return r;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* probe = std::getenv("QVLPC_PROBE");
    ASSERT_NE(probe, nullptr);
    probe_ = fs::canonical(probe);
    char name[] = "/tmp/qvlpc_start_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    work_ = name;
    fs::create_directory(work_ / "roms");
  }
  void TearDown() override { fs::remove_all(work_); }

  // The probe placed in a directory of its own whose path is length bytes.
  fs::path probe_in_dir_of(size_t length) {
    fs::path dir = work_ / "p";
    while (dir.string().size() + 101 < length) dir /= std::string(100, 'd');
    dir /= std::string(length - dir.string().size() - 1, 'e');
    fs::create_directories(dir);
    const fs::path copy = dir / "qvlpc";
    fs::copy_file(probe_, copy);
    EXPECT_EQ(dir.string().size(), length);
    return copy;
  }

  fs::path probe_, work_;
};

TEST_F(StartupTest, TheProgramsDirectoryBecomesCurrentAndArgumentsAreTakenFromTheLaunch) {
  struct Case {
    std::string arg;
    std::string answer;
  } cases[] = {
      {"roms/game.bin", (work_ / "roms/game.bin").string()},
      {"game.bin", (work_ / "game.bin").string()},
      {"/elsewhere/x.smd", "/elsewhere/x.smd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const ProbeRun r = run(probe_, work_, {c.arg});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "cwd=" + probe_.parent_path().string() + "\nanswer=" + c.answer + "\n");
  }
}

TEST_F(StartupTest, WithoutAnArgumentTheChooserStartsInTheLaunchDirectory) {
  std::ofstream(work_ / "roms" / "demo.bin").put('x');
  std::ofstream(work_ / "script") << "0 down down\n0 down return\n1 down down\n1 down return\n";
  const ProbeRun r = run(probe_, work_, {}, {"QVLPC_EVENT_SCRIPT=" + (work_ / "script").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // The launch directory lists "../" and roms/ (the script does not match the
  // filter); roms/ lists "../" and demo.bin.
  EXPECT_EQ(r.out, "cwd=" + probe_.parent_path().string() + "\nanswer=" + (work_ / "roms/demo.bin").string() + "\n");
}

TEST_F(StartupTest, FailuresPrintTheirCauseAndEndWithStatus1) {
  std::ofstream(work_ / "bad_script") << "0 quit\nsoon quit\n";
  struct Case {
    const char* name;
    std::vector<std::string> args, env;
    const char* cause;
  } cases[] = {
      {"two arguments", {"a.bin", "b.bin"}, {}, "usage: qvlpc [cartridge]"},
      {"an empty argument", {""}, {}, "empty"},
      {"a 260-byte cartridge path", {std::string(260 - work_.string().size() - 1, 'r')}, {}, "is 260 bytes long"},
      {"a bad event script", {"x.bin"}, {"QVLPC_EVENT_SCRIPT=" + (work_ / "bad_script").string()}, "line 2"},
      {"a missing event script", {"x.bin"}, {"QVLPC_EVENT_SCRIPT=" + (work_ / "none").string()}, "event script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProbeRun r = run(probe_, work_, c.args, c.env);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");  // the program's entry was not reached
    EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
  }
  // 259 bytes still fit.
  const ProbeRun r = run(probe_, work_, {std::string(259 - work_.string().size() - 1, 'r')});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(StartupTest, AProgramDirectoryOf260BytesIsRefused) {
  const fs::path fits = probe_in_dir_of(259);
  ProbeRun r = run(fits, work_, {"x.bin"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("cwd=" + fits.parent_path().string() + "\n", 0), 0u) << r.out;

  const fs::path too_long = probe_in_dir_of(260);
  r = run(too_long, work_, {"x.bin"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("is 260 bytes long"), std::string::npos) << r.err;
}

}  // namespace
