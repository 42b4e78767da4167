// The sound chips' ports as both processors' memory maps see them, and the
// program's own model of the FM chip's timers A and B.
//
// The FM chip is never asked for its status: games poll the timer flags, so
// the timers are counted here per scan line and the status read answers from
// them, sound on or off. Every write is also kept in a register shadow for the
// save states. Before a write reaches a chip, that chip is rendered up to the
// current line's sample position, so the write takes effect at that sample.
#include "sound/sound.h"

#include "sound/sn76489.h"
#include "sound/ym2612.h"

FmTimer fm_timers[2];
uint8_t fm_status;
uint8_t fm_regs[2][256];

// A register no write has reached since the chip's reset holds what the
// reset gave it: 0, but 0xC0 (both speakers) in the pan registers 0xB4-0xB6
// of both parts. A state saved before a game sets a pan so brings that
// channel back to the chip's own pan when the shadow is replayed, not to
// silence.
static void fm_regs_reset() {
  for (auto& part : fm_regs) {
    for (uint8_t& reg : part) reg = 0;
    for (int reg = 0xB4; reg <= 0xB6; ++reg) part[reg] = 0xC0;
  }
}
[[maybe_unused]] static const bool fm_regs_start_as_reset = (fm_regs_reset(), true);
uint8_t fm_addr_latch[2];
int32_t fm_timer_a_periods[1024];
int32_t fm_timer_b_periods[256];

void sound_init_timer_tables() {
  // The products are exact in either precision; truncation toward zero.
  const double mhz = static_cast<double>(FM_TIMER_CLOCK_MHZ);
  for (int n = 0; n < 1024; ++n)
    fm_timer_a_periods[n] = static_cast<int32_t>((1024 - n) * 72 / mhz);
  for (int n = 0; n < 256; ++n)
    fm_timer_b_periods[n] = static_cast<int32_t>((256 - n) * 1152 / mhz);
}

// Register writes of part 0 that act on the timer model at once.
static void timer_register_write(uint8_t reg, uint8_t data) {
  FmTimer& a = fm_timers[0];
  FmTimer& b = fm_timers[1];
  switch (reg) {
    case 0x24:  // timer A, high eight bits
      a.value = ((data << 2) | (a.value & 3)) & 0x3FF;
      a.period_us = fm_timer_a_periods[a.value];
      break;
    case 0x25:  // timer A, low two bits
      a.value = (a.value & 0x3FC) | (data & 3);
      a.period_us = fm_timer_a_periods[a.value];
      break;
    case 0x26:  // timer B; a running B overflows on the next line
      b.value = data;
      b.period_us = fm_timer_b_periods[data];
      b.count_us = b.period_us;
      break;
    case 0x27:  // load, enable and reset bits
      a.running = data & 1;
      b.running = (data >> 1) & 1;
      a.flag_enable = (data >> 2) & 1;
      b.flag_enable = (data >> 3) & 1;
      if (data & 1) a.count_us = 0;
      if (data & 2) b.count_us = 0;
      if (data & 0x10) fm_status &= ~1u;
      if (data & 0x20) fm_status &= ~2u;
      break;
    default:
      break;
  }
}

// Renders the FM chip up to the line's target. One pending sample is left
// for later: it is rendered with the new register value.
static void fm_catch_up() {
  SoundState& s = sound_state;
  int32_t pending = s.fm_target - s.fm_pos;
  if (pending > 1) {
    int16_t* buffers[2] = {s.fm_left + s.fm_pos, s.fm_right + s.fm_pos};
    ym2612_update(0, buffers, pending);
    s.fm_pos = s.fm_target;
  }
}

static void psg_catch_up() {
  SoundState& s = sound_state;
  int32_t pending = s.psg_target - s.psg_pos;
  if (pending > 1) {
    sn76489_update(0, s.psg_buf + s.psg_pos, pending);
    s.psg_pos = s.psg_target;
  }
}

void sound_fm_write(uint32_t port, uint8_t data) {
  port &= 3;
  const int part = (port >> 1) & 1;
  if ((port & 1) == 0) {
    fm_addr_latch[part] = data;
  } else {
    uint8_t reg = fm_addr_latch[part];
    fm_regs[part][reg] = data;
    if (part == 0) timer_register_write(reg, data);
  }
  if (sound_state.enabled) {
    fm_catch_up();
    ym2612_write(0, static_cast<int>(port), data);
  }
}

uint8_t sound_fm_read(uint32_t /*port*/) { return fm_status; }

void sound_psg_write(uint8_t data) {
  if (!sound_state.enabled) return;
  psg_catch_up();
  sn76489_write(0, data);
}

void sound_fm_timers_tick() {
  for (int t = 0; t < 2; ++t) {
    FmTimer& timer = fm_timers[t];
    if (!timer.running) continue;
    timer.count_us += FM_TIMER_TICK_US;
    if (timer.count_us > timer.period_us) {
      // One-shot: stays stopped until the next load through 0x27.
      timer.count_us = 0;
      timer.running = 0;
      if (timer.flag_enable) fm_status |= static_cast<uint8_t>(1u << t);
    }
  }
}

void sound_fm_reset() {
  if (!sound_state.enabled) return;
  ym2612_reset(0);
  fm_regs_reset();
}
