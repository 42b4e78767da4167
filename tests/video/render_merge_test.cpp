// The merge tables, the colour tables, the palette callbacks and what
// render_init builds, each as a table of hand-worked cases.
#include <gtest/gtest.h>

#include <cstdint>

#include "video/render.h"
#include "video/vdp.h"

namespace {

// Checks the look-up tables and palettes by reading them directly, without drawing a line. The
// suite builds everything once with render_init for a 32-bit bitmap with palette conversion, and
// the tests then share that global state. The palette callbacks take their row choice from
// vdp_reg[12], so it is cleared before each test. A test that changes the bitmap's depth or
// palette setting has to put it back and run render_init again, because the suite setup is not
// repeated.
class RenderTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bitmap = Bitmap{};
    bitmap.depth = 32;
    bitmap.use_palette = 1;
    ASSERT_EQ(render_init(), 1);
  }
  void SetUp() override { vdp_reg[12] = 0; }
};

// One table entry. The cases chain as the tables do: table 2 turns 0x13 with 0x40 into 0x93, and
// that 0x93 is the background operand of the table 4 case where sprite 0x95 gives 0x55.
struct MergeCase {
  int32_t table;
  uint8_t first;
  uint8_t second;
  uint8_t expected;
  const char* what;
};

// Codes: bits 0-3 colour, 4-5 palette, 6 priority, 7 sprite here (normal) or
// plane priority here (shadow/highlight background).
constexpr MergeCase MERGE_CASES[] = {
    // table 0: plane A/window (first) over plane B (second)
    {0, 0x00, 0x00, 0x00, "both transparent: backdrop"},
    {0, 0x13, 0x25, 0x13, "neither has priority: A in front"},
    {0, 0x13, 0x45, 0x45, "B has priority, A not: B"},
    {0, 0x13, 0x40, 0x13, "B has priority but is transparent: A"},
    {0, 0x00, 0x40, 0x00, "B priority transparent, A transparent: code 0"},
    {0, 0x20, 0x17, 0x17, "A transparent: B shows"},
    {0, 0x45, 0x47, 0x45, "both priority: A"},
    {0, 0x60, 0x00, 0x00, "transparent palette 2 with priority keeps no bits"},
    {0, 0x55, 0x03, 0x55, "A priority wins"},
    // table 1: sprite (first) onto the line so far (second)
    {1, 0x00, 0x45, 0x45, "transparent sprite leaves the line"},
    {1, 0x12, 0x45, 0x85, "low sprite under an opaque priority plane"},
    {1, 0x12, 0x40, 0x92, "low sprite where the priority plane pixel is transparent"},
    {1, 0x12, 0x05, 0x92, "low sprite over a low plane"},
    {1, 0x52, 0x45, 0x92, "priority sprite over a priority plane"},
    {1, 0x52, 0x93, 0x93, "an earlier sprite keeps the pixel against a priority one"},
    {1, 0x12, 0x93, 0x93, "an earlier sprite keeps the pixel"},
    {1, 0x52, 0x00, 0x92, "sprite over the backdrop"},
    // table 2: background in shadow/highlight mode
    {2, 0x60, 0x00, 0x80, "transparent with priority: backdrop marked priority"},
    {2, 0x00, 0x00, 0x00, "both transparent, no priority"},
    {2, 0x13, 0x25, 0x13, "no priority anywhere"},
    {2, 0x13, 0x65, 0xE5, "B priority wins and marks the pixel"},
    {2, 0x53, 0x25, 0xD3, "A priority wins and marks the pixel"},
    {2, 0x13, 0x40, 0x93, "B priority transparent: A shows, marked"},
    // table 3: sprite (first) into the sprite buffer (second)
    {3, 0x00, 0x00, 0x00, "transparent onto empty"},
    {3, 0x52, 0x00, 0xD2, "first sprite keeps its priority and is marked"},
    {3, 0x53, 0x92, 0x92, "an earlier low sprite keeps the pixel"},
    {3, 0x00, 0xD2, 0xD2, "transparent leaves the buffer"},
    // table 4: sprite buffer (first) over the background (second)
    {4, 0x00, 0x00, 0x00, "backdrop, no priority: shadowed"},
    {4, 0x00, 0x80, 0x40, "backdrop with a plane's priority: normal"},
    {4, 0x00, 0x13, 0x13, "low plane pixel: shadowed"},
    {4, 0x00, 0xD3, 0x53, "priority plane pixel: normal"},
    {4, 0xFF, 0x13, 0x13, "shadow operator with priority: background in the shadow row"},
    {4, 0xFF, 0xD3, 0x13, "shadow operator with priority over a priority plane"},
    {4, 0xFE, 0xD3, 0x93, "highlight operator where a plane has priority: highlight row"},
    {4, 0xFE, 0x13, 0x53, "highlight operator elsewhere: normal row"},
    {4, 0xBE, 0xD3, 0x53, "low highlight operator under an opaque priority plane"},
    {4, 0xBF, 0xD3, 0x53, "low shadow operator under an opaque priority plane"},
    {4, 0xBF, 0x13, 0x13, "low shadow operator over a low plane"},
    {4, 0xFF, 0x80, 0x00, "shadow operator over the backdrop"},
    {4, 0xFE, 0x80, 0x80, "highlight operator over the priority backdrop"},
    {4, 0x8E, 0x13, 0x4E, "colour 14 of palette 0 is never shadowed"},
    {4, 0xAE, 0x13, 0x6E, "colour 14 of palette 2 is never shadowed"},
    {4, 0x95, 0x13, 0x15, "low sprite over a low plane: shadowed"},
    {4, 0xD5, 0x13, 0x55, "priority sprite: normal"},
    {4, 0x95, 0x93, 0x55, "low sprite where a transparent plane has priority: normal"},
    {4, 0x95, 0xD3, 0x53, "low sprite under an opaque priority plane"},
};

