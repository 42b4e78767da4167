// Register writes and their side effects, the interrupt-level rule, reset,
// and the recomputation of derived values after a state load.
#include <cstring>
#include <utility>

#include "tests/video/vdp_test_util.h"

// ---------------------------------------------------------------------------
// Derived values

enum class Field {
  // Each name stands for one global, so a table row can say which value to look at. The global
  // itself is read only after the row's register writes.
  PlaneA, Window, PlaneB, SpriteBase, SpriteBaseMask, SpriteIndexMask, Backdrop, Reg7, HScroll,
  RowShift, ColMask, RowMask, HeightMask, VisibleLines, Interlace,
};

// Widens the differently sized globals to one type, so that a single comparison serves the whole
// table.
static uint32_t read_field(Field f) {
  switch (f) {
    case Field::PlaneA: return plane_a_base;
    case Field::Window: return window_base;
    case Field::PlaneB: return plane_b_base;
    case Field::SpriteBase: return sprite_table_base;
    case Field::SpriteBaseMask: return sprite_table_base_mask;
    case Field::SpriteIndexMask: return sprite_table_index_mask;
    case Field::Backdrop: return backdrop_index;
    case Field::Reg7: return vdp_reg[7];
    case Field::HScroll: return hscroll_base;
    case Field::RowShift: return plane_row_shift;
    case Field::ColMask: return plane_col_mask;
    case Field::RowMask: return plane_row_mask;
    case Field::HeightMask: return plane_height_mask;
    case Field::VisibleLines: return static_cast<uint32_t>(visible_lines);
    case Field::Interlace: return static_cast<uint32_t>(interlace_double);
  }
  // Reached only with a value outside the enumeration. No row expects this number, so such a row
  // fails instead of passing by chance.
  return 0xDEADBEEF;
}

struct DerivedCase {
  const char* what;
  // Applied in the order given, which matters for rows that switch register 12 before or after a
  // base register.
  std::vector<std::pair<uint8_t, uint8_t>> writes;  // register, value (through the control port)
  Field field;
  uint32_t expected;
};

class RegisterDerived : public VdpTest, public ::testing::WithParamInterface<DerivedCase> {};

TEST_P(RegisterDerived, Values) {
  const DerivedCase& c = GetParam();
  for (auto [r, v] : c.writes) set_reg(r, v);
  EXPECT_EQ(read_field(c.field), c.expected) << c.what;
}

