// The FM synthesiser's tables, creation and reset.
//
// The global tables (level, sine, envelope curve) depend on nothing and are
// built once; the detune, rate and F-number tables depend on the ratio of
// the chip's clock to the output rate and are rebuilt at every reset. Every
// floating-point formula keeps the operation order written here and
// truncates toward zero at the end, so each entry is reproducible.
//
// Register writes are in ym2612_write.cpp, sample generation in
// ym2612_render.cpp.
#include <algorithm>
#include <cmath>
#include <new>

#include "sound/ym2612_internal.h"

// The chip's published detune table, by detune 0-3 and key code 0-31.
const uint8_t ym2612_detune_source[4][32] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
     2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5,
     5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7,
     8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

// Envelope count at which decay ends, by sustain level. Level 15 is pushed
// to the bottom of the decay line (93 dB) as on the chip.
const int32_t ym2612_sl_table[16] = {
    0x10000000, 0x10800000, 0x11000000, 0x11800000, 0x12000000, 0x12800000, 0x13000000, 0x13800000,
    0x14000000, 0x14800000, 0x15000000, 0x15800000, 0x16000000, 0x16800000, 0x17000000, 0x1F800000,
};

// Twice the frequency multiple; multiple 0 is one half.
const int32_t ym2612_mul_table[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};

// The rate row of a rate register holding 0: no movement at any key scale.
const int32_t ym2612_zero_rates[32] = {};

// Low two key-code bits by F-number bits 10-7.
const uint8_t ym2612_keycode_table[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};

int32_t* ym2612_level_table = nullptr;
int32_t ym2612_sine_table[YM2612_SINE_SIZE];
int32_t ym2612_env_curve[YM2612_ENV_CURVE_SIZE];

Ym2612Chip* ym2612_chips = nullptr;
int ym2612_chip_count = 0;

static constexpr double TWO_PI = 6.283185307179586;
static constexpr double ATTENUATION_STEP_DB = 0.0234375;

int ym2612_init_tables() {
  ym2612_level_table = new (std::nothrow) int32_t[YM2612_LEVEL_TABLE_SIZE];
  if (ym2612_level_table == nullptr) return 0;

  for (int i = 0; i < YM2612_LEVEL_HALF; i++) {
    int32_t v = 0;
    if (i < YM2612_SINE_SILENT) {
      v = static_cast<int32_t>(67108863.0 / std::pow(10.0, (i * ATTENUATION_STEP_DB) / 20.0));
    }
    ym2612_level_table[i] = v;
    ym2612_level_table[YM2612_LEVEL_HALF + i] = -v;
  }

  // Each quarter period mirrors the first; the second half period points at
  // the negated half of the level table.
  for (int j = 1; j <= 512; j++) {
    double s = std::sin((j * TWO_PI) * 0.00048828125);
    int32_t v = static_cast<int32_t>((std::log10(1.0 / s) * 20.0) / ATTENUATION_STEP_DB);
    v = std::min(v, YM2612_SINE_SILENT);
    ym2612_sine_table[j] = v;
    ym2612_sine_table[1024 - j] = v;
    ym2612_sine_table[1024 + j] = YM2612_LEVEL_HALF + v;
    ym2612_sine_table[2048 - j] = YM2612_LEVEL_HALF + v;
  }
  ym2612_sine_table[1024] = YM2612_SINE_SILENT;
  ym2612_sine_table[0] = YM2612_SINE_SILENT;

  for (int k = 0; k < 4096; k++) {
    ym2612_env_curve[k] = static_cast<int32_t>(std::pow((4095 - k) * 0.000244140625, 8.0) * 4096.0);
    ym2612_env_curve[4096 + k] = k;
  }
  return 1;
}

void ym2612_init_timetables(Ym2612Chip* chip, const uint8_t (*detune_source)[32],
                            int32_t attack_divisor, int32_t decay_divisor) {
  for (int d = 0; d < 4; d++) {
    for (int k = 0; k < 32; k++) {
      double x = (static_cast<double>(detune_source[d][k]) * chip->freqbase) * 8.0;
      chip->detune_table[d][k] = static_cast<int32_t>(x);
      chip->detune_table[d + 4][k] = static_cast<int32_t>(-x);
    }
  }

  for (int r = 0; r < 4; r++) {
    chip->attack_rate_table[r] = 0;
    chip->decay_rate_table[r] = 0;
  }
  for (int r = 4; r < 64; r++) {
    double x = chip->freqbase;
    if (r <= 59) x *= 1.0 + (r & 3) * 0.25;
    x *= static_cast<double>(1 << ((r >> 2) - 1));
    x *= 268435456.0;
    chip->attack_rate_table[r] = static_cast<int32_t>(x / static_cast<double>(attack_divisor));
    chip->decay_rate_table[r] = static_cast<int32_t>(x / static_cast<double>(decay_divisor));
  }
  chip->attack_rate_table[62] = YM2612_ENV_ATTACK_END;
  chip->attack_rate_table[63] = YM2612_ENV_ATTACK_END;
  // Twice a 5-bit rate plus the key scale can exceed 63.
  for (int r = 64; r < YM2612_RATE_COUNT; r++) {
    chip->attack_rate_table[r] = chip->attack_rate_table[63];
    chip->decay_rate_table[r] = chip->decay_rate_table[63];
  }
}

