// The 68000's view of the console bus.
//
// Every handler switches on the region (address bits 21-23) and then on at
// most one further field:
//
//   0x000000-0x3FFFFF  cartridge image (writes dropped)
//   0x400000-0x7FFFFF  unmapped: open bus
//   0x800000-0x9FFFFF  lock-up
//   0xA00000-0xA0FFFF  Z80 area, open only while the 68000 holds the Z80 bus
//   0xA10000-0xBFFFFF  control area, by address bits 8-15 (control_rows)
//   0xC00000-0xDFFFFF  VDP ports, decoded when (a & 0xE700E0) == 0xC00000
//   0xE00000-0xFFFFFF  work RAM, mirrored every 64 KB
//
// A lock-up access clears system_running and completes at once (reads
// return all ones). The battery-RAM window stands in front of the two byte
// handlers, so it serves both 68000 engines alike.
//
// Cartridge and work RAM hold host-order words: byte a at offset a ^ 1. A
// word at an odd address (only Musashi passes those) takes the bytes at
// offsets a and a + 1; the second offset wraps inside the buffer so the
// access never leaves it.
//
// The Musashi face fetches every instruction word through m68k_read16, so
// the handlers first try the accesses that nearly all fetches and most data
// accesses are (an even word of the cartridge or of work RAM, a work-RAM
// byte) and only then decode the region; the answers are the same as the
// decoded ones. The decoding halves stay out of line, so the short front
// can be inlined into the engine.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "machine/machine.h"
#include "sound/sound.h"
#include "video/vdp.h"

static_assert(std::endian::native == std::endian::little, "memory buffers hold little-endian host words");

static constexpr uint32_t CART_MASK = CART_ROM_SIZE - 1;
static constexpr uint32_t WORK_RAM_MASK = WORK_RAM_SIZE - 1;

static uint32_t lock_up(uint32_t ones) {
  system_running = 0;
  return ones;
}

static uint32_t buffer_word(const uint8_t* buffer, uint32_t offset, uint32_t mask) {
  return buffer[offset] | static_cast<uint32_t>(buffer[(offset + 1) & mask]) << 8;
}

// An even offset: the host-order word as it lies.
static uint32_t host_word(const uint8_t* buffer, uint32_t offset) {
  uint16_t w;
  std::memcpy(&w, buffer + offset, sizeof w);
  return w;
}

static void buffer_store_word(uint8_t* buffer, uint32_t offset, uint32_t mask, uint32_t value) {
  buffer[offset] = static_cast<uint8_t>(value);
  buffer[(offset + 1) & mask] = static_cast<uint8_t>(value >> 8);
}

// Open bus as a byte: the open-bus word's high byte at even addresses.
static uint32_t open_bus_byte_low(uint32_t a) { return (a & 1) ? (OPEN_BUS_LOW & 0xFF) : (OPEN_BUS_LOW >> 8); }
static uint32_t open_bus_byte_high(uint32_t a) { return (a & 1) ? (OPEN_BUS_HIGH & 0xFF) : (OPEN_BUS_HIGH >> 8); }

static uint32_t io_reg_number(uint32_t a) { return (a >> 1) & 15; }

// ---------------------------------------------------------------------------
// Control area rows, by k = address bits 8-15 (bits 16-20 are not decoded).

enum class ControlRow : uint8_t {
  LOCK,         // every access locks up
  IO,           // I/O registers (only 0xA10000-0xA1001F; other addresses of row 0 differ)
  OPEN,         // open bus, writes ignored
  BUSREQ,       // 0xA111xx bus request / acknowledge
  RESET,        // 0xA112xx Z80 reset
  SRAM_CONTROL  // 0xA130xx: open bus; the byte 0xA130F1 sets the battery-RAM bits
};

static constexpr auto control_rows = [] {
  std::array<ControlRow, 256> rows{};
  for (auto& row : rows) row = ControlRow::LOCK;
  rows[0x00] = ControlRow::IO;
  rows[0x10] = ControlRow::OPEN;
  rows[0x11] = ControlRow::BUSREQ;
  rows[0x12] = ControlRow::RESET;
  rows[0x13] = ControlRow::OPEN;
  rows[0x20] = ControlRow::OPEN;
  rows[0x30] = ControlRow::SRAM_CONTROL;
  return rows;
}();

static bool io_address(uint32_t a) { return a <= 0xA1001F; }

static bool vdp_port_address(uint32_t a) { return (a & 0xE700E0) == 0xC00000; }

