// The I/O chip's registers after reset, their write masks, the version byte
// and the three-button pad on port A.
#include <gtest/gtest.h>

#include "tests/machine/test_setup.h"

TEST(IoChip, RegistersAfterReset) {
  test_machine_setup();
  cart_poke(0x1F0, 'U');
  const uint8_t expected[16] = {0xA0, 0x7F, 0x7F, 0x7F, 0x00, 0x00, 0x00, 0xFF,
                                0x00, 0x00, 0xFF, 0x00, 0x00, 0xFB, 0x00, 0x00};
  for (int n = 0; n < 16; ++n) EXPECT_EQ(io_reg[n], expected[n]) << "register " << n;
  // Ports without a device read their inputs as 1 and bit 7 as stored.
  EXPECT_EQ(io_read(2), 0x7F);
  EXPECT_EQ(io_read(3), 0x7F);
  EXPECT_EQ(io_read(0), 0xA0);
}

TEST(IoChip, WriteMasks) {
  struct Row {
    const char* name;
    int control_reg;  // written first (0: none)
    uint8_t control;
    int reg;
    uint8_t value;
    uint8_t stored;
    uint8_t read;
  };
  const Row rows[] = {
      {"port A, TH an input: bit 6 dropped", 0, 0, 1, 0x40, 0x00, 0x33},
      {"port A, TH an output", 4, 0x40, 1, 0x40, 0x40, 0x7F},
      {"port A bit 7 always stored", 0, 0, 1, 0xC0, 0x80, 0xB3},
      {"port B, low nibble outputs", 5, 0x0F, 2, 0xFF, 0x8F, 0xFF},
      {"port B, all inputs", 0, 0, 2, 0x05, 0x00, 0x7F},
      {"port C control stored", 0, 0, 6, 0xAA, 0xAA, 0xAA},
      {"port A serial transmit stored", 0, 0, 7, 0x12, 0x12, 0x12},
      {"port A serial receive ignored", 0, 0, 8, 0x12, 0x00, 0x00},
      {"port A serial control: bits 0-2 cleared", 0, 0, 9, 0xFF, 0xF8, 0xF8},
      {"port C serial transmit stored", 0, 0, 13, 0x01, 0x01, 0x01},
      {"port C serial receive ignored", 0, 0, 14, 0x77, 0x00, 0x00},
      {"port C serial control", 0, 0, 15, 0x07, 0x00, 0x00},
  };
  for (const Row& r : rows) {
    test_machine_setup();
    if (r.control_reg) io_write(r.control_reg, r.control);
    io_write(r.reg, r.value);
    EXPECT_EQ(io_reg[r.reg], r.stored) << r.name;
    EXPECT_EQ(io_read(r.reg), r.read) << r.name;
  }
}

TEST(IoChip, VersionFollowsTheHeaderByteOnEveryRead) {
  struct Row {
    uint8_t region;
    uint8_t version;
  };
  const Row rows[] = {{'J', 0x20}, {'A', 0xE0}, {'B', 0xE0}, {'E', 0xE0}, {'U', 0xA0}, {' ', 0xA0}, {'j', 0xA0}};
  test_machine_setup();
  for (const Row& r : rows) {
    cart_poke(0x1F0, r.region);
    io_write(0, 0x55);  // ignored
    EXPECT_EQ(io_read(0), r.version) << "region byte " << r.region;
  }
}

TEST(Pad, ButtonsByThLevel) {
  struct Row {
    uint32_t buttons;
    uint8_t th_high;  // port A read with TH high
    uint8_t th_low;   // and with TH low
  };
  const Row rows[] = {
      {0, 0x7F, 0x33},
      {INPUT_UP, 0x7E, 0x32},
      {INPUT_DOWN, 0x7D, 0x31},
      {INPUT_LEFT, 0x7B, 0x33},   // bit 2 is Left
      {INPUT_RIGHT, 0x77, 0x33},  // bit 3 is Right
      {INPUT_B, 0x6F, 0x33},
      {INPUT_C, 0x5F, 0x33},
      {INPUT_A, 0x7F, 0x23},
      {INPUT_START, 0x7F, 0x13},
      {INPUT_MODE, 0x7F, 0x33},  // never read by a three-button pad
      {INPUT_UP | INPUT_C, 0x5E, 0x32},
      {0x8FF, 0x40, 0x00},
  };
  test_machine_setup();
  io_write(4, 0x40);  // TH is an output
  for (const Row& r : rows) {
    pad_input = r.buttons;
    io_write(1, 0x40);
    EXPECT_EQ(pad_th_level, 0x40);
    EXPECT_EQ(io_read(1), r.th_high) << "buttons " << r.buttons;
    io_write(1, 0x00);
    EXPECT_EQ(pad_th_level, 0);
    EXPECT_EQ(io_read(1), r.th_low) << "buttons " << r.buttons;
  }
  // Bit 7 of port A reads as stored above the pad's byte.
  pad_input = INPUT_START;
  io_write(4, 0xC0);
  io_write(1, 0x80);
  EXPECT_EQ(io_read(1), 0x93);
}

TEST(Pad, ThLevelOutlivesAMachineReset) {
  test_machine_setup();
  io_write(4, 0x40);
  io_write(1, 0x40);
  machine_reset();
  EXPECT_EQ(io_reg[4], 0x00);
  EXPECT_EQ(pad_th_level, 0x40);
  pad_input = INPUT_C;
  EXPECT_EQ(io_read(1), 0x5F);
  io_write(1, 0x40);  // control is 0 again: TH goes low
  EXPECT_EQ(io_read(1), 0x33);
}
