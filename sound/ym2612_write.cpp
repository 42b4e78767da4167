// FM register writes: the four ports with their two address latches, the
// DAC, the mode registers with the chip's own timers, key on/off, and the
// operator and channel registers down to the routes of the eight algorithms.
//
// Writes that change a channel's pitch (multiple/detune, key scaling,
// F-numbers) only mark the channel stale (slot 1's phase_inc = -1); the
// renderer recomputes it once before the next samples, however many writes
// came in between.
#include "sound/ym2612_internal.h"

static inline void mark_stale(Ym2612Channel* ch) { ch->op[0].phase_inc = -1; }

static inline bool in_attack(const Ym2612Operator* op) { return op->env_phase_end == ym2612_eg_attack_end; }
static inline bool in_decay(const Ym2612Operator* op) { return op->env_phase_end == ym2612_eg_decay_end; }
static inline bool in_sustain(const Ym2612Operator* op) { return op->env_phase_end == ym2612_eg_sustain_end; }
static inline bool in_release(const Ym2612Operator* op) { return op->env_phase_end == ym2612_eg_release_end; }

static void key_on(Ym2612Operator* op) {
  if (!in_release(op)) return;
  op->phase = 0;
  op->env_count = 0;
  op->env_rate = op->attack_rate;
  op->env_end = YM2612_ENV_ATTACK_END;
  op->env_phase_end = ym2612_eg_attack_end;
}

// A release from the attack starts at the same attenuation on the decay line.
static void key_off(Ym2612Operator* op) {
  if (in_release(op)) return;
  if (op->env_count <= 0x0FFFFFFF) {
    op->env_count = (ym2612_env_curve[op->env_count >> 16] << 16) + YM2612_ENV_ATTACK_END;
  }
  op->env_rate = op->release_rate;
  op->env_end = YM2612_ENV_OFF;
  op->env_phase_end = ym2612_eg_release_end;
}

// Tells the timer handler, when there is one, of a loaded or stopped count.
static void timer_changed(Ym2612Chip* chip, int index, int timer, int32_t count) {
  if (chip->timer_handler != nullptr) chip->timer_handler(index, timer, count, chip->timer_base);
}

void ym2612_set_timer_mode(Ym2612Chip* chip, int index, int data) {
  chip->mode = data;
  if ((data & 0x20) != 0) {
    chip->status &= static_cast<uint8_t>(~2);
    ym2612_irq_follow(chip);
  }
  if ((data & 0x10) != 0) {
    chip->status &= static_cast<uint8_t>(~1);
    ym2612_irq_follow(chip);
  }
  if ((data & 0x02) != 0) {
    if (chip->timer_b_count == 0) {
      chip->timer_b_count = (256 - chip->timer_b) * 16;
      timer_changed(chip, index, 1, chip->timer_b_count);
    }
  } else if (chip->timer_reload == 1 && chip->timer_b_count != 0) {
    chip->timer_b_count = 0;
    timer_changed(chip, index, 1, 0);
  }
  if ((data & 0x01) != 0) {
    if (chip->timer_a_count == 0) {
      chip->timer_a_count = 1024 - chip->timer_a;
      timer_changed(chip, index, 0, chip->timer_a_count);
    }
  } else if (chip->timer_reload == 1 && chip->timer_a_count != 0) {
    chip->timer_a_count = 0;
    timer_changed(chip, index, 0, 0);
  }
}

// Register 0x28: channel in bits 0-2 (3 and 7 none), slots 1, 2, 3, 4 in
// bits 4, 5, 6, 7.
static void write_key(Ym2612Chip* chip, int data) {
  int c = data & 3;
  if (c == 3) return;
  if ((data & 4) != 0 && (chip->type & 8) != 0) c += 3;
  Ym2612Channel* ch = &chip->channels[c];
  for (int s = 0; s < 4; s++) {
    Ym2612Operator* op = &ch->op[YM2612_SLOT_OP[s]];
    if ((data & (0x10 << s)) != 0) {
      key_on(op);
    } else {
      key_off(op);
    }
  }
}

