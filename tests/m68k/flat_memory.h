// A flat 16 MB memory behind the 68000 bus handlers, for the engine tests.
//
// Bytes are held as host-order 16-bit words (68000 byte a at offset a ^ 1),
// the layout the machine uses for its buffers, so the Cyclone face can fetch
// instruction words straight from it. Every written byte address is logged,
// and a test can hook writes and interrupt acknowledges.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/m68k/m68k_engines.h"

constexpr uint32_t FLAT_SIZE = 0x1000000;

extern uint8_t flat_mem[FLAT_SIZE];
extern std::vector<uint32_t> flat_writes;     // byte addresses written, in order
extern std::vector<int32_t> flat_acks;        // levels acknowledged, in order
extern void (*flat_write_hook)(uint32_t address, uint32_t value, int size);
extern int32_t flat_ack_answer;               // what m68k_irq_ack returns (-1: autovector)

uint8_t flat_peek8(uint32_t address);
void flat_poke8(uint32_t address, uint8_t value);
void flat_poke16(uint32_t address, uint16_t value);
void flat_poke32(uint32_t address, uint32_t value);
uint32_t flat_peek16(uint32_t address);
uint32_t flat_peek32(uint32_t address);

// Points a CycloneContext's callbacks at the flat memory, with the whole
// memory as one code region (rebase_pc keeps code_base at the buffer).
void flat_cyclone_setup(CycloneContext* ctx);
