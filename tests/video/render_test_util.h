// Helpers shared by the renderer tests: a fixture that starts every test
// from a reset VDP and renderer drawing into a 1024x512 32-bit surface filled
// with a sentinel byte, port-level ways to fill VRAM, CRAM and VSRAM as a
// 68000 program would, a frame runner that calls the renderer in the frame
// step's order, and ways to look at the result (pixels, checksum, PPM).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/video/vdp_fake_m68k.h"
#include "tests/video/vdp_test_util.h"
#include "video/render.h"
#include "video/vdp.h"

inline constexpr int32_t SURFACE_W = 1024;
inline constexpr int32_t SURFACE_H = 512;
inline constexpr uint8_t SENTINEL = 0xA5;

extern std::vector<uint8_t> surface;

// Points bitmap at the surface with the front-end's layout (viewport 32, 0)
// at the given depth and rebuilds the renderer for it.
void render_test_setup(int32_t depth, int32_t use_palette);

// Writes 16-bit words through the data port from a VRAM / CRAM / VSRAM
// address, with auto-increment 2.
void write_vram(uint16_t addr, const std::vector<uint16_t>& words);
void write_cram(uint8_t index, uint16_t word);
void write_vsram(uint8_t index, uint16_t word);

// A tile from 8 rows of 8 colours, each row given as 0xPPPPPPPP (pixel 0 in
// the top nibble), stored at tile number t.
void write_tile(uint32_t t, const uint32_t rows[8]);
void write_solid_tile(uint32_t t, uint32_t colour);

// The 32-bit colour a CRAM entry written as 0x0BGR-style word shows in one row.
enum class Row { shadow = 0, normal = 1, highlight = 2 };
uint32_t rgb32(uint16_t cram_word, Row row);

// Gives every CRAM entry n a distinct colour (cram_word_of(n)).
uint16_t cram_word_of(uint32_t n);
void write_all_cram();

// One frame in the frame step's order: sprites of line 0, then per line the
// line and the next line's sprites.
void render_frame();

// The 32-bit pixel at screen x, y of the viewport.
uint32_t pixel(int32_t x, int32_t y);

// FNV-1a over the viewport rows 0 .. lines - 1, width pixels each.
uint32_t frame_checksum(int32_t width, int32_t lines);

// Writes the viewport as a PPM (for looking at a mismatch).
void write_ppm(const std::string& name, int32_t width, int32_t lines);

// Checks that no byte of the surface outside the viewport's width x lines
// changed from the sentinel.
void expect_outside_untouched(int32_t width, int32_t lines);

// Checks a frame's checksum; writes <name>.ppm when it differs.
void expect_frame(const std::string& name, uint32_t expected, int32_t width, int32_t lines);

// Scene layout used by the scene tests: plane A 0xC000 (register 2 = 0x30),
// plane B 0xE000 (4 = 0x07), window 0xB000 (3 = 0x2C), sprite table 0xA800
// (5 = 0x54), scroll table 0xAC00 (13 = 0x2B), planes 64 x 32 cells.
inline constexpr uint16_t PLANE_A = 0xC000;
inline constexpr uint16_t PLANE_B = 0xE000;
inline constexpr uint16_t WINDOW = 0xB000;
inline constexpr uint16_t SPRITES = 0xA800;
inline constexpr uint16_t HSCROLL = 0xAC00;

// The colour CRAM entry n (written by write_all_cram) shows in a row.
uint32_t colour_of(uint8_t cram_index, Row row = Row::normal);

// Display on, the layout above, every CRAM entry distinct, backdrop entry 0.
void base_setup(bool h40, uint8_t reg12_extra = 0);

// Name-table entries entry(column, row) from base, cols x rows cells.
void fill_plane(uint16_t base, const std::function<uint16_t(int, int)>& entry, int cols = 64, int rows = 32);

// Sprite n at screen x, y (field lines in interlace mode 2), w x h tiles.
void set_sprite(int n, int x, int y, int w, int h, uint16_t attr, int link, bool interlace = false);

// Tile 1: pixel x has colour x (pixel 0 transparent), on every row.
void write_ramp_tile();

class RenderFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};
