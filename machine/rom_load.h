// Cartridge image loading: a raw image, a copier image (512-byte header and
// interleaved 16 KB blocks), a gzip-compressed file or the first entry of a
// zip archive, decided by the content. Reads the header's region and
// battery-RAM declarations.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t ROM_BUFFER_SIZE = 0x400000;
inline constexpr std::size_t SMD_HEADER_SIZE = 512;
inline constexpr std::size_t SMD_BLOCK_SIZE = 16384;
// No cartridge image, compressed or not, is accepted beyond this size: it
// bounds what a zip entry or gzip stream can make the loader allocate.
inline constexpr uint64_t ROM_FILE_MAX_SIZE = 16u << 20;
// The largest battery RAM a header may declare.
inline constexpr uint32_t SRAM_MAX_SIZE = 1u << 20;

extern uint8_t region_japan;
extern uint8_t region_usa;
extern uint8_t region_europe;
extern uint8_t region_pal;
extern uint8_t header_region_digit;

// Loads the image at path into cart_rom (in the image's own byte order) and
// reads the header. Returns 1 on success, 0 when the file could not be read.
int rom_load(const char* path);

// The file's whole data in a new buffer (free() it), with its length in
// *size; null on any failure, with nothing left open or allocated.
uint8_t* rom_read_file(const char* path, std::size_t* size);

// 1 when the file's first two bytes are "PK".
int rom_is_zip(const char* path);

// De-interleaves one 16 KB copier block in place.
void rom_deinterleave_block(uint8_t* block);
