// Cartridge image loading.
//
// rom_load reads the whole file (a zip archive's first entry through
// minizip, anything else through zlib, which reads gzip and plain files
// alike), drops a copier header and de-interleaves its blocks, copies at most
// 4 MB into cart_rom and reads the header's region and battery-RAM fields.
//
// Everything about the file is outside input: sizes are checked against one
// ceiling in 64-bit before anything is allocated, a short read fails the
// load, and a battery-RAM declaration that makes no sense gives a cartridge
// without battery RAM.
#include "machine/rom_load.h"

#include <unzip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/machine.h"

uint8_t region_japan = 0;
uint8_t region_usa = 0;
uint8_t region_europe = 0;
uint8_t region_pal = 0;
uint8_t header_region_digit = 0;

static uint8_t rom_deinterleave_buf[SMD_BLOCK_SIZE];

int rom_is_zip(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  char magic[2];
  std::size_t n = std::fread(magic, 1, 2, f);
  std::fclose(f);
  return n == 2 && std::memcmp(magic, "PK", 2) == 0;
}

// Number of data bytes of an open gzip or plain stream; leaves it rewound.
// Counting stops once the ceiling is passed: the caller only needs to know
// that the stream is too large, not by how much.
static uint64_t gz_uncompressed_size(gzFile stream) {
  static uint8_t scratch[65536];
  uint64_t total = 0;
  gzrewind(stream);
  for (;;) {
    int n = gzread(stream, scratch, sizeof scratch);
    if (n <= 0) break;
    total += static_cast<uint64_t>(n);
    if (total > ROM_FILE_MAX_SIZE || gzeof(stream)) break;
  }
  gzrewind(stream);
  return total;
}

static uint8_t* read_zip(const char* path, std::size_t* size) {
  unzFile zip = unzOpen(path);
  if (!zip) return nullptr;
  unz_file_info info;
  if (unzGoToFirstFile(zip) != UNZ_OK ||
      unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      info.uncompressed_size > ROM_FILE_MAX_SIZE) {
    unzClose(zip);
    return nullptr;
  }
  const std::size_t length = info.uncompressed_size;
  if (unzOpenCurrentFile(zip) != UNZ_OK) {
    unzClose(zip);
    return nullptr;
  }
  // malloc(0) may return null; an empty entry still loads as an empty image.
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(length ? length : 1));
  if (!buffer) {
    unzCloseCurrentFile(zip);
    unzClose(zip);
    return nullptr;
  }
  int read = length ? unzReadCurrentFile(zip, buffer, static_cast<unsigned>(length)) : 0;
  // The CRC is checked when the entry is closed after reading it whole.
  int closed = unzCloseCurrentFile(zip);
  int archive_closed = unzClose(zip);
  if (read < 0 || static_cast<std::size_t>(read) != length || closed != UNZ_OK || archive_closed != UNZ_OK) {
    std::free(buffer);
    return nullptr;
  }
  *size = length;
  return buffer;
}

static uint8_t* read_gzip(const char* path, std::size_t* size) {
  gzFile stream = gzopen(path, "rb");
  if (!stream) return nullptr;
  const uint64_t measured = gz_uncompressed_size(stream);
  if (measured > ROM_FILE_MAX_SIZE) {
    gzclose(stream);
    return nullptr;
  }
  const std::size_t length = static_cast<std::size_t>(measured);
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(length ? length : 1));
  if (!buffer) {
    gzclose(stream);
    return nullptr;
  }
  int read = length ? gzread(stream, buffer, static_cast<unsigned>(length)) : 0;
  gzclose(stream);
  if (read < 0 || static_cast<std::size_t>(read) != length) {
    std::free(buffer);
    return nullptr;
  }
  *size = length;
  return buffer;
}

uint8_t* rom_read_file(const char* path, std::size_t* size) {
  if (!path || !size) return nullptr;
  return rom_is_zip(path) ? read_zip(path, size) : read_gzip(path, size);
}

void rom_deinterleave_block(uint8_t* block) {
  std::memcpy(rom_deinterleave_buf, block, SMD_BLOCK_SIZE);
  // Each block holds its odd bytes in the first 8 KB, its even bytes in the
  // second 8 KB.
  for (std::size_t j = 0; j < SMD_BLOCK_SIZE / 2; ++j) {
    block[2 * j] = rom_deinterleave_buf[0x2000 + j];
    block[2 * j + 1] = rom_deinterleave_buf[j];
  }
}

static uint32_t read_be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

static void read_region() {
  for (std::size_t a = 0x1F0; a <= 0x1FE; ++a) {
    switch (cart_rom[a]) {
      case 'J': region_japan = 1; break;
      case 'U': region_usa = 1; break;
      case 'E': region_europe = 1; break;
      default: break;
    }
  }
  const uint8_t c = cart_rom[0x1F0];
  if (c >= '1' && c <= '9') header_region_digit = static_cast<uint8_t>(c - '0');
  else if (c >= 'A' && c <= 'F') header_region_digit = static_cast<uint8_t>(c - 'A' + 10);
  if (header_region_digit & 1) region_japan = 1;
  if (header_region_digit & 4) region_usa = 1;
  if (header_region_digit & 8) region_europe = 1;
  region_pal = region_europe && !region_usa && !region_japan;
  vdp_rate = region_pal ? 50 : 60;
}

static void no_battery_ram() {
  sram_start = 0;
  sram_size = 0;
  sram_data = nullptr;
}

static void read_battery_ram_declaration() {
  if (cart_rom[0x1B0] != 'R' || cart_rom[0x1B1] != 'A') {
    no_battery_ram();
    return;
  }
  uint32_t start = read_be32(&cart_rom[0x1B4]);
  uint32_t end = read_be32(&cart_rom[0x1B8]);
  if (start == end) {
    no_battery_ram();
    return;
  }
  // Cover whole words.
  start &= ~1u;
  end |= 1u;
  // Only an area that lies in the cartridge space below the Z80 area and
  // has a sensible size becomes battery RAM.
  if (end <= start || end >= 0xA00000 || end - start + 1 > SRAM_MAX_SIZE) {
    no_battery_ram();
    return;
  }
  const uint32_t size = end - start + 1;
  uint8_t* buffer = static_cast<uint8_t*>(std::calloc(size, 1));
  if (!buffer) {
    no_battery_ram();
    return;
  }
  sram_start = start;
  sram_size = size;
  sram_data = buffer;
  if (sram_start >= rom_size) sram_enabled = 1;
}

int rom_load(const char* path) {
  std::size_t size = 0;
  uint8_t* data = rom_read_file(path, &size);
  if (!data) return 0;

  uint8_t* image = data;
  if ((size / SMD_HEADER_SIZE) & 1) {
    image += SMD_HEADER_SIZE;
    size -= SMD_HEADER_SIZE;
    for (std::size_t offset = 0; offset + SMD_BLOCK_SIZE <= size; offset += SMD_BLOCK_SIZE)
      rom_deinterleave_block(image + offset);
  }

  std::memset(cart_rom, 0, sizeof cart_rom);
  const std::size_t count = size < ROM_BUFFER_SIZE ? size : ROM_BUFFER_SIZE;
  std::memcpy(cart_rom, image, count);
  rom_size = static_cast<uint32_t>(count);
  std::free(data);

  region_japan = region_usa = region_europe = region_pal = header_region_digit = 0;
  read_region();
  std::free(sram_data);
  sram_enabled = 0;
  read_battery_ram_declaration();
  return 1;
}
