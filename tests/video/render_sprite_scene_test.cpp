// Scenes with sprites, shadow/highlight and interlace mode 2, built through
// the ports and drawn in the frame step's order (see render_test_util.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tests/video/render_test_util.h"

namespace {

// Tiles 16-19: colour 1 + 3k + (x >= 4) + (y >= 4) for tile 16 + k, so every
// quadrant of every tile of a 2 x 2 sprite tells where it came from.
void write_quadrant_tiles() {
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t rows[8];
    for (uint32_t y = 0; y < 8; ++y) {
      rows[y] = 0;
      for (uint32_t x = 0; x < 8; ++x) rows[y] = rows[y] << 4 | (1 + 3 * k + (x >= 4) + (y >= 4));
    }
    write_tile(16 + k, rows);
  }
}

// ---------------------------------------------------------------------------
// Sprites in H40 over empty planes (backdrop CRAM 0), except plane A cells
// 30-31 (pixels 240-255): solid colour 3 with priority.

TEST_F(RenderFixture, SpritesFlipsOverlapMaskingAndLimit) {
  base_setup(true);
  write_quadrant_tiles();
  for (uint32_t t = 20; t < 24; ++t) write_solid_tile(t, 15);
  write_solid_tile(3, 3);
  fill_plane(PLANE_A, [](int c, int) { return static_cast<uint16_t>(c == 30 || c == 31 ? 0x8003 : 0); });

  set_sprite(0, 10, 20, 2, 2, 0x2010, 1);   // palette 1, tiles 16-19
  set_sprite(1, 40, 20, 2, 2, 0x2810, 2);   // h-flip
  set_sprite(2, 70, 20, 2, 2, 0x3010, 3);   // v-flip
  set_sprite(3, 100, 20, 2, 2, 0x3810, 4);  // both
  set_sprite(4, 18, 28, 2, 2, 0xC014, 5);   // priority, palette 2, overlaps sprite 0
  set_sprite(5, 236, 20, 2, 2, 0x2014, 6);  // low: hidden by the priority cells
  set_sprite(6, 236, 40, 2, 2, 0xA014, 7);  // priority: over them
  // Lines 100-107: a sprite at X 0 after one with a non-zero X hides the rest.
  set_sprite(7, 50, 100, 1, 1, 0x2014, 8);
  set_sprite(8, -128, 100, 1, 1, 0x2014, 9);
  set_sprite(9, 80, 100, 1, 1, 0x4014, 10);
  // Lines 120-127: a sprite at X 0 first on its line hides nothing.
  set_sprite(10, -128, 120, 1, 1, 0x2014, 11);
  set_sprite(11, 60, 120, 1, 1, 0x4014, 12);
  // Lines 150-157: 21 sprites; the 21st is not listed.
  for (int i = 0; i < 21; ++i) set_sprite(12 + i, 10 * i, 150, 1, 1, 0x6014, 13 + i);
  // Line 180: a 32 x 8 sprite at x -28 shows the last 4 pixels of its last tile.
  set_sprite(33, -28, 180, 4, 1, 0x2010, 0);

  render_frame();

  // Sprite 0: (10,20) tile 16 top-left quadrant colour 1; (14,20) colour 2;
  // (18,20) column 1 is tile 18 (column-major) colour 7; (10,24) colour 2;
  // (10,28) row 1 is tile 17, colour 4.
  EXPECT_EQ(pixel(10, 20), colour_of(0x11));
  EXPECT_EQ(pixel(14, 20), colour_of(0x12));
  EXPECT_EQ(pixel(18, 20), colour_of(0x17));
  EXPECT_EQ(pixel(10, 24), colour_of(0x12));
  EXPECT_EQ(pixel(10, 28), colour_of(0x14));
  // Overlap: sprite 0 was listed first and keeps (20,30) (tile 19, colour
  // 10) against the priority sprite 4; (26,30) is sprite 4's alone.
  EXPECT_EQ(pixel(20, 30), colour_of(0x1A));
  EXPECT_EQ(pixel(26, 30), colour_of(0x2F));
  // H-flip: the first column shows tile 18 mirrored: (40,20) colour 8,
  // (47,20) colour 7, (48,20) tile 16 mirrored colour 2.
  EXPECT_EQ(pixel(40, 20), colour_of(0x18));
  EXPECT_EQ(pixel(47, 20), colour_of(0x17));
  EXPECT_EQ(pixel(48, 20), colour_of(0x12));
  // V-flip: line 20 shows tile 17's row 7 (colour 5), line 28 tile 16's row 7 (2).
  EXPECT_EQ(pixel(70, 20), colour_of(0x15));
  EXPECT_EQ(pixel(70, 28), colour_of(0x12));
  // Both: tile 19 pixel (7,7), colour 12.
  EXPECT_EQ(pixel(100, 20), colour_of(0x1C));
  // Priority against plane A's priority cells.
  EXPECT_EQ(pixel(236, 20), colour_of(0x1F));
  EXPECT_EQ(pixel(240, 20), colour_of(0x03));
  EXPECT_EQ(pixel(240, 40), colour_of(0x1F));
  // Masking.
  EXPECT_EQ(pixel(50, 100), colour_of(0x1F));
  EXPECT_EQ(pixel(80, 100), colour_of(0x00));
  EXPECT_EQ(pixel(60, 120), colour_of(0x2F));
  // Per-line limit: sprites 0-19 of the group drawn, the 21st not.
  EXPECT_EQ(pixel(190, 150), colour_of(0x3F));
  EXPECT_EQ(pixel(200, 150), colour_of(0x00));
  EXPECT_NE(vdp_status & VDP_STATUS_SPRITE_OVERFLOW, 0);
  // Left edge: pixels 0-3 are tile 19's pixels 4-7 (colour 11).
  EXPECT_EQ(pixel(0, 180), colour_of(0x1B));
  EXPECT_EQ(pixel(3, 180), colour_of(0x1B));
  EXPECT_EQ(pixel(4, 180), colour_of(0x00));

  expect_frame("sprites_h40", 0x89E379C5, 320, 224);
}

