// The save-state file's layout: with every field set to a value of its own,
// a save decompresses to exactly 141,399 bytes holding each field at its
// documented offset, for both pairs of engines that keep their registers in
// different forms. Then the register packing's hand-worked cases (DrZ80's
// flag order and register halves, Cyclone's condition codes, the stack
// pointer of a user-mode state) and the file names.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/options.h"
#include "machine/machine.h"
#include "saves/saves.h"
#include "saves/state_regs.h"
#include "sound/sound.h"
#include "tests/saves/saves_test_util.h"
#include "video/bitmap.h"
#include "video/vdp.h"

namespace {

// Offsets of the file's fields, as documented.
constexpr std::size_t OFF_WORK_RAM = 4, OFF_Z80_RAM = 65540, OFF_Z80_LATCHES = 73732, OFF_Z80_BANK = 73736,
                      OFF_IO_REG = 73740, OFF_SPRITE_CACHE = 73756, OFF_VRAM = 74780, OFF_CRAM = 140316,
                      OFF_VSRAM = 140444, OFF_VDP_REG = 140572, OFF_FM_REGS = 140669, OFF_FM_LATCH = 141181,
                      OFF_FM_STATUS = 141183, OFF_RESERVED = 141184, OFF_TIMER_A = 141185, OFF_TIMER_B = 141205,
                      OFF_VIEWPORT_H = 141225, OFF_VIEWPORT_W = 141229, OFF_M68K_D = 141233, OFF_M68K_A = 141265,
                      OFF_M68K_PC = 141297, OFF_M68K_SR = 141301, OFF_Z80 = 141303;

class StateLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = saves_temp_dir();
    saves_set_basename(dir_);
  }
  void TearDown() override {
    runner_end();
    // No reset clears the FM shadow and timers: back to their values at
    // process start for the tests that follow.
    std::memset(fm_regs, 0, sizeof fm_regs);
    std::memset(fm_addr_latch, 0, sizeof fm_addr_latch);
    fm_status = 0;
    fm_timers[0] = fm_timers[1] = FmTimer{};
  }
  std::string dir_;
};

// Every global of the layout, each with a value of its own.
void set_globals() {
  for (std::size_t i = 0; i < WORK_RAM_SIZE; ++i) work_ram[i] = static_cast<uint8_t>(i * 7 + 3);
  for (std::size_t i = 0; i < Z80_RAM_SIZE; ++i) z80_ram[i] = static_cast<uint8_t>(i * 13 + 5);
  z80_busreq = 0xA1;
  z80_reset_line = 0xA2;
  z80_busack = 0xA3;
  z80_irq_pending = 0xA4;
  z80_bank = 0x00AB8000;
  for (int i = 0; i < IO_REG_COUNT; ++i) io_reg[i] = static_cast<uint8_t>(0x60 + i);
  for (std::size_t i = 0; i < SPRITE_TABLE_CACHE_SIZE; ++i) sprite_table_cache[i] = static_cast<uint8_t>(i * 3 ^ 0x5A);
  for (std::size_t i = 0; i < VRAM_SIZE; ++i) vram[i] = static_cast<uint8_t>(i * 11 + 1);
  for (std::size_t i = 0; i < CRAM_ENTRIES; ++i) cram[i] = static_cast<uint16_t>(0x100 + i * 3);
  for (std::size_t i = 0; i < VSRAM_ENTRIES; ++i) vsram[i] = static_cast<uint16_t>(0x8000 + i * 5);
  for (std::size_t i = 0; i < VDP_REG_COUNT; ++i) vdp_reg[i] = static_cast<uint8_t>(0x80 + i);
  vdp_addr = 0x1357;
  vdp_addr_latch = 0xC000;
  vdp_code = 0x21;
  vdp_cmd_pending = 1;
  vdp_reserved_16 = 0xBEEF;
  vdp_status = 0x3688;
  plane_a_base = 0xC000;
  plane_b_base = 0xE000;
  window_base = 0xB000;
  sprite_table_base = 0xD800;
  hscroll_base = 0xFC00;
  sprite_table_base_mask = 0xFC00;
  sprite_table_index_mask = 0x03FF;
  backdrop_index = 0x2A;
  plane_row_shift = 7;
  plane_col_mask = 63;
  plane_height_mask = 0x01FF;
  plane_row_mask = 0x1F80;
  hint_pending = 1;
  vint_pending = 2;
  hint_counter = -5;
  dma_fill_pending = 3;
  interlace_double = 4;
  visible_lines = 240;
  v_counter = 200;
  vdp_reserved_32 = 0xCAFEF00D;
  for (int r = 0; r < 256; ++r) {
    fm_regs[0][r] = static_cast<uint8_t>(r ^ 0x55);
    fm_regs[1][r] = static_cast<uint8_t>(r ^ 0xAA);
  }
  fm_addr_latch[0] = 0x2B;
  fm_addr_latch[1] = 0xB4;
  fm_status = 3;
  fm_timers[0] = FmTimer{1, 0, 1234, 5678, 0x3FF};
  fm_timers[1] = FmTimer{0, 1, -7, 76895, 0xFE};
  bitmap.viewport.h = 240;
  bitmap.viewport.w = 320;
}

