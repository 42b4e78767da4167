// The Z80's view of the console bus.
//
//   0x0000-0x3FFF  8 KB Z80 RAM, mirrored once
//   0x4000-0x5FFF  FM chip ports (a & 3)
//   0x6000-0x60FF  bank register (bit 0 of each byte written)
//   0x6100-0x7EFF  unused
//   0x7F00-0x7FFF  VDP window: VDP ports, PSG, test register
//   0x8000-0xFFFF  bank window onto the 68000 address z80_bank | (a & 0x7FFF)
//
// The bank window has rules of its own: it reads the cartridge but not work
// RAM, writes work RAM, reaches the I/O chip and the Z80's own control
// registers, and locks up on most of the rest. Unused accesses and lock-ups
// are reported through debug_log with the Z80 PC. The I/O ports are not
// connected. DrZ80's callbacks lead into the same map.
#include <array>
#include <cstdint>

#include "machine/machine.h"
#include "sound/sound.h"
#include "video/vdp.h"

static uint32_t z80_pc() { return mamez80_read_register(MAMEZ80_PC) & 0xFFFF; }

static uint32_t window_lock_up() {
  system_running = 0;
  return 0xFF;
}

static uint32_t bank_lock_up_read(uint32_t b) {
  debug_log("Z80 bank lockup read %06X (%04X)\n", b, z80_pc());
  system_running = 0;
  mamez80_end_slice();
  return 0xFF;
}

static void bank_lock_up_write(uint32_t b, uint32_t v) {
  debug_log("Z80 bank lockup write %06X = %02X (%04X)\n", b, v, z80_pc());
  system_running = 0;
  mamez80_end_slice();
}

static uint32_t unused_read(uint32_t a) {
  debug_log("Z80 unused read %04X (%04X)\n", a, z80_pc());
  return 0xFF;
}

static void unused_write(uint32_t a, uint32_t v) { debug_log("Z80 unused write %04X = %02X (%04X)\n", a, v, z80_pc()); }

// An unused bank read answers 0xFF at an even and 0x00 at an odd address.
static uint32_t bank_unused_read(uint32_t b) {
  debug_log("Z80 bank unused read %06X (%04X)\n", b, z80_pc());
  return (b & 1) ? 0x00 : 0xFF;
}

static void bank_unused_write(uint32_t b, uint32_t v) {
  debug_log("Z80 bank unused write %06X = %02X (%04X)\n", b, v, z80_pc());
}

static uint32_t word_byte(uint32_t word, uint32_t address) { return (address & 1) ? (word & 0xFF) : (word >> 8); }

// ---------------------------------------------------------------------------
// VDP window, 0x7F00-0x7FFF, by p = a & 0xFF

uint32_t z80_vdp_read(uint32_t a) {
  const uint32_t p = a & 0xFF;
  if (p < 0x04) return word_byte(vdp_data_read(), a);
  if (p < 0x08) {
    // The status read at an even address takes effect although its value
    // is not passed on.
    const uint32_t status = vdp_ctrl_read();
    return (a & 1) ? (status & 0xFF) : 0xFF;
  }
  if (p < 0x10) return word_byte(vdp_hv_read(), a);
  if (p < 0x18) return window_lock_up();
  if (p < 0x20) return unused_read(a);
  return window_lock_up();
}

void z80_vdp_write(uint32_t a, uint32_t v) {
  const uint32_t p = a & 0xFF;
  const uint16_t both = static_cast<uint16_t>((v & 0xFF) * 0x0101);
  if (p < 0x04) {
    vdp_data_write(both);
  } else if (p < 0x08) {
    vdp_ctrl_write(both);
  } else if (p < 0x10) {
    window_lock_up();
  } else if (p < 0x18) {
    if (a & 1)
      sound_psg_write(static_cast<uint8_t>(v));
    else
      unused_write(a, v);
  } else if (p < 0x1C) {
    unused_write(a, v);
  } else if (p < 0x20) {
    vdp_test_write(both);
  } else {
    window_lock_up();
  }
}

// ---------------------------------------------------------------------------
// Bank window, by the 68000 address b

static bool vdp_port_address(uint32_t b) { return (b & 0xE700E0) == 0xC00000; }

