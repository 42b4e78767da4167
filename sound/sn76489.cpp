// The SN76489 PSG. Each output sample is the time-weighted sum of the four
// channels' square waves over the whole sample: per channel we count how many
// of the sample's 65536 sub-steps the output bit was high, so tones above
// half the output rate average out instead of aliasing.
#include "sound/sn76489.h"

Sn76489Chip sn76489_chips[SN76489_MAX_CHIPS];

static constexpr uint32_t NOISE_FB_WHITE = 0x12000;
static constexpr uint32_t NOISE_FB_PERIODIC = 0x8000;
static constexpr uint32_t NOISE_RNG_START = 0xF35;
static constexpr uint32_t SUM_CEILING = 0x7FFF0000;

static uint32_t compute_update_step(int32_t rate, int32_t clock) {
  return static_cast<uint32_t>((((double)rate * 65536.0) * 16.0) / (double)clock);
}

// 2 dB per attenuation step from 10922 (a third of full scale, so four
// channels fit), raised by `boost` steps of 0.2 dB but never above 10922.
static void build_vol_table(Sn76489Chip& c, int boost) {
  double x = 10922.0;
  for (int i = 0; i < boost; ++i) x *= 1.023292992;
  for (int i = 0; i < 15; ++i) {
    c.vol_table[i] = x > 10922.0 ? 10922 : static_cast<int32_t>(x);
    x /= 1.258925412;
  }
  c.vol_table[15] = 0;
}

static void set_tone_period(Sn76489Chip& c, int r) {
  int ch = r / 2;
  int32_t p = c.registers[r] * static_cast<int32_t>(c.update_step);
  c.period[ch] = p == 0 ? static_cast<int32_t>(c.update_step) : p;
  // Noise rate 3 runs off tone 2 at half its rate.
  if (r == 4 && (c.registers[6] & 3) == 3) c.period[3] = c.period[2] * 2;
}

void sn76489_init_chip(int chip, int32_t clock, int32_t /*gain*/, int32_t rate) {
  Sn76489Chip& c = sn76489_chips[chip];
  c.rate = rate;
  c.update_step = compute_update_step(rate, clock);
  c.last_register = 0;
  for (int k = 0; k < 4; ++k) {
    c.volume[k] = 0;
    c.registers[k * 2] = 0;
    c.registers[k * 2 + 1] = 15;
    c.output[k] = 0;
    c.count[k] = c.period[k] = static_cast<int32_t>(c.update_step);
  }
  c.output[3] = 1;
  c.rng = NOISE_RNG_START;
}

void sn76489_init(int32_t clock, int32_t gain, int32_t rate) {
  sn76489_init_chip(0, clock, gain & 0xFF, rate);
  build_vol_table(sn76489_chips[0], (gain >> 8) & 0xFF);
}

void sn76489_set_clock(int chip, int32_t clock) {
  Sn76489Chip& c = sn76489_chips[chip];
  c.update_step = compute_update_step(c.rate, clock);
}

void sn76489_set_gain(int chip, int32_t gain) {
  build_vol_table(sn76489_chips[chip], gain & 0xFF);
}

void sn76489_write(int chip, uint8_t data) {
  Sn76489Chip& c = sn76489_chips[chip];
  if (data & 0x80) {
    int r = (data >> 4) & 7;
    c.last_register = r;
    c.registers[r] = (c.registers[r] & 0x3F0) | (data & 0x0F);
    switch (r) {
      case 0:
      case 2:
      case 4:
        set_tone_period(c, r);
        break;
      case 6: {
        int32_t rate_bits = c.registers[6] & 3;
        c.noise_fb = (c.registers[6] & 4) ? NOISE_FB_WHITE : NOISE_FB_PERIODIC;
        c.period[3] = rate_bits == 3 ? c.period[2] * 2
                                     : static_cast<int32_t>(c.update_step << (5 + rate_bits));
        c.output[3] = 1;
        c.rng = NOISE_RNG_START;
        break;
      }
      default:  // 1, 3, 5, 7: attenuation
        c.volume[r / 2] = c.vol_table[data & 0x0F];
        break;
    }
  } else {
    int r = c.last_register;
    if (r == 0 || r == 2 || r == 4) {
      c.registers[r] = (c.registers[r] & 0x0F) | ((data & 0x3F) << 4);
      set_tone_period(c, r);
    }
  }
}

// Sub-steps of the next sample during which tone channel k's output is high.
static int32_t tone_high_time(Sn76489Chip& c, int k) {
  int32_t h = c.output[k] ? c.count[k] : 0;
  c.count[k] -= SN76489_SUBSTEPS;
  while (c.count[k] <= 0) {
    c.count[k] += c.period[k];
    if (c.count[k] > 0) {
      c.output[k] ^= 1;
      if (c.output[k]) h += c.period[k];
      break;
    }
    // Two changes within this sample cancel out; the output was high for
    // one period between them.
    c.count[k] += c.period[k];
    h += c.period[k];
  }
  if (c.output[k]) h -= c.count[k];
  return h;
}

static int32_t noise_high_time(Sn76489Chip& c) {
  int32_t h = 0;
  int32_t left = SN76489_SUBSTEPS;
  do {
    int32_t e = c.count[3] < left ? c.count[3] : left;
    if (c.output[3]) h += c.count[3];
    c.count[3] -= e;
    if (c.count[3] <= 0) {
      if (c.rng & 1) c.rng ^= c.noise_fb;
      c.rng >>= 1;
      c.output[3] = static_cast<int32_t>(c.rng & 1);
      c.count[3] += c.period[3];
      if (c.output[3]) h += c.period[3];
    }
    if (c.output[3]) h -= c.count[3];
    left -= e;
  } while (left > 0);
  return h;
}

// At most this many samples per pass, so a pass's span of sub-steps fits in
// 32 bits; the system asks for at most one frame (882 samples) at a time.
static constexpr int32_t MAX_PASS = 16384;

static void update_pass(Sn76489Chip& c, int16_t* buffer, int32_t n) {
  const int32_t span = n * SN76489_SUBSTEPS;
  // A silent channel is held where it is, so it costs nothing and resumes
  // from the same output bit when it becomes audible again.
  for (int k = 0; k < 4; ++k)
    if (c.volume[k] == 0 && c.count[k] <= span) c.count[k] += span;

  const uint32_t v0 = static_cast<uint32_t>(c.volume[0]);
  const uint32_t v1 = static_cast<uint32_t>(c.volume[1]);
  const uint32_t v2 = static_cast<uint32_t>(c.volume[2]);
  const uint32_t v3 = static_cast<uint32_t>(c.volume[3]);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t h0 = static_cast<uint32_t>(tone_high_time(c, 0));
    uint32_t h1 = static_cast<uint32_t>(tone_high_time(c, 1));
    uint32_t h2 = static_cast<uint32_t>(tone_high_time(c, 2));
    uint32_t h3 = static_cast<uint32_t>(noise_high_time(c));
    uint32_t sum = v0 * h0 + v1 * h1 + v2 * h2 + v3 * h3;
    if (sum >= SUM_CEILING) sum = SUM_CEILING;
    buffer[i] = static_cast<int16_t>(sum >> 16);
  }
}

void sn76489_update(int chip, int16_t* buffer, int32_t n) {
  Sn76489Chip& c = sn76489_chips[chip];
  while (n > 0) {
    int32_t pass = n < MAX_PASS ? n : MAX_PASS;
    update_pass(c, buffer, pass);
    buffer += pass;
    n -= pass;
  }
}
