// FM sample generation and the envelope phase ends.
//
// ym2612_update first recomputes the increments and key scales of every
// channel a register write marked stale, then builds the samples in blocks:
// each channel adds a block of its output into a left and a right
// accumulator, and the sums are clipped into the caller's buffers. Inside a
// sample the slots run in the order 1, 2, 3, 4: a slot adds its output to the
// phase input of a later slot (modulation) or to the channel's output, so
// every modulation reaches its target within the same sample.
//
// Phase and accumulator sums are the chip's wrap-around 32-bit sums; they are
// taken in unsigned arithmetic so they wrap without undefined behaviour.
#include "sound/ym2612_internal.h"

// What the channels' routes point at (ym2612_set_algorithm), summed into by
// ym2612_calc_channel. The block renderer follows the same connections with
// each algorithm compiled on its own and its values in locals.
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

// One sample of one channel through its routes, as the connections are
// recorded: each slot's output goes where route[] points (a later slot's
// phase input in ym2612_op_in or the pan's accumulator in ym2612_out_acc).
// The block renderer below computes the same sample with the connections
// compiled in; this form is the reference it must agree with.
void ym2612_calc_channel(Ym2612Channel* ch) {
  Ym2612Operator* slot[4];
  for (int s = 0; s < 4; s++) slot[s] = &ch->op[YM2612_SLOT_OP[s]];
  for (int s = 0; s < 4; s++) {
    slot[s]->phase = wrap_add(slot[s]->phase, slot[s]->phase_inc);
    ym2612_op_in[s] = slot[s]->phase;
  }
  int32_t att[4];
  for (int s = 0; s < 4; s++) {
    Ym2612Operator* op = slot[s];
    op->env_count += op->env_rate;
    if (op->env_count >= op->env_end) op->env_phase_end(op);
    att[s] = op->total_level_active + ym2612_env_curve[op->env_count >> 16];
  }
  if (att[0] <= FM_SILENCE_ATTENUATION) {
    if (ch->feedback_shift != 0) {
      ym2612_op_in[0] = wrap_add(ym2612_op_in[0], (ch->fb_out + ch->fb_prev_out) >> ch->feedback_shift);
      ch->fb_prev_out = ch->fb_out;
    }
    int32_t out = ym2612_level_table[ym2612_sine_table[sine_step(ym2612_op_in[0])] + att[0]];
    ch->fb_out = out;
    if (ch->route[0] != nullptr) {
      *ch->route[0] = wrap_add(*ch->route[0], out);
    } else {
      // Algorithm 5: slot 1 modulates the three others.
      for (int s = 1; s < 4; s++) ym2612_op_in[s] = wrap_add(ym2612_op_in[s], out);
    }
  }
  for (int s = 1; s < 4; s++) {
    if (att[s] > FM_SILENCE_ATTENUATION) continue;
    int32_t out = ym2612_level_table[ym2612_sine_table[sine_step(ym2612_op_in[s])] + att[s]];
    *ch->route[s] = wrap_add(*ch->route[s], out);
  }
}

// A slot's running values, held in locals while a channel renders a block.
struct SlotRun {
  int32_t phase;
  int32_t phase_inc;
  int32_t env_count;
  int32_t env_rate;
  int32_t env_end;
  int32_t total_level;
};

static inline SlotRun slot_load(const Ym2612Operator* op) {
  return {op->phase, op->phase_inc, op->env_count, op->env_rate, op->env_end, op->total_level_active};
}

static inline void slot_store(const SlotRun& r, Ym2612Operator* op) {
  op->phase = r.phase;
  op->env_count = r.env_count;
}

// Envelope step of one slot; returns its attenuation for this sample. A
// phase end works on the slot record, so the count goes there and the new
// phase's values come back.
static inline int32_t advance_envelope(SlotRun& r, Ym2612Operator* op) {
  r.env_count += r.env_rate;
  if (r.env_count >= r.env_end) {
    op->env_count = r.env_count;
    op->env_phase_end(op);
    r.env_count = op->env_count;
    r.env_rate = op->env_rate;
    r.env_end = op->env_end;
  }
  return r.total_level + ym2612_env_curve[r.env_count >> 16];
}

// Samples are built in blocks of this many: each channel adds its block into
// the two accumulators below, then the block is clipped into the output.
static constexpr int32_t BLOCK = 256;
static int32_t acc_left[BLOCK];
static int32_t acc_right[BLOCK];

