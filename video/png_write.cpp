// A minimal PNG encoder: one IDAT chunk of zlib-compressed rows without
// filtering, which every reader takes.
#include "video/png_write.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

// Most significant byte first, as PNG wants its lengths, sizes and CRCs: 1024 becomes 00 00 04 00.
static void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

static void png_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_be32(out, static_cast<uint32_t>(data.size()));
  // Marks where the type begins, because a chunk's CRC covers type and data but not the length
  // before them.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
  put_be32(out, static_cast<uint32_t>(crc));
}

bool png_write_rgb565(const char* path, const uint16_t* pixels, int32_t width, int32_t height, int32_t row_pixels) {
  if (width <= 0 || height <= 0 || row_pixels < width) return false;
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(height) * (1 + width * 3));
  for (int32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (int32_t x = 0; x < width; ++x) {
      const uint16_t p = pixels[static_cast<size_t>(y) * row_pixels + x];
      const uint8_t r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
      // Repeating the top bits at the bottom stretches each channel to the full range: 31 gives
      // 248 | 7 = 255, where the shift alone would stop at 248.
      raw.push_back(static_cast<uint8_t>(r5 << 3 | r5 >> 2));
      raw.push_back(static_cast<uint8_t>(g6 << 2 | g6 >> 4));
      raw.push_back(static_cast<uint8_t>(b5 << 3 | b5 >> 2));
    }
  }
  // Worst-case room first; compress then overwrites packed_size with the real length, and the
  // resize drops the unused tail.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return false;
  packed.resize(packed_size);

  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put_be32(ihdr, static_cast<uint32_t>(width));
  put_be32(ihdr, static_cast<uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace
  png_chunk(file, "IHDR", ihdr);
  png_chunk(file, "IDAT", packed);
  png_chunk(file, "IEND", {});

  // Opened only once the whole image is encoded, so a failed compression leaves an existing file
  // untouched.
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose comes first so the file is closed even after a short write; it also reports errors from
  // flushing buffered data.
  return std::fclose(f) == 0 && ok;
}