// Bases are masked, shifted register values: plane A is (v & 0x38) << 10, so 0x0F gives 0x2000;
// plane B is v << 13 cut to 16 bits; the sprite table is v << 9 under the mask for the current
// width. Registers 3 and 5 must keep their full value, since a later change of width derives the
// base again. The height mask puts bits 4-5 of register 16 above 0xFF, so 0x20 gives 0x2FF = 767.
// Interlace needs bits 1 and 2 of register 12 both set.
INSTANTIATE_TEST_SUITE_P(
    Table, RegisterDerived,
    ::testing::Values(
        DerivedCase{"plane A 0x38", {{2, 0x38}}, Field::PlaneA, 0xE000},
        DerivedCase{"plane A low bits ignored", {{2, 0x0F}}, Field::PlaneA, 0x2000},
        DerivedCase{"window H32", {{3, 0x3E}}, Field::Window, 0xF800},
        DerivedCase{"window H40 drops bit 11", {{12, 0x81}, {3, 0x3E}}, Field::Window, 0xF000},
        DerivedCase{"window follows a later H40 switch", {{3, 0x3E}, {12, 0x81}}, Field::Window, 0xF000},
        DerivedCase{"window back to H32", {{3, 0x3E}, {12, 0x81}, {12, 0x00}}, Field::Window, 0xF800},
        DerivedCase{"plane B 0x07", {{4, 0x07}}, Field::PlaneB, 0xE000},
        DerivedCase{"plane B bit 3 falls off 16 bits", {{4, 0x0F}}, Field::PlaneB, 0xE000},
        DerivedCase{"sprite table H32", {{5, 0x7F}}, Field::SpriteBase, 0xFE00},
        DerivedCase{"sprite table H40", {{12, 0x81}, {5, 0x7F}}, Field::SpriteBase, 0xFC00},
        DerivedCase{"sprite table follows H40 switch", {{5, 0x7F}, {12, 0x81}}, Field::SpriteBase, 0xFC00},
        DerivedCase{"sprite base mask H40", {{12, 0x81}}, Field::SpriteBaseMask, 0xFC00},
        DerivedCase{"sprite index mask H40", {{12, 0x81}}, Field::SpriteIndexMask, 0x03FF},
        DerivedCase{"sprite index mask back to H32", {{12, 0x81}, {12, 0x00}}, Field::SpriteIndexMask, 0x01FF},
        DerivedCase{"register 7 stored as 6 bits", {{7, 0xC5}}, Field::Reg7, 0x05},
        DerivedCase{"backdrop from register 7", {{7, 0xC5}}, Field::Backdrop, 0x05},
        DerivedCase{"H scroll table", {{13, 0x3F}}, Field::HScroll, 0xFC00},
        DerivedCase{"64-cell row shift", {{16, 0x01}}, Field::RowShift, 7},
        DerivedCase{"64-cell columns", {{16, 0x01}}, Field::ColMask, 63},
        DerivedCase{"128-cell row shift", {{16, 0x03}}, Field::RowShift, 8},
        DerivedCase{"128-cell row mask", {{16, 0x03}}, Field::RowMask, 0x1F00},
        DerivedCase{"invalid width row shift", {{16, 0x02}}, Field::RowShift, 0},
        DerivedCase{"invalid width row mask", {{16, 0x02}}, Field::RowMask, 0x1F80},
        DerivedCase{"64-cell height", {{16, 0x10}}, Field::HeightMask, 511},
        DerivedCase{"invalid height", {{16, 0x20}}, Field::HeightMask, 767},
        DerivedCase{"128-cell height", {{16, 0x30}}, Field::HeightMask, 1023},
        DerivedCase{"240 lines", {{1, 0x08}}, Field::VisibleLines, 240},
        DerivedCase{"back to 224 lines", {{1, 0x08}, {1, 0x70}}, Field::VisibleLines, 224},
        DerivedCase{"interlace mode 2", {{12, 0x06}}, Field::Interlace, 1},
        DerivedCase{"interlace mode 2 in H40", {{12, 0x87}}, Field::Interlace, 1},
        DerivedCase{"interlace mode 1 draws as none", {{12, 0x02}}, Field::Interlace, 0},
        DerivedCase{"bit 2 alone", {{12, 0x04}}, Field::Interlace, 0}));

TEST_F(VdpTest, Register1LineModeChangesViewportHeightOnlyOnChange) {
  // Lowered by hand before each step, so that a 1 afterwards can only come from the register write
  // in between.
  bitmap.viewport.size_changed = 0;
  set_reg(1, 0x08);
  EXPECT_EQ(bitmap.viewport.h, 240);
  EXPECT_EQ(bitmap.viewport.size_changed, 1);
  bitmap.viewport.size_changed = 0;
  // Bit 6 changes and bit 3, the line mode, does not. A register write that leaves the height
  // alone must not signal a new size.
  set_reg(1, 0x48);  // display on, same line mode
  EXPECT_EQ(bitmap.viewport.size_changed, 0);
  set_reg(1, 0x40);
  EXPECT_EQ(bitmap.viewport.h, 224);
  EXPECT_EQ(bitmap.viewport.size_changed, 1);
}

