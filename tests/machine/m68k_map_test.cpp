// The 68000 memory map, one row per decoding case: address, width, read or
// write, value, bus-acknowledge state -> result (or the memory it changed),
// whether it locked up, and which neighbour handlers it called.
#include <gtest/gtest.h>

#include "tests/machine/test_setup.h"

namespace {

// Checks the 68000's address decoding by making one access per table row on a freshly prepared
// machine. Each row from rows() goes through run_op, which picks the handler by width and
// direction and returns either the value read or the memory or latch a write should have changed.
// The test then compares that value, the lock-up state and the recorded calls into the fake
// neighbours. A second test sweeps the whole address space and checks only that results fit their
// width.
enum class Op { R8, R16, R32, W8, W16, W32, DMA };

// What a write row looks at afterwards.
using Probe = uint32_t (*)();

// A row is self-contained: it relies on the contents from fill_memories and on nothing an earlier
// row did. For a write without a probe, expect is not compared, and only lock and calls are
// checked.
struct MapRow {
  const char* name;
  Op op;
  uint32_t address;
  uint32_t value;  // written value
  // 0 means the 68000 has been granted the Z80's bus and the Z80 area is open; 1 means it is
  // closed. The bus-acknowledge register shows the same state in bit 0 of its even byte: 0x4E when
  // granted, 0x4F when not.
  uint8_t busack;
  uint32_t expect;  // read result, or the probe's value after a write
  bool lock;
  // The complete list of expected calls, so an empty list also demands that no neighbour was
  // called. The odd word read at 0xC00001, for example, must give 0xA5A5 without reading the VDP.
  std::vector<Event> calls;
  Probe probe = nullptr;
};

// Builds an expected record with its last field 0. For the FM chip, arg is the port from the low
// two address bits and arg2 the byte: a write of 0x2B to 0xA04002 is expected as 2, 0x2B.
Event call(Ev kind, int32_t arg = 0, int32_t arg2 = 0) { return {kind, arg, arg2, 0}; }

// Z80 RAM is indexed by the plain address, without the byte flip of the cartridge and work RAM.
// Reading the neighbour at 0x11 too shows that a word write of 0xABCD stores only 0xAB at 0x10 and
// leaves 0x11 alone.
uint32_t probe_z80_ram_10() { return z80_ram[0x10] | z80_ram[0x11] << 8; }
uint32_t probe_bank() { return z80_bank; }
uint32_t probe_busreq() { return z80_busreq; }
uint32_t probe_reset_line() { return z80_reset_line; }
uint32_t probe_io1() { return io_reg[1]; }
uint32_t probe_io4() { return io_reg[4]; }
// Packs both latches into one number. Writing 0x03 gives 0x21: sram_enabled is 1, and
// sram_write_protect is 2 because it keeps bit 1 in its place, here shifted up by 4.
uint32_t probe_sram_bits() { return static_cast<uint32_t>(sram_enabled | sram_write_protect << 4); }
// Index 1 holds the 68000's byte 0, the high half of the word, so this combination equals what a
// word read at 0 returns.
uint32_t probe_cart_0() { return cart_rom[0] | cart_rom[1] << 8; }
uint32_t probe_work_0() { return work_ram[0] | work_ram[1] << 8; }
// A word at the odd address 0xFFFFFF takes buffer indexes 0xFFFF and 0, not one past the end.
// Writing 0xBEEF puts 0xEF in the last byte and 0xBE in the first.
uint32_t probe_work_ends() { return work_ram[0xFFFF] | work_ram[0] << 8; }
uint32_t probe_work_fffe() { return work_ram[0xFFFE] | work_ram[0xFFFF] << 8; }
// The 68000's byte at offset 0xFFFC lives at index 0xFFFD, since byte accesses flip bit 0 of the
// index.
uint32_t probe_work_fffd() { return work_ram[0xFFFD]; }

// Gives neighbouring bytes different values, so a wrong offset, a missing byte flip or a wrong
// mirror shows up in the result. It must run after test_machine_setup, which clears the cartridge.
void fill_memories() {
  for (uint32_t i = 0; i < 0x200; ++i) cart_rom[i] = static_cast<uint8_t>(0x80 + i);
  // Makes the version register read 0xE0. It has to follow the loop, which covers index 0x1F1 and
  // would overwrite it.
  cart_poke(0x1F0, 'E');
  // These two bytes pin down the cartridge's upper edge. The even word at 0x3FFFFE reads 0xABCD,
  // while the odd word at 0x3FFFFF takes 0xAB from the last index and wraps to index 0 for its
  // high byte, giving 0x80AB.
  cart_poke(0x3FFFFE, 0xAB);  // cart_rom[0x3FFFFF], the buffer's last byte
  cart_poke(0x3FFFFF, 0xCD);  // cart_rom[0x3FFFFE]
  // Since 7 is odd, any 256 consecutive bytes all differ before the pattern repeats.
  for (uint32_t i = 0; i < 0x10000; ++i) work_ram[i] = static_cast<uint8_t>(i * 7 + 3);
  for (uint32_t i = 0; i < 0x2000; ++i) z80_ram[i] = static_cast<uint8_t>(i ^ 0x5A);
}

// Reads return straight from the switch; writes break out of it and are judged through the row's
// probe.
uint32_t run_op(const MapRow& r) {
  switch (r.op) {
    case Op::R8:
      return m68k_read8(r.address);
    case Op::R16:
      return m68k_read16(r.address);
    case Op::R32:
      // A long is decoded as two separate words, the high one first, so it can cross regions. At
      // 0x3FFFFE it joins the cartridge's 0xABCD with 0x4E00 from the unmapped word at 0x400000.
      return m68k_read32(r.address);
    case Op::DMA:
      // The DMA path decodes differently from the CPU's: 0x800000 and the VDP area neither lock up
      // nor call the VDP but give the work RAM word at the address's low 16 bits.
      return m68k_dma_read16(r.address);
    case Op::W8:
      m68k_write8(r.address, r.value);
      break;
    case Op::W16:
      // Several byte-wide targets take just one half of the word. Z80 RAM, the FM chip and the bus
      // request use the high byte, so 0x0100 requests the bus and 0x0001 does not; the I/O chip
      // and the PSG use the low byte.
      m68k_write16(r.address, r.value);
      break;
    case Op::W32:
      // At 0xFFFFFE the value 0x11223344 splits: 0x1122 lands in the last work RAM word, and
      // 0x3344 goes to address 0, where cartridge writes are ignored.
      m68k_write32(r.address, r.value);
      break;
  }
  return r.probe ? r.probe() : 0;
}

// Values of the filled memories, worked out from fill_memories.
constexpr uint32_t CART_W0 = 0x80 | 0x81 << 8;         // 68000 word at 0
// The lower index is the low byte, so bytes 3 and 10 make 0x0A03.
constexpr uint32_t WORK_W0 = 3 | 10 << 8;              // work word at offset 0
// Modulo 256 the last two bytes are -2 * 7 + 3 = 0xF5 and -1 * 7 + 3 = 0xFC, which makes the word
// 0xFCF5.
constexpr uint32_t WORK_FFFE = ((0xFFFE * 7 + 3) & 0xFF) | ((0xFFFF * 7 + 3) & 0xFF) << 8;
// Bytes 0xE3 and 0xEA make 0xEAE3. It differs from WORK_W0, so the DMA row for 0xA10020 proves
// that offset 0x20 was used and not 0.
constexpr uint32_t WORK_W20 = ((0x20 * 7 + 3) & 0xFF) | ((0x21 * 7 + 3) & 0xFF) << 8;
constexpr uint32_t Z80_10 = 0x10 ^ 0x5A;

// The table is built on the first call and shared afterwards. A read that locks up expects all
// ones in its width, such as 0xFF or 0xFFFF. Open bus gives 0x4E at even and 0x00 at odd
// addresses, except at 0x18 to 0x1F of the VDP area, where the odd byte is 0x71. A new row should
// state its busack even where the region ignores it, as the fields are filled by position.
const std::vector<MapRow>& rows() {
  static const std::vector<MapRow> table = {
      // Cartridge
      {"cart byte, even address", Op::R8, 0x000000, 0, 1, 0x81, false, {}},
      {"cart byte, odd address", Op::R8, 0x000001, 0, 1, 0x80, false, {}},
      {"cart word", Op::R16, 0x000000, 0, 1, CART_W0, false, {}},
      {"cart long", Op::R32, 0x000000, 0, 1, CART_W0 << 16 | (0x82 | 0x83 << 8), false, {}},
      {"odd word at the cart's end stays inside", Op::R16, 0x3FFFFF, 0, 1, 0xAB | 0x80 << 8, false, {}},
      {"the cart's last even word", Op::R16, 0x3FFFFE, 0, 1, 0xABCD, false, {}},
      {"long read across the cart's end", Op::R32, 0x3FFFFE, 0, 1, 0xABCD4E00, false, {}},
      {"cart byte write ignored", Op::W8, 0x000001, 0xFF, 1, 0x80 | 0x81 << 8, false, {}, probe_cart_0},
      {"cart word write ignored", Op::W16, 0x000000, 0xFFFF, 1, 0x80 | 0x81 << 8, false, {}, probe_cart_0},
      // Unmapped and lock-up regions
      {"0x400000 byte even", Op::R8, 0x400000, 0, 1, 0x4E, false, {}},
      {"0x7FFFFF byte odd", Op::R8, 0x7FFFFF, 0, 1, 0x00, false, {}},
      {"0x400000 word", Op::R16, 0x400000, 0, 1, 0x4E00, false, {}},
      {"0x800000 byte locks", Op::R8, 0x800000, 0, 1, 0xFF, true, {}},
      {"0x9FFFFE word locks", Op::R16, 0x9FFFFE, 0, 1, 0xFFFF, true, {}},
      {"0x800000 long locks on both words", Op::R32, 0x800000, 0, 1, 0xFFFFFFFF, true, {}},
      {"0x800000 write locks", Op::W8, 0x800000, 0, 1, 0, true, {}, nullptr},
      // Z80 area closed
      {"Z80 area closed, byte even", Op::R8, 0xA00000, 0, 1, 0x4E, false, {}},
      {"Z80 area closed, byte odd", Op::R8, 0xA00001, 0, 1, 0x00, false, {}},
      {"Z80 area closed, word", Op::R16, 0xA04000, 0, 1, 0x4E00, false, {}},
      {"Z80 area closed, 0xA07F00 no lock-up", Op::R8, 0xA07F00, 0, 1, 0x4E, false, {}},
      {"Z80 area closed, RAM write ignored", Op::W16, 0xA00010, 0xABCD, 1, Z80_10 | (0x11 ^ 0x5A) << 8, false, {},
       probe_z80_ram_10},
      // Z80 area open
      {"Z80 RAM byte", Op::R8, 0xA00010, 0, 0, Z80_10, false, {}},
      {"Z80 RAM mirror at 0x2000", Op::R8, 0xA02010, 0, 0, Z80_10, false, {}},
      {"Z80 RAM mirror at 0x8000", Op::R8, 0xA08010, 0, 0, Z80_10, false, {}},
      {"Z80 RAM word: the byte twice", Op::R16, 0xA00010, 0, 0, Z80_10 * 0x0101, false, {}},
      {"Z80 RAM word write: high byte only", Op::W16, 0xA00010, 0xABCD, 0, 0xAB | (0x11 ^ 0x5A) << 8, false, {},
       probe_z80_ram_10},
      {"FM status byte", Op::R8, 0xA04001, 0, 0, FAKE_FM_STATUS, false, {call(Ev::FM_R, 1)}},
      {"FM status word, mirror 0xC000", Op::R16, 0xA0C002, 0, 0, FAKE_FM_STATUS * 0x0101u, false, {call(Ev::FM_R, 2)}},
      {"FM byte write", Op::W8, 0xA04002, 0x2B, 0, 0, false, {call(Ev::FM_W, 2, 0x2B)}, nullptr},
      {"FM word write: high byte", Op::W16, 0xA05000, 0x2BFF, 0, 0, false, {call(Ev::FM_W, 0, 0x2B)}, nullptr},
      {"bank register byte read", Op::R8, 0xA06000, 0, 0, 0xFF, false, {}},
      {"0xA07F00 byte read locks", Op::R8, 0xA07F00, 0, 0, 0xFF, true, {}},
      {"0xA07F00 word read locks", Op::R16, 0xA07F00, 0, 0, 0xFFFF, true, {}},
      {"0xA0FF00 byte read: no lock-up", Op::R8, 0xA0FF00, 0, 0, 0xFF, false, {}},
      {"bank byte write", Op::W8, 0xA06000, 0x01, 0, 0x800000, false, {}, probe_bank},
      {"bank byte write at 0xA0E000 ignored", Op::W8, 0xA0E000, 0x01, 0, 0, false, {}, probe_bank},
      {"bank word write at 0xA0E000 takes bit 8", Op::W16, 0xA0E000, 0x0100, 0, 0x800000, false, {}, probe_bank},
      {"bank word write: bit 0 is not the bit", Op::W16, 0xA06000, 0x0001, 0, 0, false, {}, probe_bank},
      {"0xA07F00 byte write locks", Op::W8, 0xA07F00, 0, 0, 0, true, {}, nullptr},
      {"0xA0FF00 word write locks", Op::W16, 0xA0FF00, 0, 0, 0, true, {}, nullptr},
      {"0xA0FF00 byte write ignored", Op::W8, 0xA0FF00, 0, 0, 0, false, {}, nullptr},
      // Control area
      {"I/O version", Op::R8, 0xA10001, 0, 1, 0xE0, false, {}},
      {"I/O port A word: both halves", Op::R16, 0xA10002, 0, 1, 0x3333, false, {}},
      {"I/O row, beyond the registers: byte open bus", Op::R8, 0xA10021, 0, 1, 0x00, false, {}},
      {"I/O row, beyond the registers: word locks", Op::R16, 0xA10020, 0, 1, 0xFFFF, true, {}},
      {"I/O row, beyond the registers: write locks", Op::W8, 0xA10021, 0, 1, 0, true, {}, nullptr},
      {"I/O row at 0xA20000 byte: open bus", Op::R8, 0xA20000, 0, 1, 0x4E, false, {}},
      {"I/O byte write, odd", Op::W8, 0xA10009, 0x40, 1, 0x40, false, {}, probe_io4},
      {"I/O byte write, even ignored", Op::W8, 0xA10008, 0x40, 1, 0x00, false, {}, probe_io4},
      {"I/O word write: low byte", Op::W16, 0xA10008, 0x1240, 1, 0x40, false, {}, probe_io4},
      {"I/O data write masked by control", Op::W8, 0xA10003, 0xFF, 1, 0x80, false, {}, probe_io1},
      {"row 0x01 locks", Op::R8, 0xA10100, 0, 1, 0xFF, true, {}},
      {"row 0x10 open bus", Op::R16, 0xA11000, 0, 1, 0x4E00, false, {}},
      {"bus ack byte, granted", Op::R8, 0xA11100, 0, 0, 0x4E, false, {}},
      {"bus ack byte, not granted", Op::R8, 0xA11100, 0, 1, 0x4F, false, {}},
      {"bus ack odd byte", Op::R8, 0xA11101, 0, 1, 0x00, false, {}},
      {"bus ack word, granted", Op::R16, 0xA11100, 0, 0, 0x4E00, false, {}},
      {"bus ack word, not granted", Op::R16, 0xA11100, 0, 1, 0x4F00, false, {}},
      {"bus ack repeats at 0xB01100", Op::R8, 0xB01100, 0, 1, 0x4F, false, {}},
      {"bus request byte, even", Op::W8, 0xA11100, 0x01, 1, 1, false, {}, probe_busreq},
      {"bus request byte, odd ignored", Op::W8, 0xA11101, 0x01, 1, 0, false, {}, probe_busreq},
      {"bus request word takes bit 8", Op::W16, 0xA11100, 0x0100, 1, 1, false, {}, probe_busreq},
      {"bus request word, bit 0 ignored", Op::W16, 0xA11100, 0x0001, 1, 0, false, {}, probe_busreq},
      {"reset byte, odd address", Op::W8, 0xA11201, 0x01, 1, 1, false, {}, probe_reset_line},
      {"reset byte, even address", Op::W8, 0xA11200, 0x01, 1, 1, false, {}, probe_reset_line},
      {"reset word takes bit 8", Op::W16, 0xA11200, 0x0100, 1, 1, false, {}, probe_reset_line},
      {"reset register read: open bus", Op::R16, 0xA11200, 0, 1, 0x4E00, false, {}},
      {"row 0x14 locks", Op::W16, 0xA11400, 0, 1, 0, true, {}, nullptr},
      {"row 0x20 open bus", Op::R8, 0xA12001, 0, 1, 0x00, false, {}},
      {"row 0x21 locks", Op::R8, 0xA12100, 0, 1, 0xFF, true, {}},
      {"battery control byte", Op::W8, 0xA130F1, 0x03, 1, 0x21, false, {}, probe_sram_bits},
      {"battery control: word write does not count", Op::W16, 0xA130F0, 0x0003, 1, 0, false, {}, probe_sram_bits},
      {"battery control: even byte does not count", Op::W8, 0xA130F0, 0x03, 1, 0, false, {}, probe_sram_bits},
      {"battery control: the 64 KB repeat does not count", Op::W8, 0xA230F1, 0x03, 1, 0, false, {},
       probe_sram_bits},
      {"battery control read: open bus", Op::R8, 0xA130F1, 0, 1, 0x00, false, {}},
      {"row 0x31 locks", Op::R16, 0xA13100, 0, 1, 0xFFFF, true, {}},
      // VDP area
      {"data port word", Op::R16, 0xC00000, 0, 1, FAKE_VDP_DATA, false, {call(Ev::VDP_DATA_R)}},
      {"data port odd word: no VDP read", Op::R16, 0xC00001, 0, 1, 0xA5A5, false, {}},
      {"data port byte, even", Op::R8, 0xC00002, 0, 1, 0x12, false, {call(Ev::VDP_DATA_R)}},
      {"data port byte, odd", Op::R8, 0xC00003, 0, 1, 0x34, false, {call(Ev::VDP_DATA_R)}},
      {"status byte, even: 0x4C above", Op::R8, 0xC00004, 0, 1, 0x7E, false, {call(Ev::VDP_CTRL_R)}},
      {"status byte, odd", Op::R8, 0xC00005, 0, 1, 0x08, false, {call(Ev::VDP_CTRL_R)}},
      {"status word", Op::R16, 0xC00006, 0, 1, 0x7E08, false, {call(Ev::VDP_CTRL_R)}},
      {"status odd word", Op::R16, 0xC00007, 0, 1, 0xA5A5, false, {}},
      {"HV word", Op::R16, 0xC00008, 0, 1, FAKE_VDP_HV, false, {call(Ev::VDP_HV_R)}},
      {"HV byte, odd", Op::R8, 0xC0000F, 0, 1, 0x78, false, {call(Ev::VDP_HV_R)}},
      {"PSG byte read locks", Op::R8, 0xC00011, 0, 1, 0xFF, true, {}},
      {"PSG even word read locks", Op::R16, 0xC00010, 0, 1, 0xFFFF, true, {}},
      {"PSG odd word read", Op::R16, 0xC00011, 0, 1, 0xA5A5, false, {}},
      {"0x18 word: open bus", Op::R16, 0xC00018, 0, 1, 0x4E71, false, {}},
      {"0x19 byte: open bus", Op::R8, 0xC00019, 0, 1, 0x71, false, {}},
      {"0x1C byte: open bus", Op::R8, 0xC0001C, 0, 1, 0x4E, false, {}},
      {"bits 8-15 and 19-20 not decoded", Op::R16, 0xD8FF04, 0, 1, 0x7E08, false, {call(Ev::VDP_CTRL_R)}},
      {"bit 16 set locks", Op::R16, 0xC10004, 0, 1, 0xFFFF, true, {}},
      {"bit 5 set locks", Op::R8, 0xC00020, 0, 1, 0xFF, true, {}},
      {"data byte write, doubled", Op::W8, 0xC00000, 0xAB, 1, 0, false, {call(Ev::VDP_DATA_W, 0xABAB)}, nullptr},
      {"data word write", Op::W16, 0xC00002, 0x1357, 1, 0, false, {call(Ev::VDP_DATA_W, 0x1357)}, nullptr},
      {"control byte write, doubled", Op::W8, 0xC00005, 0x81, 1, 0, false, {call(Ev::VDP_CTRL_W, 0x8181)}, nullptr},
      {"control word write", Op::W16, 0xC00004, 0x8144, 1, 0, false, {call(Ev::VDP_CTRL_W, 0x8144)}, nullptr},
      {"control word write at an odd address", Op::W16, 0xC00007, 0x8144, 1, 0, false,
       {call(Ev::VDP_CTRL_W, 0x8144)}, nullptr},
      {"HV byte write locks", Op::W8, 0xC00009, 0, 1, 0, true, {}, nullptr},
      {"HV word write locks", Op::W16, 0xC0000C, 0, 1, 0, true, {}, nullptr},
      {"PSG byte write, odd", Op::W8, 0xC00011, 0x9F, 1, 0, false, {call(Ev::PSG_W, 0x9F)}, nullptr},
      {"PSG byte write, even ignored", Op::W8, 0xC00010, 0x9F, 1, 0, false, {}, nullptr},
      {"PSG word write: low byte", Op::W16, 0xC00014, 0x129F, 1, 0, false, {call(Ev::PSG_W, 0x9F)}, nullptr},
      {"0x1C byte write ignored", Op::W8, 0xC0001C, 0x12, 1, 0, false, {}, nullptr},
      {"VDP-area write failing the decode locks", Op::W16, 0xC10000, 0, 1, 0, true, {}, nullptr},
      // Work RAM
      {"work RAM byte", Op::R8, 0xFF0001, 0, 1, 3, false, {}},
      {"work RAM mirror at 0xE00000", Op::R8, 0xE00001, 0, 1, 3, false, {}},
      {"work RAM word", Op::R16, 0xFF0000, 0, 1, WORK_W0, false, {}},
      {"work RAM byte write", Op::W8, 0xFF0001, 0x5A, 1, 0x5A | 10 << 8, false, {}, probe_work_0},
      {"work RAM word write", Op::W16, 0xE50000, 0xBEEF, 1, 0xBEEF, false, {}, probe_work_0},
      {"odd word write at the RAM's end stays inside", Op::W16, 0xFFFFFF, 0xBEEF, 1, 0xBEEF, false, {},
       probe_work_ends},
      {"odd word read at the RAM's end stays inside", Op::R16, 0xFFFFFF, 0, 1,
       ((0xFFFF * 7 + 3) & 0xFF) | 3 << 8, false, {}},
      {"work RAM's last even word", Op::R16, 0xFFFFFE, 0, 1, WORK_FFFE, false, {}},
      {"work RAM's last even word, mirror at 0xE0FFFE", Op::R16, 0xE0FFFE, 0, 1, WORK_FFFE, false, {}},
      {"the word below work RAM locks", Op::R16, 0xDFFFFE, 0, 1, 0xFFFF, true, {}},
      {"the byte below work RAM locks", Op::R8, 0xDFFFFF, 0, 1, 0xFF, true, {}},
      {"work RAM word write at its last even word", Op::W16, 0xEFFFFE, 0xBEEF, 1, 0xBEEF, false, {},
       probe_work_fffe},
      {"work RAM byte write at its first address", Op::W8, 0xE00000, 0x5A, 1, 0x5A << 8 | 3, false, {},
       probe_work_0},
      {"work RAM byte write, mirror at 0xEFFFFC", Op::W8, 0xEFFFFC, 0x5A, 1, 0x5A, false, {}, probe_work_fffd},
      {"long read at 0xFFFFFE wraps to 0", Op::R32, 0xFFFFFE, 0, 1, WORK_FFFE << 16 | CART_W0, false, {}},
      {"long write at 0xFFFFFE: low word to the cartridge", Op::W32, 0xFFFFFE, 0x11223344, 1, 0x1122, false, {},
       probe_work_fffe},
      {"addresses are cut to 24 bits", Op::R8, 0xFFFF0001, 0, 1, 3, false, {}},
      // DMA source
      {"DMA from the cartridge", Op::DMA, 0x000000, 0, 1, CART_W0, false, {}},
      {"DMA from 0x400000", Op::DMA, 0x400000, 0, 1, 0xFF00, false, {}},
      {"DMA from the Z80 area, bus granted", Op::DMA, 0xA00000, 0, 0, 0xFFFF, false, {}},
      {"DMA from the Z80 area, not granted", Op::DMA, 0xA00000, 0, 1, WORK_W0, false, {}},
      {"DMA from the I/O chip", Op::DMA, 0xA10002, 0, 1, 0x3333, false, {}},
      {"DMA from 0x800000: no lock-up", Op::DMA, 0x800000, 0, 1, WORK_W0, false, {}},
      {"DMA from 0xA10020: work RAM offset 0x20", Op::DMA, 0xA10020, 0, 1, WORK_W20, false, {}},
      {"DMA from the VDP area: no VDP read", Op::DMA, 0xC00000, 0, 1, WORK_W0, false, {}},
      {"DMA from work RAM", Op::DMA, 0xFF0000, 0, 1, WORK_W0, false, {}},
  };
  return table;
}

}  // namespace

