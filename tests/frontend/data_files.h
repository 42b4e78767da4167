// The data files the build draws, read whole by the tests from the paths
// that CMake puts into the environment (QVLPC_LOGO, QVLPC_DAT).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

// The file that environment variable names; empty when it is not set or
// cannot be read.
inline std::vector<uint8_t> read_data_file(const char* variable) {
  const char* path = std::getenv(variable);
  if (path == nullptr) return {};
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A little-endian 16-bit pixel of the files.
inline uint16_t data_file_pixel(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