// n samples of one channel added into the accumulators, the algorithm's
// connections fixed at compile time. They are the connections that
// ym2612_set_algorithm records in the channel's routes: a slot feeds a later
// slot's phase input or the channel's output, which goes to the left and/or
// right accumulator by the channel's pan (the accumulator its slot-4 route
// names). Channels do not affect each other, so rendering one channel over a
// block, then the next, gives the same sums as going channel by channel in
// every sample, and the slots' values can stay in locals for the block.
template <int ALG>
static void render_channel(Ym2612Channel* ch, int32_t n) {
  Ym2612Operator* op1 = &ch->op[0];
  Ym2612Operator* op3 = &ch->op[1];
  Ym2612Operator* op2 = &ch->op[2];
  Ym2612Operator* op4 = &ch->op[3];
  SlotRun s1 = slot_load(op1);
  SlotRun s2 = slot_load(op2);
  SlotRun s3 = slot_load(op3);
  SlotRun s4 = slot_load(op4);
  int32_t fb_out = ch->fb_out;
  int32_t fb_prev_out = ch->fb_prev_out;
  const int feedback_shift = ch->feedback_shift;
  const bool to_left = (ch->pan & 2) != 0;
  const bool to_right = (ch->pan & 1) != 0;
  const int32_t* level = ym2612_level_table;
  const int32_t* sine = ym2612_sine_table;

  for (int32_t i = 0; i < n; i++) {
    s1.phase = wrap_add(s1.phase, s1.phase_inc);
    s2.phase = wrap_add(s2.phase, s2.phase_inc);
    s3.phase = wrap_add(s3.phase, s3.phase_inc);
    s4.phase = wrap_add(s4.phase, s4.phase_inc);
    int32_t in1 = s1.phase;
    int32_t in2 = s2.phase;
    int32_t in3 = s3.phase;
    int32_t in4 = s4.phase;

    int32_t a1 = advance_envelope(s1, op1);
    int32_t a2 = advance_envelope(s2, op2);
    int32_t a3 = advance_envelope(s3, op3);
    int32_t a4 = advance_envelope(s4, op4);

    int32_t out = 0;
    if (a1 <= FM_SILENCE_ATTENUATION) {
      if (feedback_shift != 0) {
        in1 = wrap_add(in1, (fb_out + fb_prev_out) >> feedback_shift);
        fb_prev_out = fb_out;
      }
      int32_t o = level[sine[sine_step(in1)] + a1];
      fb_out = o;
      if constexpr (ALG == 0 || ALG == 3 || ALG == 4 || ALG == 6) in2 = wrap_add(in2, o);
      if constexpr (ALG == 1) in3 = wrap_add(in3, o);
      if constexpr (ALG == 2) in4 = wrap_add(in4, o);
      if constexpr (ALG == 5) {
        in2 = wrap_add(in2, o);
        in3 = wrap_add(in3, o);
        in4 = wrap_add(in4, o);
      }
      if constexpr (ALG == 7) out = wrap_add(out, o);
    }
    if (a2 <= FM_SILENCE_ATTENUATION) {
      int32_t o = level[sine[sine_step(in2)] + a2];
      if constexpr (ALG <= 2) in3 = wrap_add(in3, o);
      if constexpr (ALG == 3) in4 = wrap_add(in4, o);
      if constexpr (ALG >= 4) out = wrap_add(out, o);
    }
    if (a3 <= FM_SILENCE_ATTENUATION) {
      int32_t o = level[sine[sine_step(in3)] + a3];
      if constexpr (ALG <= 4) in4 = wrap_add(in4, o);
      if constexpr (ALG >= 5) out = wrap_add(out, o);
    }
    if (a4 <= FM_SILENCE_ATTENUATION) out = wrap_add(out, level[sine[sine_step(in4)] + a4]);

    if (to_left) acc_left[i] = wrap_add(acc_left[i], out);
    if (to_right) acc_right[i] = wrap_add(acc_right[i], out);
  }

  slot_store(s1, op1);
  slot_store(s2, op2);
  slot_store(s3, op3);
  slot_store(s4, op4);
  ch->fb_out = fb_out;
  ch->fb_prev_out = fb_prev_out;
}

static void (*const RENDER_CHANNEL[8])(Ym2612Channel*, int32_t) = {
    render_channel<0>, render_channel<1>, render_channel<2>, render_channel<3>,
    render_channel<4>, render_channel<5>, render_channel<6>, render_channel<7>,
};

// A channel whose four slots hold still below hearing (no envelope
// movement, no phase end to come, attenuation past the silence limit) adds
// nothing to a block: the loop above would only advance its phases, by n
// increments, and leave everything else as it is. Idle channels are common
// (a tune rarely uses all six), so they skip the loop.
static bool channel_silent(const Ym2612Channel* ch) {
  for (const Ym2612Operator& op : ch->op) {
    if (op.env_rate != 0 || op.env_count >= op.env_end) return false;
    if (op.total_level_active + ym2612_env_curve[op.env_count >> 16] <= FM_SILENCE_ATTENUATION) return false;
  }
  return true;
}

static void advance_silent_channel(Ym2612Channel* ch, int32_t n) {
  for (Ym2612Operator& op : ch->op) op.phase = wrap_add(op.phase, wrap_mul(op.phase_inc, n));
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
  const int32_t dac_value = chip->dac_value;
  Ym2612Channel* channels = cached_channels;

  for (int c = 0; c < 6; c++) {
    if (channels[c].op[0].phase_inc == -1) recompute_channel(chip, c);
  }

  // With the DAC on, channel 6 is not computed at all (its phases and
  // envelopes stand still) and the DAC sample takes its place in its pan.
  const bool dac = cached_dac_enabled != 0;
  const int channel_count = dac ? 5 : 6;
  const int32_t dac_left = dac && (channels[5].pan & 2) != 0 ? dac_value : 0;
  const int32_t dac_right = dac && (channels[5].pan & 1) != 0 ? dac_value : 0;
  int16_t* left = buffers[0];
  int16_t* right = buffers[1];
  for (int32_t pos = 0; pos < n; pos += BLOCK) {
    const int32_t m = n - pos < BLOCK ? n - pos : BLOCK;
    for (int32_t i = 0; i < m; i++) {
      acc_left[i] = dac_left;
      acc_right[i] = dac_right;
    }
    for (int c = 0; c < channel_count; c++) {
      if (channel_silent(&channels[c]))
        advance_silent_channel(&channels[c], m);
      else
        RENDER_CHANNEL[channels[c].algorithm & 7](&channels[c], m);
    }
    // Six channels and the DAC sum to well inside 32 bits; the clip keeps
    // the shifted result within 16 bits.
    for (int32_t i = 0; i < m; i++) {
      left[pos + i] = static_cast<int16_t>(clip_output(acc_left[i]) >> 13);
      right[pos + i] = static_cast<int16_t>(clip_output(acc_right[i]) >> 13);
    }
  }
}
