// The two processors' views of the console bus. The 68000 handlers
// (m68k_read8 ... m68k_write32, declared with the engine contract) and the
// Z80 handlers (z80_read8, z80_write8, the port handlers) are declared in
// the engine headers; this header adds the constants, the battery-RAM window
// in front of the 68000 byte handlers and the Z80 map's sub-decoders.
#pragma once

#include <cstdint>

#include "platform/m68k/m68k_engines.h"
#include "platform/z80/z80_engines.h"

inline constexpr uint16_t OPEN_BUS_LOW = 0x4E00;    // unmapped reads below 0xC00000
inline constexpr uint16_t OPEN_BUS_HIGH = 0x4E71;   // unmapped reads from 0xC00000
inline constexpr uint16_t VDP_ODD_WORD_READ = 0xA5A5;
inline constexpr uint32_t SRAM_CONTROL_ADDR = 0xA130F1;

// Battery-RAM window, tried before the 68000 byte handlers decode anything.
// Returns 1 when the access was served by battery RAM.
int32_t sram_window_read8(uint32_t address, uint32_t* value);
int32_t sram_window_write8(uint32_t address, uint32_t value);

// Z80 map pieces: the VDP window at 0x7F00-0x7FFF and the bank window
// (given the 68000 address b).
uint32_t z80_vdp_read(uint32_t address);
void z80_vdp_write(uint32_t address, uint32_t value);
uint32_t z80_bank_read(uint32_t b);
void z80_bank_write(uint32_t b, uint32_t value);

// DrZ80 callbacks.
uint32_t drz80_read8(uint32_t address);
uint32_t drz80_read16(uint32_t address);
void drz80_write8(uint32_t value, uint32_t address);
void drz80_write16(uint32_t value, uint32_t address);
uint32_t drz80_port_in(uint32_t port);
void drz80_port_out(uint32_t port, uint32_t value);
uintptr_t drz80_rebase_pc(uint32_t pc);
uintptr_t drz80_rebase_sp(uint32_t sp);
