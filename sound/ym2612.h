// The YM2612 FM synthesiser: six channels of four operators (slots), a
// stereo pan per channel, eight connection algorithms with self-feedback on
// slot 1, channel 3's special frequency mode and the 8-bit DAC that takes
// channel 6's place. No LFO, no SSG-EG envelopes, no busy flag.
//
// Floating point builds the tables (once at creation, per chip at reset);
// register writes and rendering are 32-bit integer table arithmetic. The
// module holds an array of chips addressed by number; the console uses
// chip 0.
//
// Scales used throughout:
// - attenuation: one unit is 0.0234375 dB, an index step of the level table;
// - envelope count: 0 to 0x0FFFFFFF attack (count >> 16 indexes the attack
//   curve), 0x10000000 to 0x1FFFFFFF decay/sustain/release (attenuation
//   (count >> 16) - 4096); 0x1FFFFFFF with rate 0 is off;
// - phase count: 2^24 counts are one sine period (step = count / 8192).
#pragma once

#include <cstdint>

inline constexpr int32_t FM_CLOCK = 7670453;               // Hz, for 50 and 60 Hz cartridges alike
inline constexpr double FM_PRESCALER = 144.0;              // input clocks per chip sample
inline constexpr int32_t FM_ATTACK_RATE_DIVISOR = 399128;
inline constexpr int32_t FM_DECAY_RATE_DIVISOR = 5514396;
inline constexpr int32_t FM_SILENCE_ATTENUATION = 2900;    // slots above this attenuation are silent

inline constexpr int YM2612_LEVEL_TABLE_SIZE = 12460;      // two halves of 6230: positive, negated
inline constexpr int YM2612_LEVEL_HALF = 6230;
inline constexpr int YM2612_SINE_SIZE = 2048;              // sine steps per period
inline constexpr int YM2612_SINE_SILENT = 3328;            // level index whose amplitude is 0
inline constexpr int YM2612_ENV_CURVE_SIZE = 8192;         // attack curve, then the decay line
inline constexpr int YM2612_RATE_COUNT = 94;               // effective rates 0 to 93
inline constexpr int32_t YM2612_ENV_ATTACK_END = 0x10000000;
inline constexpr int32_t YM2612_ENV_OFF = 0x1FFFFFFF;
inline constexpr int32_t YM2612_ENV_OFF_END = 0x20000000;
inline constexpr uint8_t YM2612_TYPE = 28;                 // bit 3: key-on bit 2 selects 4-6, bit 2: pan registers

struct Ym2612Operator;

// What runs when a slot's envelope count reaches its phase end; which of
// the four is installed also names the slot's envelope phase.
using Ym2612PhaseEnd = void (*)(Ym2612Operator* op);

// Told (chip, timer 0 = A / 1 = B, count, timer_base) when a timer count is
// loaded or stopped.
using Ym2612TimerHandler = void (*)(int chip, int timer, int32_t count, double timer_base);
// Told (chip, new irq) when the interrupt flag changes.
using Ym2612IrqHandler = void (*)(int chip, int irq);

// One slot.
struct Ym2612Operator {
  const int32_t* detune;           // row of the chip's detune_table, by key code (32 entries)
  int32_t total_level;             // TL register in attenuation units, 0 to 4095
  uint8_t ks_shift;                // 3 - KS: key code >> ks_shift is the key scale
  const int32_t* attack_row;       // attack_rate_table + 2 * AR, or ym2612_zero_rates
  const int32_t* decay_row;        // decay_rate_table + 2 * DR, or ym2612_zero_rates
  const int32_t* sustain_row;      // decay_rate_table + 2 * SR, or ym2612_zero_rates
  int32_t sustain_level;           // envelope count where decay ends (ym2612_sl_table)
  const int32_t* release_row;      // decay_rate_table + 4 * RR + 2
  uint8_t ssg_eg;                  // register 0x90 low bits; stored only
  uint8_t key_scale;               // channel key code >> ks_shift, set when the channel is recomputed
  int32_t multiple;                // twice the frequency multiple (ym2612_mul_table)
  int32_t phase;                   // phase count, wraps
  int32_t phase_inc;               // phase counts per sample; -1 in slot 1 marks the channel stale
  Ym2612PhaseEnd env_phase_end;    // ym2612_eg_{attack,decay,sustain,release}_end
  int32_t env_count;               // envelope count
  int32_t env_end;                 // count at which the current phase ends
  int32_t env_rate;                // count added per sample in the current phase
  int32_t attack_rate;             // the rows above at key_scale
  int32_t decay_rate;
  int32_t sustain_rate;
  int32_t release_rate;
  int32_t total_level_active;      // the total level the output uses (CSM keeps the old one)
};

