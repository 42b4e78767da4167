/*
 * Sets up a private directory with a copy of the program, spawns that copy with a controlled
 * environment, and collects its exit status, output and run time. The directory's absolute path
 * ties the steps together: the event script, the captured stdout and stderr and the copied data
 * files lie under it. A started process has to be waited for before its output is read. The PNG
 * half decodes a dumped picture into RGB565 through chunk walk, inflate, row unfiltering and
 * packing. Problems are mostly recorded as non-fatal test failures, so callers go on with an empty
 * or default result.
 */
#include "tests/app/app_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

static std::string env_or_fail(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) ADD_FAILURE() << name << " is not set";
  return v ? v : "";
}

// Reusing a name wipes the earlier directory, so two live AppDirs need different names. The path
// is absolute, which keeps it valid in a child started from another directory.
AppDir app_dir_create(const std::string& name) {
  AppDir d;
  d.path = (fs::current_path() / ("app_" + name)).string();
  fs::remove_all(d.path);
  fs::create_directories(d.path);
  const fs::path program = env_or_fail("QVL_PROGRAM");
  const fs::path data = program.parent_path();
  d.program = d.path + "/qvlpc";
  d.cart = d.path + "/demo.bin";
  fs::copy_file(program, d.program);
  fs::copy_file(data / "qvlpc.logo", d.path + "/qvlpc.logo");
  fs::copy_file(data / "qvlpc.dat", d.path + "/qvlpc.dat");
  fs::copy_file(env_or_fail("QVL_DEMO_CART"), d.cart);
  return d;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string file_read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void file_write(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

bool file_exists(const std::string& path) { return fs::exists(path); }

// gzread passes data without a gzip header through unchanged. A read error ends the loop and
// returns the bytes gathered so far.
std::vector<uint8_t> gz_file_read(const std::string& path) {
  std::vector<uint8_t> out;
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return out;
}

static double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

AppProcess app_start(const AppDir& dir, const std::vector<std::string>& args, const std::string& script,
                     const std::vector<std::string>& extra_env, const std::string& launch_dir) {
  AppProcess process;
  // Only the pointer is kept, so the AppDir must outlive the process record until app_wait has
  // read the output files.
  process.dir = &dir;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    // Settings inherited from the shell that runs the tests would otherwise change the program's
    // behaviour.
    if (s.rfind("SDL_", 0) == 0 || s.rfind("QVLPC_", 0) == 0) continue;
    env.push_back(s);
  }
  env.push_back("SDL_VIDEODRIVER=dummy");
  env.push_back("SDL_AUDIODRIVER=dummy");
  if (!script.empty()) {
    const std::string script_path = dir.path + "/events.txt";
    file_write(script_path, script);
    env.push_back("QVLPC_EVENT_SCRIPT=" + script_path);
  }
  for (const std::string& e : extra_env) {
    // The key keeps its '=', so "DISPLAY=" cannot match a longer name such as "DISPLAY_X=". Older
    // entries go first, leaving a single value per name.
    const std::string key = e.substr(0, e.find('=') + 1);
    for (auto it = env.begin(); it != env.end();) it = it->rfind(key, 0) == 0 ? env.erase(it) : it + 1;
    env.push_back(e);
  }
  // These pointers refer into the strings of env, so env must not grow or change from here until
  // the spawn.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_s = {dir.program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string out_path = dir.path + "/stdout.txt", err_path = dir.path + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Plain files rather than pipes: the child cannot block on a full pipe while the test is busy
  // elsewhere.
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!launch_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch_dir.c_str());
  process.started = now_seconds();
  pid_t pid;
  // posix_spawn returns the error number itself, hence strerror(rc) below instead of errno.
  const int rc = posix_spawn(&pid, dir.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << dir.program << ": " << std::strerror(rc);
    return process;
  }
  process.pid = pid;
  return process;
}

// Blocks without a timeout until the child ends, so the script or the test must make it end. Call
// it once per process, since waitpid reaps the child. Death by a signal leaves exit_status at -1.
AppRun app_wait(const AppProcess& process) {
  AppRun run;
  if (process.pid < 0) return run;
  int status = 0;
  waitpid(process.pid, &status, 0);
  run.seconds = now_seconds() - process.started;
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  run.out = file_read(process.dir->path + "/stdout.txt");
  run.err = file_read(process.dir->path + "/stderr.txt");
  return run;
}

