// Storage for the machine's memories and the state it shares with the
// front-end, the video and sound subsystems and the saves.
#include "machine/machine.h"

alignas(4) uint8_t cart_rom[CART_ROM_SIZE];
alignas(4) uint8_t work_ram[WORK_RAM_SIZE];
alignas(4) uint8_t z80_ram[Z80_RAM_SIZE];

uint8_t* sram_data = nullptr;
uint32_t sram_start = 0;
uint32_t sram_size = 0;
int32_t sram_enabled = 0;
int32_t sram_write_protect = 0;

uint32_t rom_size = 0;
uint8_t vdp_rate = 60;
int32_t system_running = 0;
int32_t v_counter = 0;
uint32_t pad_input = 0;
char rom_basename[ROM_BASENAME_SIZE];

void debug_log(const char* /*format*/, ...) {}