void ym2612_write_mode(Ym2612Chip* chip, int address, int data) {
  switch (address) {
    case 0x24: chip->timer_a = (chip->timer_a & 3) | (data << 2); break;
    case 0x25: chip->timer_a = (chip->timer_a & 0x3FC) | (data & 3); break;
    case 0x26: chip->timer_b = static_cast<uint8_t>(data); break;
    case 0x27: ym2612_set_timer_mode(chip, chip->index, data); break;
    case 0x28: write_key(chip, data); break;
    default: break;  // 0x20-0x23 (LFO, test), 0x29, 0x2C-0x2F: no effect
  }
}

void ym2612_csm_key_on(Ym2612Channel* ch) {
  for (Ym2612Operator& op : ch->op) op.total_level_active = op.total_level;
  for (int s = 0; s < 4; s++) key_on(&ch->op[YM2612_SLOT_OP[s]]);
}

int ym2612_timer_over(int index, int timer) {
  Ym2612Chip* chip = &ym2612_chips[index];
  if (timer == 0) {
    if ((chip->mode & 0x04) != 0) {
      chip->status |= 1;
      ym2612_irq_follow(chip);
    }
    if (chip->timer_reload == 1) {
      chip->timer_a_count = 1024 - chip->timer_a;
      timer_changed(chip, index, 0, chip->timer_a_count);
    } else {
      chip->timer_a_count = 0;
    }
    if ((chip->mode & 0x80) != 0) ym2612_csm_key_on(&chip->channels[2]);
  } else {
    if ((chip->mode & 0x08) != 0) {
      chip->status |= 2;
      ym2612_irq_follow(chip);
    }
    if (chip->timer_reload == 1) {
      chip->timer_b_count = (256 - chip->timer_b) * 16;
      timer_changed(chip, index, 1, chip->timer_b_count);
    } else {
      chip->timer_b_count = 0;
    }
  }
  return chip->irq;
}

// The eight connections; `out` is the accumulator of the channel's pan as it
// is now, so a pan write rebuilds the routes.
void ym2612_set_algorithm(Ym2612Channel* ch) {
  int32_t* out = &ym2612_out_acc[ch->pan & 3];
  int32_t* in2 = &ym2612_op_in[1];
  int32_t* in3 = &ym2612_op_in[2];
  int32_t* in4 = &ym2612_op_in[3];
  //                                     slot 1   slot 2  slot 3  slot 4
  int32_t* const routes[8][4] = {
      /* 0: 1>2>3>4          */ {in2, in3, in4, out},
      /* 1: (1+2)>3>4        */ {in3, in3, in4, out},
      /* 2: (1+(2>3))>4      */ {in4, in3, in4, out},
      /* 3: ((1>2)+3)>4      */ {in2, in4, in4, out},
      /* 4: (1>2)+(3>4)      */ {in2, out, in4, out},
      /* 5: 1>(2,3,4), sum   */ {nullptr, out, out, out},
      /* 6: (1>2)+3+4        */ {in2, out, out, out},
      /* 7: 1+2+3+4          */ {out, out, out, out},
  };
  for (int s = 0; s < 4; s++) ch->route[s] = routes[ch->algorithm & 7][s];
}

static void write_fnum(Ym2612Chip* chip, uint8_t block_fnum, int data, uint8_t* key_code, int32_t* freq_inc) {
  int fnum = data | ((block_fnum & 7) << 8);
  int block = block_fnum >> 3;
  *key_code = static_cast<uint8_t>((block << 2) | ym2612_keycode_table[fnum >> 7]);
  *freq_inc = static_cast<int32_t>(chip->fnum_inc[fnum] >> (7 - block));
}