TEST_F(VdpTest, Register12WidthChangesViewportWidthOnlyOnChange) {
  bitmap.viewport.size_changed = 0;
  set_reg(12, 0x81);
  EXPECT_EQ(bitmap.viewport.w, 320);
  EXPECT_EQ(bitmap.viewport.size_changed, 1);
  bitmap.viewport.size_changed = 0;
  // Only bit 3 differs from 0x81. The next write, 0x08, keeps that bit and drops the width bits,
  // so the two effects are seen apart.
  set_reg(12, 0x89);  // shadow/highlight on, width unchanged
  EXPECT_EQ(bitmap.viewport.size_changed, 0);
  set_reg(12, 0x08);
  EXPECT_EQ(bitmap.viewport.w, 256);
  EXPECT_EQ(bitmap.viewport.size_changed, 1);
}

// ---------------------------------------------------------------------------
// Palette callback from registers 7 and 12

static void fill_cram_distinct() {
  // 37 is odd, so the 64 values stay distinct modulo 512, and none of them is 0. Each fits the
  // nine bits of a packed colour, and a slot given the wrong entry's colour is noticed. Writing
  // the array directly also makes no palette calls.
  for (uint32_t n = 0; n < CRAM_ENTRIES; ++n) cram[n] = static_cast<uint16_t>((n * 37 + 1) & 0x1FF);
}

TEST_F(VdpTest, Register7GivesBackdropSlotItsColourOnChangeOnly) {
  fill_cram_distinct();
  palette_update = record_palette;
  // 0x45 & 0x3F = 5, so slot 0 gets the colour of entry 5.
  set_reg(7, 0x45);  // stored as 5
  ASSERT_EQ(palette_calls.size(), 1u);
  EXPECT_EQ(palette_calls[0], (PaletteCall{0, cram[5], 0}));
  palette_calls.clear();
  // The raw byte differs from 0x45 but the six stored bits are the same, which counts as no
  // change.
  set_reg(7, 0x05);
  EXPECT_TRUE(palette_calls.empty());
}

TEST_F(VdpTest, ShadowHighlightChangeRefreshesAllSlotsThenBackdropWithNewRegister) {
  fill_cram_distinct();
  // Comes before the callback is installed, so the log starts with the write to register 12.
  set_reg(7, 9);
  palette_update = record_palette;
  set_reg(12, 0x08);
  // 64 slots and then the backdrop. The order matters: slot 0 first receives the colour of entry
  // 0, and the last call has to replace it with that of entry 9.
  ASSERT_EQ(palette_calls.size(), 65u);
  for (int32_t n = 0; n < 64; ++n) EXPECT_EQ(palette_calls[n], (PaletteCall{n, cram[n], 0x08})) << n;
  // The recorded 0x08 shows that register 12 was stored before the callbacks began, so a callback
  // that reads it sees the new mode.
  EXPECT_EQ(palette_calls[64], (PaletteCall{0, cram[9], 0x08}));

  palette_calls.clear();
  set_reg(12, 0x89);  // width changes, shadow/highlight does not
  EXPECT_TRUE(palette_calls.empty());
  // Bit 3 goes off while the width stays H40, and the whole palette is sent again. Both directions
  // of the change count.
  set_reg(12, 0x81);
  EXPECT_EQ(palette_calls.size(), 65u);
  EXPECT_EQ(palette_calls.back(), (PaletteCall{0, cram[9], 0x81}));
}

// ---------------------------------------------------------------------------
// Interrupt level: registers 0 and 1 each act only while their own interrupt
// is pending, and each ignores the other interrupt.

struct IrqCase {
  const char* what;
  // The pending flags to set up before the register write.
  int32_t hint, vint;
  uint8_t reg, value;
  // The full log of level changes, in order. Empty means that the write left the level alone,
  // which differs from setting it to 0.
  std::vector<int32_t> levels;
};

class InterruptLevel : public VdpTest, public ::testing::WithParamInterface<IrqCase> {};

