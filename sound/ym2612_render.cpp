// FM sample generation and the envelope phase ends.
//
// ym2612_update first recomputes the increments and key scales of every
// channel a register write marked stale, then builds each sample channel by
// channel. Inside a channel the slots run in the order 1, 2, 3, 4: a slot
// adds its output to the phase input of a later slot (modulation) or to the
// output accumulator of the channel's pan, so every modulation reaches its
// target within the same sample.
//
// Phase and accumulator sums are the chip's wrap-around 32-bit sums; they are
// taken in unsigned arithmetic so they wrap without undefined behaviour.
#include "sound/ym2612_internal.h"

int32_t ym2612_out_acc[4];
int32_t ym2612_op_in[4];

// The chip rendered last and its DAC switch as it was then; cleared by
// creation, reset and 0x2B writes so the next update looks afresh.
static Ym2612Chip* cached_chip = nullptr;
static Ym2612Channel* cached_channels = nullptr;
static int32_t cached_dac_enabled = 0;

void ym2612_update_cache_clear() {
  cached_chip = nullptr;
  cached_channels = nullptr;
  cached_dac_enabled = 0;
}

static inline int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

static inline int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The sine step of a phase count: signed division (toward zero), low 11 bits.
static inline int32_t sine_step(int32_t phase) { return (phase / 8192) & (YM2612_SINE_SIZE - 1); }

void ym2612_eg_attack_end(Ym2612Operator* op) {
  op->env_rate = op->decay_rate;
  op->env_count = YM2612_ENV_ATTACK_END;
  op->env_end = op->sustain_level;
  op->env_phase_end = ym2612_eg_decay_end;
}

void ym2612_eg_decay_end(Ym2612Operator* op) {
  op->env_rate = op->sustain_rate;
  op->env_count = op->sustain_level;
  op->env_end = YM2612_ENV_OFF;
  op->env_phase_end = ym2612_eg_sustain_end;
}

// A sustain that has run out holds silent, still in the sustain phase.
void ym2612_eg_sustain_end(Ym2612Operator* op) {
  op->env_rate = 0;
  op->env_count = YM2612_ENV_OFF;
  op->env_end = YM2612_ENV_OFF_END;
}

void ym2612_eg_release_end(Ym2612Operator* op) {
  op->env_rate = 0;
  op->env_count = YM2612_ENV_OFF;
  op->env_end = YM2612_ENV_OFF_END;
}

// Brings one slot's increment and key scale up to the channel's frequency.
static void recompute_slot(Ym2612Operator* op, int32_t kc, int32_t f) {
  op->phase_inc = wrap_mul(wrap_add(f, op->detune[kc]), op->multiple);
  int32_t ks = kc >> op->ks_shift;
  if (ks != op->key_scale) {
    op->key_scale = static_cast<uint8_t>(ks);
    op->attack_rate = op->attack_row[ks];
    op->decay_rate = op->decay_row[ks];
    op->sustain_rate = op->sustain_row[ks];
    op->release_rate = op->release_row[ks];
  }
}

static void recompute_channel(Ym2612Chip* chip, int c) {
  Ym2612Channel* ch = &chip->channels[c];
  int32_t kc[4];
  int32_t f[4];
  for (int s = 0; s < 4; s++) {
    kc[s] = ch->key_code;
    f[s] = ch->freq_inc;
  }
  if (c == 2 && (chip->mode & 0xC0) != 0) {
    // Special mode: 0xA9 drives slot 1, 0xAA slot 2, 0xA8 slot 3; slot 4
    // keeps the channel's own frequency.
    static constexpr int SOURCE[3] = {1, 2, 0};
    for (int s = 0; s < 3; s++) {
      kc[s] = chip->ch3_key_code[SOURCE[s]];
      f[s] = chip->ch3_freq_inc[SOURCE[s]];
    }
  }
  // Slot 1's new increment also clears the channel's stale mark.
  for (int s = 0; s < 4; s++) recompute_slot(&ch->op[YM2612_SLOT_OP[s]], kc[s], f[s]);
}

// Envelope step of one slot; returns its attenuation for this sample.
static inline int32_t advance_envelope(Ym2612Operator* op) {
  op->env_count += op->env_rate;
  if (op->env_count >= op->env_end) op->env_phase_end(op);
  return op->total_level_active + ym2612_env_curve[op->env_count >> 16];
}

