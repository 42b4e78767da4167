// mkcart: turns an assembled 68000 binary into a cartridge image.
//
//   mkcart <input.raw> <output.bin>
//
// Pads the image with zero bytes to a power of two of at least 8 KB (so bit 9
// of its size is clear and the loader never takes it for a copier image),
// stores the ROM end address at 0x1A4 and the header checksum at 0x18E: the
// 16-bit sum of the big-endian words from 0x200 to the end.
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkcart <input.raw> <output.bin>\n");
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<uint8_t> image;
  uint8_t chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) image.insert(image.end(), chunk, chunk + n);
  std::fclose(in);
  if (image.size() < 0x200) {
    std::fprintf(stderr, "mkcart: %s is %zu bytes, shorter than a header\n", argv[1], image.size());
    return 1;
  }
  std::size_t size = 0x2000;
  while (size < image.size()) size <<= 1;
  if (size > 0x400000) {
    std::fprintf(stderr, "mkcart: %s needs %zu bytes, more than 4 MB\n", argv[1], size);
    return 1;
  }
  image.resize(size, 0);

  const uint32_t end = static_cast<uint32_t>(size - 1);
  image[0x1A4] = static_cast<uint8_t>(end >> 24);
  image[0x1A5] = static_cast<uint8_t>(end >> 16);
  image[0x1A6] = static_cast<uint8_t>(end >> 8);
  image[0x1A7] = static_cast<uint8_t>(end);
  uint16_t sum = 0;
  for (std::size_t i = 0x200; i + 1 < size; i += 2) sum = static_cast<uint16_t>(sum + (image[i] << 8 | image[i + 1]));
  image[0x18E] = static_cast<uint8_t>(sum >> 8);
  image[0x18F] = static_cast<uint8_t>(sum);

  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out || std::fwrite(image.data(), 1, size, out) != size || std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