// Bytes expected at an offset, from the values set above.
void expect_bytes(const std::vector<uint8_t>& image, std::size_t offset, std::initializer_list<uint8_t> bytes) {
  std::size_t i = 0;
  for (uint8_t b : bytes) {
    EXPECT_EQ(image.at(offset + i), b) << "offset " << offset + i;
    ++i;
  }
}

void expect_globals(const std::vector<uint8_t>& image) {
  EXPECT_EQ(image_le32(image, 0), STATE_MAGIC);
  expect_bytes(image, 0, {'F', 'S', 'V', 'Q'});
  for (std::size_t i = 0; i < WORK_RAM_SIZE; ++i) {
    if (i == 0x10 || i == 0x11) continue;
    ASSERT_EQ(image[OFF_WORK_RAM + i], static_cast<uint8_t>(i * 7 + 3)) << i;
  }
  // The word 0x1234 the 68000 wrote at 0xFF0010: its byte at 0xFF0010
  // (0x12) lies at 4 + (0x10 ^ 1).
  expect_bytes(image, OFF_WORK_RAM + 0x10, {0x34, 0x12});
  for (std::size_t i = 0; i < Z80_RAM_SIZE; ++i)
    ASSERT_EQ(image[OFF_Z80_RAM + i], static_cast<uint8_t>(i * 13 + 5)) << i;
  expect_bytes(image, OFF_Z80_LATCHES, {0xA1, 0xA2, 0xA3, 0xA4});
  expect_bytes(image, OFF_Z80_BANK, {0x00, 0x80, 0xAB, 0x00});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(image[OFF_IO_REG + i], 0x60 + i);
  for (std::size_t i = 0; i < 1024; ++i)
    ASSERT_EQ(image[OFF_SPRITE_CACHE + i], static_cast<uint8_t>(i * 3 ^ 0x5A)) << i;
  for (std::size_t i = 0; i < 65536; ++i) ASSERT_EQ(image[OFF_VRAM + i], static_cast<uint8_t>(i * 11 + 1)) << i;
  for (std::size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(image_le16(image, OFF_CRAM + 2 * i), 0x100 + i * 3);
    EXPECT_EQ(image_le16(image, OFF_VSRAM + 2 * i), 0x8000 + i * 5);
  }
  for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(image[OFF_VDP_REG + i], 0x80 + i);
  expect_bytes(image, 140604, {0x57, 0x13});        // vdp_addr
  expect_bytes(image, 140606, {0x00, 0xC0});        // vdp_addr_latch
  expect_bytes(image, 140608, {0x21, 0x01});        // vdp_code, vdp_cmd_pending
  expect_bytes(image, 140610, {0xEF, 0xBE});        // vdp_reserved_16
  expect_bytes(image, 140612, {0x88, 0x36});        // vdp_status
  expect_bytes(image, 140614, {0x00, 0xC0, 0x00, 0xE0, 0x00, 0xB0, 0x00, 0xD8, 0x00, 0xFC});  // bases A B W S H
  expect_bytes(image, 140624, {0x00, 0xFC, 0xFF, 0x03});  // sprite table masks
  expect_bytes(image, 140628, {0x2A, 7, 63});       // backdrop, row shift, column mask
  expect_bytes(image, 140631, {0xFF, 0x01});        // plane_height_mask
  expect_bytes(image, 140633, {0x80, 0x1F, 0, 0});  // plane_row_mask
  expect_bytes(image, 140637, {1, 0, 0, 0, 2, 0, 0, 0});  // hint_pending, vint_pending
  expect_bytes(image, 140645, {0xFB, 0xFF, 0xFF, 0xFF});  // hint_counter -5
  expect_bytes(image, 140649, {3, 0, 0, 0, 4, 0, 0, 0, 240, 0, 0, 0, 200, 0, 0, 0});
  expect_bytes(image, 140665, {0x0D, 0xF0, 0xFE, 0xCA});  // vdp_reserved_32
  for (int r = 0; r < 256; ++r) {
    EXPECT_EQ(image[OFF_FM_REGS + r], r ^ 0x55);
    EXPECT_EQ(image[OFF_FM_REGS + 256 + r], r ^ 0xAA);
  }
  expect_bytes(image, OFF_FM_LATCH, {0x2B, 0xB4});
  expect_bytes(image, OFF_FM_STATUS, {3});
  expect_bytes(image, OFF_RESERVED, {0});
  const uint32_t timer_a[5] = {1, 0, 1234, 5678, 0x3FF};
  const uint32_t timer_b[5] = {0, 1, static_cast<uint32_t>(-7), 76895, 0xFE};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(image_le32(image, OFF_TIMER_A + 4 * i), timer_a[i]) << "timer A field " << i;
    EXPECT_EQ(image_le32(image, OFF_TIMER_B + 4 * i), timer_b[i]) << "timer B field " << i;
  }
  EXPECT_EQ(image_le32(image, OFF_VIEWPORT_H), 240u);
  EXPECT_EQ(image_le32(image, OFF_VIEWPORT_W), 320u);
}