TEST_F(RenderTables, MergeTablesFollowTheEntryRules) {
  for (const MergeCase& c : MERGE_CASES) {
    // The first operand is the low byte of the index and the second the high byte, so first 0x13
    // with second 0x45 reads entry 0x4513. Swapped operands would still be in range but would test
    // another case.
    const uint8_t got = render_lut[c.table][c.first | c.second << 8];
    // The casts to int make the codes print as numbers; a uint8_t would go to the stream as a
    // character.
    EXPECT_EQ(got, c.expected) << "table " << c.table << " first 0x" << std::hex << int(c.first) << " second 0x"
                               << int(c.second) << ": " << c.what;
  }
}

TEST_F(RenderTables, TablesSitOnSixtyFourKilobyteBoundariesInsideTheBlock) {
  ASSERT_NE(render_lut_block, nullptr);
  for (int32_t k = 0; k < RENDER_LUT_COUNT; ++k) {
    const auto address = reinterpret_cast<uintptr_t>(render_lut[k]);
    EXPECT_EQ(address & 0xFFFF, 0u) << k;
    // Strictly greater: even if the allocation itself begins on a 64 KB boundary, no table may
    // start at the block's first byte.
    EXPECT_GT(render_lut[k], render_lut_block) << k;
    // A table has 256 x 256 one-byte entries, 0x10000 in all, and its end may coincide with the
    // end of the block.
    EXPECT_LE(render_lut[k] + 0x10000, render_lut_block + RENDER_LUT_BLOCK_SIZE) << k;
  }
}

// Channels are 3-bit levels, 0 to 7; the last four fields are the expected entries at 32, 16, 15
// and 8 bits per pixel.
struct ColorCase {
  uint32_t r, g, b;
  int32_t row;  // 0 shadow, 1 normal, 2 highlight
  uint32_t c32, c16, c15, c8;
};

