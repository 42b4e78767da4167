// Control-port command words, data-port access to the three memories, the
// status word and the HV counter.
#include <cstring>

#include "tests/video/vdp_test_util.h"

// The tests drive the control and data ports and compare the globals these change, many of them
// through tables of input and expected result. A control word is taken as a first half, a second
// half or a register write, depending on the pending flag and its top bits. The result is a code
// and an address; data accesses use both and then step the address by register 15. A register
// write alters code and address too, so register set-up goes before the command. The palette
// recorder collects the callback's arguments in call order.
std::vector<PaletteCall> palette_calls;
// Register 12 is sampled at the moment of the call, so a test can tell whether the register had
// already been updated when the callback ran.
void record_palette(int32_t slot, uint32_t color) { palette_calls.push_back({slot, color, vdp_reg[12]}); }

// ---------------------------------------------------------------------------
// Command state machine

struct CommandCase {
  const char* what;
  std::vector<uint16_t> words;  // control-port writes from reset
  uint8_t code;
  uint16_t addr;
  // 1 while a first word still waits for its second, otherwise 0.
  uint8_t pending;
};

class CommandWords : public VdpTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandWords, LeaveCodeAddressAndPendingFlag) {
  const CommandCase& c = GetParam();
  for (uint16_t w : c.words) vdp_ctrl_write(w);
  EXPECT_EQ(vdp_code, c.code) << c.what;
  EXPECT_EQ(vdp_addr, c.addr) << c.what;
  EXPECT_EQ(vdp_cmd_pending, c.pending) << c.what;
}

// A first word gives code bits 0-1 from its bits 14-15 and address bits 0-13 from the rest. The
// second gives address bits 14-15 from its bits 0-1 and code bits 2-5 from its bits 4-7. So
// 0x4000, 0x0080 makes code 1 + 0x20 = 0x21, and 0x0003 after 0x7FFF completes address 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandWords,
    ::testing::Values(
        CommandCase{"VRAM write 0", {0x4000, 0x0000}, 0x01, 0x0000, 0},
        CommandCase{"CRAM write", {0xC000, 0x0000}, 0x03, 0x0000, 0},
        CommandCase{"VSRAM write", {0x4000, 0x0010}, 0x05, 0x0000, 0},
        CommandCase{"CRAM read", {0x0000, 0x0020}, 0x08, 0x0000, 0},
        CommandCase{"VRAM write 0xFFFF", {0x7FFF, 0x0003}, 0x01, 0xFFFF, 0},
        CommandCase{"second word bits 2-3 and 8-15 ignored", {0x4000, 0xFF0C}, 0x01, 0x0000, 0},
        CommandCase{"DMA request bit", {0x4000, 0x0080}, 0x21, 0x0000, 0},
        CommandCase{"first word alone", {0x4000}, 0x01, 0x0000, 1},
        // A first word takes bits 14-15 of the address and bits 2-5 of the
        // code from the last complete command.
        CommandCase{"first word keeps latched high bits", {0x4000, 0x0013, 0x0123}, 0x04, 0xC123, 1},
        // A register-looking word while a command is pending is its second word.
        CommandCase{"register word as second word", {0x4000, 0x8F02}, 0x01, 0x8000, 0},
        // A register write sets code bits 0-1 to 2 and address bits 0-13.
        CommandCase{"register write", {0x8F02}, 0x02, 0x0F02, 0},
        CommandCase{"register write keeps code bits 2-5", {0x4000, 0x0010, 0x8F02}, 0x06, 0x0F02, 0},
        CommandCase{"register write keeps latched address bits", {0x4000, 0x0002, 0x8F02}, 0x02, 0x8F02, 0}));

TEST_F(VdpTest, RegisterWordWhilePendingDoesNotWriteTheRegister) {
  vdp_ctrl_write(0x4000);
  vdp_ctrl_write(0x8F02);
  // Taken as a second word, 0x8F02 only supplies address and code bits, so register 15 keeps its
  // reset value.
  EXPECT_EQ(vdp_reg[15], 0);
}

