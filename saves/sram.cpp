// The battery-RAM file: sram_data as the machine holds it (host-order
// words, no header) in one gzip stream beside the cartridge image. zlib's
// reader also takes an uncompressed file byte for byte.
#include <zlib.h>

#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "saves/safe_file.h"
#include "saves/saves.h"

std::string sram_file_name() {
  return std::string(rom_basename, strnlen(rom_basename, ROM_BASENAME_SIZE)) + SRAM_FILE_EXT;
}

// The bytes are read aside and copied only when the stream gave them
// without an error, so a damaged file leaves the buffer as it was rather
// than half overwritten.
void sram_load() {
  if (sram_data == nullptr || sram_size == 0) return;
  gzFile stream = gzopen(sram_file_name().c_str(), "rb");
  if (stream == nullptr) return;
  std::vector<uint8_t> bytes(sram_size);
  const int n = gzread(stream, bytes.data(), sram_size);
  gzclose(stream);
  if (n > 0) std::memcpy(sram_data, bytes.data(), static_cast<std::size_t>(n));
}

int32_t sram_save() {
  if (sram_data == nullptr) return 0;
  return safe_file_write_gz(sram_file_name(), sram_data, sram_size) == SAFE_FILE_OK ? 0 : -1;
}
