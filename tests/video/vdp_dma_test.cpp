// The three DMA kinds: 68000 bus to VRAM/CRAM/VSRAM, VRAM fill and VRAM
// copy, each finished inside the port write that starts it.
#include <cstring>

#include "tests/video/vdp_test_util.h"

// The tests program the VDP registers, issue a command and then check what the DMA left in VRAM,
// CRAM, VSRAM, the registers and the dirty-tile list. Register set-up has to come before the
// command: a bus DMA or a copy runs inside the command write, while a fill is only armed there and
// runs on the next data write. Bus reads come from the fake 68000 side, which logs their
// addresses, so source order can be compared. A length of 0 stands for 65,536 units.
static void set_dma_length(uint32_t len) {
  set_reg(19, len & 0xFF);
  set_reg(20, (len >> 8) & 0xFF);
}

class DmaTest : public VdpTest {
 protected:
  void SetUp() override {
    VdpTest::SetUp();
    set_reg(1, 0x10);  // DMA enabled
  }
};

// ---------------------------------------------------------------------------
// 68000 bus

TEST_F(DmaTest, BusSourceWrapsInsideIts128KBlockAndLeavesNextAddress) {
  set_reg(15, 2);
  set_dma_length(2);
  set_reg(21, 0xFF);
  set_reg(22, 0xFF);
  // Registers 21-23 hold the source halved: 0x01FFFF doubled is 0x3FFFE. One word further would be
  // 0x40000, but the carry does not reach register 23, so the second read comes from 0x20000.
  set_reg(23, 0x01);  // source 0x3FFFE
  command(CODE_VRAM_WRITE | CODE_DMA, 0x0100);

  ASSERT_EQ(fake_dma_reads, (std::vector<uint32_t>{0x3FFFE, 0x20000}));
  command(CODE_VRAM_READ, 0x0100);
  EXPECT_EQ(vdp_data_read(), fake_bus_word(0x3FFFE));
  EXPECT_EQ(vdp_data_read(), fake_bus_word(0x20000));
  EXPECT_EQ(vdp_reg[19], 0);
  EXPECT_EQ(vdp_reg[20], 0);
  // The next source would be 0x20002, kept halved as 0x010001 across registers 21-23.
  EXPECT_EQ(vdp_reg[21], 0x01);
  EXPECT_EQ(vdp_reg[22], 0x00);
  EXPECT_EQ(vdp_reg[23], 0x01);
}

TEST_F(DmaTest, BusLengthZeroMoves65536Words) {
  set_reg(15, 2);
  set_dma_length(0);
  set_reg(21, 0x00);
  set_reg(22, 0x00);
  set_reg(23, 0x41);  // kind 01 is a bus DMA too; source 0x820000
  command(CODE_VRAM_WRITE | CODE_DMA, 0x0000);

  ASSERT_EQ(fake_dma_reads.size(), 65536u);
  EXPECT_EQ(fake_dma_reads.front(), 0x820000u);
  EXPECT_EQ(fake_dma_reads.back(), 0x83FFFEu);
  // 65,536 words cover VRAM twice; the second pass (the block's upper
  // 64 KB) stays, and the address has come round to 0.
  EXPECT_EQ(vdp_addr, 0);
  uint16_t w;
  // VRAM holds words in host byte order, so two copied bytes give the word as it went in. The
  // first pass left fake_bus_word(0x821234) here, which differs from the second pass's word in bit
  // 15, so a DMA that stopped after 64 KB would fail.
  std::memcpy(&w, vram + 0x1234, 2);
  EXPECT_EQ(w, fake_bus_word(0x830000 + 0x1234));
  // Back at the block's start, which leaves registers 21-23 as they were.
  EXPECT_EQ(vdp_reg[21], 0x00);
  EXPECT_EQ(vdp_reg[22], 0x00);
  EXPECT_EQ(vdp_reg[23], 0x41);
  // The DMA passes over each tile twice but lists it once.
  EXPECT_EQ(dirty_tile_count, VDP_TILE_COUNT);
}

TEST_F(DmaTest, BusDmaToCramAndVsramGoesThroughTheDataPort) {
  set_reg(15, 2);
  set_dma_length(3);
  set_reg(21, 0x00);
  set_reg(22, 0x10);  // source 0x2000
  command(CODE_CRAM_WRITE | CODE_DMA, 0x0002);
  EXPECT_EQ(vdp_addr, 0x0008);
  for (uint32_t i = 0; i < 3; ++i) {
    uint16_t c = fake_bus_word(0x2000 + 2 * i) & 0x0EEE;
    // For i = 1 the bus word is 0x0E37, masked to 0x0E26: red 3, green 1, blue 7, packed as 0x0CF.
    uint16_t packed = static_cast<uint16_t>(((c >> 1) & 7) << 6 | ((c >> 5) & 7) << 3 | ((c >> 9) & 7));
    EXPECT_EQ(cram[1 + i], packed) << i;
  }
  EXPECT_EQ(vdp_reg[21], 0x03);  // 0x2006 >> 1
  EXPECT_EQ(vdp_reg[22], 0x10);

  // The length counted down to 0 and would now mean 65,536 words, so it is set again. The source
  // is not: the second DMA carries on from the 0x2006 that the first one left.
  set_dma_length(2);
  command(CODE_VSRAM_WRITE | CODE_DMA, 0x0010);
  EXPECT_EQ(vsram[8], fake_bus_word(0x2006));
  EXPECT_EQ(vsram[9], fake_bus_word(0x2008));
}