TEST_F(VdpTest, FirstWordAloneWritesVramWithPreviousCodeBitsThenSecondWordCompletes) {
  set_reg(15, 2);
  command(CODE_VRAM_WRITE, 0x0000);
  vdp_ctrl_write(0x4010);  // VRAM write 0x0010, code bits 2-5 from before (0)
  // The half command is already usable: its low address bits and code bits 0-1 took effect with
  // the first word.
  vdp_data_write(0x1234);
  vdp_data_write(0x5678);
  EXPECT_EQ(vdp_byte(0x10), 0x12);
  EXPECT_EQ(vdp_byte(0x11), 0x34);
  EXPECT_EQ(vdp_byte(0x12), 0x56);
  EXPECT_EQ(vdp_byte(0x13), 0x78);
  EXPECT_EQ(vdp_cmd_pending, 0);  // the data access ended the half command

  // This counts as a new first word only because the data writes cleared the pending flag.
  // Otherwise it would be taken as the second half of 0x4010.
  vdp_ctrl_write(0x4020);
  vdp_ctrl_write(0x0010);  // completes: VSRAM write 0x0020
  EXPECT_EQ(vdp_cmd_pending, 0);
  vdp_data_write(0xBEEF);
  // VSRAM is indexed by word, so address 0x0020 is entry 0x10.
  EXPECT_EQ(vsram[0x10], 0xBEEF);
}

TEST_F(VdpTest, AfterRegisterWriteDataPortStoresNothingReadsZeroAndStillAdvances) {
  set_reg(15, 2);
  // Puts a known word where the stray write below will point, so that an overwrite would show.
  command(CODE_VRAM_WRITE, 0x0F02);
  vdp_data_write(0x1111);
  // Address 4 is CRAM entry 2, and the later read at 0x0F04 would also wrap to entry 2. If that
  // read were wrongly sent to CRAM it would return 0x0EEE instead of 0.
  command(CODE_CRAM_WRITE, 0x0004);
  vdp_data_write(0x0EEE);

  set_reg(15, 2);  // code bits 0-1 now 2, address 0x0F02
  uint8_t vram_before[VRAM_SIZE];
  std::memcpy(vram_before, vram, VRAM_SIZE);
  uint16_t cram_before[CRAM_ENTRIES], vsram_before[VSRAM_ENTRIES];
  std::memcpy(cram_before, cram, sizeof cram);
  std::memcpy(vsram_before, vsram, sizeof vsram);

  // With code bits 0-1 at 2 no memory is selected, but the address still steps by register 15, on
  // the write here and on the read below.
  vdp_data_write(0x5555);
  EXPECT_EQ(vdp_addr, 0x0F04);
  EXPECT_EQ(vdp_data_read(), 0);
  EXPECT_EQ(vdp_addr, 0x0F06);
  EXPECT_EQ(std::memcmp(vram_before, vram, VRAM_SIZE), 0);
  EXPECT_EQ(std::memcmp(cram_before, cram, sizeof cram), 0);
  EXPECT_EQ(std::memcmp(vsram_before, vsram, sizeof vsram), 0);
}

// ---------------------------------------------------------------------------
// VRAM

TEST_F(VdpTest, VramWriteAtOddAddressStoresSwappedWordAtEvenAddressBelow) {
  command(CODE_VRAM_WRITE, 0x0003);
  // Address bit 0 does not pick another word; it swaps the two bytes. 0x1234 sent to address 3 is
  // stored as 0x3412 at address 2.
  vdp_data_write(0x1234);
  EXPECT_EQ(vdp_byte(2), 0x34);
  EXPECT_EQ(vdp_byte(3), 0x12);
  command(CODE_VRAM_READ, 0x0003);
  // Reading ignores bit 0 and does not swap, so addresses 3 and 2 return the same word.
  EXPECT_EQ(vdp_data_read(), 0x3412);
  command(CODE_VRAM_READ, 0x0002);
  EXPECT_EQ(vdp_data_read(), 0x3412);
}