// H32 limits: 16 sprites per line, 256 pixels of sprites per line.
TEST_F(RenderFixture, SpriteLimitsH32) {
  base_setup(false);
  for (uint32_t t = 20; t < 24; ++t) write_solid_tile(t, 15);
  // Line 50: 17 sprites of 8 pixels; the 17th is not listed.
  for (int i = 0; i < 17; ++i) set_sprite(i, 10 * i, 50, 1, 1, 0x2014, i + 1);
  // Line 80: ten 32-pixel sprites. Eight add up to exactly 256, so the ninth
  // is still drawn and the tenth is not.
  for (int i = 0; i < 10; ++i)
    set_sprite(17 + i, 24 * i, 80, 4, 1, static_cast<uint16_t>((i == 8 ? 0x4000 : i == 9 ? 0x6000 : 0x2000) | 20),
               i == 9 ? 0 : 18 + i);

  render_frame();
  EXPECT_EQ(pixel(150, 50), colour_of(0x1F));
  EXPECT_EQ(pixel(160, 50), colour_of(0x00));
  EXPECT_NE(vdp_status & VDP_STATUS_SPRITE_OVERFLOW, 0);
  EXPECT_EQ(pixel(210, 80), colour_of(0x2F));
  EXPECT_EQ(pixel(230, 80), colour_of(0x00));
  expect_frame("sprites_h32", 0xF96C9DC5, 256, 224);

  // With a V interrupt pending the parser leaves the flag alone.
  vdp_status = 0;
  vint_pending = 1;
  render_frame();
  EXPECT_EQ(vdp_status & VDP_STATUS_SPRITE_OVERFLOW, 0);
  EXPECT_EQ(pixel(160, 50), colour_of(0x00));
}

// Off-screen sprites count towards the budget: on line 60 (H32) a 32-pixel
// sprite at X 95 (skipped) and one at X 96 (wholly in the left margin) use
// 64 of the 256 pixels, so after six more the ninth is drawn and the tenth
// is not. On line 90 a 32-pixel sprite at X 100 shows its last 4 pixels.
TEST_F(RenderFixture, OffscreenSpritesCountTowardsTheBudget) {
  base_setup(false);
  for (uint32_t t = 20; t < 24; ++t) write_solid_tile(t, 15);
  set_sprite(0, 95 - 128, 60, 4, 1, 0x2014, 1);
  set_sprite(1, 96 - 128, 60, 4, 1, 0x2014, 2);
  for (int i = 0; i < 6; ++i) set_sprite(2 + i, 32 * i, 60, 4, 1, 0x4014, 3 + i);
  set_sprite(8, 200, 60, 4, 1, 0x6014, 9);  // ninth: drawn
  set_sprite(9, 240, 60, 1, 1, 0x2014, 10);  // tenth: not drawn
  set_sprite(10, 100 - 128, 90, 4, 1, 0x2014, 0);
  render_frame();
  EXPECT_EQ(pixel(0, 60), colour_of(0x2F));
  EXPECT_EQ(pixel(210, 60), colour_of(0x3F));
  EXPECT_EQ(pixel(245, 60), colour_of(0x00));
  EXPECT_EQ(pixel(3, 90), colour_of(0x1F));
  EXPECT_EQ(pixel(4, 90), colour_of(0x00));
}

