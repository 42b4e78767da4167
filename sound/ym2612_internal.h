// Operations shared by the FM synthesiser's own files: table building, the
// envelope phase ends, per-channel sample generation and the register
// writers. Only sound/ym2612*.cpp and their tests include this.
#pragma once

#include "sound/ym2612.h"

// Slot k (1-4) lives at op[YM2612_SLOT_OP[k - 1]]: the records are in
// register order 1, 3, 2, 4.
inline constexpr int YM2612_SLOT_OP[4] = {0, 2, 1, 3};

// Builds the level, sine and envelope tables; 0 when memory runs out.
int ym2612_init_tables();
// Builds the chip's detune and rate tables from its freqbase.
void ym2612_init_timetables(Ym2612Chip* chip, const uint8_t (*detune_source)[32],
                            int32_t attack_divisor, int32_t decay_divisor);
// Forgets the chip the renderer has cached (creation, reset, 0x2B writes).
void ym2612_update_cache_clear();
// irq follows status & irq_mask; tells the handler on a change.
void ym2612_irq_follow(Ym2612Chip* chip);

// Envelope phase ends: each moves one slot into its next phase.
void ym2612_eg_attack_end(Ym2612Operator* op);
void ym2612_eg_decay_end(Ym2612Operator* op);
void ym2612_eg_sustain_end(Ym2612Operator* op);
void ym2612_eg_release_end(Ym2612Operator* op);

// One sample of one channel, added through its routes into ym2612_out_acc
// (the renderer's reference form; ym2612_update does not call it).
void ym2612_calc_channel(Ym2612Channel* channel);

// Part-0 registers 0x20-0x2F other than 0x2A and 0x2B.
void ym2612_write_mode(Ym2612Chip* chip, int address, int data);
// Register 0x27.
void ym2612_set_timer_mode(Ym2612Chip* chip, int index, int data);
// Operator and channel registers, address 0x000-0x1FF (part 1 above 0xFF).
void ym2612_write_reg(Ym2612Chip* chip, int address, int data);
// Rebuilds the channel's four routes from its algorithm and pan.
void ym2612_set_algorithm(Ym2612Channel* channel);