static uint32_t bank_vdp_read(uint32_t b) {
  if (!vdp_port_address(b)) return bank_lock_up_read(b);
  const uint32_t p = b & 0x1F;
  if (p < 0x04) return word_byte(vdp_data_read(), b);
  if (p < 0x08) {
    const uint32_t status = vdp_ctrl_read();
    return (b & 1) ? (status & 0xFF) : ((status >> 8) | 0xFC);
  }
  if (p < 0x10) return word_byte(vdp_hv_read(), b);
  if (p < 0x18) return bank_lock_up_read(b);
  debug_log("Z80 bank unused read %06X (%04X)\n", b, z80_pc());
  return 0xFF;
}

static void bank_vdp_write(uint32_t b, uint32_t v) {
  if (!vdp_port_address(b)) {
    bank_lock_up_write(b, v);
    return;
  }
  const uint32_t p = b & 0x1F;
  const uint16_t both = static_cast<uint16_t>(v * 0x0101);
  if (p < 0x04) {
    vdp_data_write(both);
  } else if (p < 0x08) {
    vdp_ctrl_write(both);
  } else if (p < 0x10) {
    bank_lock_up_write(b, v);
  } else if (p < 0x18) {
    if (b & 1)
      sound_psg_write(static_cast<uint8_t>(v));
    else
      bank_unused_write(b, v);
  } else if (p < 0x1C) {
    bank_unused_write(b, v);
  } else {
    vdp_test_write(both);
  }
}

// Control-area rows seen from the bank window, by k = b bits 8-15.
enum class BankControlRow : uint8_t { LOCK, IO, UNUSED, BUSREQ, RESET };

static constexpr auto bank_control_rows = [] {
  std::array<BankControlRow, 256> rows{};
  for (auto& row : rows) row = BankControlRow::LOCK;
  rows[0x00] = BankControlRow::IO;
  rows[0x10] = BankControlRow::UNUSED;
  rows[0x11] = BankControlRow::BUSREQ;
  rows[0x12] = BankControlRow::RESET;
  rows[0x13] = BankControlRow::UNUSED;
  rows[0x20] = BankControlRow::UNUSED;
  rows[0x30] = BankControlRow::UNUSED;  // no battery-RAM control from the Z80
  return rows;
}();

static uint32_t bank_control_read(uint32_t b) {
  switch (bank_control_rows[(b >> 8) & 0xFF]) {
    case BankControlRow::IO:
      if (b <= 0xA1001F) return io_read(static_cast<int32_t>((b >> 1) & 15));
      return bank_unused_read(b);
    case BankControlRow::BUSREQ:
      return 0xFF;
    case BankControlRow::UNUSED:
    case BankControlRow::RESET:
      return bank_unused_read(b);
    case BankControlRow::LOCK:
      break;
  }
  return bank_lock_up_read(b);
}

static void bank_control_write(uint32_t b, uint32_t v) {
  switch (bank_control_rows[(b >> 8) & 0xFF]) {
    case BankControlRow::IO:
      if (b <= 0xA1001F)
        io_write(static_cast<int32_t>((b >> 1) & 15), static_cast<uint8_t>(v));
      else
        bank_unused_write(b, v);
      return;
    case BankControlRow::BUSREQ:
      if (b & 1)
        bank_unused_write(b, v);
      else
        z80_busreq_write(v & 1);
      return;
    case BankControlRow::RESET:
      if (b & 1)
        bank_unused_write(b, v);
      else
        z80_reset_write(v & 1);
      return;
    case BankControlRow::UNUSED:
      bank_unused_write(b, v);
      return;
    case BankControlRow::LOCK:
      break;
  }
  bank_lock_up_write(b, v);
}

uint32_t z80_bank_read(uint32_t b) {
  b &= 0xFFFFFF;
  switch (b >> 21) {
    case 0:
    case 1:
      return cart_rom[b ^ 1];
    case 2:
    case 3:
      return bank_unused_read(b);
    case 4:
      return bank_lock_up_read(b);
    case 5:
      if (b < 0xA10000) return bank_lock_up_read(b);
      return bank_control_read(b);
    case 6:
      return bank_vdp_read(b);
    default:
      return 0xFF;  // work RAM cannot be read through the window
  }
}