void ym2612_irq_follow(Ym2612Chip* chip) {
  uint8_t irq = (chip->status & chip->irq_mask) != 0 ? 1 : 0;
  if (irq == chip->irq) return;
  chip->irq = irq;
  if (chip->irq_handler != nullptr) chip->irq_handler(chip->index, irq);
}

int ym2612_init(int count, int32_t clock, int32_t rate, Ym2612TimerHandler timer_handler,
                Ym2612IrqHandler irq_handler) {
  if (ym2612_chips != nullptr) return -1;
  ym2612_update_cache_clear();
  ym2612_chip_count = count;
  if (count > 0) ym2612_chips = new (std::nothrow) Ym2612Chip[count]();
  if (ym2612_chips == nullptr) {
    ym2612_chip_count = 0;
    return -1;
  }
  if (ym2612_init_tables() == 0) {
    delete[] ym2612_chips;
    ym2612_chips = nullptr;
    ym2612_chip_count = 0;
    return -1;
  }
  for (int i = 0; i < count; i++) {
    Ym2612Chip& c = ym2612_chips[i];
    c.index = static_cast<uint8_t>(i);
    c.type = YM2612_TYPE;
    c.timer_reload = 1;
    c.timer_handler = timer_handler;
    c.irq_handler = irq_handler;
    c.clock = clock;
    c.rate = rate;
    ym2612_reset(i);
  }
  return 0;
}

void ym2612_shutdown() {
  if (ym2612_chips == nullptr) return;
  delete[] ym2612_level_table;
  ym2612_level_table = nullptr;
  delete[] ym2612_chips;
  ym2612_chips = nullptr;
  ym2612_chip_count = 0;
  ym2612_update_cache_clear();
}

void ym2612_reset(int index) {
  Ym2612Chip* chip = &ym2612_chips[index];

  chip->freqbase = chip->rate != 0
                       ? (static_cast<double>(chip->clock) / static_cast<double>(chip->rate)) / FM_PRESCALER
                       : 0.0;
  chip->timer_base = 1.0 / (static_cast<double>(chip->clock) / FM_PRESCALER);
  ym2612_init_timetables(chip, ym2612_detune_source, FM_ATTACK_RATE_DIVISOR, FM_DECAY_RATE_DIVISOR);
  for (int i = 0; i < 2048; i++) {
    chip->fnum_inc[i] =
        static_cast<uint32_t>((((static_cast<double>(i) * chip->freqbase) * 8.0) * 128.0) * 0.5);
  }

  chip->irq_mask = 3;
  ym2612_irq_follow(chip);
  ym2612_set_timer_mode(chip, chip->index, 0x30);
  chip->mode = 0;
  chip->status = 0;
  ym2612_irq_follow(chip);
  chip->timer_a = 0;
  chip->timer_a_count = 0;
  chip->timer_b = 0;
  chip->timer_b_count = 0;

  for (Ym2612Channel& ch : chip->channels) {
    ch.freq_inc = 0;
    ch.pan = 3;
    for (Ym2612Operator& op : ch.op) {
      op.ssg_eg = 0;
      op.env_phase_end = ym2612_eg_release_end;
      op.env_count = YM2612_ENV_OFF;
      op.env_end = YM2612_ENV_OFF_END;
      op.env_rate = 0;
    }
  }

  for (int a = 0xB6; a >= 0xB4; a--) {
    ym2612_write_reg(chip, a, 0xC0);
    ym2612_write_reg(chip, a + 0x100, 0xC0);
  }
  for (int a = 0xB2; a >= 0x30; a--) {
    ym2612_write_reg(chip, a, 0);
    ym2612_write_reg(chip, a + 0x100, 0);
  }

  chip->dac_enabled = 0;
  ym2612_update_cache_clear();
}

int ym2612_read_status(int chip, uint32_t) { return ym2612_chips[chip].status; }