void ym2612_write_reg(Ym2612Chip* chip, int address, int data) {
  int c = address & 3;
  if (c == 3) return;
  bool part1 = address > 0xFF;
  if (part1) c += 3;
  Ym2612Channel* ch = &chip->channels[c];
  Ym2612Operator* op = &ch->op[(address >> 2) & 3];

  switch (address & 0xF0) {
    case 0x30:
      op->multiple = ym2612_mul_table[data & 15];
      op->detune = chip->detune_table[(data >> 4) & 7];
      mark_stale(ch);
      break;
    case 0x40: {
      int d = data & 0x7F;
      op->total_level = (d | (d << 7)) >> 2;
      // In CSM mode channel 3 keeps its level until the timer keys it on.
      if (!(c == 2 && (chip->mode & 0x80) != 0)) op->total_level_active = op->total_level;
      break;
    }
    case 0x50:
      op->ks_shift = static_cast<uint8_t>(3 - (data >> 6));
      op->attack_row = (data & 31) != 0 ? &chip->attack_rate_table[2 * (data & 31)] : ym2612_zero_rates;
      op->attack_rate = op->attack_row[op->key_scale];
      if (in_attack(op)) op->env_rate = op->attack_rate;
      mark_stale(ch);
      break;
    case 0x60:
      op->decay_row = (data & 31) != 0 ? &chip->decay_rate_table[2 * (data & 31)] : ym2612_zero_rates;
      op->decay_rate = op->decay_row[op->key_scale];
      if (in_decay(op)) op->env_rate = op->decay_rate;
      break;
    case 0x70:
      op->sustain_row = (data & 31) != 0 ? &chip->decay_rate_table[2 * (data & 31)] : ym2612_zero_rates;
      op->sustain_rate = op->sustain_row[op->key_scale];
      if (in_sustain(op)) op->env_rate = op->sustain_rate;
      break;
    case 0x80:
      op->sustain_level = ym2612_sl_table[data >> 4];
      // Release rate 0 starts at effective rate 2, not at the zero row.
      op->release_row = &chip->decay_rate_table[4 * (data & 15) + 2];
      op->release_rate = op->release_row[op->key_scale];
      if (in_release(op)) op->env_rate = op->release_rate;
      break;
    case 0x90:
      op->ssg_eg = static_cast<uint8_t>(data & 15);
      break;
    case 0xA0:
      switch (address & 0x0C) {
        case 0x00:
          write_fnum(chip, ch->block_fnum, data, &ch->key_code, &ch->freq_inc);
          mark_stale(ch);
          break;
        case 0x04:
          ch->block_fnum = static_cast<uint8_t>(data & 0x3F);
          break;
        case 0x08:
          if (!part1) {
            int k = address & 3;
            write_fnum(chip, chip->ch3_block_fnum[k], data, &chip->ch3_key_code[k], &chip->ch3_freq_inc[k]);
            mark_stale(&chip->channels[2]);
          }
          break;
        case 0x0C:
          if (!part1) chip->ch3_block_fnum[address & 3] = static_cast<uint8_t>(data & 0x3F);
          break;
      }
      break;
    case 0xB0:
      switch (address & 0x0C) {
        case 0x00: {
          ch->algorithm = static_cast<uint8_t>(data & 7);
          int fb = (data >> 3) & 7;
          ch->feedback_shift = static_cast<uint8_t>(fb != 0 ? 9 - fb : 0);
          ym2612_set_algorithm(ch);
          break;
        }
        case 0x04:
          if ((chip->type & 4) != 0) {
            ch->pan = static_cast<uint8_t>((data >> 6) & 3);
            ym2612_set_algorithm(ch);
          }
          break;
        default: break;
      }
      break;
    default: break;  // 0x00-0x2F of part 1 and 0xC0-0xFF: nothing there
  }
}

int ym2612_write(int index, uint32_t port, uint32_t value) {
  Ym2612Chip* chip = &ym2612_chips[index];
  int data = static_cast<int>(value & 0xFF);
  switch (port & 3) {
    case 0:
      chip->address = static_cast<uint8_t>(data);
      break;
    case 1: {
      int a = chip->address;
      if ((a & 0xF0) != 0x20) {
        ym2612_write_reg(chip, a, data);
      } else if (a == 0x2A) {
        // The DAC's 8-bit sample, centred on 0x80.
        chip->dac_value = (data - 128) * (1 << 19);
      } else if (a == 0x2B) {
        chip->dac_enabled = data & 0x80;
        ym2612_update_cache_clear();
      } else {
        ym2612_write_mode(chip, a, data);
      }
      break;
    }
    case 2:
      chip->address_hi = data;
      break;
    case 3:
      ym2612_write_reg(chip, chip->address_hi + 0x100, data);
      break;
  }
  return chip->irq;
}
