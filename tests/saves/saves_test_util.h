// Helpers of the saves tests: a temporary directory for rom_basename, whole
// files in and out (plain and gzip), little-endian fields of a state image,
// and a running machine on the demo cartridge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/runner.h"

// A new directory under the test's temporary directory.
std::string saves_temp_dir();
// Points rom_basename at dir + "/" + name.
void saves_set_basename(const std::string& dir, const std::string& name = "game");

std::vector<uint8_t> file_bytes(const std::string& path);
// The file's content through zlib's reader (a plain file reads as it is).
std::vector<uint8_t> gunzip_file(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
void write_gzip(const std::string& path, const std::vector<uint8_t>& bytes);
bool file_exists(const std::string& path);

uint32_t image_le32(const std::vector<uint8_t>& image, std::size_t offset);
uint16_t image_le16(const std::vector<uint8_t>& image, std::size_t offset);
void image_put_le32(std::vector<uint8_t>& image, std::size_t offset, uint32_t value);

// The demo cartridge's path (from the environment).
std::string demo_cart();

// Brings a machine up on the demo cartridge under the given engines and
// runs it for the given frames. Sound runs at 44100 Hz unless rate is 0.
void demo_begin(RunnerResult& result, uint8_t cyclone, uint8_t drz80, int32_t frames, int32_t rate = 44100,
                const std::vector<PadEvent>& script = {});
