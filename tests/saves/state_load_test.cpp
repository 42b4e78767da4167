// Loading save states on a running machine: files that must be refused
// without changing anything (missing, not gzip, damaged, short, wrong magic,
// an impossible picture size), an uncompressed file of the right layout that
// loads, the probe, the picture-size rule, values a file cannot be trusted
// with, the refresh after a load, the messages, slot 0, and the FM chip
// brought to the loaded register shadow.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/osd.h"
#include "machine/machine.h"
#include "saves/saves.h"
#include "sound/sound.h"
#include "sound/ym2612.h"
#include "tests/saves/saves_test_util.h"
#include "video/bitmap.h"
#include "video/vdp.h"

namespace {

constexpr std::size_t OFF_Z80_BANK = 73736, OFF_CRAM = 140316, OFF_VDP_REG = 140572, OFF_PLANE_A_BASE = 140614,
                      OFF_VISIBLE_LINES = 140657, OFF_FM_STATUS = 141183, OFF_TIMER_A = 141185,
                      OFF_VIEWPORT_H = 141225, OFF_VIEWPORT_W = 141229;

// Register-derived state of one FM channel as the chip holds it.
struct ChannelSetup {
  uint8_t algorithm, feedback_shift, pan, block_fnum, key_code;
  int32_t freq_inc;
  int32_t total_level[4], multiple[4];
  bool operator==(const ChannelSetup&) const = default;
};

std::vector<ChannelSetup> fm_setup() {
  std::vector<ChannelSetup> out;
  for (const Ym2612Channel& ch : ym2612_chips[0].channels) {
    ChannelSetup s{ch.algorithm, ch.feedback_shift, ch.pan, ch.block_fnum, ch.key_code, ch.freq_inc, {}, {}};
    for (int i = 0; i < 4; ++i) {
      s.total_level[i] = ch.op[i].total_level;
      s.multiple[i] = ch.op[i].multiple;
    }
    out.push_back(s);
  }
  return out;
}

class StateLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = saves_temp_dir();
    saves_set_basename(dir_);
    RunnerResult result;
    demo_begin(result, 1, 0, 100);
    ASSERT_EQ(state_save(1), 0);
    image_ = gunzip_file(state_file_name(1));
    ASSERT_EQ(image_.size(), 141399u);
    fm_at_save_ = fm_setup();
    dac_at_save_ = ym2612_chips[0].dac_enabled;
    // Run on, so a load has something to change.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(runner_frame(false, result));
    osd_message_clear();
  }
  void TearDown() override { runner_end(); }

  // The machine's state as a save of slot 0 records it (no message).
  std::vector<uint8_t> snapshot() {
    EXPECT_EQ(state_save(0), 0);
    std::vector<uint8_t> s = gunzip_file(state_file_name(0));
    state_delete(0);
    return s;
  }
  std::string dir_;
  std::vector<uint8_t> image_;  // the state saved at frame 100
  std::vector<ChannelSetup> fm_at_save_;  // the FM chip when it was saved
  int32_t dac_at_save_ = 0;
};

TEST_F(StateLoadTest, RefusedFilesChangeNothing) {
  std::vector<uint8_t> gz = file_bytes(state_file_name(1));
  ASSERT_GT(gz.size(), 100u);
  std::vector<uint8_t> damaged = gz;
  damaged[damaged.size() / 2] ^= 0x55;
  std::vector<uint8_t> truncated(gz.begin(), gz.begin() + static_cast<std::ptrdiff_t>(gz.size() / 2));
  std::vector<uint8_t> not_gzip = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
  for (int i = 0; i < 300; ++i) not_gzip.push_back(static_cast<uint8_t>(i * 37 + 11));
  std::vector<uint8_t> short_file(image_.begin(), image_.begin() + 1000);
  std::vector<uint8_t> magic_only(image_.begin(), image_.begin() + 4);
  std::vector<uint8_t> wrong_magic = image_;
  std::memcpy(wrong_magic.data(), "QVSF", 4);
  auto with_viewport = [&](uint32_t w, uint32_t h) {
    std::vector<uint8_t> v = image_;
    image_put_le32(v, OFF_VIEWPORT_W, w);
    image_put_le32(v, OFF_VIEWPORT_H, h);
    return v;
  };
  struct Case {
    const char* what;
    bool exists;
    std::vector<uint8_t> content;
    int32_t probe;  // what the probe answers
  } cases[] = {
      {"missing", false, {}, -1},
      {"empty", true, {}, -1},
      {"gzip header and garbage", true, not_gzip, -1},
      {"damaged stream", true, damaged, 0},
      {"truncated stream", true, truncated, 0},
      {"short, uncompressed", true, short_file, 0},
      {"the magic alone", true, magic_only, 0},
      {"wrong magic", true, wrong_magic, -1},
      {"picture 300 x 200", true, with_viewport(300, 200), 0},
      {"picture 320 x 200", true, with_viewport(320, 200), 0},
      {"picture 512 x 240", true, with_viewport(512, 240), 0},
  };
  const std::vector<uint8_t> before = snapshot();
  const auto viewport_before = bitmap.viewport;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = state_file_name(2);
    std::remove(name.c_str());
    if (c.exists) write_bytes(name, c.content);
    EXPECT_EQ(state_load(2, 0), -1);
    EXPECT_EQ(state_load(2, 1), c.probe);
    EXPECT_EQ(osd_message_count, 0);
    EXPECT_EQ(std::memcmp(&bitmap.viewport, &viewport_before, sizeof viewport_before), 0);
    EXPECT_TRUE(snapshot() == before);
  }
}

