// The machine core: the console's memories, the cartridge and its battery RAM,
// the pad word, and the state that the other subsystems share with the core.
//
// The cartridge image, work RAM and battery RAM are kept as 16-bit words in
// host byte order, so the 68000's byte at address a lies at offset a ^ 1.
// Z80 RAM is kept in plain byte order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/rom_load.h"


inline constexpr std::size_t CART_ROM_SIZE = 0x400000;  // 4 MB cartridge window
inline constexpr std::size_t WORK_RAM_SIZE = 0x10000;   // 64 KB
inline constexpr std::size_t Z80_RAM_SIZE = 0x2000;     // 8 KB

extern uint8_t cart_rom[CART_ROM_SIZE];
extern uint8_t work_ram[WORK_RAM_SIZE];
extern uint8_t z80_ram[Z80_RAM_SIZE];

// Battery RAM, declared by the cartridge header (set by rom_load). sram_data
// is null and sram_size 0 when the cartridge has none; otherwise the buffer
// holds sram_size bytes as host-order words starting at 68000 address
// sram_start.
extern uint8_t* sram_data;
extern uint32_t sram_start;
extern uint32_t sram_size;
extern int32_t sram_enabled;        // control byte bit 0 (0xA130F1)
extern int32_t sram_write_protect;  // control byte bit 1

// Number of image bytes rom_load placed in cart_rom (at most 4 MB).
extern uint32_t rom_size;

// 50 or 60: the frame rate the header's region implies.
extern uint8_t vdp_rate;

// The line the frame step is working on, 0 to 261 (read by the HV counter).
extern int32_t v_counter;

// 1 while the machine runs; a lock-up access clears it.
extern int32_t system_running;

// The pad's button word, written by the front-end, read by the I/O chip.
extern uint32_t pad_input;
inline constexpr uint32_t INPUT_UP = 0x01;
inline constexpr uint32_t INPUT_DOWN = 0x02;
inline constexpr uint32_t INPUT_RIGHT = 0x04;
inline constexpr uint32_t INPUT_LEFT = 0x08;
inline constexpr uint32_t INPUT_A = 0x10;
inline constexpr uint32_t INPUT_B = 0x20;
inline constexpr uint32_t INPUT_C = 0x40;
inline constexpr uint32_t INPUT_START = 0x80;
inline constexpr uint32_t INPUT_MODE = 0x800;

// The chosen cartridge path without its extension; the per-game files are
// this name followed by ".cfg", ".srm" or ".gs" and a slot digit.
inline constexpr std::size_t ROM_BASENAME_SIZE = 4096;
extern char rom_basename[ROM_BASENAME_SIZE];

// printf-style diagnostics. The memory maps hand their reports to it; it
// prints nothing.
void debug_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The machine core's modules.
#include "machine/cpu_adapters.h"
#include "machine/io.h"
#include "machine/memory_map.h"
#include "machine/system.h"
#include "machine/z80_control.h"
