// Battery-RAM files: what a load takes from files of every length and form,
// that a save writes one gzip stream of exactly the battery RAM, and the
// demo cartridge's start counter carried from one run to the next.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "saves/saves.h"
#include "tests/saves/saves_test_util.h"

namespace {

constexpr uint32_t SIZE = 16;

class SramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = saves_temp_dir();
    saves_set_basename(dir_);
    saved_data_ = sram_data;
    saved_size_ = sram_size;
    buffer_.assign(SIZE, 0xEE);
    sram_data = buffer_.data();
    sram_size = SIZE;
  }
  void TearDown() override {
    sram_data = saved_data_;
    sram_size = saved_size_;
  }
  std::vector<uint8_t> counting(std::size_t n) {
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i + 1);
    return v;
  }
  std::string dir_;
  std::vector<uint8_t> buffer_;
  uint8_t* saved_data_ = nullptr;
  uint32_t saved_size_ = 0;
};

TEST_F(SramTest, Load) {
  const std::vector<uint8_t> garbage_gzip = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0x13, 0x57};
  struct Case {
    const char* what;
    int kind;  // 0 no file, 1 gzip, 2 plain
    std::vector<uint8_t> content;
    std::size_t filled;  // bytes of the buffer taken from the file
  } cases[] = {
      {"no file", 0, {}, 0},
      {"shorter", 1, counting(8), 8},
      {"exact", 1, counting(SIZE), SIZE},
      {"longer: the rest is ignored", 1, counting(40), SIZE},
      {"uncompressed", 2, counting(SIZE), SIZE},
      {"uncompressed and shorter", 2, counting(5), 5},
      {"empty", 2, {}, 0},
      {"damaged stream: the buffer stays", 2, garbage_gzip, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(sram_file_name().c_str());
    if (c.kind == 1) write_gzip(sram_file_name(), c.content);
    if (c.kind == 2) write_bytes(sram_file_name(), c.content);
    buffer_.assign(SIZE, 0xEE);
    sram_load();
    for (std::size_t i = 0; i < SIZE; ++i)
      EXPECT_EQ(buffer_[i], i < c.filled ? c.content[i] : 0xEE) << "offset " << i;
  }
}

TEST_F(SramTest, SaveWritesOneGzipStreamOfTheBatteryRam) {
  buffer_ = counting(SIZE);
  sram_data = buffer_.data();
  struct Case {
    const char* what;
    int kind;  // what the old file is: 0 none, 1 longer gzip, 2 plain
  } cases[] = {{"new file", 0}, {"over a longer file", 1}, {"over an uncompressed file", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(sram_file_name().c_str());
    if (c.kind == 1) write_gzip(sram_file_name(), counting(100));
    if (c.kind == 2) write_bytes(sram_file_name(), counting(SIZE));
    ASSERT_EQ(sram_save(), 0);
    const std::vector<uint8_t> raw = file_bytes(sram_file_name());
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ(raw[0], 0x1F);
    EXPECT_EQ(raw[1], 0x8B);
    EXPECT_TRUE(gunzip_file(sram_file_name()) == buffer_);
  }
  EXPECT_FALSE(file_exists(sram_file_name() + ".tmp"));

  saves_set_basename(dir_ + "/no_such_dir");
  EXPECT_EQ(sram_save(), -1);
}

// The demo counts its starts in battery RAM: signature "QVLP" and a 16-bit
// counter on the odd bytes from 0x200001, so at offsets 0, 2, 4, 6 and (high,
// low) 8, 10. Two runs with the file between them count 1 and 2.
TEST(SramRuns, StartCounterSurvivesBetweenRuns) {
  saves_set_basename(saves_temp_dir());
  for (uint16_t run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    RunnerResult result;
    demo_begin(result, 1, 0, 0, 0);
    sram_load();  // before the cartridge's first instruction, as at start-up
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(runner_frame(false, result));
    const uint16_t start_count = static_cast<uint16_t>(work_ram[0x8011] << 8 | work_ram[0x8010]);
    EXPECT_EQ(start_count, run);
    EXPECT_EQ(sram_save(), 0);
    runner_end();
    const std::vector<uint8_t> file = gunzip_file(sram_file_name());
    ASSERT_EQ(file.size(), 0x4000u);
    EXPECT_EQ(file[0], 'Q');
    EXPECT_EQ(file[2], 'V');
    EXPECT_EQ(file[4], 'L');
    EXPECT_EQ(file[6], 'P');
    EXPECT_EQ(file[8], 0);
    EXPECT_EQ(file[10], run);
  }
}

}  // namespace
