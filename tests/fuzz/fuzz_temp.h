// A scratch directory for a fuzz target's files, in memory when /dev/shm
// exists (every save syncs its file to the disk, which would otherwise
// bound the executions per second), removed when the process exits.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string fuzz_temp_dir(const std::string& name) {
  static std::string dir;
  for (const char* base : {"/dev/shm", "/tmp"}) {
    std::string pattern = std::string(base) + "/" + name + "_XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
      dir = pattern;
      break;
    }
  }
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  return dir;
}