// A link chain that loops lists one sprite again at each visit and fills the
// line (H32: 16 entries, 64 steps).
TEST_F(RenderFixture, LoopingLinkFillsTheList) {
  base_setup(false);
  set_sprite(0, 200, 100, 1, 1, 0x2014, 1);
  set_sprite(1, 10, 40, 1, 1, 0x2014, 2);
  set_sprite(2, 200, 100, 1, 1, 0x2014, 1);  // links back to sprite 1
  render_parse_sprites(40 + 128);
  EXPECT_EQ(line_sprite_count, 16);
  EXPECT_NE(vdp_status & VDP_STATUS_SPRITE_OVERFLOW, 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(line_sprites[i].x_word, 138) << i;
}

// Moving the table with register 5 and not rewriting it draws from the
// mirror's old Y, size and link words and the new attribute and X words.
TEST_F(RenderFixture, MovedSpriteTableUsesTheMirror) {
  base_setup(true);
  for (uint32_t t = 20; t < 24; ++t) write_solid_tile(t, 15);
  set_sprite(0, 30, 60, 1, 1, 0x2014, 0);
  // The new table at 0xB800 holds a different Y and X, written while the
  // table was elsewhere: the mirror does not see it.
  write_vram(0xB800, {static_cast<uint16_t>(100 + 128), 0x0000, 0x4014, static_cast<uint16_t>(90 + 128)});
  set_reg(5, 0x5C);
  render_frame();
  EXPECT_EQ(pixel(90, 60), colour_of(0x2F));  // Y from the mirror, attribute and X from the new table
  EXPECT_EQ(pixel(30, 60), colour_of(0x00));
  EXPECT_EQ(pixel(90, 100), colour_of(0x00));
}

// ---------------------------------------------------------------------------
// Shadow/highlight (H40). Plane B: colour 4 palette 1 everywhere except cells
// 30-39 (transparent); plane A: colour 6 with priority on cells 10-19,
// transparent with priority on cells 35-39, empty elsewhere. The left column
// is blanked (register 0 bit 5).

TEST_F(RenderFixture, ShadowHighlight) {
  base_setup(true, 0x08);
  set_reg(0, 0x24);
  write_solid_tile(4, 4);
  write_solid_tile(6, 6);
  for (uint32_t t = 20; t < 24; ++t) write_solid_tile(t, 15);
  for (uint32_t t = 24; t < 28; ++t) write_solid_tile(t, 14);
  for (uint32_t t = 28; t < 32; ++t) write_solid_tile(t, 5);
  fill_plane(PLANE_B, [](int c, int) { return static_cast<uint16_t>(c >= 30 && c < 40 ? 0 : 0x2004); });
  fill_plane(PLANE_A, [](int c, int) {
    return static_cast<uint16_t>(c >= 10 && c < 20 ? 0x8006 : c >= 35 && c < 40 ? 0x8000 : 0);
  });
  set_sprite(0, 40, 20, 2, 2, 0xE014, 1);   // shadow operator (palette 3 colour 15), priority
  set_sprite(1, 100, 20, 2, 2, 0xE014, 2);  // ... over plane A's priority cells
  set_sprite(2, 60, 20, 2, 2, 0xE018, 3);   // highlight operator (palette 3 colour 14)
  set_sprite(3, 120, 20, 2, 2, 0xE018, 4);  // ... over plane A's priority cells
  set_sprite(4, 200, 20, 2, 2, 0x401C, 5);  // palette 2 colour 5, low
  set_sprite(5, 220, 20, 2, 2, 0x0018, 6);  // palette 0 colour 14, low
  set_sprite(6, 140, 40, 2, 2, 0x401C, 7);  // low, under plane A's priority cells
  set_sprite(7, 170, 40, 2, 2, 0xC01C, 8);  // priority
  set_sprite(8, 0, 60, 2, 2, 0xC01C, 0);    // at the left edge
  render_frame();

  // Background: no priority -> shadow; plane priority -> normal; backdrop
  // likewise; the blanked column is the backdrop at normal intensity.
  EXPECT_EQ(pixel(30, 100), colour_of(0x14, Row::shadow));
  EXPECT_EQ(pixel(90, 100), colour_of(0x06, Row::normal));
  EXPECT_EQ(pixel(250, 100), colour_of(0x00, Row::shadow));
  EXPECT_EQ(pixel(290, 100), colour_of(0x00, Row::normal));
  EXPECT_EQ(pixel(3, 100), colour_of(0x00, Row::normal));
  // Operators.
  EXPECT_EQ(pixel(45, 25), colour_of(0x14, Row::shadow));
  EXPECT_EQ(pixel(105, 25), colour_of(0x06, Row::shadow));
  EXPECT_EQ(pixel(65, 25), colour_of(0x14, Row::normal));
  EXPECT_EQ(pixel(125, 25), colour_of(0x06, Row::highlight));
  // Ordinary sprite pixels.
  EXPECT_EQ(pixel(205, 25), colour_of(0x25, Row::shadow));
  EXPECT_EQ(pixel(225, 25), colour_of(0x0E, Row::normal));
  EXPECT_EQ(pixel(145, 45), colour_of(0x06, Row::normal));
  EXPECT_EQ(pixel(175, 45), colour_of(0x25, Row::normal));
  EXPECT_EQ(pixel(7, 65), colour_of(0x00, Row::normal));
  EXPECT_EQ(pixel(8, 65), colour_of(0x25, Row::normal));

  expect_frame("shadow_highlight", 0x2CB465C5, 320, 224);
}

// ---------------------------------------------------------------------------
// Interlace mode 2 (H40), both fields. Plane A: 16-row tile 5 (8x8 tiles 10
// and 11), row r colour r + 1 for r < 8 and r for r >= 8, palette 0; cells
// from column 10 on are v-flipped. Sprites: 16-row tiles 6 (tiles 12, 13, as
// tile 5) and 7 (tiles 14 and 15: solid 2 and solid 9), palette 1.

uint8_t tall_tile_colour(int r) { return static_cast<uint8_t>(r < 8 ? r + 1 : r); }

struct FieldCase {
  bool odd;
  uint32_t checksum;
};

class Interlace : public RenderFixture, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(Interlace, BothFields) {
  const bool odd = GetParam().odd;
  base_setup(true, 0x06);
  ASSERT_EQ(interlace_double, 1);
  // 2-cell vertical scroll plays no part in interlace mode 2: only entries 0
  // and 1 (here 0) scroll the planes.
  set_reg(11, 0x04);
  for (uint8_t i = 2; i < 40; ++i) write_vsram(i, 0x55);
  for (uint32_t t : {10u, 12u}) {
    uint32_t lo[8], hi[8];
    for (int y = 0; y < 8; ++y) {
      lo[y] = tall_tile_colour(y) * 0x11111111u;
      hi[y] = tall_tile_colour(8 + y) * 0x11111111u;
    }
    write_tile(t, lo);
    write_tile(t + 1, hi);
  }
  write_solid_tile(14, 2);
  write_solid_tile(15, 9);
  fill_plane(PLANE_A, [](int c, int) { return static_cast<uint16_t>(c >= 10 ? 0x1005 : 0x0005); });
  set_sprite(0, 20, 30, 1, 2, 0x2006, 1, true);
  set_sprite(1, 60, 30, 1, 2, 0x3006, 0, true);  // v-flip
  vdp_status = odd ? VDP_STATUS_ODD_FIELD : 0;
  render_frame();

  const int f = odd ? 1 : 0;
  int32_t wrong = 0;
  for (int l = 0; l < 224; ++l)
    for (int x = 0; x < 320; x += 7) {
      if (l >= 30 && l < 46 && ((x >= 20 && x < 28) || (x >= 60 && x < 68))) continue;
      const int y16 = (l & 7) * 2 + f;
      const int r = x >= 80 ? 15 - y16 : y16;
      if (pixel(x, l) != colour_of(tall_tile_colour(r)) && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << l;
    }
  EXPECT_EQ(wrong, 0);
  // Line 3: row 6 + field; v-flipped cells row 9 - field.
  EXPECT_EQ(pixel(0, 3), colour_of(odd ? 0x08 : 0x07));
  EXPECT_EQ(pixel(200, 3), colour_of(odd ? 0x08 : 0x09));
  // Sprite 0: field line 30 is row 0 + field of tile 6 (colour 1 or 2); line
  // 38 is tile 7, solid 2. Sprite 1 (v-flip): line 30 shows tile 7's rows
  // 15/14 (solid 9), line 38 tile 6's row 15 or 14 (colour 15 or 14).
  EXPECT_EQ(pixel(20, 30), colour_of(odd ? 0x12 : 0x11));
  EXPECT_EQ(pixel(20, 38), colour_of(0x12));
  EXPECT_EQ(pixel(60, 30), colour_of(0x19));
  EXPECT_EQ(pixel(60, 38), colour_of(odd ? 0x1E : 0x1F));
  expect_frame(odd ? "interlace_odd" : "interlace_even", GetParam().checksum, 320, 224);
}

INSTANTIATE_TEST_SUITE_P(Fields, Interlace, ::testing::Values(FieldCase{false, 0xF7357BC5}, FieldCase{true, 0x3D9D3FC5}),
                         [](const auto& info) { return std::string(info.param.odd ? "odd" : "even"); });

// A list parsed without interlace and drawn with it (register 12 changed in
// between): the sprite's row under the interlace rule lies outside the
// sprite, and it is skipped rather than drawn from outside its tiles.
TEST_F(RenderFixture, SpriteRowOutsideTheSpriteIsSkipped) {
  base_setup(true);
  for (uint32_t t = 20; t < 24; ++t) write_solid_tile(t, 15);
  set_sprite(0, 40, 100, 1, 1, 0x2014, 0);
  render_parse_sprites(100 + 128);
  ASSERT_EQ(line_sprite_count, 1);
  set_reg(12, 0x87);  // interlace mode 2: Y now reads as (228 >> 1) = 114 -> row -14
  render_line(100);
  EXPECT_EQ(pixel(40, 100), colour_of(0x00));
  set_reg(12, 0x81);
  render_parse_sprites(100 + 128);
  render_line(100);
  EXPECT_EQ(pixel(40, 100), colour_of(0x1F));
}

// The per-line list against the walk done step by step by the rule, over
// random mirrors, attribute words, modes and lines, with the mirror changed
// by single data-port writes in between (the parser keeps its walk while the
// mirror is unchanged and must notice every change).
TEST_F(RenderFixture, SpriteListMatchesTheLinkWalk) {
  std::mt19937 rng(4242);
  auto word = [](const uint8_t* m, uint32_t i) { return static_cast<uint16_t>(m[i] | m[i + 1] << 8); };
  int32_t listed = 0;
  for (int32_t round = 0; round < 300; ++round) {
    if (round % 50 == 0) {
      for (auto& b : sprite_table_cache) b = static_cast<uint8_t>(rng());
      for (auto& b : vram) b = static_cast<uint8_t>(rng());
    } else {
      // One word through the port into the table at its current base.
      set_reg(15, 2);
      command(CODE_VRAM_WRITE, static_cast<uint16_t>(sprite_table_base + (rng() % 512) * 2));
      vdp_data_write(static_cast<uint16_t>(rng() & (rng() & 1 ? 0xFFFF : 0x0F7F)));
    }
    vdp_reg_write(12, (rng() & 1) | ((rng() & 1) ? 0x06 : 0));
    vdp_reg_write(5, rng() & 0x7F);
    vint_pending = static_cast<int32_t>(rng() & 1);
    vdp_status = 0;
    const int32_t line = static_cast<int32_t>(rng() % 240) + 128;

    // The rule, step by step.
    const bool wide = vdp_reg[12] & 1;
    const uint32_t limit = wide ? 20 : 16, steps_max = wide ? 80 : 64;
    std::vector<LineSprite> expected;
    bool overflow = false;
    for (uint32_t n = 0, steps = 0;;) {
      const uint16_t w0 = word(sprite_table_cache, n * 8), w1 = word(sprite_table_cache, n * 8 + 2);
      const int32_t y = interlace_double ? (w0 >> 1) & 0x1FF : w0 & 0x1FF;
      if (y <= line && line < y + 8 * (((w1 >> 8) & 3) + 1)) {
        const uint32_t e = sprite_table_base + n * 8;
        expected.push_back({w0, word(vram, (e + 6) & 0xFFFF), word(vram, (e + 4) & 0xFFFF),
                            static_cast<uint8_t>(w1 >> 8)});
        if (expected.size() == limit) {
          overflow = !vint_pending;
          break;
        }
      }
      if ((w1 & 0x7F) == 0 || ++steps >= steps_max) break;
      n = w1 & 0x7F;
    }

    render_parse_sprites(line);
    ASSERT_EQ(line_sprite_count, expected.size()) << "round " << round;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(line_sprites[i].y_word, expected[i].y_word) << round << " " << i;
      EXPECT_EQ(line_sprites[i].x_word, expected[i].x_word) << round << " " << i;
      EXPECT_EQ(line_sprites[i].attr, expected[i].attr) << round << " " << i;
      EXPECT_EQ(line_sprites[i].size, expected[i].size) << round << " " << i;
    }
    EXPECT_EQ((vdp_status & VDP_STATUS_SPRITE_OVERFLOW) != 0, overflow) << "round " << round;
    listed += line_sprite_count;
  }
  EXPECT_GT(listed, 300);
}

}  // namespace
