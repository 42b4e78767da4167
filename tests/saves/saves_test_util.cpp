// Helpers of the saves tests (see saves_test_util.h).
#include "tests/saves/saves_test_util.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "machine/machine.h"

// Gives the saves tests a place of their own on disk and a way to look into what was written.
// saves_temp_dir and saves_set_basename point rom_basename into a new directory; tests then read
// the files back raw or decompressed and pick fields out by offset, while demo_begin supplies the
// running machine. The ASSERT checks in the void helpers leave only the helper, so the calling
// test goes on after a failure.
std::string saves_temp_dir() {
  // Every directory made goes when the test program ends.
  static std::vector<std::string> made;
  // Registered once, on the first call. The vector is constructed before the handler is
  // registered, so at exit the handler still finds it alive.
  if (made.empty()) {
    std::atexit([] {
      std::error_code ignored;
      for (const std::string& dir : made) std::filesystem::remove_all(dir, ignored);
    });
  }
  std::string pattern = ::testing::TempDir() + "saves_test_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary directory";
  made.push_back(pattern);
  return pattern;
}

void saves_set_basename(const std::string& dir, const std::string& name) {
  const std::string base = dir + "/" + name;
  ASSERT_LT(base.size(), ROM_BASENAME_SIZE);
  // The copy below brings no terminator; the zero fill supplies it, which is why the length must
  // stay below the size.
  std::memset(rom_basename, 0, sizeof rom_basename);
  std::memcpy(rom_basename, base.data(), base.size());
}

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> gunzip_file(const std::string& path) {
  std::vector<uint8_t> out;
  gzFile stream = gzopen(path.c_str(), "rb");
  if (stream == nullptr) return out;
  uint8_t chunk[4096];
  int n;
  while ((n = gzread(stream, chunk, sizeof chunk)) > 0) out.insert(out.end(), chunk, chunk + n);
  if (n < 0) ADD_FAILURE() << path << " does not decompress";
  gzclose(stream);
  return out;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

void write_gzip(const std::string& path, const std::vector<uint8_t>& bytes) {
  gzFile stream = gzopen(path.c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  // gzwrite returns 0 for an error and for no bytes alike; closing without a write still makes a
  // valid empty stream.
  if (!bytes.empty()) {
    ASSERT_EQ(gzwrite(stream, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
  }
  ASSERT_EQ(gzclose(stream), Z_OK);
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A short image makes at() throw instead of reading past the end. Bytes 00 80 AB 00 give
// 0x00AB8000.
uint32_t image_le32(const std::vector<uint8_t>& image, std::size_t offset) {
  return static_cast<uint32_t>(image.at(offset) | image.at(offset + 1) << 8 | image.at(offset + 2) << 16 |
                               image.at(offset + 3) << 24);
}

uint16_t image_le16(const std::vector<uint8_t>& image, std::size_t offset) {
  return static_cast<uint16_t>(image.at(offset) | image.at(offset + 1) << 8);
}

void image_put_le32(std::vector<uint8_t>& image, std::size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) image.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

std::string demo_cart() {
  const char* path = std::getenv("QVL_DEMO_CART");
  // getenv gives null when the variable is unset, and a string must not be built from null.
  return path ? path : "";
}

// With frames 0 the machine is up but has run no frame, so a caller can still load battery RAM
// before the cartridge starts. The machine stays up until the caller's runner_end.
void demo_begin(RunnerResult& result, uint8_t cyclone, uint8_t drz80, int32_t frames, int32_t rate,
                const std::vector<PadEvent>& script) {
  RunnerSetup setup;
  setup.cart_path = demo_cart();
  setup.cyclone = cyclone;
  setup.drz80 = drz80;
  setup.sample_rate = rate;
  setup.keep_samples = false;
  setup.pad_script = script;
  ASSERT_TRUE(runner_begin(setup, result)) << result.stop_reason;
  for (int32_t i = 0; i < frames; ++i) ASSERT_TRUE(runner_frame(false, result)) << result.stop_reason;
}
