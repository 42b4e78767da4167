// Cartridge image loading: the four container forms, the copier layout, the
// size limits, and the header's region and battery-RAM fields. Every fixture
// is built here, in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// GoogleTest builds a fresh fixture for each test, so no two tests share a folder. The loader's
// results, such as cart_rom, rom_size and vdp_rate, are globals that nothing here resets; a test
// that must prove a value was set, or left alone, fills it first. The writers return the finished
// path and use EXPECT, because ASSERT needs a function returning void.
class RomLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so this must be a writable array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/rom_load_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Only builds the name and creates nothing, which is how the absent-file cases get a path that
  // does not exist.
  std::string path(const char* name) const { return (dir_ / name).string(); }

  std::string write_raw(const char* name, const Bytes& data) const {
    std::string p = path(name);
    std::FILE* f = std::fopen(p.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    // An empty vector may have a null data pointer, so the write is skipped; the file still exists
    // with length zero.
    if (!data.empty()) {
      EXPECT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
    }
    std::fclose(f);
    return p;
  }

  std::string write_gzip(const char* name, const Bytes& data) const {
    std::string p = path(name);
    gzFile gz = gzopen(p.c_str(), "wb");
    EXPECT_NE(gz, nullptr);
    std::size_t done = 0;
    while (done < data.size()) {
      // gzwrite takes an unsigned length and returns an int, so data goes in pieces of at most 1
      // MB. An image of 16 MB plus one byte takes 17 calls, the last writing a single byte.
      unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(data.size() - done, 1 << 20));
      EXPECT_EQ(gzwrite(gz, data.data() + done, chunk), static_cast<int>(chunk));
      done += chunk;
    }
    // Closing flushes the remaining compressed data and the gzip trailer, so it must come before
    // the path is handed to a loader.
    gzclose(gz);
    return p;
  }

  // A zip archive of the given entries. With raw_size/raw_crc set for an
  // entry, it is stored uncompressed and its recorded size and CRC are the
  // given ones rather than the real ones.
  struct Entry {
    const char* name;
    Bytes data;
    // Entries given as just a name and data leave this false and are deflated normally, with size
    // and CRC worked out by the zip library.
    bool forge = false;
    uint64_t forged_size = 0;
    uint32_t forged_crc = 0;
  };
  std::string write_zip(const char* name, const std::vector<Entry>& entries) const {
    std::string p = path(name);
    zipFile zf = zipOpen(p.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zf, nullptr);
    for (const Entry& e : entries) {
      zip_fileinfo info{};
      if (e.forge) {
        // Method 0 stores the bytes as they are, and the final 1 selects raw mode, in which the
        // size and CRC are taken from the close call below instead of being computed.
        EXPECT_EQ(zipOpenNewFileInZip2(zf, e.name, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1), ZIP_OK);
        EXPECT_EQ(zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
        EXPECT_EQ(zipCloseFileInZipRaw(zf, static_cast<uLong>(e.forged_size), e.forged_crc), ZIP_OK);
      } else {
        EXPECT_EQ(zipOpenNewFileInZip(zf, e.name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
        EXPECT_EQ(zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
        EXPECT_EQ(zipCloseFileInZip(zf), ZIP_OK);
      }
    }
    // The central directory is written here; without it the file is not a readable archive.
    EXPECT_EQ(zipClose(zf, nullptr), ZIP_OK);
    return p;
  }

  fs::path dir_;
};

// A recognisable image: every byte differs from its neighbours, so a wrong
// de-interleave or offset shows.
Bytes pattern_image(std::size_t size, uint32_t seed = 1) {
  Bytes b(size);
  uint32_t x = seed;
  for (std::size_t i = 0; i < size; ++i) {
    // Unsigned arithmetic wraps, so a seed gives the same bytes on every run. With seed 1 the
    // first x is 1103527590, and bits 16 to 23 give 198. A shorter image with the same seed is a
    // prefix of a longer one, so images that must differ need different seeds.
    x = x * 1103515245u + 12345u;
    b[i] = static_cast<uint8_t>(x >> 16);
  }
  return b;
}

// The copier form of a raw image: a 512-byte header, then each 16 KB block
// with its odd bytes first and its even bytes second; a shorter tail stays
// as it is.
Bytes to_copier(const Bytes& raw) {
  Bytes out(512, 0xAA);
  std::size_t off = 0;
  // Runs only for complete blocks: 16484 bytes give one pass and a tail of 100, while 64 KB gives
  // four passes and no tail.
  for (; off + 16384 <= raw.size(); off += 16384) {
    // In the first block raw[1] lands at out[512], and raw[0] follows 8192 bytes later at
    // out[8704].
    for (std::size_t j = 0; j < 8192; ++j) out.push_back(raw[off + 2 * j + 1]);
    for (std::size_t j = 0; j < 8192; ++j) out.push_back(raw[off + 2 * j]);
  }
  out.insert(out.end(), raw.begin() + static_cast<long>(off), raw.end());
  return out;
}

// Checks the whole cartridge area, not just the image: everything past the expected bytes must be
// zero, so remains of an earlier load are caught.
bool cart_starts_with(const Bytes& expected) {
  if (std::memcmp(cart_rom, expected.data(), std::min(expected.size(), CART_ROM_SIZE)) != 0) return false;
  for (std::size_t i = expected.size(); i < CART_ROM_SIZE; ++i)
    if (cart_rom[i] != 0) return false;
  return true;
}

TEST_F(RomLoadTest, SameImageInEveryContainerLoadsIdentically) {
  const Bytes raw = pattern_image(64 * 1024);
  // The archive must yield its first entry; other.bin has another seed and size, so picking it
  // would fail. The last file wraps the copier layout in gzip, so the layout has to be recognised
  // after unpacking.
  const std::string files[] = {
      write_raw("plain.bin", raw),
      write_raw("copier.smd", to_copier(raw)),
      write_gzip("packed.gz", raw),
      write_zip("archive.zip", {{"game.bin", raw}, {"other.bin", pattern_image(1024, 7)}}),
      write_gzip("copier.gz", to_copier(raw)),
  };
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    // Each file yields the same image, so without this fill a load that wrote nothing would pass
    // on the previous round's bytes.
    std::memset(cart_rom, 0x55, CART_ROM_SIZE);
    ASSERT_EQ(rom_load(f.c_str()), 1);
    EXPECT_EQ(rom_size, raw.size());
    EXPECT_TRUE(cart_starts_with(raw));
  }
}

TEST_F(RomLoadTest, CopierImageWithShortTail) {
  const Bytes raw = pattern_image(16384 + 100, 3);
  const Bytes copier = to_copier(raw);
  ASSERT_EQ(copier.size(), 512u + 16384u + 100u);
  ASSERT_EQ(rom_load(write_raw("tail.smd", copier).c_str()), 1);
  EXPECT_EQ(rom_size, 16484u);
  EXPECT_TRUE(cart_starts_with(raw));
  // The tail is in file order: the last 100 bytes of the file.
  EXPECT_EQ(std::memcmp(cart_rom + 16384, copier.data() + 512 + 16384, 100), 0);
}

TEST_F(RomLoadTest, SizeWithBit9SetDropsTheFirst512Bytes) {
  // 1536 is 0x600, which has bit 9 set. The 1024 bytes left are shorter than a 16 KB block, so
  // they stay in file order.
  const Bytes raw = pattern_image(1536, 5);
  ASSERT_EQ(rom_load(write_raw("odd.bin", raw).c_str()), 1);
  EXPECT_EQ(rom_size, 1024u);
  EXPECT_EQ(std::memcmp(cart_rom, raw.data() + 512, 1024), 0);
}

TEST_F(RomLoadTest, ImageLongerThanFourMegabytesIsCut) {
  const Bytes raw = pattern_image(5 << 20, 9);
  ASSERT_EQ(rom_load(write_raw("big.bin", raw).c_str()), 1);
  EXPECT_EQ(rom_size, 0x400000u);
  EXPECT_EQ(std::memcmp(cart_rom, raw.data(), CART_ROM_SIZE), 0);
}

TEST_F(RomLoadTest, ShortImageReadsItsHeaderAsZeros) {
  Bytes raw(100, 'E');  // would be Europe if the header were read from it
  // Cleared so that the 60 below must come from this load.
  vdp_rate = 0;
  ASSERT_EQ(rom_load(write_raw("short.bin", raw).c_str()), 1);
  EXPECT_EQ(rom_size, 100u);
  EXPECT_EQ(region_europe, 0);
  EXPECT_EQ(vdp_rate, 60);
  EXPECT_EQ(sram_size, 0u);
  EXPECT_EQ(sram_data, nullptr);
}

TEST_F(RomLoadTest, FailuresLoadNothing) {
  const Bytes raw = pattern_image(8192);
  // The first two bytes pass the zip probe but the rest is no archive. The load must then fail,
  // not fall back to a raw 200-byte image.
  Bytes broken_zip = {'P', 'K', 3, 4, 0, 0, 0, 0};
  broken_zip.resize(200, 0x11);

  Bytes good_crc_data = raw;
  // The true CRC lets the size cases fail on size alone, while flipping one bit of it spoils only
  // the checksum.
  const uint32_t real_crc = static_cast<uint32_t>(crc32(0, raw.data(), static_cast<unsigned>(raw.size())));

  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"missing file", path("nothing-here.bin")},
      {"PK but no archive", write_raw("broken.zip", broken_zip)},
      {"wrong CRC", write_zip("crc.zip", {{"a.bin", raw, true, raw.size(), real_crc ^ 1}})},
      {"entry declares more than the ceiling",
       write_zip("huge.zip", {{"a.bin", raw, true, uint64_t{1} << 31, real_crc}})},
      {"entry declares more than it holds", write_zip("long.zip", {{"a.bin", raw, true, raw.size() + 4096, real_crc}})},
      {"gzip stream larger than the ceiling", write_gzip("huge.gz", Bytes((16u << 20) + 1, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Marker values show that a failed load leaves the previous cartridge and its size in place.
    std::memset(cart_rom, 0x5A, 16);
    rom_size = 1234;
    EXPECT_EQ(rom_load(c.file.c_str()), 0);
    EXPECT_EQ(cart_rom[0], 0x5A);
    EXPECT_EQ(rom_size, 1234u);
    std::size_t size = 99;
    EXPECT_EQ(rom_read_file(c.file.c_str(), &size), nullptr);
  }
}

TEST_F(RomLoadTest, ZipProbeLooksAtTheFirstTwoBytesOnly) {
  EXPECT_EQ(rom_is_zip(write_raw("pk.bin", {'P', 'K'}).c_str()), 1);
  EXPECT_EQ(rom_is_zip(write_raw("p.bin", {'P'}).c_str()), 0);
  EXPECT_EQ(rom_is_zip(write_raw("pk-lower.bin", {'p', 'k', 0}).c_str()), 0);
  EXPECT_EQ(rom_is_zip(path("absent").c_str()), 0);
}

// A 1 KB image whose header carries the given region field (at 0x1F0) and
// battery-RAM declaration.
Bytes header_image(const char* region, uint32_t sram_from = 0, uint32_t sram_to = 0, bool declare = false,
                   std::size_t size = 1024) {
  // The size must be at least 0x200, since the region field runs to 0x1FF, and must have bit 9
  // clear, or the loader would drop the first 512 bytes. The region text may hold at most 16
  // characters.
  Bytes b(size, 0);
  std::memcpy(&b[0x100], "SEGA MEGA DRIVE ", 16);
  std::memset(&b[0x1F0], ' ', 16);
  std::memcpy(&b[0x1F0], region, std::strlen(region));
  // Without the declaration the addresses are not written either, so the area stays zero whatever
  // range was passed.
  if (declare) {
    b[0x1B0] = 'R';
    b[0x1B1] = 'A';
    b[0x1B2] = 0xF8;
    b[0x1B3] = 0x20;
    for (int i = 0; i < 4; ++i) {
      // Addresses are stored high byte first: 0x20FFFF becomes 00 20 FF FF.
      b[0x1B4 + i] = static_cast<uint8_t>(sram_from >> (24 - 8 * i));
      b[0x1B8 + i] = static_cast<uint8_t>(sram_to >> (24 - 8 * i));
    }
  }
  return b;
}

TEST_F(RomLoadTest, RegionToFrameRate) {
  // The first region byte is also read as a hex digit, whose bit 0 means Japan, bit 2 USA and bit
  // 3 Europe. 'E' is 14, binary 1110, hence USA and Europe. In these rows pal is 1, and the rate
  // 50, only when Europe stands alone.
  struct Case {
    const char* region;
    uint8_t japan, usa, europe, pal, digit, rate;
  } cases[] = {
      {"JUE", 1, 1, 1, 0, 0, 60},
      {"J", 1, 0, 0, 0, 0, 60},
      {"U", 0, 1, 0, 0, 0, 60},
      {"E", 0, 1, 1, 0, 14, 60},    // 'E' at 0x1F0 is also the digit 14: USA
      {"   E", 0, 0, 1, 1, 0, 50},  // 'E' elsewhere is Europe only
      {"8", 0, 0, 1, 1, 8, 50},
      {"4", 0, 1, 0, 0, 4, 60},
      {"1", 1, 0, 0, 0, 1, 60},
      {"0", 0, 0, 0, 0, 0, 60},
      {"jue", 0, 0, 0, 0, 0, 60},   // lower case counts for nothing
      {"a", 0, 0, 0, 0, 0, 60},
      {"F", 1, 1, 1, 0, 15, 60},
      {"2", 0, 0, 0, 0, 2, 60},     // bit 1 is ignored
      {"              E", 0, 0, 1, 1, 0, 50},  // the last region byte, 0x1FE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.region);
    ASSERT_EQ(rom_load(write_raw("region.bin", header_image(c.region)).c_str()), 1);
    EXPECT_EQ(region_japan, c.japan);
    EXPECT_EQ(region_usa, c.usa);
    EXPECT_EQ(region_europe, c.europe);
    EXPECT_EQ(region_pal, c.pal);
    EXPECT_EQ(header_region_digit, c.digit);
    EXPECT_EQ(vdp_rate, c.rate);
  }
}

TEST_F(RomLoadTest, RegionByteAt0x1FFIsNotExamined) {
  Bytes b = header_image("");
  b[0x1FF] = 'E';
  ASSERT_EQ(rom_load(write_raw("ff.bin", b).c_str()), 1);
  EXPECT_EQ(region_europe, 0);
  EXPECT_EQ(vdp_rate, 60);
}

TEST_F(RomLoadTest, BatteryRamDeclarations) {
  // An accepted area starts at the declared start rounded down to even and ends at the declared
  // end raised to odd: 0x200001 to 0x20FFFF gives 0x20FFFF - 0x200000 + 1 = 0x10000 bytes. A
  // rejected one leaves start and size zero and no buffer. An area inside the image still gets its
  // buffer but is not enabled.
  struct Case {
    const char* what;
    bool declare;
    uint32_t from, to;
    std::size_t image_size;
    uint32_t start, size;
    int32_t enabled;
  } cases[] = {
      {"usual odd-byte area", true, 0x200001, 0x20FFFF, 1024, 0x200000, 0x10000, 1},
      {"start equals end: none", true, 0x200001, 0x200001, 1024, 0, 0, 0},
      {"no RA marker", false, 0x200001, 0x20FFFF, 1024, 0, 0, 0},
      {"even end is raised to cover the word", true, 0x200000, 0x2000FE, 1024, 0x200000, 0x100, 1},
      {"area inside the image stays disabled", true, 0x000201, 0x0003FF, 2048, 0x200, 0x200, 0},
      {"end below start: none", true, 0x210001, 0x200001, 1024, 0, 0, 0},
      {"reaches the Z80 area: none", true, 0x9FF001, 0xA00FFF, 1024, 0, 0, 0},
      {"ends just below the Z80 area", true, 0x9FF001, 0x9FFFFF, 1024, 0x9FF000, 0x1000, 1},
      {"larger than 1 MB: none", true, 0x200001, 0x300001, 1024, 0, 0, 0},
      {"exactly 1 MB", true, 0x200001, 0x2FFFFF, 1024, 0x200000, 0x100000, 1},
      {"wraps around: none", true, 0xFFFFFFF1, 0x00000FFF, 1024, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(rom_load(write_raw("sram.bin", header_image("JUE", c.from, c.to, c.declare, c.image_size)).c_str()), 1);
    EXPECT_EQ(sram_start, c.start);
    EXPECT_EQ(sram_size, c.size);
    EXPECT_EQ(sram_enabled, c.enabled);
    if (c.size) {
      ASSERT_NE(sram_data, nullptr);
      // ASSERT stops at the first wrong byte; the largest area would otherwise report up to a
      // million failures.
      for (uint32_t i = 0; i < c.size; ++i) ASSERT_EQ(sram_data[i], 0) << "battery RAM starts zero-filled";
    } else {
      EXPECT_EQ(sram_data, nullptr);
    }
  }
}

// Reads an existing file and writes none, so it needs no fixture folder.
TEST(RomLoadCartridge, AssembledTinyCartridgeLoads) {
  ASSERT_EQ(rom_load(TINY_CART_PATH), 1);
  EXPECT_EQ(rom_size, 8192u);
  EXPECT_EQ(std::memcmp(cart_rom + 0x100, "SEGA MEGA DRIVE ", 16), 0);
  // Reset vector: the entry point lies behind the header.
  const uint32_t entry = static_cast<uint32_t>(cart_rom[4]) << 24 | cart_rom[5] << 16 | cart_rom[6] << 8 | cart_rom[7];
  EXPECT_GE(entry, 0x200u);
  EXPECT_LT(entry, rom_size);
  // The header checksum is the sum of the words behind the header.
  uint16_t sum = 0;
  // The cast keeps the sum to 16 bits, so carries are dropped: 0xFFFF plus 2 gives 1. Reading i +
  // 1 relies on the even size checked above.
  for (std::size_t i = 0x200; i < rom_size; i += 2) sum = static_cast<uint16_t>(sum + (cart_rom[i] << 8 | cart_rom[i + 1]));
  EXPECT_EQ(sum, cart_rom[0x18E] << 8 | cart_rom[0x18F]);
  EXPECT_EQ(vdp_rate, 60);
  EXPECT_EQ(sram_start, 0x200000u);
  EXPECT_EQ(sram_size, 0x4000u);
  EXPECT_EQ(sram_enabled, 1);  // declared beyond the image
}

}  // namespace
