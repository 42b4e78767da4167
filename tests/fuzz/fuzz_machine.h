// The machine the fuzz targets and their seed generator run: the demo
// cartridge when QVL_DEMO_CART names it (else an empty cartridge), a frame
// surface, sound at a low rate with a published audio block, and all four
// CPU engines set up so a state can be loaded under any pair of them.
#pragma once

#include <cstdint>

// Brings the machine up once; rom_basename points into a scratch directory
// that is removed when the process exits.
void fuzz_machine_init();
// Resets the machine under the given engines, as after a fresh start.
void fuzz_machine_reset(uint8_t cyclone, uint8_t drz80);
// Runs one drawn frame.
void fuzz_machine_frame();