void expect_cpu(const std::vector<uint8_t>& image, const uint32_t (&m68k)[18], const uint32_t (&z80)[24]) {
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(image_le32(image, OFF_M68K_D + 4 * i), m68k[i]) << "D" << i;
    EXPECT_EQ(image_le32(image, OFF_M68K_A + 4 * i), m68k[8 + i]) << "A" << i;
  }
  EXPECT_EQ(image_le32(image, OFF_M68K_PC), m68k[16]);
  EXPECT_EQ(image_le16(image, OFF_M68K_SR), m68k[17]);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(image_le32(image, OFF_Z80 + 4 * i), z80[i]) << "Z80 value " << i;
}

// The saved file: one gzip stream (it starts with the gzip magic) that
// decompresses to exactly the layout.
std::vector<uint8_t> saved_image(int32_t slot) {
  const std::string name = state_file_name(slot);
  const std::vector<uint8_t> raw = file_bytes(name);
  EXPECT_GE(raw.size(), 2u);
  if (raw.size() >= 2) {
    EXPECT_EQ(raw[0], 0x1F);
    EXPECT_EQ(raw[1], 0x8B);
  }
  std::vector<uint8_t> image = gunzip_file(name);
  EXPECT_EQ(image.size(), 141399u);
  return image;
}