void z80_bank_write(uint32_t b, uint32_t v) {
  b &= 0xFFFFFF;
  v &= 0xFF;
  switch (b >> 21) {
    case 0:
    case 1:
    case 2:
    case 3:
      bank_unused_write(b, v);
      return;
    case 4:
      bank_lock_up_write(b, v);
      return;
    case 5:
      if (b < 0xA10000)
        bank_lock_up_write(b, v);
      else
        bank_control_write(b, v);
      return;
    case 6:
      bank_vdp_write(b, v);
      return;
    default:
      work_ram[(b & 0xFFFF) ^ 1] = static_cast<uint8_t>(v);
      return;
  }
}

// ---------------------------------------------------------------------------
// The Z80's own space

[[gnu::noinline]] static uint32_t read8_decoded(uint32_t a) {
  switch (a >> 13) {
    case 0:
    case 1:
      return z80_ram[a & 0x1FFF];
    case 2:
      return sound_fm_read(a & 3);
    case 3:
      if (a < 0x7F00) return 0xFF;  // bank register and unused space; not reported
      return z80_vdp_read(a);
    default:
      return z80_bank_read(z80_bank | (a & 0x7FFF));
  }
}

// The MAME face reads every opcode and operand through here: its own RAM
// (and the mirror) is answered before the switch, which stays out of line
// so that this front can be inlined into the engine.
uint32_t z80_read8(uint32_t a) {
  a &= 0xFFFF;
  if (a < 0x4000) return z80_ram[a & 0x1FFF];
  return read8_decoded(a);
}

[[gnu::noinline]] static void write8_decoded(uint32_t a, uint32_t v) {
  switch (a >> 13) {
    case 0:
    case 1:
      z80_ram[a & 0x1FFF] = static_cast<uint8_t>(v);
      return;
    case 2:
      sound_fm_write(a & 3, static_cast<uint8_t>(v));
      return;
    case 3:
      if (a < 0x6100)
        z80_bank_register_write(v & 1);
      else if (a < 0x7F00)
        unused_write(a, v);
      else
        z80_vdp_write(a, v);
      return;
    default:
      z80_bank_write(z80_bank | (a & 0x7FFF), v);
      return;
  }
}

void z80_write8(uint32_t a, uint32_t v) {
  a &= 0xFFFF;
  v &= 0xFF;
  if (a < 0x4000) {
    z80_ram[a & 0x1FFF] = static_cast<uint8_t>(v);
    return;
  }
  write8_decoded(a, v);
}

uint32_t z80_port_read(uint32_t /*port*/) { return 0xFF; }
void z80_port_write(uint32_t /*port*/, uint32_t /*value*/) {}

// ---------------------------------------------------------------------------
// DrZ80 callbacks

uint32_t drz80_read8(uint32_t address) { return z80_read8(address & 0xFFFF) & 0xFF; }

uint32_t drz80_read16(uint32_t address) {
  const uint32_t low = z80_read8(address & 0xFFFF) & 0xFF;
  const uint32_t high = z80_read8((address + 1) & 0xFFFF) & 0xFF;
  return low | high << 8;
}

void drz80_write8(uint32_t value, uint32_t address) { z80_write8(address & 0xFFFF, value & 0xFF); }

void drz80_write16(uint32_t value, uint32_t address) {
  z80_write8(address & 0xFFFF, value & 0xFF);
  z80_write8((address + 1) & 0xFFFF, (value >> 8) & 0xFF);
}

uint32_t drz80_port_in(uint32_t /*port*/) { return 0xFF; }
void drz80_port_out(uint32_t /*port*/, uint32_t /*value*/) {}

// Both bases are the start of Z80 RAM, and the host value carries the full
// 16-bit PC or SP: the DrZ80 engine only ever subtracts the base again (it
// never dereferences these pointers and sends every address from 0x2000 on
// through the callbacks), so folding a value onto the buffer would change
// the Z80's PC or SP across a reset or a state load.
uintptr_t drz80_rebase_pc(uint32_t pc) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(z80_ram);
  drz80_ctx.pc_base = base;
  return base + (pc & 0xFFFF);
}

uintptr_t drz80_rebase_sp(uint32_t sp) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(z80_ram);
  drz80_ctx.sp_base = base;
  return base + (sp & 0xFFFF);
}
