// Helpers shared by the VDP tests: a fixture that starts every test from a
// reset VDP and a clean fake bus, the port-level ways a 68000 program talks
// to the VDP, and a palette callback that records its calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "tests/video/vdp_fake_m68k.h"
#include "video/vdp.h"

// Access codes as a program writes them (bits 0-3 target, bit 5 DMA).
inline constexpr uint8_t CODE_VRAM_READ = 0x00;
inline constexpr uint8_t CODE_VRAM_WRITE = 0x01;
inline constexpr uint8_t CODE_CRAM_WRITE = 0x03;
inline constexpr uint8_t CODE_VSRAM_READ = 0x04;
inline constexpr uint8_t CODE_VSRAM_WRITE = 0x05;
inline constexpr uint8_t CODE_CRAM_READ = 0x08;
inline constexpr uint8_t CODE_DMA = 0x20;
inline constexpr uint8_t CODE_VRAM_COPY = 0x30;

// A register write through the control port.
inline void set_reg(uint32_t r, uint32_t v) { vdp_ctrl_write(static_cast<uint16_t>(0x8000 | (r << 8) | (v & 0xFF))); }

// The two command words for an access code and a 16-bit address:
//   first  CCAA AAAA AAAA AAAA (code bits 0-1, address bits 0-13)
//   second 0000 0000 CCCC 00AA (code bits 2-5, address bits 14-15)
inline void command(uint8_t code, uint16_t addr) {
  vdp_ctrl_write(static_cast<uint16_t>(((code & 3) << 14) | (addr & 0x3FFF)));
  vdp_ctrl_write(static_cast<uint16_t>(((code & 0x3C) << 2) | (addr >> 14)));
}

// The VDP byte at address a (stored at index a ^ 1).
inline uint8_t vdp_byte(uint32_t a) { return vram[(a ^ 1) & 0xFFFF]; }

struct PaletteCall {
  int32_t slot;
  uint32_t color;
  uint8_t reg12;  // register 12 as the callback saw it
  bool operator==(const PaletteCall&) const = default;
};

extern std::vector<PaletteCall> palette_calls;
void record_palette(int32_t slot, uint32_t color);

class VdpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    palette_update = nullptr;
    vdp_reset();
    fake_m68k_clear();
    palette_calls.clear();
  }
  void TearDown() override { palette_update = nullptr; }
};
