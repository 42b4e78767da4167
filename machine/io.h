// The console's I/O chip: sixteen byte registers (version, three controller
// ports with data and control registers, three sets of serial registers).
// Port A carries a three-button control pad that answers from pad_input;
// ports B and C have nothing attached. The 68000 reaches register n at
// 0xA10000 + 2n + 1, the Z80 through its bank window.
#pragma once

#include <cstdint>

inline constexpr int32_t IO_REG_COUNT = 16;

// Version byte by the header's first region letter.
inline constexpr uint8_t VERSION_DOMESTIC_NTSC = 0x20;
inline constexpr uint8_t VERSION_OVERSEAS_PAL = 0xE0;
inline constexpr uint8_t VERSION_OVERSEAS_NTSC = 0xA0;

// The device on one controller port. on_write gets the data byte as stored
// (after the control mask); on_read gets the register number and returns the
// port's input byte (bit 7 clear). Null: nothing attached.
struct IoPortHooks {
  void (*on_write)(uint8_t value);
  uint8_t (*on_read)(int32_t reg);
};

extern uint8_t io_reg[IO_REG_COUNT];
extern const uint8_t io_reg_defaults[IO_REG_COUNT];
extern IoPortHooks io_port_hooks[3];  // ports A, B, C

// The pad's TH line as last written to port A: 0 or 0x40. Survives resets
// and state loads.
extern int32_t pad_th_level;

void io_reset();
uint8_t io_read(int32_t reg);                 // reg 0-15
void io_write(int32_t reg, uint8_t value);

void pad_write(uint8_t value);
uint8_t pad_read(int32_t reg);