TEST_F(StateLoadTest, UncompressedFileOfTheLayoutLoads) {
  write_bytes(state_file_name(2), image_);
  ASSERT_EQ(state_load(2, 1), 0);
  ASSERT_EQ(state_load(2, 0), 0);
  const std::vector<uint8_t> after = snapshot();
  ASSERT_EQ(after.size(), image_.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], image_[i]) << "offset " << i;
  // A gzip stream with bytes after the layout loads too.
  std::vector<uint8_t> longer = image_;
  longer.resize(longer.size() + 10, 0xEE);
  write_gzip(state_file_name(2), longer);
  EXPECT_EQ(state_load(2, 0), 0);
}

TEST_F(StateLoadTest, ProbeChangesNothing) {
  const std::vector<uint8_t> before = snapshot();
  EXPECT_EQ(state_load(1, 1), 0);
  EXPECT_EQ(state_load(3, 1), -1);
  EXPECT_TRUE(snapshot() == before);
  EXPECT_EQ(osd_message_count, 0);
}

// A load refreshes what the renderer derives from the VDP state: every tile
// dirty, in order, and the palette from CRAM with the backdrop last.
TEST_F(StateLoadTest, RefreshAfterLoad) {
  static std::vector<std::pair<int32_t, uint32_t>> calls;
  calls.clear();
  const PaletteUpdateFn renderer_palette = palette_update;
  palette_update = [](int32_t slot, uint32_t color) { calls.emplace_back(slot, color); };
  dirty_tile_count = 0;
  std::memset(tile_dirty_rows, 0, sizeof tile_dirty_rows);
  const int load = state_load(1, 0);
  palette_update = renderer_palette;
  ASSERT_EQ(load, 0);

  EXPECT_EQ(dirty_tile_count, 2048);
  for (int i = 0; i < 2048; ++i) {
    ASSERT_EQ(dirty_tiles[i], i);
    ASSERT_EQ(tile_dirty_rows[i], 0xFF);
  }
  ASSERT_EQ(calls.size(), 65u);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(calls[i].first, i);
    EXPECT_EQ(calls[i].second, image_le16(image_, OFF_CRAM + 2 * i));
  }
  const uint8_t backdrop = image_[OFF_VDP_REG + 7] & 0x3F;
  EXPECT_EQ(calls[64].first, 0);
  EXPECT_EQ(calls[64].second, image_le16(image_, OFF_CRAM + 2 * backdrop));
}