struct DmaGateCase {
  const char* what;
  uint8_t reg1;
  uint8_t code;
};

// Built on VdpTest rather than DmaTest, because the enable bit in register 1 is part of each case.
class DmaGate : public VdpTest, public ::testing::WithParamInterface<DmaGateCase> {};

TEST_P(DmaGate, NothingRunsWithoutEnableAndRequest) {
  const DmaGateCase& c = GetParam();
  set_reg(1, c.reg1);
  set_dma_length(4);
  set_reg(23, 0x80);  // would arm a fill
  command(c.code, 0x0000);
  EXPECT_TRUE(fake_dma_reads.empty()) << c.what;
  EXPECT_EQ(dma_fill_pending, 0) << c.what;
  set_reg(23, 0x00);
  command(c.code, 0x0000);
  EXPECT_TRUE(fake_dma_reads.empty()) << c.what;
  // A bus DMA would have counted the length down to 0, so the untouched 4 shows that none ran.
  EXPECT_EQ(vdp_reg[19], 4) << c.what;
}

// Each case lacks one of the two conditions and meets the other: 0x40 has bit 4 of register 1
// clear, and the plain VRAM write code has no DMA bit.
INSTANTIATE_TEST_SUITE_P(Table, DmaGate,
                         ::testing::Values(DmaGateCase{"DMA disabled", 0x40, CODE_VRAM_WRITE | CODE_DMA},
                                           DmaGateCase{"no request bit", 0x50, CODE_VRAM_WRITE}));

// ---------------------------------------------------------------------------
// Fill

TEST_F(DmaTest, FillWritesHighByteFromIncrementedAddress) {
  set_reg(15, 1);
  set_dma_length(4);
  set_reg(23, 0x80);
  command(CODE_VRAM_WRITE | CODE_DMA, 0x0010);
  EXPECT_EQ(dma_fill_pending, 1);
  // The word is first stored as a normal write at 0x10 and the address steps to 0x11. Only then
  // does the fill put 0xAB into four bytes, 0x11 to 0x14. They are storage bytes with no swap,
  // which is why 0x10 keeps the word's low byte 0x00 on a little-endian host.
  vdp_data_write(0xAB00);

  const uint8_t expected[] = {0x00, 0xAB, 0xAB, 0xAB, 0xAB, 0x00};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(vram[0x10 + i], expected[i]) << "storage byte " << 0x10 + i;
  EXPECT_EQ(vram[0x0F], 0);
  EXPECT_EQ(vdp_addr, 0x15);
  EXPECT_EQ(dma_fill_pending, 0);
  EXPECT_EQ(vdp_reg[19], 4);  // registers 19-23 untouched by a fill
  EXPECT_EQ(vdp_reg[23], 0x80);
  EXPECT_EQ(dirty_tile_count, 1);
  EXPECT_EQ(tile_dirty_rows[0], (1 << 4) | (1 << 5));  // bytes 0x10-0x14: rows 4 and 5
}

TEST_F(DmaTest, FillAfterCramCommandStoresCramWordThenFillsVram) {
  set_reg(15, 2);
  set_dma_length(2);
  set_reg(23, 0x80);
  command(CODE_CRAM_WRITE | CODE_DMA, 0x0000);
  vdp_data_write(0x1200);  // CRAM sees 0x0200: blue 1

  EXPECT_EQ(cram[0], 0x001);
  // The command's target takes only the data word. The fill itself goes to VRAM, starting at
  // address 2 after the first step, and the count of two nonzero bytes shows that the word did not
  // land there as well.
  EXPECT_EQ(vram[0x02], 0x12);
  EXPECT_EQ(vram[0x04], 0x12);
  uint32_t nonzero = 0;
  for (uint8_t b : vram) nonzero += b != 0;
  EXPECT_EQ(nonzero, 2u);
  EXPECT_EQ(vdp_addr, 0x0006);
}

