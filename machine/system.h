// The frame scheduler and the machine's life cycle: init, reset, one frame
// of 262 scan lines, shutdown.
#pragma once

#include <cstdint>

inline constexpr int32_t LINES_PER_FRAME = 262;
inline constexpr int32_t M68K_CYCLES_PER_LINE = 487;
inline constexpr int32_t Z80_CYCLES_PER_LINE = 228;
inline constexpr int32_t VINT_DELAY_CYCLES = 16;

// Returns 1, or 0 when the renderer's tables could not be allocated: the
// machine then stays halted (system_running 0, also after system_reset) and
// every frame returns 0 at once.
int32_t system_init();
void system_reset();
// Runs one frame; skip != 0 runs it without drawing. Returns system_running.
uint8_t system_run_frame(int32_t skip);
void system_shutdown();

void machine_init();
void machine_reset();
void machine_debug_dump();