TEST(M68kMap, Table) {
  for (const MapRow& r : rows()) {
    // Repeated for each row because writes change memories and latches, and a lock-up stops the
    // machine.
    test_machine_setup();
    fill_memories();
    // Set directly, not through a bus request, so z80_busreq keeps its reset value and the rows
    // that probe it can tell an ignored write from one that took effect.
    z80_busack = r.busack;
    // Must be 1 before the access, or a lock-up could not be told from a machine already stopped.
    system_running = 1;
    // Comes last before the access, so the record holds just the calls this row causes.
    fake_clear();
    const uint32_t got = run_op(r);
    const bool is_read = r.op == Op::R8 || r.op == Op::R16 || r.op == Op::R32 || r.op == Op::DMA;
    if (is_read || r.probe) {
      EXPECT_EQ(got, r.expect) << r.name << std::hex << " got 0x" << got;
    }
    // Compared both ways: a missing lock-up fails, and so does an unexpected one, as at 0xA07F00
    // while the Z80 area is closed.
    EXPECT_EQ(system_running == 0, r.lock) << r.name;
    EXPECT_EQ(fake_events, r.calls) << r.name << ": " << fake_describe(fake_events);
  }
}

// Every byte a read handler returns fits its width: Musashi indexes its
// dispatch table with the opcode word as it comes.
TEST(M68kMap, ResultsStayWithinTheirWidth) {
  test_machine_setup();
  fill_memories();
  // Steps by 0x4000, which makes 1024 starting points with seven offsets each. The last start plus
  // 0x7F01 passes 24 bits and wraps to the cartridge.
  for (uint32_t region = 0; region < 0x1000000; region += 0x10000 / 4) {
    // The small offsets reach the ports at the start of a region, such as the VDP status at 4 and
    // the PSG at 0x11. 0x7F01 reaches 0xA07F01 in the Z80 area, and 0x1100 the bus-acknowledge
    // register at 0xA11100.
    for (uint32_t offset : {0u, 1u, 4u, 5u, 0x11u, 0x7F01u, 0x1100u}) {
      const uint32_t a = region + offset;
      // Starting points are multiples of 0x4000, so bit 12 comes from the offset alone: the five
      // small offsets run with the bus granted, 0x7F01 and 0x1100 without it.
      z80_busack = (a >> 12) & 1;
      // Many of these addresses lock the machine up. The sweep goes on regardless, since the
      // handlers are called directly and only the returned values matter here.
      EXPECT_LE(m68k_read8(a), 0xFFu) << std::hex << a;
      EXPECT_LE(m68k_read16(a), 0xFFFFu) << std::hex << a;
    }
  }
}
