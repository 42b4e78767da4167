// What the handheld's start-up code does before the program's entry: on the
// handheld the program's own directory is always the current one, and the
// program takes no arguments. Here the program may be started from anywhere,
// so the launch directory is kept for the file chooser, a cartridge named on
// the command line becomes the file dialog's answer, and then the program's
// directory is made current.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/handheld/handheld.h"

// The handheld's path buffers hold 260 bytes with the terminator.
static constexpr size_t MAX_PATH_BYTES = 260;

static int fail(const std::string& cause) {
  std::fprintf(stderr, "qvlpc: %s\n", cause.c_str());
  return -1;
}

int handheld_startup(int argc, char** argv) {
  if (argc > 2) return fail("usage: qvlpc [cartridge]");

  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr)
    return fail(std::string("cannot read the current directory: ") + std::strerror(errno));
  const std::string launch_dir = buffer;
  handheld_set_chooser_dir(launch_dir);

  if (argc == 2) {
    std::string path = argv[1];
    if (path.empty()) return fail("the cartridge argument is empty");
    if (path[0] != '/') path = (launch_dir == "/" ? "/" : launch_dir + "/") + path;
    if (path.size() >= MAX_PATH_BYTES)
      return fail("the cartridge path " + path + " is " + std::to_string(path.size()) +
                  " bytes long; the handheld takes at most " + std::to_string(MAX_PATH_BYTES - 1));
    handheld_set_dialog_answer(path);
  }

  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return fail(std::string("cannot find the program's own file: ") + std::strerror(errno));
  buffer[length] = '\0';
  std::string program_dir = buffer;
  const size_t slash = program_dir.rfind('/');
  if (slash == std::string::npos) return fail("the program's own file " + program_dir + " has no directory");
  program_dir.erase(slash == 0 ? 1 : slash);
  // The program reads the current directory into a buffer of 260 bytes.
  if (program_dir.size() >= MAX_PATH_BYTES)
    return fail("the program's directory " + program_dir + " is " + std::to_string(program_dir.size()) +
                " bytes long; the handheld takes at most " + std::to_string(MAX_PATH_BYTES - 1));
  if (chdir(program_dir.c_str()) != 0)
    return fail("cannot enter the program's directory " + program_dir + ": " + std::strerror(errno));

  if (const char* script = std::getenv("QVLPC_EVENT_SCRIPT"); script != nullptr && *script != '\0') {
    std::string error;
    if (handheld_script_load(script, error) != 0) return fail("event script " + std::string(script) + ": " + error);
  }
  return 0;
}
