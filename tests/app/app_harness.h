// Runs the real program, headless, the way a user starts it, for the
// end-to-end tests: a copy of the program and its data files in a fresh
// directory of its own (the program takes its data files from beside
// itself), SDL's dummy drivers, an event script, and the panel dumps the
// script asks for read back as 240x320 RGB565 pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A panel picture: 240x320 RGB565, row-major, top row first.
using Panel = std::vector<uint16_t>;
inline constexpr int32_t PANEL_W = 240;
inline constexpr int32_t PANEL_H = 320;

struct AppDir {
  std::string path;       // the directory, without a trailing '/'
  std::string program;    // path + "/qvlpc"
  std::string cart;       // path + "/demo.bin", a copy of the demo cartridge
};

// A new directory below the test's working directory holding copies of the
// program, "qvlpc.logo", "qvlpc.dat" and the demo cartridge.
AppDir app_dir_create(const std::string& name);

struct AppRun {
  int exit_status = -1;  // -1: did not exit normally
  std::string err;       // what it wrote on stderr
  std::string out;       // what it wrote on stdout
  double seconds = 0;    // wall time
};

// Runs the program in dir with the args and the script text (empty: none),
// with SDL's dummy video and audio drivers unless extra_env sets them. It is
// started from launch_dir (empty: the test's own directory), so it has to
// find its data files beside itself.
AppRun app_run(const AppDir& dir, const std::vector<std::string>& args, const std::string& script,
               const std::vector<std::string>& extra_env = {}, const std::string& launch_dir = "");

// The same in two steps, for a test that acts while the program runs.
struct AppProcess {
  int pid = -1;  // -1: it did not start
  const AppDir* dir = nullptr;
  double started = 0;
};
AppProcess app_start(const AppDir& dir, const std::vector<std::string>& args, const std::string& script,
                     const std::vector<std::string>& extra_env = {}, const std::string& launch_dir = "");
AppRun app_wait(const AppProcess& process);

// Reads a PNG that the program wrote (8-bit RGB or RGBA, any filter) and
// packs it into RGB565 by keeping the top bits of each channel. Fails the
// current test and returns an empty picture when it cannot.
std::vector<uint16_t> png_read_565(const std::string& path, int32_t& width, int32_t& height);
Panel panel_read(const std::string& path);

std::string file_read(const std::string& path);
void file_write(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);
// The whole content of a gzip (or plain) file.
std::vector<uint8_t> gz_file_read(const std::string& path);