TEST_F(VdpTest, AutoIncrementWrapsAt64K) {
  set_reg(15, 4);
  command(CODE_VRAM_WRITE, 0xFFFE);
  vdp_data_write(0xA1B2);
  // 0xFFFE + 4 = 0x10002, cut to 16 bits.
  EXPECT_EQ(vdp_addr, 0x0002);
  vdp_data_write(0xC3D4);
  EXPECT_EQ(vdp_byte(0xFFFE), 0xA1);
  EXPECT_EQ(vdp_byte(0xFFFF), 0xB2);
  EXPECT_EQ(vdp_byte(0x0002), 0xC3);
  EXPECT_EQ(vdp_byte(0x0003), 0xD4);
}

TEST_F(VdpTest, VramWritesListChangedTilesOnceInOrderOfFirstChange) {
  set_reg(15, 2);
  command(CODE_VRAM_WRITE, 5 * 32 + 1 * 4);  // tile 5, row 1
  vdp_data_write(0x0101);
  command(CODE_VRAM_WRITE, 3 * 32 + 7 * 4 + 2);  // tile 3, row 7
  vdp_data_write(0x0202);
  // Address 0xBB is odd, so the word lands at 0xBA, byte 26 of tile 5. At four bytes a row that is
  // row 6.
  command(CODE_VRAM_WRITE, 5 * 32 + 6 * 4 + 3);  // tile 5 again, row 6 (odd address)
  vdp_data_write(0x0303);
  command(CODE_VRAM_WRITE, 0xFFFC);  // last tile, row 7
  vdp_data_write(0x0404);

  ASSERT_EQ(dirty_tile_count, 3);
  // A tile joins the list when its row mask goes from zero to nonzero. The second change to tile 5
  // therefore only adds a bit to its mask: 1 << 1 | 1 << 6 = 0x42.
  EXPECT_EQ(dirty_tiles[0], 5);
  EXPECT_EQ(dirty_tiles[1], 3);
  EXPECT_EQ(dirty_tiles[2], 2047);
  EXPECT_EQ(tile_dirty_rows[5], 0x42);
  EXPECT_EQ(tile_dirty_rows[3], 0x80);
  EXPECT_EQ(tile_dirty_rows[2047], 0x80);
  EXPECT_EQ(tile_dirty_rows[4], 0);
}

TEST_F(VdpTest, SameWordTwiceFlagsOnceAndSpriteAreaWriteRefreshesMirror) {
  // The table base is the register shifted left by 9: 0x78 << 9 = 0xF000.
  set_reg(5, 0x78);  // sprite table at 0xF000 (H32)
  command(CODE_VRAM_WRITE, 0xF008);
  vdp_data_write(0xABCD);
  ASSERT_EQ(dirty_tile_count, 1);
  EXPECT_EQ(dirty_tiles[0], 0xF008 >> 5);
  EXPECT_EQ(tile_dirty_rows[0xF008 >> 5], 1 << 2);
  uint16_t mirrored;
  std::memcpy(&mirrored, sprite_table_cache + 8, 2);
  EXPECT_EQ(mirrored, 0xABCD);

  // The same word again: VRAM unchanged, nothing new flagged, but the mirror
  // is refreshed anyway.
  std::memset(sprite_table_cache, 0, SPRITE_TABLE_CACHE_SIZE);
  // Mask and count are cleared together, because a tile whose mask is still set would not be
  // listed again and the check would prove nothing.
  tile_dirty_rows[0xF008 >> 5] = 0;
  dirty_tile_count = 0;
  command(CODE_VRAM_WRITE, 0xF008);
  vdp_data_write(0xABCD);
  EXPECT_EQ(dirty_tile_count, 0);
  EXPECT_EQ(tile_dirty_rows[0xF008 >> 5], 0);
  std::memcpy(&mirrored, sprite_table_cache + 8, 2);
  EXPECT_EQ(mirrored, 0xABCD);
}