TEST_F(StateLayoutTest, CycloneAndDrZ80) {
  RunnerResult result;
  demo_begin(result, 1, 1, 2, 0);
  set_globals();
  m68k_write16(0xFF0010, 0x1234);

  CycloneContext& c = cyclone_ctx;
  for (uint32_t i = 0; i < 8; ++i) {
    c.d[i] = 0x01010101u * (i + 1);
    c.a[i] = 0x10000000u + i * 0x111;
  }
  c.code_base = 0;
  c.pc = cyclone_checkpc(0xFF1234);
  c.sr_high = 0x27;
  c.flags = 0x0B;  // N, C and V set, Z clear
  c.x_flag = 0x02;

  DrZ80Context& z = drz80_ctx;
  z.pc = drz80_rebase_pc(0x0123);
  z.sp = drz80_rebase_sp(0x1FF0);
  z.reg_a = 0x5A000000;
  z.reg_f = DRZ80_FLAG_S | DRZ80_FLAG_Z | DRZ80_FLAG_C;
  z.reg_bc = 0x12340000;
  z.reg_de = 0x56780000;
  z.reg_hl = 0x9ABC0000;
  z.reg_ix = 0xDEAD0000;
  z.reg_iy = 0xBEEF0000;
  z.reg_r = 0x55000000;
  z.reg_i = 0x3F000000;
  z.reg_a_alt = 0xA5000000;
  z.reg_f_alt = DRZ80_FLAG_H | DRZ80_FLAG_N | DRZ80_FLAG_PV;
  z.reg_bc_alt = 0x11110000;
  z.reg_de_alt = 0x22220000;
  z.reg_hl_alt = 0x33330000;
  z.im = 2;
  z.iff = 0x05;  // IFF1 and HALT
  z.irq_pending = 1;

  ASSERT_EQ(state_save(2), 0);
  const std::vector<uint8_t> image = saved_image(2);
  ASSERT_EQ(image.size(), 141399u);
  expect_globals(image);
  // SR low byte X N Z V C = 1 1 0 1 1; DrZ80 F S Z C is the Z80's 0xC1, H N
  // P/V its 0x16; R, the NMI line and the daisy chain are 0.
  const uint32_t m68k[18] = {0x01010101, 0x02020202, 0x03030303, 0x04040404, 0x05050505, 0x06060606,
                             0x07070707, 0x08080808, 0x10000000, 0x10000111, 0x10000222, 0x10000333,
                             0x10000444, 0x10000555, 0x10000666, 0x10000777, 0xFF1234, 0x271B};
  const uint32_t z80[24] = {0x0123, 0x1FF0, 0x5AC1, 0x1234, 0x5678, 0x9ABC, 0xDEAD, 0xBEEF,
                            0,      0x3F,   0xA516, 0x1111, 0x2222, 0x3333, 2,      1,
                            0,      1,      0,      1,      0,      0,      0,      0};
  expect_cpu(image, m68k, z80);
}