TEST_P(InterruptLevel, SetByOwnInterruptOnly) {
  const IrqCase& c = GetParam();
  // Set directly, so that the register write is the only thing in the test that can change the
  // level.
  hint_pending = c.hint;
  vint_pending = c.vint;
  set_reg(c.reg, c.value);
  EXPECT_EQ(fake_irq_levels, c.levels) << c.what;
}

// Bit 4 of register 0 enables the H interrupt at level 4, and bit 5 of register 1 the V interrupt
// at level 6: 0x14 against 0x04, 0x64 against 0x44. With both pending, clearing the H bit sets
// level 0 and not 6, because the write to register 0 does not look at the V interrupt.
INSTANTIATE_TEST_SUITE_P(
    Table, InterruptLevel,
    ::testing::Values(IrqCase{"H enabled while pending", 1, 0, 0, 0x14, {4}},
                      IrqCase{"H disabled while pending", 1, 0, 0, 0x04, {0}},
                      IrqCase{"H not pending", 0, 1, 0, 0x14, {}},
                      IrqCase{"H disabled, V still pending and enabled", 1, 1, 0, 0x04, {0}},
                      IrqCase{"V enabled while pending", 0, 1, 1, 0x64, {6}},
                      IrqCase{"V disabled while pending", 0, 1, 1, 0x44, {0}},
                      IrqCase{"V not pending", 1, 0, 1, 0x64, {}},
                      IrqCase{"other registers never touch it", 1, 1, 2, 0x30, {}}));

// ---------------------------------------------------------------------------
// Reset

TEST_F(VdpTest, ResetClearsStateAndRestoresDerivedValuesOfClearedRegisters) {
  // From here to the reset, state is moved away from its reset value, through the ports where they
  // reach it and directly elsewhere. Something that vdp_reset forgot then shows as a leftover.
  set_reg(1, 0x18);
  set_reg(12, 0x8F);  // H40, interlace mode 2, shadow/highlight
  set_reg(2, 0x30);
  set_reg(5, 0x7F);
  set_reg(7, 0x21);
  set_reg(16, 0x33);
  set_reg(3, 0x3E);
  set_reg(4, 0x07);
  set_reg(13, 0x3F);
  command(CODE_VRAM_WRITE, 0xD234);  // latches address bits 14-15
  // Besides VRAM this marks tile 0xD234 >> 5 = 1681 as dirty, so the reset has bookkeeping to
  // clear as well.
  vdp_data_write(0xFFFF);
  // Leaves half a command pending, which the reset must drop; otherwise the next control word
  // would be taken as its second half.
  vdp_ctrl_write(0x4000);
  cram[9] = 0x1FF;
  vsram[9] = 0xFFFF;
  sprite_table_cache[9] = 0xFF;
  dma_fill_pending = 1;
  vdp_reserved_16 = 0x1111;
  vdp_reserved_32 = 0x22222222;
  vdp_status = 0x00FF;
  hint_pending = vint_pending = 1;
  hint_counter = 7;
  v_counter = 200;
  // The last byte of the cache, to catch a clear that stops short.
  pattern_cache[PATTERN_CACHE_SIZE - 1] = 9;
  bitmap.viewport.x = 0;
  bitmap.viewport.size_changed = 0;

  vdp_reset();

  for (uint8_t r : vdp_reg) ASSERT_EQ(r, 0);
  for (uint8_t b : vram) ASSERT_EQ(b, 0);
  for (uint16_t c : cram) ASSERT_EQ(c, 0);
  for (uint16_t w : vsram) ASSERT_EQ(w, 0);
  for (uint8_t b : sprite_table_cache) ASSERT_EQ(b, 0);
  EXPECT_EQ(vdp_cmd_pending, 0);
  EXPECT_EQ(vdp_addr_latch, 0);
  EXPECT_EQ(dma_fill_pending, 0);
  EXPECT_EQ(vdp_reserved_16, 0);
  EXPECT_EQ(vdp_reserved_32, 0u);
  EXPECT_EQ(vdp_code, 0);
  EXPECT_EQ(vdp_addr, 0);
  EXPECT_EQ(vdp_status, 0);
  // The OR is 0 only if all four values are 0.
  EXPECT_EQ(hint_pending | vint_pending | hint_counter | v_counter, 0);
  EXPECT_EQ(interlace_double, 0);
  EXPECT_EQ(visible_lines, 224);
  EXPECT_EQ(dirty_tile_count, 0);
  EXPECT_EQ(dirty_tiles[0], 0);
  EXPECT_EQ(tile_dirty_rows[0xD234 >> 5], 0);
  EXPECT_EQ(pattern_cache[PATTERN_CACHE_SIZE - 1], 0);
  EXPECT_EQ(plane_a_base | sprite_table_base | backdrop_index, 0);
  EXPECT_EQ(window_base | plane_b_base | hscroll_base, 0);
  // The masks are not zeroed: with register 12 at 0 they take their H32 values, a 512-byte table.
  EXPECT_EQ(sprite_table_base_mask, 0xFE00);
  EXPECT_EQ(sprite_table_index_mask, 0x01FF);
  // Register 16 at 0 means 32 cells a row. At two bytes a cell that is 64 bytes, hence a shift of
  // 6 and a column mask of 31.
  EXPECT_EQ(plane_row_shift, 6);
  EXPECT_EQ(plane_col_mask, 31);
  EXPECT_EQ(plane_row_mask, 0x1FC0u);
  EXPECT_EQ(plane_height_mask, 255);
  EXPECT_EQ(bitmap.viewport.x, 32);
  EXPECT_EQ(bitmap.viewport.w, 256);
  EXPECT_EQ(bitmap.viewport.h, 224);
  // Raised by the reset, so whoever reads the viewport learns that its size may have changed.
  EXPECT_EQ(bitmap.viewport.size_changed, 1);
}