// In 32-bit form level n becomes 16n in shadow, 32n at normal intensity and 128 + 16n in
// highlight: 7 gives 0x70, 0xE0 and 0xF0. The narrower formats keep the top bits of those bytes
// without rounding, so green 5 normal, 0xA0, becomes 0x28 in six bits and 0x0500 in place.
constexpr ColorCase COLOR_CASES[] = {
    {7, 7, 7, 1, 0xE0E0E0, 0xE71C, 0x739C, 0xFF},
    {7, 7, 7, 0, 0x707070, 0x738E, 0x39CE, 0x6D},
    {7, 7, 7, 2, 0xF0F0F0, 0xF79E, 0x7BDE, 0xFF},
    {0, 0, 0, 0, 0x000000, 0x0000, 0x0000, 0x00},
    {0, 0, 0, 1, 0x000000, 0x0000, 0x0000, 0x00},
    {0, 0, 0, 2, 0x808080, 0x8410, 0x4210, 0x92},
    // red only, blue only and green only: a swapped channel shows here
    {7, 0, 0, 1, 0xE00000, 0xE000, 0x7000, 0xE0},
    {7, 0, 0, 0, 0x700000, 0x7000, 0x3800, 0x60},
    {7, 0, 0, 2, 0xF08080, 0xF410, 0x7A10, 0xF2},
    {0, 0, 7, 1, 0x0000E0, 0x001C, 0x001C, 0x03},
    {0, 0, 7, 0, 0x000070, 0x000E, 0x000E, 0x01},
    {0, 0, 7, 2, 0x8080F0, 0x841E, 0x421E, 0x93},
    {0, 5, 0, 1, 0x00A000, 0x0500, 0x0280, 0x14},
    {0, 5, 0, 0, 0x005000, 0x0280, 0x0140, 0x08},
    {0, 5, 0, 2, 0x80D080, 0x8690, 0x4350, 0x9A},
};

TEST_F(RenderTables, ColourTablesForEveryDepthAndRow) {
  for (const ColorCase& c : COLOR_CASES) {
    // Each intensity row holds 512 colours, with red in bits 6-8, green in 3-5 and blue in 0-2.
    // Green 5 in highlight is 2 * 512 + 40 = 1064.
    const uint32_t i = static_cast<uint32_t>(c.row) * 512 + (c.r << 6 | c.g << 3 | c.b);
    const std::string what = "rgb " + std::to_string(c.r) + std::to_string(c.g) + std::to_string(c.b) + " row " +
                             std::to_string(c.row);
    EXPECT_EQ(color_table_32[i], c.c32) << what;
    EXPECT_EQ(color_table_16[i], c.c16) << what;
    EXPECT_EQ(color_table_15[i], c.c15) << what;
    EXPECT_EQ(color_table_8[i], c.c8) << what;
  }
}

TEST_F(RenderTables, PaletteCallbackFillsTheSlotsThreeRows) {
  const uint32_t red = 7 << 6;
  vdp_reg[12] = 0x00;
  palette_update_32(5, red);
  // With shadow/highlight off, bits 6 and 7 of a code are the priority and sprite marks, so the
  // same slot must give one colour in all three rows.
  EXPECT_EQ(palette_32[0x05], 0xE00000u);
  EXPECT_EQ(palette_32[0x45], 0xE00000u);
  EXPECT_EQ(palette_32[0x85], 0xE00000u);

  vdp_reg[12] = 0x08;  // shadow/highlight: shadow, normal and highlight rows
  palette_update_16(6, 7);
  // Here the code's upper bits select intensity instead: 0x00 shadow, 0x40 normal, 0x80 highlight.
  // The values are those of the blue 7 colour cases.
  EXPECT_EQ(palette_16[0x06], 0x000Eu);
  EXPECT_EQ(palette_16[0x46], 0x001Cu);
  EXPECT_EQ(palette_16[0x86], 0x841Eu);

  palette_update_15(7, red);
  EXPECT_EQ(palette_15[0x07], 0x3800u);
  EXPECT_EQ(palette_15[0x47], 0x7000u);
  EXPECT_EQ(palette_15[0x87], 0x7A10u);

  palette_update_8(8, 7 << 3 | 7 << 6 | 7);
  EXPECT_EQ(palette_8[0x08], 0x6Du);
  // Normal and highlight white are equal at this depth, since 0xE0 and 0xF0 have the same top
  // three bits.
  EXPECT_EQ(palette_8[0x48], 0xFFu);
  EXPECT_EQ(palette_8[0x88], 0xFFu);
}