// ---------------------------------------------------------------------------
// Battery-RAM window

int32_t sram_window_read8(uint32_t a, uint32_t* value) {
  if (a < 0xA00000 && sram_enabled && sram_size != 0 && a >= sram_start && a - sram_start < sram_size) {
    *value = sram_data[(a ^ 1) - sram_start];
    return 1;
  }
  return 0;
}

int32_t sram_window_write8(uint32_t a, uint32_t value) {
  if (a < 0xA00000 && sram_size != 0 && !sram_write_protect && a >= sram_start && a - sram_start < sram_size) {
    sram_data[(a ^ 1) - sram_start] = static_cast<uint8_t>(value);
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Reads

static uint32_t z80_area_read8(uint32_t a) {
  if (z80_busack) return open_bus_byte_low(a);
  switch (a & 0x6000) {
    case 0x0000:
    case 0x2000:
      return z80_ram[a & 0x1FFF];
    case 0x4000:
      return sound_fm_read(a & 3);
    default:
      if ((a & 0xFF00) == 0x7F00) return lock_up(0xFF);
      return 0xFF;
  }
}

static uint32_t control_read8(uint32_t a) {
  switch (control_rows[(a >> 8) & 0xFF]) {
    case ControlRow::IO:
      if (io_address(a)) return io_read(static_cast<int32_t>(io_reg_number(a)));
      return open_bus_byte_low(a);
    case ControlRow::BUSREQ:
      if (a & 1) return 0x00;
      return (OPEN_BUS_LOW >> 8) | z80_busack_read();
    case ControlRow::OPEN:
    case ControlRow::RESET:
    case ControlRow::SRAM_CONTROL:
      return open_bus_byte_low(a);
    case ControlRow::LOCK:
      break;
  }
  return lock_up(0xFF);
}

static uint32_t vdp_read8(uint32_t a) {
  if (!vdp_port_address(a)) return lock_up(0xFF);
  const bool odd = a & 1;
  switch ((a & 0x1F) >> 2) {
    case 0: {  // data
      const uint32_t w = vdp_data_read();
      return odd ? (w & 0xFF) : (w >> 8);
    }
    case 1: {  // control / status
      const uint32_t w = vdp_ctrl_read();
      return odd ? (w & 0xFF) : (0x4C | (w >> 8));
    }
    case 2:
    case 3: {  // HV counter
      const uint32_t w = vdp_hv_read();
      return odd ? (w & 0xFF) : (w >> 8);
    }
    case 4:
    case 5:  // PSG
      return lock_up(0xFF);
    default:
      return open_bus_byte_high(a);
  }
}

[[gnu::noinline]] static uint32_t read8_decoded(uint32_t a) {
  uint32_t battery;
  if (sram_window_read8(a, &battery)) return battery;
  switch (a >> 21) {
    case 0:
    case 1:
      return cart_rom[a ^ 1];
    case 2:
    case 3:
      return open_bus_byte_low(a);
    case 4:
      return lock_up(0xFF);
    case 5:
      return a < 0xA10000 ? z80_area_read8(a) : control_read8(a);
    case 6:
      return vdp_read8(a);
    default:
      return work_ram[(a & WORK_RAM_MASK) ^ 1];
  }
}

// Work RAM lies above the battery-RAM window (below 0xA00000), so it needs
// no window test.
uint32_t m68k_read8(uint32_t a) {
  a &= 0xFFFFFF;
  if (a >= 0xE00000) return work_ram[(a & WORK_RAM_MASK) ^ 1];
  return read8_decoded(a);
}

static uint32_t z80_area_read16(uint32_t a) {
  if (z80_busack) return OPEN_BUS_LOW;
  switch (a & 0x6000) {
    case 0x0000:
    case 0x2000:
      return z80_ram[a & 0x1FFF] * 0x0101u;
    case 0x4000:
      return sound_fm_read(a & 3) * 0x0101u;
    default:
      if ((a & 0xFF00) == 0x7F00) return lock_up(0xFFFF);
      return 0xFFFF;
  }
}

static uint32_t control_read16(uint32_t a) {
  switch (control_rows[(a >> 8) & 0xFF]) {
    case ControlRow::IO:
      if (io_address(a)) return io_read(static_cast<int32_t>(io_reg_number(a))) * 0x0101u;
      break;
    case ControlRow::BUSREQ:
      return OPEN_BUS_LOW | z80_busack_read() << 8;
    case ControlRow::OPEN:
    case ControlRow::RESET:
    case ControlRow::SRAM_CONTROL:
      return OPEN_BUS_LOW;
    case ControlRow::LOCK:
      break;
  }
  return lock_up(0xFFFF);
}

static uint32_t vdp_read16(uint32_t a) {
  if (!vdp_port_address(a)) return lock_up(0xFFFF);
  const bool odd = a & 1;
  switch ((a & 0x1F) >> 2) {
    case 0:
      return odd ? VDP_ODD_WORD_READ : vdp_data_read();
    case 1:
      return odd ? VDP_ODD_WORD_READ : (vdp_ctrl_read() | 0x4C00u);
    case 2:
    case 3:
      return odd ? VDP_ODD_WORD_READ : vdp_hv_read();
    case 4:
    case 5:
      return odd ? VDP_ODD_WORD_READ : lock_up(0xFFFF);
    default:
      return odd ? VDP_ODD_WORD_READ : OPEN_BUS_HIGH;
  }
}

[[gnu::noinline]] static uint32_t read16_decoded(uint32_t a) {
  switch (a >> 21) {
    case 0:
    case 1:
      return buffer_word(cart_rom, a, CART_MASK);
    case 2:
    case 3:
      return OPEN_BUS_LOW;
    case 4:
      return lock_up(0xFFFF);
    case 5:
      return a < 0xA10000 ? z80_area_read16(a) : control_read16(a);
    case 6:
      return vdp_read16(a);
    default:
      return buffer_word(work_ram, a & WORK_RAM_MASK, WORK_RAM_MASK);
  }
}

uint32_t m68k_read16(uint32_t a) {
  a &= 0xFFFFFF;
  if (!(a & 1)) [[likely]] {
    if (a < 0x400000) return host_word(cart_rom, a);
    if (a >= 0xE00000) return host_word(work_ram, a & WORK_RAM_MASK);
  }
  return read16_decoded(a);
}

uint32_t m68k_read32(uint32_t a) {
  const uint32_t high = m68k_read16(a);
  return high << 16 | m68k_read16((a + 2) & 0xFFFFFF);
}

// ---------------------------------------------------------------------------
// Writes

static void z80_area_write8(uint32_t a, uint32_t v) {
  if (z80_busack) return;
  switch (a & 0x6000) {
    case 0x0000:
    case 0x2000:
      z80_ram[a & 0x1FFF] = static_cast<uint8_t>(v);
      return;
    case 0x4000:
      sound_fm_write(a & 3, static_cast<uint8_t>(v));
      return;
    default:
      if ((a & 0xFF00) == 0x6000)
        z80_bank_register_write(v & 1);
      else if ((a & 0xFF00) == 0x7F00)
        lock_up(0);
      return;
  }
}

static void control_write8(uint32_t a, uint32_t v) {
  switch (control_rows[(a >> 8) & 0xFF]) {
    case ControlRow::IO:
      if (!io_address(a)) break;
      if (a & 1) io_write(static_cast<int32_t>(io_reg_number(a)), static_cast<uint8_t>(v));
      return;
    case ControlRow::BUSREQ:
      if (!(a & 1)) z80_busreq_write(v & 1);
      return;
    case ControlRow::RESET:
      z80_reset_write(v & 1);
      return;
    case ControlRow::SRAM_CONTROL:
      if (a == SRAM_CONTROL_ADDR) {
        sram_enabled = static_cast<int32_t>(v & 1);
        sram_write_protect = static_cast<int32_t>(v & 2);
      }
      return;
    case ControlRow::OPEN:
      return;
    case ControlRow::LOCK:
      break;
  }
  lock_up(0);
}

static void vdp_write8(uint32_t a, uint32_t v) {
  if (!vdp_port_address(a)) {
    lock_up(0);
    return;
  }
  switch ((a & 0x1F) >> 2) {
    case 0:
      vdp_data_write(static_cast<uint16_t>(v * 0x0101));
      return;
    case 1:
      vdp_ctrl_write(static_cast<uint16_t>(v * 0x0101));
      return;
    case 2:
    case 3:
      lock_up(0);
      return;
    case 4:
    case 5:
      if (a & 1) sound_psg_write(static_cast<uint8_t>(v));
      return;
    default:
      return;
  }
}

[[gnu::noinline]] static void write8_decoded(uint32_t a, uint32_t v) {
  if (sram_window_write8(a, v)) return;
  switch (a >> 21) {
    case 0:
    case 1:
    case 2:
    case 3:
      return;
    case 4:
      lock_up(0);
      return;
    case 5:
      if (a < 0xA10000)
        z80_area_write8(a, v);
      else
        control_write8(a, v);
      return;
    case 6:
      vdp_write8(a, v);
      return;
    default:
      work_ram[(a & WORK_RAM_MASK) ^ 1] = static_cast<uint8_t>(v);
      return;
  }
}

void m68k_write8(uint32_t a, uint32_t v) {
  a &= 0xFFFFFF;
  v &= 0xFF;
  if (a >= 0xE00000) {
    work_ram[(a & WORK_RAM_MASK) ^ 1] = static_cast<uint8_t>(v);
    return;
  }
  write8_decoded(a, v);
}

static void z80_area_write16(uint32_t a, uint32_t v) {
  if (z80_busack) return;
  switch (a & 0x6000) {
    case 0x0000:
    case 0x2000:
      z80_ram[a & 0x1FFF] = static_cast<uint8_t>(v >> 8);
      return;
    case 0x4000:
      sound_fm_write(a & 3, static_cast<uint8_t>(v >> 8));
      return;
    default:
      // The word write decodes bits 8-14 only, so 0xA0E0xx and 0xA0FFxx
      // answer as well.
      if ((a & 0x7F00) == 0x6000)
        z80_bank_register_write((v >> 8) & 1);
      else if ((a & 0x7F00) == 0x7F00)
        lock_up(0);
      return;
  }
}

static void control_write16(uint32_t a, uint32_t v) {
  switch (control_rows[(a >> 8) & 0xFF]) {
    case ControlRow::IO:
      if (!io_address(a)) break;
      io_write(static_cast<int32_t>(io_reg_number(a)), static_cast<uint8_t>(v));
      return;
    case ControlRow::BUSREQ:
      z80_busreq_write((v >> 8) & 1);
      return;
    case ControlRow::RESET:
      z80_reset_write((v >> 8) & 1);
      return;
    case ControlRow::OPEN:
    case ControlRow::SRAM_CONTROL:
      return;
    case ControlRow::LOCK:
      break;
  }
  lock_up(0);
}

static void vdp_write16(uint32_t a, uint32_t v) {
  if (!vdp_port_address(a)) {
    lock_up(0);
    return;
  }
  switch ((a & 0x1C) >> 2) {
    case 0:
      vdp_data_write(static_cast<uint16_t>(v));
      return;
    case 1:
      vdp_ctrl_write(static_cast<uint16_t>(v));
      return;
    case 2:
    case 3:
      lock_up(0);
      return;
    case 4:
    case 5:
      sound_psg_write(static_cast<uint8_t>(v));
      return;
    default:
      return;
  }
}

[[gnu::noinline]] static void write16_decoded(uint32_t a, uint32_t v) {
  switch (a >> 21) {
    case 0:
    case 1:
    case 2:
    case 3:
      return;
    case 4:
      lock_up(0);
      return;
    case 5:
      if (a < 0xA10000)
        z80_area_write16(a, v);
      else
        control_write16(a, v);
      return;
    case 6:
      vdp_write16(a, v);
      return;
    default:
      buffer_store_word(work_ram, a & WORK_RAM_MASK, WORK_RAM_MASK, v);
      return;
  }
}

void m68k_write16(uint32_t a, uint32_t v) {
  a &= 0xFFFFFF;
  v &= 0xFFFF;
  if (a >= 0xE00000 && !(a & 1)) {
    const auto w = static_cast<uint16_t>(v);
    std::memcpy(work_ram + (a & WORK_RAM_MASK), &w, sizeof w);
    return;
  }
  write16_decoded(a, v);
}

void m68k_write32(uint32_t a, uint32_t v) {
  m68k_write16(a, v >> 16);
  m68k_write16((a + 2) & 0xFFFFFF, v & 0xFFFF);
}

// ---------------------------------------------------------------------------
// DMA source: plain memory only, never a lock-up or a device access.

uint32_t m68k_dma_read16(uint32_t a) {
  a &= 0xFFFFFF;
  if (a < 0x400000) return buffer_word(cart_rom, a, CART_MASK);
  if (a < 0x800000) return 0xFF00;
  if (a >= 0xA00000 && a < 0xA10000) {
    if (z80_busack == 0) return 0xFFFF;
  } else if (a >= 0xA10000 && a <= 0xA1001F) {
    return io_read(static_cast<int32_t>(io_reg_number(a))) * 0x0101u;
  }
  return buffer_word(work_ram, a & WORK_RAM_MASK, WORK_RAM_MASK);
}