static inline int32_t slot_output(int32_t phase_in, int32_t attenuation) {
  return ym2612_level_table[ym2612_sine_table[sine_step(phase_in)] + attenuation];
}

void ym2612_calc_channel(Ym2612Channel* ch) {
  Ym2612Operator* s1 = &ch->op[0];
  Ym2612Operator* s3 = &ch->op[1];
  Ym2612Operator* s2 = &ch->op[2];
  Ym2612Operator* s4 = &ch->op[3];

  s1->phase = wrap_add(s1->phase, s1->phase_inc);
  s2->phase = wrap_add(s2->phase, s2->phase_inc);
  s3->phase = wrap_add(s3->phase, s3->phase_inc);
  s4->phase = wrap_add(s4->phase, s4->phase_inc);
  ym2612_op_in[0] = s1->phase;
  ym2612_op_in[1] = s2->phase;
  ym2612_op_in[2] = s3->phase;
  ym2612_op_in[3] = s4->phase;

  int32_t a1 = advance_envelope(s1);
  int32_t a2 = advance_envelope(s2);
  int32_t a3 = advance_envelope(s3);
  int32_t a4 = advance_envelope(s4);

  if (a1 <= FM_SILENCE_ATTENUATION) {
    if (ch->feedback_shift != 0) {
      ym2612_op_in[0] = wrap_add(ym2612_op_in[0], (ch->fb_out + ch->fb_prev_out) >> ch->feedback_shift);
      ch->fb_prev_out = ch->fb_out;
    }
    int32_t out = slot_output(ym2612_op_in[0], a1);
    ch->fb_out = out;
    if (ch->route[0] != nullptr) {
      *ch->route[0] = wrap_add(*ch->route[0], out);
    } else {
      ym2612_op_in[1] = wrap_add(ym2612_op_in[1], out);
      ym2612_op_in[2] = wrap_add(ym2612_op_in[2], out);
      ym2612_op_in[3] = wrap_add(ym2612_op_in[3], out);
    }
  }
  if (a2 <= FM_SILENCE_ATTENUATION) {
    *ch->route[1] = wrap_add(*ch->route[1], slot_output(ym2612_op_in[1], a2));
  }
  if (a3 <= FM_SILENCE_ATTENUATION) {
    *ch->route[2] = wrap_add(*ch->route[2], slot_output(ym2612_op_in[2], a3));
  }
  if (a4 <= FM_SILENCE_ATTENUATION) {
    *ch->route[3] = wrap_add(*ch->route[3], slot_output(ym2612_op_in[3], a4));
  }
}

static inline int32_t clip_output(int32_t v) {
  if (v < -0x10000000) return -0x10000000;
  if (v > 0x0FFFFFFF) return 0x0FFFFFFF;
  return v;
}

void ym2612_update(int index, int16_t* const* buffers, int32_t n) {
  Ym2612Chip* chip = &ym2612_chips[index];
  if (chip != cached_chip) {
    cached_chip = chip;
    cached_channels = chip->channels;
    cached_dac_enabled = chip->dac_enabled;
  }
  int32_t dac_value = chip->dac_value;
  Ym2612Channel* channels = cached_channels;

  for (int c = 0; c < 6; c++) {
    if (channels[c].op[0].phase_inc == -1) recompute_channel(chip, c);
  }

  int16_t* left = buffers[0];
  int16_t* right = buffers[1];
  int channel_count = cached_dac_enabled != 0 ? 5 : 6;
  for (int32_t i = 0; i < n; i++) {
    ym2612_out_acc[1] = 0;
    ym2612_out_acc[2] = 0;
    ym2612_out_acc[3] = 0;
    for (int c = 0; c < channel_count; c++) ym2612_calc_channel(&channels[c]);
    if (cached_dac_enabled != 0) {
      int32_t* dac_route = channels[5].route[3];
      *dac_route = wrap_add(*dac_route, dac_value);
    }
    // Sums of at most six channels and the DAC stay well inside 32 bits.
    int32_t l = clip_output(wrap_add(ym2612_out_acc[2], ym2612_out_acc[3]));
    int32_t r = clip_output(wrap_add(ym2612_out_acc[1], ym2612_out_acc[3]));
    left[i] = static_cast<int16_t>(l >> 13);
    right[i] = static_cast<int16_t>(r >> 13);
  }
}
