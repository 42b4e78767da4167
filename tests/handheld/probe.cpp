// A stand-in program for the start-up tests: linked with the platform's
// process entry, its qvlpc_main reports what the program would find: the
// current directory and the file dialog's answer (or that there was none).
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "platform/handheld/handheld.h"
#include "tests/handheld/start_dialog.h"

int qvlpc_main() {
  char dir[PATH_MAX];
  if (getcwd(dir, sizeof dir) == nullptr) return 3;
  std::printf("cwd=%s\n", dir);
  StartDialog dialog;
  if (GetOpenFileNameW(&dialog.record) == 0) {
    std::printf("cancelled\n");
    handheld_quit();
    return 1;
  }
  std::printf("answer=%s\n", dialog.narrowed().c_str());
  handheld_quit();
  return 0;
}