TEST_F(StateLayoutTest, MusashiAndMame) {
  RunnerResult result;
  demo_begin(result, 0, 0, 2, 0);
  set_globals();
  m68k_write16(0xFF0010, 0x1234);

  for (int32_t i = 0; i < 8; ++i) {
    musashi_write_register(MUSASHI_REG_D0 + i, 0xD0000000u + static_cast<uint32_t>(i));
    musashi_write_register(MUSASHI_REG_A0 + i, 0xA0000000u + static_cast<uint32_t>(i));
  }
  musashi_write_register(MUSASHI_REG_PC, 0x000456);
  musashi_write_register(MUSASHI_REG_SR, 0x2715);

  const uint32_t z80[24] = {0x0123, 0x1FF0, 0x5AC1, 0x1234, 0x5678, 0x9ABC, 0xDEAD, 0xBEEF,
                            0x47,   0x3F,   0xA516, 0x1111, 0x2222, 0x3333, 1,      1,
                            1,      0,      0,      0,      0,      0,      0,      0};
  const int32_t numbers[24] = {MAMEZ80_PC,  MAMEZ80_SP,  MAMEZ80_AF,   MAMEZ80_BC,   MAMEZ80_DE,   MAMEZ80_HL,
                               MAMEZ80_IX,  MAMEZ80_IY,  MAMEZ80_R,    MAMEZ80_I,    MAMEZ80_AF2,  MAMEZ80_BC2,
                               MAMEZ80_DE2, MAMEZ80_HL2, MAMEZ80_IM,   MAMEZ80_IFF1, MAMEZ80_IFF2, MAMEZ80_HALT,
                               MAMEZ80_NMI_STATE, MAMEZ80_IRQ_STATE, MAMEZ80_DC0, MAMEZ80_DC1, MAMEZ80_DC2,
                               MAMEZ80_DC3};
  for (int i = 0; i < 24; ++i) mamez80_write_register(numbers[i], z80[i]);

  ASSERT_EQ(state_save(3), 0);
  const std::vector<uint8_t> image = saved_image(3);
  ASSERT_EQ(image.size(), 141399u);
  expect_globals(image);
  const uint32_t m68k[18] = {0xD0000000, 0xD0000001, 0xD0000002, 0xD0000003, 0xD0000004, 0xD0000005,
                             0xD0000006, 0xD0000007, 0xA0000000, 0xA0000001, 0xA0000002, 0xA0000003,
                             0xA0000004, 0xA0000005, 0xA0000006, 0xA0000007, 0x000456,   0x2715};
  expect_cpu(image, m68k, z80);
}

TEST(StateRegs, DrZ80FlagOrder) {
  struct Case {
    uint8_t kit, z80;
  } cases[] = {
      {0x01, 0x04}, {0x02, 0x01}, {0x04, 0x40}, {0x08, 0x80}, {0x10, 0x10}, {0x20, 0x02}, {0x3F, 0xD7},
      {0xC0, 0x00},  // the kit's bits 6 and 7 are not carried
  };
  for (const Case& c : cases) EXPECT_EQ(state_drz80_flags_to_z80(c.kit), c.z80) << int(c.kit);
  // Back from the Z80's layout the undocumented bits 3 and 5 are dropped.
  EXPECT_EQ(state_z80_flags_to_drz80(0xFF), 0x3F);
  EXPECT_EQ(state_z80_flags_to_drz80(0x28), 0x00);
  EXPECT_EQ(state_z80_flags_to_drz80(0x40), 0x04);
}

TEST(StateRegs, DrZ80Halves) {
  drz80_setup();
  drz80_reset_cpu();
  drz80_ctx.reg_f = DRZ80_FLAG_Z;
  drz80_ctx.reg_ix = 0x12340000;
  drz80_ctx.reg_r = 0x7F000000;
  StateZ80Regs r = state_drz80_pack();
  EXPECT_EQ(r.v[STATE_Z80_AF] & 0xFF, 0x40u);
  EXPECT_EQ(r.v[STATE_Z80_IX], 0x1234u);
  EXPECT_EQ(r.v[STATE_Z80_R], 0u);
  EXPECT_EQ(r.v[STATE_Z80_PC], 0u);       // after the reset: PC 0, SP 0x2000
  EXPECT_EQ(r.v[STATE_Z80_SP], 0x2000u);

  r.v[STATE_Z80_PC] = 0x12345;    // beyond 16 bits: cut
  r.v[STATE_Z80_AF] = 0x77FF;
  r.v[STATE_Z80_I] = 0x1AB;
  r.v[STATE_Z80_IM] = 0x101;
  r.v[STATE_Z80_IFF1] = 0;
  r.v[STATE_Z80_IFF2] = 7;
  r.v[STATE_Z80_HALT] = 1;
  r.v[STATE_Z80_IRQ_STATE] = 1;
  state_drz80_unpack(r);
  EXPECT_EQ(drz80_ctx.pc - drz80_ctx.pc_base, 0x2345u);
  EXPECT_EQ(drz80_ctx.pc_base, reinterpret_cast<uintptr_t>(z80_ram));
  EXPECT_EQ(drz80_ctx.reg_a, 0x77000000u);
  EXPECT_EQ(drz80_ctx.reg_f, 0x3Fu);
  EXPECT_EQ(drz80_ctx.reg_i, 0xAB000000u);
  EXPECT_EQ(drz80_ctx.im, 1);
  EXPECT_EQ(drz80_ctx.iff, 0x06);
  EXPECT_EQ(drz80_ctx.irq_pending, 1);
  EXPECT_EQ(drz80_ctx.reg_r, 0x7F000000u);  // R is not loaded
}

