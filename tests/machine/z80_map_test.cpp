// The Z80 memory map and bank window, one row per decoding case: Z80
// address, read or write, byte, bank register -> result (or the memory it
// changed), whether it locked up, and the neighbour calls (a bank lock-up
// also ends the MAME core's slice).
#include <gtest/gtest.h>

#include "tests/machine/test_setup.h"

namespace {

// Checks where each Z80 address leads by making one access at a time on a prepared machine.
// Z80Map.Table takes each row of rows(), fills the memories with known bytes, sets the bank,
// performs the read or write, then compares the result, the lock-up state and the full list of
// calls to the fake neighbours. Reads are judged by the byte returned, writes by a probe that
// looks at the memory or register concerned. The remaining tests go through DrZ80's callbacks and
// check how PC and SP become host addresses.
enum class Op { R, W };
using Probe = uint32_t (*)();

struct Z80Row {
  const char* name;
  Op op;
  uint32_t address;
  uint32_t value;
  // Put straight into z80_bank; addresses from 0x8000 up add their low 15 bits to it, so 0x9100
  // with bank 0xA10000 is 0xA11100.
  uint32_t bank;
  // For a read the byte returned, for a write what probe reports; a write without a probe leaves
  // it unchecked.
  uint32_t expect;
  bool lock;
  std::vector<Event> calls;
  Probe probe = nullptr;
};

Event call(Ev kind, int32_t arg = 0, int32_t arg2 = 0) { return {kind, arg, arg2, 0}; }
// Expected where an access through the bank window locks up; lock-ups in the Z80's own 0x7F00 page
// leave the slice running, so their rows have no such event.
const Event END_SLICE = {Ev::Z80_END_SLICE, 0, 0, 0};

uint32_t probe_ram_5() { return z80_ram[5]; }
uint32_t probe_bank() { return z80_bank; }
uint32_t probe_work_8000() { return work_peek(0xFF8000); }
uint32_t probe_work_8001() { return work_peek(0xFF8001); }
uint32_t probe_io4() { return io_reg[4]; }
uint32_t probe_busreq() { return z80_busreq; }
uint32_t probe_reset_line() { return z80_reset_line; }
// Both flags in one number, write protect from bit 4, so the expected 0 proves that neither was
// set.
uint32_t probe_sram_bits() { return static_cast<uint32_t>(sram_enabled | sram_write_protect << 4); }
// cart_rom holds the two bytes of each word swapped, so index 0 is cartridge address 1, where fill
// puts 0x80.
uint32_t probe_cart_0() { return cart_rom[0]; }
// The last byte of RAM, 0xFF ^ 0x33 = 0xCC after fill: 0x3FFF must reach it through the mirror,
// while a write to 0x4000 must leave it alone.
uint32_t probe_ram_1fff() { return z80_ram[0x1FFF]; }

// The same target can answer differently by route, so both routes are listed. An even VDP status
// read gives 0xFF at 0x7F04, but through bank 0xC00000 it gives the high byte with 0xFC ORed in,
// 0xFE. A PSG read locks up on both, yet only the bank route ends the slice. Unused space varies
// too: bank 0x400000 reads 0xFF at even and 0x00 at odd addresses, while 0xC00019 reads 0xFF. Byte
// writes to the VDP ports arrive doubled, 0x34 as 0x3434.
const std::vector<Z80Row>& rows() {
  static const std::vector<Z80Row> table = {
      // Z80 RAM and its mirror
      {"RAM mirror write", Op::W, 0x2005, 0x11, 0, 0x11, false, {}, probe_ram_5},
      {"RAM mirror read of the last byte", Op::R, 0x3FFF, 0, 0, 0xCC, false, {}},
      {"RAM mirror write of the last byte", Op::W, 0x3FFF, 0x77, 0, 0x77, false, {}, probe_ram_1fff},
      {"0x4000, just past the mirror, reads the FM status", Op::R, 0x4000, 0, 0, FAKE_FM_STATUS, false,
       {call(Ev::FM_R, 0)}},
      {"0x4000, just past the mirror, writes the FM chip, not RAM", Op::W, 0x4000, 0x77, 0, 0xCC, false,
       {call(Ev::FM_W, 0, 0x77)}, probe_ram_1fff},
      // FM chip
      {"FM status", Op::R, 0x4001, 0, 0, FAKE_FM_STATUS, false, {call(Ev::FM_R, 1)}},
      {"FM write", Op::W, 0x5FFE, 0x2A, 0, 0, false, {call(Ev::FM_W, 2, 0x2A)}},
      // Bank register and unused space
      {"bank register write", Op::W, 0x6000, 0x01, 0, 0x800000, false, {}, probe_bank},
      {"bank register write at 0x60FF, bit 0 only", Op::W, 0x60FF, 0xFE, 0x800000, 0x400000, false, {}, probe_bank},
      {"0x6100 write unused", Op::W, 0x6100, 0x01, 0, 0, false, {}, probe_bank},
      {"bank register read", Op::R, 0x6000, 0, 0, 0xFF, false, {}},
      {"0x7000 read", Op::R, 0x7000, 0, 0, 0xFF, false, {}},
      // VDP window
      {"VDP data, even", Op::R, 0x7F00, 0, 0, 0x12, false, {call(Ev::VDP_DATA_R)}},
      {"VDP data, odd", Op::R, 0x7F03, 0, 0, 0x34, false, {call(Ev::VDP_DATA_R)}},
      {"VDP status, even: read performed, 0xFF", Op::R, 0x7F04, 0, 0, 0xFF, false, {call(Ev::VDP_CTRL_R)}},
      {"VDP status, odd", Op::R, 0x7F05, 0, 0, 0x08, false, {call(Ev::VDP_CTRL_R)}},
      {"VDP HV, even", Op::R, 0x7F08, 0, 0, 0x56, false, {call(Ev::VDP_HV_R)}},
      {"VDP HV, odd", Op::R, 0x7F0F, 0, 0, 0x78, false, {call(Ev::VDP_HV_R)}},
      {"PSG read locks", Op::R, 0x7F11, 0, 0, 0xFF, true, {}},
      {"0x7F18 read unused", Op::R, 0x7F18, 0, 0, 0xFF, false, {}},
      {"0x7F1C read unused", Op::R, 0x7F1F, 0, 0, 0xFF, false, {}},
      {"0x7F20 read locks", Op::R, 0x7F20, 0, 0, 0xFF, true, {}},
      {"VDP data write, doubled", Op::W, 0x7F01, 0x34, 0, 0, false, {call(Ev::VDP_DATA_W, 0x3434)}},
      {"VDP control write, doubled", Op::W, 0x7F04, 0x12, 0, 0, false, {call(Ev::VDP_CTRL_W, 0x1212)}},
      {"HV write locks, slice goes on", Op::W, 0x7F08, 0x00, 0, 0, true, {}},
      {"PSG write, odd", Op::W, 0x7F11, 0x9F, 0, 0, false, {call(Ev::PSG_W, 0x9F)}},
      {"PSG write, even unused", Op::W, 0x7F10, 0x9F, 0, 0, false, {}},
      {"0x7F18 write unused", Op::W, 0x7F1B, 0x01, 0, 0, false, {}},
      {"test register write", Op::W, 0x7F1C, 0x05, 0, 0, false, {call(Ev::VDP_TEST_W, 0x0505)}},
      {"0x7FFF write locks", Op::W, 0x7FFF, 0x00, 0, 0, true, {}},
      // Bank window onto the cartridge and unmapped space
      {"bank 0: cartridge byte 1", Op::R, 0x8001, 0, 0x000000, 0x80, false, {}},
      {"bank 0: cartridge byte 0x7FFE", Op::R, 0xFFFE, 0, 0x000000, 0x7F, false, {}},
      {"bank 0x008000: cartridge byte 0x8000", Op::R, 0x8000, 0, 0x008000, 0x80, false, {}},
      {"bank 0: cartridge write unused", Op::W, 0x8001, 0x00, 0x000000, 0x80, false, {}, probe_cart_0},
      {"bank 0x400000 even: unused 0xFF", Op::R, 0x8000, 0, 0x400000, 0xFF, false, {}},
      {"bank 0x400000 odd: unused 0x00", Op::R, 0x8001, 0, 0x400000, 0x00, false, {}},
      {"bank 0x800000 read locks", Op::R, 0x8000, 0, 0x800000, 0xFF, true, {END_SLICE}},
      {"bank 0x800000 write locks", Op::W, 0x8123, 0x00, 0x800000, 0, true, {END_SLICE}},
      {"bank 0xA00000 read locks", Op::R, 0x8000, 0, 0xA00000, 0xFF, true, {END_SLICE}},
      {"bank 0xA08000 write locks", Op::W, 0x8000, 0x00, 0xA08000, 0, true, {END_SLICE}},
      // Bank window onto the control area
      {"I/O version", Op::R, 0x8001, 0, 0xA10000, 0xE0, false, {}},
      {"I/O write, odd", Op::W, 0x8009, 0x40, 0xA10000, 0x40, false, {}, probe_io4},
      {"I/O write, even too", Op::W, 0x8008, 0x40, 0xA10000, 0x40, false, {}, probe_io4},
      {"I/O row beyond the registers: unused, odd", Op::R, 0x8021, 0, 0xA10000, 0x00, false, {}},
      {"I/O row beyond the registers: unused, even", Op::R, 0x8020, 0, 0xA10000, 0xFF, false, {}},
      {"row 0x01 locks", Op::R, 0x8100, 0, 0xA10000, 0xFF, true, {END_SLICE}},
      {"bus request write, even", Op::W, 0x9100, 0x01, 0xA10000, 1, false, {}, probe_busreq},
      {"bus request write, odd unused", Op::W, 0x9101, 0x01, 0xA10000, 0, false, {}, probe_busreq},
      {"bus request read, even", Op::R, 0x9100, 0, 0xA10000, 0xFF, false, {}},
      {"bus request read, odd", Op::R, 0x9101, 0, 0xA10000, 0xFF, false, {}},
      {"reset write, even", Op::W, 0x9200, 0x01, 0xA10000, 1, false, {}, probe_reset_line},
      {"reset write, odd unused", Op::W, 0x9201, 0x01, 0xA10000, 0, false, {}, probe_reset_line},
      {"reset read, even: unused 0xFF", Op::R, 0x9200, 0, 0xA10000, 0xFF, false, {}},
      {"reset read, odd: unused 0x00", Op::R, 0x9201, 0, 0xA10000, 0x00, false, {}},
      {"no battery control through the window", Op::W, 0xB0F1, 0x03, 0xA10000, 0, false, {}, probe_sram_bits},
      {"row 0x14 locks", Op::W, 0x9400, 0x00, 0xA10000, 0, true, {END_SLICE}},
      {"row 0x31 locks", Op::R, 0xB100, 0, 0xA10000, 0xFF, true, {END_SLICE}},
      {"bits 16-20 not decoded: 0xB11100", Op::W, 0x9100, 0x01, 0xB10000, 1, false, {}, probe_busreq},
      // Bank window onto the VDP
      {"VDP data, even", Op::R, 0x8000, 0, 0xC00000, 0x12, false, {call(Ev::VDP_DATA_R)}},
      {"VDP status, even: OR 0xFC", Op::R, 0x8004, 0, 0xC00000, 0xFE, false, {call(Ev::VDP_CTRL_R)}},
      {"VDP status, odd", Op::R, 0x8005, 0, 0xC00000, 0x08, false, {call(Ev::VDP_CTRL_R)}},
      {"VDP V counter", Op::R, 0x8008, 0, 0xC00000, 0x56, false, {call(Ev::VDP_HV_R)}},
      {"PSG read locks", Op::R, 0x8010, 0, 0xC00000, 0xFF, true, {END_SLICE}},
      {"0x18 read: unused 0xFF even at odd", Op::R, 0x8019, 0, 0xC00000, 0xFF, false, {}},
      {"PSG write, odd", Op::W, 0x8011, 0x9F, 0xC00000, 0, false, {call(Ev::PSG_W, 0x9F)}},
      {"PSG write, even unused", Op::W, 0x8010, 0x9F, 0xC00000, 0, false, {}},
      {"HV write locks", Op::W, 0x8008, 0x00, 0xC00000, 0, true, {END_SLICE}},
      {"control write, doubled", Op::W, 0x8005, 0x81, 0xC00000, 0, false, {call(Ev::VDP_CTRL_W, 0x8181)}},
      {"test register write", Op::W, 0x801D, 0x02, 0xC00000, 0, false, {call(Ev::VDP_TEST_W, 0x0202)}},
      {"0xC10000 fails the decode", Op::R, 0x8000, 0, 0xC10000, 0xFF, true, {END_SLICE}},
      {"bit 5 fails the decode", Op::W, 0x8020, 0x00, 0xC00000, 0, true, {END_SLICE}},
      // Bank window onto work RAM
      {"work RAM write", Op::W, 0x8000, 0x77, 0xFF8000, 0x77, false, {}, probe_work_8000},
      {"work RAM write, odd", Op::W, 0x8001, 0x66, 0xFF8000, 0x66, false, {}, probe_work_8001},
      {"work RAM is not read", Op::R, 0x8000, 0, 0xFF8000, 0xFF, false, {}},
  };
  return table;
}

// Gives the rows known bytes to find. The RAM pattern makes neighbouring bytes differ, so a wrong
// offset shows: 0x2005 falls on byte 5, which holds 0x05 ^ 0x33 = 0x36.
void fill() {
  for (uint32_t i = 0; i < 0x2000; ++i) z80_ram[i] = static_cast<uint8_t>(i ^ 0x33);
  cart_poke(0x000001, 0x80);
  cart_poke(0x007FFE, 0x7F);
  cart_poke(0x008000, 0x80);
  // The region field of the cartridge header; E stands for Europe.
  cart_poke(0x1F0, 'E');
  // Not 0xFF, so the row that reads 0xFF at this address proves that the window does not return
  // work RAM.
  work_poke(0xFF8000, 0x11);
}

}  // namespace