TEST_F(VdpTest, WritesOutsideSpriteTableLeaveMirrorAlone) {
  set_reg(5, 0x78);  // 0xF000-0xF1FF in H32
  // The first word past the 512-byte table, and then 0xEFFE, the last one before it.
  command(CODE_VRAM_WRITE, 0xF200);
  vdp_data_write(0x1234);
  command(CODE_VRAM_WRITE, 0xEFFE);
  vdp_data_write(0x5678);
  for (uint8_t b : sprite_table_cache) ASSERT_EQ(b, 0);
}

TEST_F(VdpTest, H40SpriteTableMirrorsOneKilobyte) {
  set_reg(12, 0x81);
  // 0x7F << 9 is 0xFE00; H40 drops bit 9 as well, which gives 0xFC00.
  set_reg(5, 0x7F);  // 0xFC00-0xFFFF in H40
  command(CODE_VRAM_WRITE, 0xFFFE);
  // The mirror offset is the address under the 1 KB mask: 0xFFFE & 0x3FF = 0x3FE, the last word of
  // the mirror.
  vdp_data_write(0x9876);
  uint16_t mirrored;
  std::memcpy(&mirrored, sprite_table_cache + 0x3FE, 2);
  EXPECT_EQ(mirrored, 0x9876);
}

// ---------------------------------------------------------------------------
// CRAM and VSRAM

struct CramCase {
  uint16_t written;
  uint16_t packed;  // R << 6 | G << 3 | B
  // The stored nine bits spread out again to bits 1-3, 5-7 and 9-11, which equals the written word
  // & 0x0EEE.
  uint16_t read_back;
};

class CramColours : public VdpTest, public ::testing::WithParamInterface<CramCase> {};

TEST_P(CramColours, PackAndReadBack) {
  const CramCase& c = GetParam();
  command(CODE_CRAM_WRITE, 0x0016);  // entry 11
  vdp_data_write(c.written);
  EXPECT_EQ(cram[11], c.packed);
  command(CODE_CRAM_READ, 0x0016);
  EXPECT_EQ(vdp_data_read(), c.read_back);
}

INSTANTIATE_TEST_SUITE_P(Table, CramColours,
                         ::testing::Values(CramCase{0x0E00, 0x007, 0x0E00},   // blue only
                                           CramCase{0x000E, 0x1C0, 0x000E},   // red only
                                           CramCase{0x00E0, 0x038, 0x00E0},   // green only
                                           CramCase{0x0FFF, 0x1FF, 0x0EEE},   // bits outside 0x0EEE dropped
                                           CramCase{0xF111, 0x000, 0x0000},   // nothing but dropped bits
                                           CramCase{0x0246, 0x0D1, 0x0246})); // R 3, G 2, B 1

TEST_F(VdpTest, CramAddressWrapsAt64Entries) {
  command(CODE_CRAM_WRITE, 0x0082);  // entry (0x82 >> 1) & 0x3F = 1
  vdp_data_write(0x000E);
  EXPECT_EQ(cram[1], 0x1C0);
  // Entry 33 tells a wrap at 64 from one at 32, which would fold it onto entry 1.
  command(CODE_CRAM_WRITE, 0x0042);  // entry 33
  vdp_data_write(0x0E00);
  command(CODE_CRAM_READ, 0x00C2);  // entry 33 again, not 1
  EXPECT_EQ(vdp_data_read(), 0x0E00);
}

struct CramCallbackCase {
  const char* what;
  uint8_t backdrop;
  uint8_t entry;
  std::vector<PaletteCall> calls;
};

class CramCallback : public VdpTest, public ::testing::WithParamInterface<CramCallbackCase> {};

