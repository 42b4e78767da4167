// A flat 64 KB memory and an I/O log behind the Z80 engines' bus handlers
// (z80_read8 and friends) and behind a DrZ80Context's callbacks, for the
// engine tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/z80/z80_engines.h"

struct PortAccess {
  uint16_t port;
  uint8_t value;
  bool write;
  bool operator==(const PortAccess&) const = default;
};

extern uint8_t flat_mem[0x10000];
extern std::vector<uint16_t> flat_writes;       // addresses written through a handler
extern std::vector<uint16_t> flat_callback_reads;  // addresses read through a handler
extern std::vector<PortAccess> flat_ports;      // every port access, in order
extern std::vector<uint8_t> flat_port_answers;  // answers for port reads, in order
extern uint8_t flat_port_default;               // answer when none is left
extern void (*flat_write_hook)(uint16_t address, uint8_t value);  // called after a write

// Clears the memory, the logs and the hook.
void flat_bus_clear();

// A DrZ80Context whose direct area is the first 8 KB of flat_mem and whose
// callbacks reach the same memory and log.
void flat_drz80_setup(DrZ80Context& ctx);
// Sets the context's PC and SP as the machine's rebase functions do.
void flat_drz80_set_pc_sp(DrZ80Context& ctx, uint16_t pc, uint16_t sp);
uint16_t flat_drz80_pc(const DrZ80Context& ctx);
uint16_t flat_drz80_sp(const DrZ80Context& ctx);