TEST(Z80Map, Table) {
  for (const Z80Row& r : rows()) {
    test_machine_setup();
    fill();
    z80_bank = r.bank;
    // A lock-up shows as this dropping to 0, so it has to be nonzero before the access.
    system_running = 1;
    fake_clear();
    uint32_t got;
    if (r.op == Op::R) {
      got = z80_read8(r.address);
    } else {
      z80_write8(r.address, r.value);
      got = r.probe ? r.probe() : 0;
    }
    if (r.op == Op::R || r.probe) {
      EXPECT_EQ(got, r.expect) << r.name << std::hex << " got 0x" << got;
    }
    EXPECT_EQ(system_running == 0, r.lock) << r.name;
    EXPECT_EQ(fake_events, r.calls) << r.name << ": " << fake_describe(fake_events);
  }
}

// DrZ80 reaches the same map through its callbacks.
TEST(Z80Map, DrZ80Callbacks) {
  // The callbacks cut what they are given: address 0x12005 to 0x2005, byte 0x1A5 to 0xA5. The
  // write callbacks take the value first, then the address.
  test_machine_setup(false, true);
  fill();
  EXPECT_EQ(drz80_read8(0x12005), 0x05u ^ 0x33u);  // cut to 16 bits, then the RAM mirror
  // Low byte from RAM 0x1FFF (mirror 0x3FFF), high byte from the FM status.
  EXPECT_EQ(drz80_read16(0x3FFF), 0xCCu | uint32_t{FAKE_FM_STATUS} << 8);
  // 0x2FFF and 0x3000 mirror 0x0FFF and 0x1000; the low byte goes to the lower address.
  drz80_write16(0xBEEF, 0x2FFF);
  EXPECT_EQ(z80_ram[0x0FFF], 0xEF);
  EXPECT_EQ(z80_ram[0x1000], 0xBE);
  drz80_write8(0x1A5, 0x0007);
  EXPECT_EQ(z80_ram[7], 0xA5);
  // Port reads give 0xFF whatever the port, and port writes reach no neighbour.
  EXPECT_EQ(drz80_port_in(0x12), 0xFFu);
  EXPECT_EQ(z80_port_read(0x1234), 0xFFu);
  // The 16-bit read above recorded an FM status read, which has to go before the list can be
  // expected empty.
  fake_clear();
  drz80_port_out(0x12, 0x34);
  z80_port_write(0x12, 0x34);
  EXPECT_TRUE(fake_events.empty());
}

// The host values carry the 16-bit PC and SP unchanged, on the RAM's base.
TEST(Z80Map, DrZ80RebaseKeepsTheValue) {
  test_machine_setup(false, true);
  const uintptr_t ram = reinterpret_cast<uintptr_t>(z80_ram);
  // 0x2000 and 0x4000 lie past the RAM yet are not folded into the mirror: the host address keeps
  // the full offset, so subtracting the base gives PC or SP back. 0x10005 is cut to 0x0005.
  for (uint32_t value : {0x0000u, 0x0123u, 0x1FFFu, 0x2000u, 0x4000u, 0xFFFFu, 0x10005u}) {
    // Cleared each time, so the base checks below show that the two calls set them.
    drz80_ctx.pc_base = drz80_ctx.sp_base = 0;
    EXPECT_EQ(drz80_rebase_pc(value) - ram, value & 0xFFFF) << std::hex << value;
    EXPECT_EQ(drz80_rebase_sp(value) - ram, value & 0xFFFF) << std::hex << value;
    EXPECT_EQ(drz80_ctx.pc_base, ram);
    EXPECT_EQ(drz80_ctx.sp_base, ram);
  }
}