TEST_F(StateLoadTest, PictureSize) {
  ASSERT_EQ(image_le32(image_, OFF_VIEWPORT_W), 256u);  // the demo runs in H32, 224 lines
  ASSERT_EQ(image_le32(image_, OFF_VIEWPORT_H), 224u);
  struct Case {
    const char* what;
    uint32_t file_w, file_h;
    bool h40, lines240;  // the loaded registers
    int32_t w, h, prev_w, prev_h, size_changed;
  } cases[] = {
      {"same size", 256, 224, false, false, 256, 224, 111, 222, 0},
      {"320 x 224", 320, 224, true, false, 320, 224, 256, 222, 1},
      {"256 x 240", 256, 240, false, true, 256, 240, 111, 224, 1},
      {"320 x 240", 320, 240, true, true, 320, 240, 256, 224, 1},
      // The registers decide where the file's size disagrees with them.
      {"registers in H40, file says 256", 256, 224, true, false, 320, 224, 256, 222, 1},
      {"registers in H32, file says 320", 320, 224, false, false, 256, 224, 111, 222, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> v = image_;
    image_put_le32(v, OFF_VIEWPORT_W, c.file_w);
    image_put_le32(v, OFF_VIEWPORT_H, c.file_h);
    v[OFF_VDP_REG + 12] = static_cast<uint8_t>(c.h40 ? v[OFF_VDP_REG + 12] | 0x01 : v[OFF_VDP_REG + 12] & ~0x01);
    v[OFF_VDP_REG + 1] = static_cast<uint8_t>(c.lines240 ? v[OFF_VDP_REG + 1] | 0x08 : v[OFF_VDP_REG + 1] & ~0x08);
    write_bytes(state_file_name(2), v);
    bitmap.viewport.w = 256;
    bitmap.viewport.h = 224;
    bitmap.viewport.prev_w = 111;
    bitmap.viewport.prev_h = 222;
    bitmap.viewport.size_changed = 0;
    ASSERT_EQ(state_load(2, 0), 0);
    EXPECT_EQ(bitmap.viewport.w, c.w);
    EXPECT_EQ(bitmap.viewport.h, c.h);
    EXPECT_EQ(bitmap.viewport.prev_w, c.prev_w);
    EXPECT_EQ(bitmap.viewport.prev_h, c.prev_h);
    EXPECT_EQ(bitmap.viewport.size_changed, c.size_changed);
    EXPECT_EQ(visible_lines, c.lines240 ? 240 : 224);
  }
}

// Values a state file cannot be trusted with: after the load they are what
// a running machine can hold, derived values come from the registers.
TEST_F(StateLoadTest, UntrustedValues) {
  struct Case {
    const char* what;
    void (*edit)(std::vector<uint8_t>&);
    void (*check)();
  } cases[] = {
      {"bank bits outside 15-23", [](std::vector<uint8_t>& v) { image_put_le32(v, OFF_Z80_BANK, 0xFFFFFFFF); },
       [] { EXPECT_EQ(z80_bank, 0xFF8000u); }},
      {"a base that disagrees with its register",
       [](std::vector<uint8_t>& v) {
         v[OFF_VDP_REG + 2] = 0x38;
         v[OFF_PLANE_A_BASE] = 0x34;
         v[OFF_PLANE_A_BASE + 1] = 0x12;
       },
       [] { EXPECT_EQ(plane_a_base, 0xE000); }},
      {"backdrop register beyond 63", [](std::vector<uint8_t>& v) { v[OFF_VDP_REG + 7] = 0xFF; },
       [] {
         EXPECT_EQ(vdp_reg[7], 0x3F);
         EXPECT_EQ(backdrop_index, 0x3F);
       }},
      {"visible lines beyond the display",
       [](std::vector<uint8_t>& v) {
         v[OFF_VDP_REG + 1] &= ~0x08;
         image_put_le32(v, OFF_VISIBLE_LINES, 1000);
       },
       [] { EXPECT_EQ(visible_lines, 224); }},
      {"CRAM entries beyond 9 bits",
       [](std::vector<uint8_t>& v) {
         v[OFF_CRAM] = 0xFF;
         v[OFF_CRAM + 1] = 0xFF;
       },
       [] { EXPECT_EQ(cram[0], 0x1FF); }},
      {"FM status bits 2-7", [](std::vector<uint8_t>& v) { v[OFF_FM_STATUS] = 0xFF; },
       [] { EXPECT_EQ(fm_status, 3); }},
      {"timer counts beyond any period",
       [](std::vector<uint8_t>& v) {
         image_put_le32(v, OFF_TIMER_A, 1);                   // running
         image_put_le32(v, OFF_TIMER_A + 8, 0x7FFFFFF0);      // count_us
         image_put_le32(v, OFF_TIMER_A + 12, 0x7FFFFFFF);     // period_us
         image_put_le32(v, OFF_TIMER_A + 16, 0xFFFFFFFF);     // value
         image_put_le32(v, OFF_TIMER_A + 20 + 8, 0x80000000);  // timer B count_us
       },
       [] {
         EXPECT_EQ(fm_timers[0].count_us, 19223);
         EXPECT_EQ(fm_timers[0].period_us, 19223);
         EXPECT_EQ(fm_timers[0].value, 0x3FF);
         EXPECT_EQ(fm_timers[1].count_us, 0);
         sound_fm_timers_tick();  // counts on without overflowing
         EXPECT_EQ(fm_timers[0].running, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> v = image_;
    c.edit(v);
    write_gzip(state_file_name(2), v);
    ASSERT_EQ(state_load(2, 0), 0);
    c.check();
  }
}

TEST_F(StateLoadTest, Messages) {
  ASSERT_EQ(state_load(1, 0), 0);
  ASSERT_EQ(osd_message_count, 1);
  EXPECT_EQ(std::string(osd_messages[0].text), "Loaded from " + state_file_name(1));
  EXPECT_EQ(osd_messages[0].frames, 40);
  ASSERT_EQ(state_save(5), 0);
  ASSERT_EQ(osd_message_count, 2);
  EXPECT_EQ(std::string(osd_messages[1].text), "Saved to " + state_file_name(5));
  EXPECT_EQ(osd_messages[1].frames, 40);

  // The engine switch's slot shows nothing and is deleted afterwards.
  osd_message_clear();
  ASSERT_EQ(state_save(0), 0);
  ASSERT_EQ(state_load(0, 0), 0);
  EXPECT_EQ(osd_message_count, 0);
  state_delete(0);
  EXPECT_FALSE(file_exists(state_file_name(0)));
  state_delete(0);  // a missing file is no error
  EXPECT_EQ(state_load(0, 1), -1);

  // A long name is cut on screen only; the file has its whole name.
  const std::string long_dir = dir_ + "/" + std::string(150, 'n');
  ASSERT_EQ(mkdir(long_dir.c_str(), 0755), 0);
  saves_set_basename(long_dir);
  osd_message_clear();
  ASSERT_EQ(state_save(1), 0);
  EXPECT_TRUE(file_exists(long_dir + "/game.gs1"));
  ASSERT_EQ(osd_message_count, 1);
  EXPECT_EQ(std::string(osd_messages[0].text), ("Saved to " + long_dir + "/game.gs1").substr(0, 79));
}

// After a load of a user slot with sound running, the chip plays the
// loaded instruments at the loaded pitches, not those of before the load.
TEST_F(StateLoadTest, FmChipFollowsTheLoadedShadow) {
  // Other instruments and pitches straight into the chip, behind the shadow.
  for (uint32_t part = 0; part < 2; ++part) {
    for (uint32_t reg : {0x30u, 0x34u, 0x42u, 0x4Eu, 0xA4u, 0xA5u, 0xA6u, 0xA0u, 0xA1u, 0xA2u, 0xB0u, 0xB1u, 0xB2u,
                         0xB4u, 0xB5u, 0xB6u}) {
      ym2612_write(0, part * 2, reg);
      ym2612_write(0, part * 2 + 1, (reg & 0xF4) == 0xA4 ? 0x3F : 0x77);
    }
  }
  ym2612_write(0, 0, 0x2B);
  ym2612_write(0, 1, dac_at_save_ ? 0x00 : 0x80);

  ASSERT_EQ(state_load(1, 0), 0);
  // The channels the cartridge sets up (FM 1 to 4), the DAC channel's pan,
  // and FM 5, which it never touches: its pan is the chip's reset value,
  // which the shadow holds for a register no write has reached.
  const std::vector<ChannelSetup> loaded = fm_setup();
  for (std::size_t c : {0u, 1u, 2u, 3u}) EXPECT_TRUE(loaded[c] == fm_at_save_[c]) << "FM " << c + 1;
  EXPECT_EQ(loaded[4].pan, fm_at_save_[4].pan);
  EXPECT_EQ(loaded[4].pan, 3) << "FM 5 on both speakers, as the chip's reset left it";
  EXPECT_EQ(loaded[5].pan, fm_at_save_[5].pan);
  EXPECT_EQ(ym2612_chips[0].dac_enabled, dac_at_save_);
  EXPECT_EQ(ym2612_chips[0].address, image_[141181]);
  EXPECT_EQ(ym2612_chips[0].address_hi, image_[141182]);
}

}  // namespace