TEST_P(CramCallback, ReachesTheRightSlots) {
  const CramCallbackCase& c = GetParam();
  set_reg(7, c.backdrop);
  // Installed after the write to register 7, since a change of backdrop calls the callback itself
  // and would add an entry to the log.
  palette_update = record_palette;
  command(CODE_CRAM_WRITE, static_cast<uint16_t>(c.entry * 2));
  vdp_data_write(0x000E);  // packed 0x1C0
  EXPECT_EQ(palette_calls, c.calls) << c.what;

  // The second, equal write must stay silent: the callback follows a change of the stored colour,
  // not the write.
  palette_calls.clear();
  command(CODE_CRAM_WRITE, static_cast<uint16_t>(c.entry * 2));
  vdp_data_write(0x000E);
  EXPECT_TRUE(palette_calls.empty()) << c.what << ": same colour again";
}

// Slot 0 carries the backdrop colour. A change to the entry that register 7 selects is therefore
// reported for slot 0 and then for the entry's own slot, while entry 0 is reported nowhere if
// another entry is the backdrop.
INSTANTIATE_TEST_SUITE_P(
    Table, CramCallback,
    ::testing::Values(CramCallbackCase{"plain entry", 0, 5, {{5, 0x1C0, 0}}},
                      CramCallbackCase{"backdrop entry: slot 0 first", 5, 5, {{0, 0x1C0, 0}, {5, 0x1C0, 0}}},
                      CramCallbackCase{"entry 0, backdrop elsewhere", 5, 0, {}},
                      // Both steps apply: the backdrop slot, then the entry's own slot (also 0).
                      CramCallbackCase{"entry 0 as backdrop", 0, 0, {{0, 0x1C0, 0}, {0, 0x1C0, 0}}}));

TEST_F(VdpTest, VsramKeepsAll16BitsAndWrapsAt64Entries) {
  set_reg(15, 2);
  command(CODE_VSRAM_WRITE, 0x007E);
  // Address 0x7E is entry 63, the last; the step by 2 then leads to 0x80, whose entry number 64
  // wraps to 0.
  vdp_data_write(0xFFFF);
  vdp_data_write(0x8001);  // address 0x80: entry 0
  EXPECT_EQ(vsram[63], 0xFFFF);
  EXPECT_EQ(vsram[0], 0x8001);
  command(CODE_VSRAM_READ, 0x007E);
  EXPECT_EQ(vdp_data_read(), 0xFFFF);
  EXPECT_EQ(vdp_data_read(), 0x8001);
}

// ---------------------------------------------------------------------------
// Status word

TEST_F(VdpTest, TwoStatusReadsAfterResetToggleBit2) {
  // The status is 0 after reset. Reading toggles bit 2 in the stored value, so two reads in a row
  // differ even though no time has passed.
  EXPECT_EQ(vdp_ctrl_read(), 0x4E04);
  EXPECT_EQ(vdp_ctrl_read(), 0x4E00);
}

struct StatusCase {
  const char* what;
  uint16_t stored_before;
  uint16_t read;
  uint16_t stored_after;
};

class StatusRead : public VdpTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusRead, ReturnsAndLeaves) {
  const StatusCase& c = GetParam();
  vdp_status = c.stored_before;
  EXPECT_EQ(vdp_ctrl_read(), c.read) << c.what;
  EXPECT_EQ(vdp_status, c.stored_after) << c.what;
}

// The rows fit one rule: toggle bit 2 and set bit 9, return 0x4C00 with bits 0-4 and 7-9 of the
// result, then store the result with bit 5 cleared. For 0x0088 that makes 0x028C, which is stored
// and read as 0x4E8C. For 0x0020 it makes 0x0224, read as 0x4E04 and stored as 0x0204.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusRead,
    ::testing::Values(StatusCase{"V-blank and V interrupt", 0x0088, 0x4E8C, 0x028C},
                      StatusCase{"overflow stays stored, reads 0", 0x0040, 0x4E04, 0x0244},
                      StatusCase{"collision cleared", 0x0020, 0x4E04, 0x0204},
                      StatusCase{"odd field, H-blank set before", 0x0214, 0x4E10, 0x0210},
                      StatusCase{"all bits stored", 0xFFFF, 0x4F9B, 0xFFDB}));

