// The I/O chip's sixteen registers and the three-button pad on port A.
//
// A controller port's data register holds what the program wrote, masked by
// its control register (a control bit set makes that data bit an output).
// A port with a device reads bit 7 as stored and bits 0-6 from the device;
// a port without one reads its inputs as 1. The pad multiplexes its eight
// buttons onto six lines by the TH line (data bit 6), active low.
#include "machine/io.h"

#include "machine/machine.h"

uint8_t io_reg[IO_REG_COUNT];

// Port C's serial transmit register resets to 0xFB, not 0xFF.
const uint8_t io_reg_defaults[IO_REG_COUNT] = {
    0xA0, 0x7F, 0x7F, 0x7F,  // version, port A/B/C data
    0x00, 0x00, 0x00,        // port A/B/C control
    0xFF, 0x00, 0x00,        // port A serial transmit, receive, control
    0xFF, 0x00, 0x00,        // port B
    0xFB, 0x00, 0x00,        // port C
};

IoPortHooks io_port_hooks[3];
int32_t pad_th_level = 0;

// What a write to each register does.
enum class IoWrite : uint8_t { IGNORE, PORT_DATA, STORE, SERIAL_CONTROL };
static constexpr IoWrite io_write_kind[IO_REG_COUNT] = {
    IoWrite::IGNORE,                                                  // 0 version
    IoWrite::PORT_DATA, IoWrite::PORT_DATA, IoWrite::PORT_DATA,       // 1-3 data
    IoWrite::STORE, IoWrite::STORE, IoWrite::STORE,                   // 4-6 control
    IoWrite::STORE, IoWrite::IGNORE, IoWrite::SERIAL_CONTROL,         // 7-9 port A serial
    IoWrite::STORE, IoWrite::IGNORE, IoWrite::SERIAL_CONTROL,         // 10-12 port B serial
    IoWrite::STORE, IoWrite::IGNORE, IoWrite::SERIAL_CONTROL,         // 13-15 port C serial
};

void io_reset() {
  for (int32_t n = 0; n < IO_REG_COUNT; ++n) io_reg[n] = io_reg_defaults[n];
  io_port_hooks[0] = {pad_write, pad_read};
  io_port_hooks[1] = {nullptr, nullptr};
  io_port_hooks[2] = {nullptr, nullptr};
}

// The header's first region letter, the 68000 byte at 0x1F0 (cart_rom holds
// host-order words by now).
static uint8_t version_byte() {
  switch (cart_rom[0x1F0 ^ 1]) {
    case 'J':
      return VERSION_DOMESTIC_NTSC;
    case 'A':
    case 'B':
    case 'E':
      return VERSION_OVERSEAS_PAL;
    default:
      return VERSION_OVERSEAS_NTSC;
  }
}

uint8_t io_read(int32_t reg) {
  reg &= IO_REG_COUNT - 1;
  if (reg == 0) return version_byte();
  if (reg <= 3) {
    const IoPortHooks& hooks = io_port_hooks[reg - 1];
    if (hooks.on_read != nullptr) return static_cast<uint8_t>((io_reg[reg] & 0x80) | hooks.on_read(reg));
    return static_cast<uint8_t>(io_reg[reg] | (~io_reg[reg + 3] & 0x7F));
  }
  return io_reg[reg];
}

void io_write(int32_t reg, uint8_t value) {
  reg &= IO_REG_COUNT - 1;
  switch (io_write_kind[reg]) {
    case IoWrite::IGNORE:
      return;
    case IoWrite::PORT_DATA: {
      io_reg[reg] = static_cast<uint8_t>(value & (io_reg[reg + 3] | 0x80));
      const IoPortHooks& hooks = io_port_hooks[reg - 1];
      if (hooks.on_write != nullptr) hooks.on_write(io_reg[reg]);
      return;
    }
    case IoWrite::STORE:
      io_reg[reg] = value;
      return;
    case IoWrite::SERIAL_CONTROL:
      io_reg[reg] = static_cast<uint8_t>(value & 0xF8);
      return;
  }
}

void pad_write(uint8_t value) { pad_th_level = value & 0x40; }

// Line bits of the pad: 1 = released (active low).
//
//   bit    6    5      4   3      2     1     0
//   TH=1   1    C      B   Right  Left  Down  Up
//   TH=0   0    Start  A   0      0     Down  Up
uint8_t pad_read(int32_t /*reg*/) {
  const uint32_t in = pad_input;
  uint32_t pressed = 0;
  if (in & INPUT_UP) pressed |= 0x01;
  if (in & INPUT_DOWN) pressed |= 0x02;
  if (pad_th_level) {
    if (in & INPUT_LEFT) pressed |= 0x04;
    if (in & INPUT_RIGHT) pressed |= 0x08;
    if (in & INPUT_B) pressed |= 0x10;
    if (in & INPUT_C) pressed |= 0x20;
    return static_cast<uint8_t>(0x7F & ~pressed);
  }
  if (in & INPUT_A) pressed |= 0x10;
  if (in & INPUT_START) pressed |= 0x20;
  return static_cast<uint8_t>(0x33 & ~pressed);
}
