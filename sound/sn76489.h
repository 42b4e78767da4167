// The SN76489 programmable sound generator: three square-wave tone channels
// and a noise channel, each with a 4-bit attenuation, rendered as unipolar
// mono samples (silence 0, loudest 32767). Time is counted in sub-steps: one
// output sample is 65536 of them, one tone-register unit update_step.
#pragma once

#include <cstdint>

inline constexpr int SN76489_MAX_CHIPS = 2;
inline constexpr int32_t SN76489_SUBSTEPS = 65536;  // sub-steps per output sample

// One chip; channels 0-2 are the tones, 3 the noise.
struct Sn76489Chip {
  int32_t rate;           // output rate, Hz
  uint32_t update_step;   // sub-steps per tone-register unit
  int32_t vol_table[16];  // amplitude by attenuation, 0 loudest, 15 silent
  int32_t registers[8];   // tone period / attenuation pairs, 6: noise control, 7: noise attenuation
  int32_t last_register;  // chosen by the last latch byte
  int32_t volume[4];      // amplitude in force per channel
  uint32_t rng;           // noise shift register
  uint32_t noise_fb;      // 0x12000 white, 0x8000 periodic; 0 until the first noise write
  int32_t period[4];      // sub-steps between two output changes
  int32_t count[4];       // sub-steps until the next change
  int32_t output[4];      // current output bit
};

extern Sn76489Chip sn76489_chips[SN76489_MAX_CHIPS];

// Sets up chip 0; gain's high byte is the number of 0.2 dB boost steps.
void sn76489_init(int32_t clock, int32_t gain, int32_t rate);
// Power-on state of one chip (gain unused).
void sn76489_init_chip(int chip, int32_t clock, int32_t gain, int32_t rate);
// One byte written to the chip: a latch (bit 7 set) or a data byte.
void sn76489_write(int chip, uint8_t data);
// Renders n samples (0 to 32767) into buffer[0..n-1]; n <= 0 writes nothing.
void sn76489_update(int chip, int16_t* buffer, int32_t n);
// Recomputes update_step for a new clock; periods and counts stay.
void sn76489_set_clock(int chip, int32_t clock);
// Rebuilds the volume table with gain & 0xFF boost steps; volume stays
// until the next attenuation write.
void sn76489_set_gain(int chip, int32_t gain);