TEST_F(VdpTest, StatusReadEndsHalfCommand) {
  vdp_ctrl_write(0x4000);
  // The value does not matter here, only that the read clears the pending flag. If it did not,
  // 0x8F02 would be swallowed as a second word.
  vdp_ctrl_read();
  EXPECT_EQ(vdp_cmd_pending, 0);
  vdp_ctrl_write(0x8F02);  // now a register write again
  EXPECT_EQ(vdp_reg[15], 2);
}

TEST_F(VdpTest, DataReadEndsHalfCommand) {
  vdp_ctrl_write(0x0000);
  // The code is a VRAM read at this point; the access ends the half command just as a data write
  // does.
  vdp_data_read();
  EXPECT_EQ(vdp_cmd_pending, 0);
  vdp_ctrl_write(0x8F02);
  EXPECT_EQ(vdp_reg[15], 2);
}

// ---------------------------------------------------------------------------
// HV counter

struct HvCase {
  bool h40;
  int32_t cycles;
  int32_t line;
  // V counter in the high byte, H counter in the low byte.
  uint16_t hv;
};

class HvCounter : public VdpTest, public ::testing::WithParamInterface<HvCase> {};

TEST_P(HvCounter, ReadsLineAndCycle) {
  const HvCase& c = GetParam();
  // The width selects the H table, so it belongs to the input just as cycle and line do.
  set_reg(12, c.h40 ? 0x81 : 0x00);
  fake_slice_cycles = c.cycles;
  v_counter = c.line;
  EXPECT_EQ(vdp_hv_read(), c.hv) << (c.h40 ? "H40" : "H32") << " cycle " << c.cycles << " line " << c.line;
}

// H: floor(c * 342 / 975) (H32) or floor(c * 422 / 975) (H40), jumping past
// 0x93 / 0xB6 by 0x55 / 0x2D; V: the line, or the line - 6 from line 235.
INSTANTIATE_TEST_SUITE_P(
    Table, HvCounter,
    ::testing::Values(HvCase{false, 0, 0, 0x0000},      // slice start
                      HvCase{true, 0, 0, 0x0000},
                      HvCase{false, 2, 0, 0x0000},
                      HvCase{true, 3, 0, 0x0001},       // 1266 / 975
                      HvCase{false, 100, 1, 0x0123},    // 34200 / 975 = 35
                      HvCase{true, 100, 1, 0x012B},     // 42200 / 975 = 43
                      HvCase{false, 421, 0, 0x0093},
                      HvCase{false, 422, 0, 0x00E9},
                      HvCase{true, 422, 0, 0x00B6},
                      HvCase{true, 423, 0, 0x00E4},
                      HvCase{false, 486, 0, 0x00FF},    // 170 + 0x55
                      HvCase{false, 487, 0, 0x0000},    // taken modulo the line
                      HvCase{false, 487 + 422, 0, 0x00E9},
                      HvCase{false, 0, 234, 0xEA00},
                      HvCase{false, 0, 235, 0xE500},
                      HvCase{true, 0, 261, 0xFF00}));

// Not reachable from a running machine, but from a loaded state or an engine
// overshoot: the indices stay inside their tables.
TEST_F(VdpTest, HvCounterIndicesOutOfRangeWrap) {
  fake_slice_cycles = -1;  // wraps to cycle 486
  v_counter = 262 + 5;
  EXPECT_EQ(vdp_hv_read(), 0x05FF);
  // The remainder operator in C++ keeps the sign, so a negative line needs more than a plain % 262
  // to become a valid index.
  v_counter = -1;  // line 261
  fake_slice_cycles = 0;
  EXPECT_EQ(vdp_hv_read(), 0xFF00);
}
