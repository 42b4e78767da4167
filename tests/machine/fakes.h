// Recording fakes of everything the machine core calls outside itself: the
// VDP and renderer, the sound chips and audio path, and both faces of each
// CPU engine. Every call is appended to fake_events with the line the frame
// step was on; a few hooks let a test script what an engine run does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class Ev {
  M68K_RUN,       // either 68000 face ran: arg = budget
  M68K_IRQ,       // the 68000's level was raised (either face): arg = level
  Z80_RUN,        // either Z80 face ran: arg = cycles
  Z80_IRQ,        // Z80 interrupt line (either face): arg = state
  Z80_RESET,      // the MAME core was reset
  Z80_END_SLICE,  // arg 0 MAME, 1 DrZ80
  RENDER_LINE,
  PARSE_SPRITES,
  FM_TICK,
  FRAME_MIX,
  FM_RESET,
  VDP_DATA_R,
  VDP_CTRL_R,
  VDP_HV_R,
  VDP_DATA_W,
  VDP_CTRL_W,
  VDP_TEST_W,
  FM_R,
  FM_W,   // arg = port, arg2 = byte
  PSG_W,
};

struct Event {
  Ev kind;
  int32_t arg;
  int32_t arg2;
  int32_t line;
  bool operator==(const Event& o) const { return kind == o.kind && arg == o.arg && arg2 == o.arg2; }
};

extern std::vector<Event> fake_events;

// Values the fake VDP and FM chip answer.
inline constexpr uint16_t FAKE_VDP_DATA = 0x1234;
inline constexpr uint16_t FAKE_VDP_STATUS = 0x3608;
inline constexpr uint16_t FAKE_VDP_HV = 0x5678;
inline constexpr uint8_t FAKE_FM_STATUS = 0x81;

// Scripted engine behaviour, called inside the fake runs (null: nothing).
// The 68000 hook gets the budget and returns the overshoot Cyclone reports.
extern std::function<int32_t(int32_t budget)> fake_m68k_run_hook;
extern std::function<void(int32_t cycles)> fake_z80_run_hook;
// MAME face: when set, an assertion of the interrupt line is accepted at
// once, inside mamez80_set_irq_line (as with IFF1 set).
extern bool fake_mame_accepts_irq;
// What render_init answers (1: tables built, 0: allocation failed).
extern int32_t fake_render_init_result;

// Clears the record and the hooks and resets the fakes' view of the levels.
void fake_clear();
// Records what the Cyclone and DrZ80 request fields changed to since the
// last event.
void fake_sync();
// Events of one kind, in order.
std::vector<Event> fake_filter(Ev kind);
std::string fake_describe(const std::vector<Event>& events);