// ---------------------------------------------------------------------------
// After a state load: the loader writes the globals directly, then asks for
// everything derived from them.

TEST_F(VdpTest, RecomputeDerivesEverythingFromRegisters) {
  const uint8_t regs[][2] = {{1, 0x08}, {2, 0x30}, {3, 0x2E}, {4, 0x05}, {5, 0x6D},
                             {7, 0xC5}, {12, 0x87}, {13, 0x2E}, {16, 0x11}};
  // Goes round the control port, so no side effect runs and the derived values stay stale until
  // they are recomputed.
  for (auto& r : regs) vdp_reg[r[0]] = r[1];
  // Whatever the derived values held before (a file is outside input).
  plane_a_base = window_base = plane_b_base = sprite_table_base = hscroll_base = 0x1357;
  // These values, like the ones around them, differ from the results expected below, so one that
  // is not recomputed fails its check. It also shows that the result does not depend on what was
  // there before.
  sprite_table_base_mask = 0;
  sprite_table_index_mask = 0xFFFF;
  backdrop_index = 0xFF;
  plane_row_shift = plane_col_mask = 0xFF;
  plane_row_mask = 0xFFFFFFFF;
  plane_height_mask = 0xFFFF;
  visible_lines = -3;
  interlace_double = 7;
  // Wider than a packed colour; the recomputation cuts it to nine bits, 0x1FF.
  cram[3] = 0xFFFF;
  bitmap.viewport.size_changed = 0;

  vdp_recompute_derived();

  EXPECT_EQ(plane_a_base, 0xC000);
  EXPECT_EQ(window_base, 0xB000);  // 0xB800 less bit 11 in H40
  EXPECT_EQ(plane_b_base, 0xA000);
  EXPECT_EQ(sprite_table_base_mask, 0xFC00);
  EXPECT_EQ(sprite_table_index_mask, 0x03FF);
  // 0x6D << 9 = 0xDA00, and the H40 mask 0xFC00 makes it 0xD800. The mask must therefore be
  // derived from register 12 before the base, or the stale 0 would be used.
  EXPECT_EQ(sprite_table_base, 0xD800);
  EXPECT_EQ(backdrop_index, 5);
  // The register itself is cut to six bits too, as a write through the port would have done.
  EXPECT_EQ(vdp_reg[7], 5);
  EXPECT_EQ(hscroll_base, 0xB800);
  EXPECT_EQ(plane_row_shift, 7);
  EXPECT_EQ(plane_col_mask, 63);
  EXPECT_EQ(plane_row_mask, 0x1FC0u);
  EXPECT_EQ(plane_height_mask, 511);
  EXPECT_EQ(visible_lines, 240);
  EXPECT_EQ(interlace_double, 1);
  EXPECT_EQ(cram[3], 0x1FF);
  EXPECT_EQ(bitmap.viewport.w, 320);
  EXPECT_EQ(bitmap.viewport.h, 240);
  EXPECT_EQ(bitmap.viewport.size_changed, 1);
}