TEST_F(DmaTest, FillLengthZeroWritesAll64KAndLeavesMirrorAlone) {
  set_reg(15, 1);
  set_dma_length(0);
  set_reg(23, 0x80);
  command(CODE_VRAM_WRITE | CODE_DMA, 0x0000);  // sprite table at 0 (H32)
  // Equal bytes make the check independent of byte order. The fill starts at address 1, so its
  // last byte wraps round to 0.
  vdp_data_write(0x5A5A);

  for (uint32_t i = 0; i < VRAM_SIZE; ++i) ASSERT_EQ(vram[i], 0x5A) << i;
  EXPECT_EQ(vdp_addr, 0x0001);  // 1 + 65,536 steps of 1
  EXPECT_EQ(dirty_tile_count, VDP_TILE_COUNT);
  // Only the data word itself reached the mirror.
  EXPECT_EQ(sprite_table_cache[0], 0x5A);
  EXPECT_EQ(sprite_table_cache[1], 0x5A);
  for (uint32_t i = 2; i < SPRITE_TABLE_CACHE_SIZE; ++i) ASSERT_EQ(sprite_table_cache[i], 0) << i;
}

// ---------------------------------------------------------------------------
// Copy

TEST_F(DmaTest, CopyMovesBytesAndKeepsSourceRegisters) {
  vram[0x100] = 1;
  vram[0x101] = 2;
  vram[0x102] = 3;
  set_reg(15, 1);
  set_dma_length(3);
  set_reg(21, 0x00);
  // For a copy, registers 21-22 give a plain byte address, here 0x0100, with no doubling.
  set_reg(22, 0x01);
  set_reg(23, 0xC0);
  // The copy needs no data write; it has finished when this returns.
  command(CODE_VRAM_COPY, 0x0200);

  EXPECT_EQ(vram[0x200], 1);
  EXPECT_EQ(vram[0x201], 2);
  EXPECT_EQ(vram[0x202], 3);
  EXPECT_EQ(vram[0x203], 0);
  EXPECT_EQ(vdp_addr, 0x0203);
  EXPECT_EQ(vdp_reg[19], 0);
  EXPECT_EQ(vdp_reg[20], 0);
  EXPECT_EQ(vdp_reg[21], 0x00);
  EXPECT_EQ(vdp_reg[22], 0x01);
  ASSERT_EQ(dirty_tile_count, 1);
  EXPECT_EQ(dirty_tiles[0], 0x200 >> 5);
  EXPECT_EQ(tile_dirty_rows[0x200 >> 5], 1);
}

TEST_F(DmaTest, CopyLengthZeroMoves65536BytesWithSourceWrap) {
  // Bytes 0x8000 apart differ by 0x80 in this pattern, so a half that was not copied cannot pass
  // for one that was.
  for (uint32_t i = 0; i < VRAM_SIZE; ++i) vram[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  uint8_t before[VRAM_SIZE];
  std::memcpy(before, vram, VRAM_SIZE);
  set_reg(15, 1);
  set_dma_length(0);
  set_reg(21, 0x00);
  set_reg(22, 0x00);
  set_reg(23, 0xC0);
  command(CODE_VRAM_COPY, 0x8000);

  // Byte by byte: the upper half takes the lower; then the source runs into
  // what it has just written and the lower half gets itself back.
  for (uint32_t i = 0; i < 0x8000; ++i) {
    ASSERT_EQ(vram[0x8000 + i], before[i]) << i;
    ASSERT_EQ(vram[i], before[i]) << i;
  }
  EXPECT_EQ(vdp_addr, 0x8000);
  // The lower half is rewritten with the bytes it already held, yet its tiles are listed too: a
  // copy flags what it writes without comparing.
  EXPECT_EQ(dirty_tile_count, VDP_TILE_COUNT);
}

TEST_F(DmaTest, CopySourceWrapsAt64K) {
  vram[0xFFFE] = 1;
  vram[0xFFFF] = 2;
  vram[0x0000] = 3;
  set_reg(15, 1);
  set_dma_length(3);
  set_reg(21, 0xFE);
  set_reg(22, 0xFF);
  set_reg(23, 0xC0);
  command(CODE_VRAM_COPY, 0x0100);
  EXPECT_EQ(vram[0x100], 1);
  EXPECT_EQ(vram[0x101], 2);
  EXPECT_EQ(vram[0x102], 3);
  EXPECT_EQ(vdp_reg[21], 0xFE);
  EXPECT_EQ(vdp_reg[22], 0xFF);
}

TEST_F(DmaTest, CopyLeavesMirrorAlone) {
  vram[0x400] = 0x77;
  set_reg(15, 1);
  set_dma_length(1);
  set_reg(22, 0x04);
  set_reg(23, 0xC0);
  command(CODE_VRAM_COPY, 0x0000);  // into the sprite table at 0
  // VRAM changes but the mirror keeps its old byte, unlike after a data-port write to the same
  // place.
  EXPECT_EQ(vram[0], 0x77);
  EXPECT_EQ(sprite_table_cache[0], 0);
}