TEST(StateRegs, CycloneConditionCodes) {
  cyclone_setup();
  StateM68kRegs r{};
  r.pc = 0x000200;
  r.sr = 0x2715;  // X 1, N 0, Z 1, V 0, C 1
  state_cyclone_unpack(r);
  EXPECT_EQ(cyclone_ctx.sr_high, 0x27);
  EXPECT_EQ(cyclone_ctx.flags, 0x06);  // Z bit 2, C bit 1
  EXPECT_EQ(cyclone_ctx.x_flag, 0x02);
  EXPECT_EQ(cyclone_ctx.pc, reinterpret_cast<uintptr_t>(cart_rom) + 0x200);

  r.pc = 0xFF1234;
  r.sr = 0x000A;  // N and V
  state_cyclone_unpack(r);
  EXPECT_EQ(cyclone_ctx.pc, reinterpret_cast<uintptr_t>(work_ram) + 0x1234);
  EXPECT_EQ(cyclone_ctx.flags, 0x09);
  EXPECT_EQ(cyclone_ctx.x_flag, 0x00);
  const StateM68kRegs back = state_cyclone_pack();
  EXPECT_EQ(back.pc, 0xFF1234u);
  EXPECT_EQ(back.sr, 0x000A);
}

// A state saved in user mode carries the user stack pointer as A7; a state
// saved in supervisor mode the supervisor one. Either lands in A7 whatever
// mode Musashi was in before the load.
TEST(StateRegs, MusashiStackPointerOfTheSavedMode) {
  struct Case {
    uint16_t mode_before, saved_sr;
  } cases[] = {{0x2700, 0x0000}, {0x2700, 0x2700}, {0x0000, 0x2700}, {0x0000, 0x0004}};
  musashi_set_irq_level(0);  // no interrupt to take when the mask drops
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode_before);
    musashi_write_register(MUSASHI_REG_SR, c.mode_before);
    musashi_write_register(MUSASHI_REG_USP, 0x00FF0000);
    musashi_write_register(MUSASHI_REG_SSP, 0x00FFF000);
    StateM68kRegs r{};
    r.a[7] = 0x00FF8888;
    r.pc = 0x200;
    r.sr = c.saved_sr;
    state_musashi_unpack(r);
    EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_A0 + 7), 0x00FF8888u);
    EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_SR) & 0xFFFF, c.saved_sr);
    // The other stack pointer keeps its value.
    if (c.saved_sr & 0x2000)
      EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_USP), 0x00FF0000u);
    else
      EXPECT_EQ(musashi_read_register(nullptr, MUSASHI_REG_SSP), 0x00FFF000u);
  }
}

TEST(StateFiles, Names) {
  saves_set_basename("/roms", "game");
  EXPECT_EQ(state_file_name(3), "/roms/game.gs3");
  EXPECT_EQ(state_file_name(0), "/roms/game.gs0");
  EXPECT_EQ(sram_file_name(), "/roms/game.srm");
  // A name of any length is built whole.
  const std::string dir = "/" + std::string(4000, 'd');
  saves_set_basename(dir, "game");
  EXPECT_EQ(state_file_name(5), dir + "/game.gs5");
  EXPECT_EQ(sram_file_name(), dir + "/game.srm");
}

}  // namespace