TEST_F(VdpTest, StateLoadedListsEveryTileAndRefreshesPalette) {
  fill_cram_distinct();
  // Only the register is set, not backdrop_index. The last palette call below can carry entry 12
  // only if the index has been taken from the register by then.
  vdp_reg[7] = 12;
  // Tile 40 claims one dirty row and the first place in the list. The load has to replace this
  // instead of adding to it, or tile 40 would be out of order or keep a partial mask.
  tile_dirty_rows[40] = 1;  // partial bookkeeping from the file
  dirty_tiles[0] = 40;
  dirty_tile_count = 1;
  palette_update = record_palette;

  vdp_state_loaded();

  // The list holds each tile once, in ascending order, with all eight rows marked, so what is
  // drawn from the pattern cache is built anew from the loaded VRAM.
  ASSERT_EQ(dirty_tile_count, VDP_TILE_COUNT);
  for (uint32_t t = 0; t < VDP_TILE_COUNT; ++t) {
    ASSERT_EQ(dirty_tiles[t], t);
    ASSERT_EQ(tile_dirty_rows[t], 0xFF);
  }
  ASSERT_EQ(palette_calls.size(), 65u);
  for (int32_t n = 0; n < 64; ++n) EXPECT_EQ(palette_calls[n].slot, n);
  EXPECT_EQ(palette_calls[64], (PaletteCall{0, cram[12], 0}));
}

// A loaded state can hold masks that do not match register 12; a write into
// the mirror still lands inside it.
TEST_F(VdpTest, MirrorOffsetStaysInsideMirrorWhateverTheMasks) {
  // With a base mask of 0 any address compares equal to base 0, so the write counts as a hit in
  // the sprite table.
  sprite_table_base_mask = 0;
  sprite_table_index_mask = 0xFFFF;
  sprite_table_base = 0;
  command(CODE_VRAM_WRITE, 0xFFFE);
  vdp_data_write(0x4321);
  uint16_t mirrored;
  // The index mask alone would give offset 0xFFFE, far outside the array. Held to the 1 KB mirror
  // it becomes 0x3FE.
  std::memcpy(&mirrored, sprite_table_cache + 0x3FE, 2);
  EXPECT_EQ(mirrored, 0x4321);
}

// A loaded state whose list claims 2048 tiles while no mask is set: a VRAM
// write must not append past the end of the list.
TEST_F(VdpTest, FullDirtyListIsNeverOverrun) {
  // The masks are still 0, so by the usual rule tile 2 would be appended at index 2048, one past
  // the end.
  dirty_tile_count = VDP_TILE_COUNT;
  command(CODE_VRAM_WRITE, 0x0040);
  vdp_data_write(0x1111);
  EXPECT_EQ(dirty_tile_count, VDP_TILE_COUNT);
  // The row is still recorded in the tile's mask; only the append is left out.
  EXPECT_EQ(tile_dirty_rows[2], 1);
}