TEST_F(RenderTables, PaletteCallbackMasksSlotAndColour) {
  vdp_reg[12] = 0x00;
  // The palette outlives each test, so old red entries are cleared first; otherwise the checks
  // could pass without a write.
  palette_32[0x09] = palette_32[0x49] = palette_32[0x89] = 0;
  // This entry catches an unmasked slot: 0x49 plus the highlight row's 0x80 would land on 0xC9.
  palette_32[0xC9] = 0x123456;  // never produced as a code; must stay
  palette_update_32(0x49, 0x200 | (7 << 6));  // slot 9, colour bit 9 dropped
  EXPECT_EQ(palette_32[0x09], 0xE00000u);
  EXPECT_EQ(palette_32[0x49], 0xE00000u);
  EXPECT_EQ(palette_32[0x89], 0xE00000u);
  EXPECT_EQ(palette_32[0xC9], 0x123456u);
}

struct InstallCase {
  int32_t use_palette;
  int32_t depth;
  // A null pointer is expected when conversion is off or the depth has no palette.
  PaletteUpdateFn expected;
};

TEST_F(RenderTables, InitInstallsTheCallbackOfTheDepth) {
  const InstallCase cases[] = {
      {1, 8, palette_update_8}, {1, 15, palette_update_15}, {1, 16, palette_update_16},
      {1, 32, palette_update_32}, {1, 24, nullptr}, {0, 16, nullptr},
  };
  // Taken before the loop, so that each repeated render_init can be seen to keep the same
  // allocation.
  uint8_t* const block = render_lut_block;
  for (const InstallCase& c : cases) {
    bitmap.use_palette = c.use_palette;
    bitmap.depth = c.depth;
    ASSERT_EQ(render_init(), 1);
    EXPECT_EQ(palette_update, c.expected) << "use_palette " << c.use_palette << " depth " << c.depth;
    EXPECT_EQ(render_lut_block, block) << "the block is allocated only once";
  }
  // Restores the suite's setup for tests that run later in the same process.
  bitmap.use_palette = 1;
  bitmap.depth = 32;
  ASSERT_EQ(render_init(), 1);
}

// Offsets inside a sprite (column-major), by the rule: c' * (h + 1) + r'.
TEST_F(RenderTables, SpriteTileTable) {
  // Packs the 10-bit index: column, row, height code, width code, then the two flips. The size
  // codes are one less than the size in tiles.
  auto index = [](uint32_t c, uint32_t r, uint32_t h, uint32_t w, uint32_t hf, uint32_t vf) {
    return c | r << 2 | h << 4 | w << 6 | hf << 8 | vf << 9;
  };
  // 24 x 16 sprite (w code 2, h code 1)
  EXPECT_EQ(sprite_tile_lut[index(0, 0, 1, 2, 0, 0)], 0);
  EXPECT_EQ(sprite_tile_lut[index(1, 0, 1, 2, 0, 0)], 2);
  // Column 2 of a sprite two tiles high: 2 * 2 + 1 = 5.
  EXPECT_EQ(sprite_tile_lut[index(2, 1, 1, 2, 0, 0)], 5);
  EXPECT_EQ(sprite_tile_lut[index(0, 0, 1, 2, 1, 0)], 4) << "h-flip draws the third column first";
  EXPECT_EQ(sprite_tile_lut[index(0, 0, 1, 2, 0, 1)], 1) << "v-flip draws the second row first";
  // Both flips map the last tile, column 2 row 1, back to column 0 row 0.
  EXPECT_EQ(sprite_tile_lut[index(2, 1, 1, 2, 1, 1)], 0);
  EXPECT_EQ(sprite_tile_lut[index(3, 0, 1, 2, 0, 0)], 0xFF) << "column outside the sprite";
  EXPECT_EQ(sprite_tile_lut[index(0, 2, 1, 2, 0, 0)], 0xFF) << "row outside the sprite";
  // The largest real offset, 3 * 4 + 3, so 0xFF can't be mistaken for a tile.
  EXPECT_EQ(sprite_tile_lut[index(3, 3, 3, 3, 0, 0)], 15);
}

}  // namespace