// One channel. op[] is in register order: slot 1, slot 3, slot 2, slot 4
// (register offsets +0, +4, +8, +12).
struct Ym2612Channel {
  Ym2612Operator op[4];
  uint8_t pan;                     // bit 1 left, bit 0 right
  uint8_t algorithm;               // 0 to 7
  uint8_t feedback_shift;          // 0 no feedback, else 9 - FB
  int32_t fb_out;                  // slot 1's last output
  int32_t fb_prev_out;             // slot 1's output before that
  int32_t* route[4];               // by slot 1, 2, 3, 4: a later slot's input, an output accumulator, or null
  int32_t freq_inc;                // fnum_inc[fnum] >> (7 - block)
  uint8_t block_fnum;              // latched 0xA4-0xA6: block bits 5-3, F-number bits 10-8 in 2-0
  uint8_t key_code;                // 0 to 31
};

struct Ym2612Chip {
  uint8_t type;                    // YM2612_TYPE
  uint8_t index;                   // chip number
  int32_t clock;                   // input clock, Hz
  int32_t rate;                    // output rate, Hz
  double freqbase;                 // (clock / rate) / 144; 0 for rate 0
  double timer_base;               // 1 / (clock / 144); handed to the timer handler only
  uint8_t address;                 // part 0 address latch
  uint8_t irq;                     // 1 while status & irq_mask
  uint8_t irq_mask;                // 3 after reset
  uint8_t status;                  // bit 0 timer A overflowed, bit 1 timer B
  int32_t mode;                    // register 0x27
  int32_t timer_a;                 // 10-bit timer A value
  int32_t timer_a_count;
  uint8_t timer_b;
  int32_t timer_b_count;
  int32_t detune_table[8][32];     // rows 4-7 are rows 0-3 negated
  int32_t attack_rate_table[YM2612_RATE_COUNT];  // attack count per sample by effective rate
  int32_t decay_rate_table[YM2612_RATE_COUNT];   // decay/sustain/release count per sample
  Ym2612TimerHandler timer_handler;
  Ym2612IrqHandler irq_handler;
  uint8_t timer_reload;            // 1: a cleared load bit stops a timer, an overflow reloads it
  int32_t ch3_freq_inc[3];         // channel 3 special increments from 0xA8, 0xA9, 0xAA
  uint8_t ch3_block_fnum[3];       // latched 0xAC, 0xAD, 0xAE
  uint8_t ch3_key_code[3];         // from 0xA8, 0xA9, 0xAA
  uint32_t fnum_inc[2048];         // base phase increment by F-number at block 7
  Ym2612Channel channels[6];
  int32_t address_hi;              // part 1 address latch
  int32_t dac_enabled;             // register 0x2B bit 7 (0 or 0x80)
  int32_t dac_value;               // DAC sample in output units: (data - 128) << 19
};

// Constant tables.
extern const uint8_t ym2612_detune_source[4][32];
extern const int32_t ym2612_sl_table[16];
extern const int32_t ym2612_mul_table[16];
extern const int32_t ym2612_zero_rates[32];
extern const uint8_t ym2612_keycode_table[16];

// Tables built once by ym2612_init and shared by all chips.
extern int32_t* ym2612_level_table;                       // YM2612_LEVEL_TABLE_SIZE entries
extern int32_t ym2612_sine_table[YM2612_SINE_SIZE];       // level-table start index per sine step
extern int32_t ym2612_env_curve[YM2612_ENV_CURVE_SIZE];   // attenuation by envelope count >> 16

// The targets of the channels' routes: out_acc by pan (1 right, 2 left,
// 3 both, 0 neither), op_in the phase inputs of slots 1-4. The block
// renderer keeps the sums in locals; ym2612_calc_channel, its one-sample
// reference, adds through the routes into these.
extern int32_t ym2612_out_acc[4];
extern int32_t ym2612_op_in[4];

extern Ym2612Chip* ym2612_chips;   // null until ym2612_init
extern int ym2612_chip_count;

// Creates `count` chips and the global tables, each chip reset. 0 on
// success; -1 when chips already exist or memory runs out (no chip then).
int ym2612_init(int count, int32_t clock, int32_t rate, Ym2612TimerHandler timer_handler,
                Ym2612IrqHandler irq_handler);
// Frees the chips and the level table.
void ym2612_shutdown();
// Power-on register state; keeps dac_value, the address latches, the slots'
// phases and key scales and the feedback memory.
void ym2612_reset(int chip);
// One write to port 0-3 (taken modulo 4; data modulo 256): 0/2 latch the
// part 0/1 address, 1/3 write its data. Returns the chip's irq flag.
int ym2612_write(int chip, uint32_t port, uint32_t data);
// Renders n stereo samples into buffers[0][0..n-1] (left) and
// buffers[1][0..n-1] (right). n <= 0 writes nothing but still brings
// changed channels up to date.
void ym2612_update(int chip, int16_t* const* buffers, int32_t n);
// The chip's own timer status, whatever the port.
int ym2612_read_status(int chip, uint32_t port);
// The chip's own overflow of timer 0 (A) or 1 (B): sets the status bit when
// enabled, reloads the count, keys channel 3 on in CSM mode. Returns irq.
// Nothing in the console drives the chip's timers; the system models them.
int ym2612_timer_over(int chip, int timer);
// CSM key-on: every slot takes its latest total level, and released slots
// key on.
void ym2612_csm_key_on(Ym2612Channel* channel);