AppRun app_run(const AppDir& dir, const std::vector<std::string>& args, const std::string& script,
               const std::vector<std::string>& extra_env, const std::string& launch_dir) {
  return app_wait(app_start(dir, args, script, extra_env, launch_dir));
}

// ---------------------------------------------------------------------------
// PNG reading

static uint32_t be32(const uint8_t* p) {
  // The casts come before the shifts because a promoted int would overflow for a top byte of 0x80
  // or more.
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// PNG's predictor picks the neighbour nearest to a + b - c, with ties resolved in the order a, b,
// c. For a=50, b=60, c=40 the estimate is 70, the distances are 20, 10 and 30, and b wins.
static int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

std::vector<uint16_t> png_read_565(const std::string& path, int32_t& width, int32_t& height) {
  width = height = 0;
  const std::string file = file_read(path);
  const auto* p = reinterpret_cast<const uint8_t*>(file.data());
  if (file.size() < 8 || std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) != 0) {
    ADD_FAILURE() << path << " is not a PNG file";
    return {};
  }
  std::size_t at = 8;
  int channels = 0;
  std::vector<uint8_t> idat;
  // A chunk is 4 length bytes, 4 type bytes, the data and a 4-byte CRC, so 12 bytes surround the
  // data. The CRC is not checked.
  while (at + 12 <= file.size()) {
    const uint32_t len = be32(p + at);
    if (at + 12 + len > file.size()) break;
    const std::string type(reinterpret_cast<const char*>(p + at + 4), 4);
    const uint8_t* data = p + at + 8;
    if (type == "IHDR") {
      width = static_cast<int32_t>(be32(data));
      height = static_cast<int32_t>(be32(data + 4));
      if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12] != 0) {
        ADD_FAILURE() << path << ": only 8-bit RGB or RGBA without interlace is read";
        return {};
      }
      channels = data[9] == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // inflating.
      idat.insert(idat.end(), data, data + len);
    }
    at += 12 + len;
  }
  if (channels == 0 || width <= 0 || height <= 0) {
    ADD_FAILURE() << path << " has no usable header";
    return {};
  }
  const std::size_t stride = static_cast<std::size_t>(width) * channels;
  // Each row is preceded by its filter byte: 240x320 RGB gives (720 + 1) * 320 = 230720 bytes, and
  // any other inflated size is rejected.
  std::vector<uint8_t> raw((stride + 1) * height);
  uLongf raw_size = raw.size();
  if (uncompress(raw.data(), &raw_size, idat.data(), idat.size()) != Z_OK || raw_size != raw.size()) {
    ADD_FAILURE() << path << ": the picture data does not decompress";
    return {};
  }
  std::vector<uint8_t> rows(stride * height);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* in = &raw[y * (stride + 1) + 1];
    uint8_t* row = &rows[y * stride];
    const uint8_t* up = y ? &rows[(y - 1) * stride] : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // The left neighbour is the same channel one pixel back, already unfiltered; neighbours
      // outside the picture count as 0.
      const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
      const int b = up ? up[i] : 0;
      const int c = up && i >= static_cast<std::size_t>(channels) ? up[i - channels] : 0;
      int v = in[i];
      switch (filter) {
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) / 2; break;
        case 4: v += paeth(a, b, c); break;
        default: break;
      }
      // Sums wrap modulo 256, as PNG filters require: 200 + 100 is stored as 44.
      row[i] = static_cast<uint8_t>(v);
    }
  }
  std::vector<uint16_t> out(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const uint8_t* px = &rows[i * channels];
    // Alpha is ignored. For (255, 128, 8) the fields are 31, 32 and 1, which pack to 0xFC01.
    out[i] = static_cast<uint16_t>((px[0] >> 3) << 11 | (px[1] >> 2) << 5 | (px[2] >> 3));
  }
  return out;
}

Panel panel_read(const std::string& path) {
  int32_t w, h;
  Panel p = png_read_565(path, w, h);
  // An empty picture has already been reported by the reader, so it is passed on without a second
  // failure.
  if (!p.empty() && (w != PANEL_W || h != PANEL_H)) {
    ADD_FAILURE() << path << " is " << w << "x" << h << ", not the panel's 240x320";
    return {};
  }
  return p;
}
