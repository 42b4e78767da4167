// Whole-machine runs of small cartridges of our own, through system_init,
// system_reset and system_run_frame, on the real 68000 and Z80 engines,
// the VDP and the sound library, over the four engine combinations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frontend/options.h"
#include "machine/machine.h"
#include "video/bitmap.h"

namespace {

struct Faces {
  bool cyclone;
  bool drz80;
};

std::string face_name(const ::testing::TestParamInfo<Faces>& info) {
  return std::string(info.param.cyclone ? "Cyclone" : "Musashi") + (info.param.drz80 ? "DrZ80" : "Mame");
}

alignas(4) uint8_t surface[1024 * 512 * 2];

void boot(const char* path, Faces faces) {
  opt_cyclone = faces.cyclone ? 1 : 0;
  opt_z80_drz80 = faces.drz80 ? 1 : 0;
  opt_z80_enabled = 1;
  opt_sound = 0;
  pad_input = 0;
  bitmap_attach(surface);
  ASSERT_EQ(rom_load(path), 1) << path;
  system_init();
  system_reset();
}

// Runs n frames; returns how many returned 1.
int run_frames(int n) {
  int ok = 0;
  for (int i = 0; i < n; ++i) ok += system_run_frame(i & 1);
  return ok;
}

class Machine : public ::testing::TestWithParam<Faces> {};

}  // namespace

TEST_P(Machine, Z80ProgramThroughTheBusRequestAndBankWindow) {
  boot(Z80_BUS_CART, GetParam());
  EXPECT_EQ(run_frames(10), 10);
  EXPECT_EQ(m68k_read32(0xFF0000), 0x600DD0E5u) << "the 68000 finished its checks";
  EXPECT_EQ(m68k_read16(0xFF0006), 0u) << "bytes the Z80 copied wrongly";
  // 0x11 * (1 + ... + 15) + 0x01 = 2041 = 0x7F9.
  EXPECT_EQ(m68k_read8(0xFF0008), 0xF9u) << "the Z80's sum";
  EXPECT_EQ(m68k_read8(0xFF0009), 0x5Au) << "the Z80's done marker";
  EXPECT_EQ(m68k_read8(0xFF0100), 0xA5u) << "the Z80's write into work RAM";
  EXPECT_EQ(z80_bank, 0xFF0000u);
}

TEST_P(Machine, PadInBothThPhases) {
  boot(PAD_CART, GetParam());
  struct Row {
    uint32_t buttons;
    uint8_t th_high;
    uint8_t th_low;
  };
  const Row rows[] = {
      {0, 0x7F, 0x33},
      {INPUT_UP | INPUT_C | INPUT_START, 0x5E, 0x12},
      {INPUT_LEFT, 0x7B, 0x33},
      {INPUT_RIGHT | INPUT_A, 0x77, 0x23},
      {INPUT_DOWN | INPUT_B | INPUT_MODE, 0x6D, 0x31},
  };
  uint32_t reads = 0;
  for (const Row& r : rows) {
    pad_input = r.buttons;
    ASSERT_EQ(system_run_frame(0), 1);
    EXPECT_EQ(m68k_read8(0xFF0000), r.th_high) << "buttons " << r.buttons;
    EXPECT_EQ(m68k_read8(0xFF0001), r.th_low) << "buttons " << r.buttons;
    EXPECT_NE(m68k_read16(0xFF0002), reads);
    reads = m68k_read16(0xFF0002);
  }
}

TEST_P(Machine, LockUpHaltsAndResetRecovers) {
  boot(LOCKUP_CART, GetParam());
  ASSERT_EQ(system_run_frame(0), 1);
  EXPECT_EQ(m68k_read32(0xFF0000), 0x600DF00Du);
  pad_input = INPUT_START;
  EXPECT_EQ(system_run_frame(0), 0) << "0x800000 locks the machine up";
  EXPECT_EQ(system_running, 0);
  const uint32_t count = m68k_read32(0xFF0004);
  EXPECT_EQ(system_run_frame(0), 0);
  EXPECT_EQ(m68k_read32(0xFF0004), count) << "a halted machine runs nothing";
  pad_input = 0;
  system_reset();
  EXPECT_EQ(m68k_read32(0xFF0000), 0u) << "work RAM cleared";
  EXPECT_EQ(run_frames(3), 3);
  EXPECT_EQ(m68k_read32(0xFF0000), 0x600DF00Du);
  EXPECT_GT(m68k_read32(0xFF0004), 0u);
}

// The Z80 releases its own bus and resets itself through the bank window:
// no nested run of the engine, the slice ends at the reset write, and the
// engine is reset once its run has returned.
TEST_P(Machine, Z80HoldsItselfInReset) {
  boot(Z80_SELF_RESET_CART, GetParam());
  EXPECT_EQ(run_frames(5), 5);
  EXPECT_EQ(z80_ram[0x1000], 1) << "the Z80 program ran once";
  EXPECT_EQ(z80_ram[0x1001], 0) << "an instruction ran after the reset write";
  EXPECT_EQ(z80_reset_line, 0);
  EXPECT_EQ(z80_busreq, 0);
  if (GetParam().drz80) {
    EXPECT_EQ(drz80_ctx.pc - drz80_ctx.pc_base, 0u);
    EXPECT_EQ(drz80_ctx.sp - drz80_ctx.sp_base, 0x2000u);
  } else {
    EXPECT_EQ(mamez80_read_register(MAMEZ80_PC), 0u);
  }
}

// The battery RAM answers the program's byte accesses under both 68000
// engines; word accesses see the cartridge.
TEST_P(Machine, BatteryRamUnderEveryEngine) {
  boot(SRAM_CART, GetParam());
  ASSERT_NE(sram_data, nullptr);
  ASSERT_EQ(sram_start, 0x200000u);
  ASSERT_EQ(sram_size, 0x4000u);
  EXPECT_EQ(sram_enabled, 1);
  sram_data[0] = 41;  // as a battery-RAM file would have left it
  ASSERT_EQ(run_frames(2), 2);
  EXPECT_EQ(m68k_read32(0xFF0000), 0x5A7E0001u);
  EXPECT_EQ(m68k_read8(0xFF0004), 41u);
  EXPECT_EQ(m68k_read8(0xFF0005), 42u);
  EXPECT_EQ(sram_data[0], 42);
  EXPECT_EQ(m68k_read16(0xFF0006), 0u) << "beyond the image the cartridge reads 0";
}

INSTANTIATE_TEST_SUITE_P(Faces, Machine,
                         ::testing::Values(Faces{false, false}, Faces{false, true}, Faces{true, false},
                                           Faces{true, true}),
                         face_name);

// The same program gives the same work RAM and Z80 RAM on all four
// combinations, and the values a hand model of the program predicts.
TEST(MachineEngines, SameMemoriesOnEveryCombination) {
  constexpr int FRAMES = 30;
  const Faces all[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  std::vector<uint8_t> first_work, first_z80;
  for (const Faces& f : all) {
    const char* name = f.cyclone ? (f.drz80 ? "Cyclone+DrZ80" : "Cyclone+MAME") : (f.drz80 ? "Musashi+DrZ80" : "Musashi+MAME");
    boot(STEADY_CART, f);
    ASSERT_EQ(run_frames(FRAMES), FRAMES) << name;
    std::vector<uint8_t> work(work_ram, work_ram + WORK_RAM_SIZE), z80(z80_ram, z80_ram + Z80_RAM_SIZE);
    if (first_work.empty()) {
      first_work = work;
      first_z80 = z80;
      continue;
    }
    size_t diff = 0;
    while (diff < work.size() && work[diff] == first_work[diff]) ++diff;
    EXPECT_EQ(diff, work.size()) << name << ": work RAM differs first at offset 0x" << std::hex << diff;
    EXPECT_EQ(z80, first_z80) << name << ": Z80 RAM differs";
  }
  // One V interrupt per frame; 128 LFSR steps per frame.
  EXPECT_EQ(m68k_read32(0xFF0004), static_cast<uint32_t>(FRAMES));
  uint32_t lfsr = 0xACE1ACE1;
  for (int i = 0; i < FRAMES * 128; ++i) lfsr = (lfsr >> 1) ^ ((lfsr & 1) ? 0xA3000000u : 0u);
  EXPECT_EQ(m68k_read32(0xFF0008), lfsr);
  EXPECT_EQ(m68k_read16(0xFF000C), (FRAMES * 128u * 4u) & 0xFFCu);
  EXPECT_EQ(m68k_read32(0xFF1000 + ((FRAMES * 128u * 4u - 4u) & 0xFFCu)), lfsr) << "last ring entry";
  EXPECT_EQ(m68k_read8(0xFF0100), 0xA5u);
  EXPECT_EQ(z80_ram[0x1011], 0x5A);
}
