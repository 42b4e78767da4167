// The option globals. They steer the whole system and every reader takes an
// option's current value at each use, so a change takes effect at the next
// use. Flags are 8-bit (0 off, 1 on), numbers 32-bit signed.
//
// The configuration files set them (options_apply_global, then
// options_apply_rom) and the per-game file stores them back
// (options_store_rom). Values are read two ways: a word compared whole
// without regard to case ("on", "On", "ON"), or a number read as atoi
// reads it (leading digits, text without digits giving 0).
#pragma once

#include <cstdint>

extern uint8_t opt_sound;          // sound output on
extern int32_t opt_samplerate;     // output rate in Hz
extern uint8_t opt_cyclone;        // 68000 engine: 1 Cyclone, 0 Musashi
extern uint8_t opt_z80_enabled;    // the Z80 is emulated at all
extern uint8_t opt_z80_drz80;      // Z80 engine: 1 DrZ80, 0 MAME's core
extern int32_t opt_frameskip;      // frames skipped between two shown frames
extern uint8_t opt_rotate_right;   // the landscape picture is turned the other way

// SDL key symbols of the pad's buttons and of the panel key, in this order.
enum OptKey : int {
  OPT_KEY_START,
  OPT_KEY_MODE,
  OPT_KEY_A,
  OPT_KEY_B,
  OPT_KEY_C,
  OPT_KEY_SWITCH,
  OPT_KEY_UP,
  OPT_KEY_DOWN,
  OPT_KEY_LEFT,
  OPT_KEY_RIGHT,
  OPT_KEY_COUNT
};
extern int32_t opt_keys[OPT_KEY_COUNT];

// The pad_input bits that a press in stylus tap zone 1 to 6 sets.
inline constexpr int OPT_TAPZONE_COUNT = 6;
extern int32_t opt_tapzone_mask[OPT_TAPZONE_COUNT];

// Sets the options from the global configuration (conf_get): called once at
// start-up after the global file was read or created.
void options_apply_global();
// Lays the per-game configuration (romconf_get) over them; a value "."
// keeps the global setting. Called once when the per-game file was read.
void options_apply_rom();
// Gives the per-game list a value for every per-game key, from the current
// options (sound, core, z80, frameskip, samplerate) or, for keys and tap
// zones the per-game file does not set, from the global configuration's
// text. Called right before the per-game file is written.
void options_store_rom();

// The pad_input mask of a tap-zone value: each of the lower-case letters
// a, b, c, u, d, l, r adds its button; every other character is ignored.
int32_t options_tapzone_mask(const char* value);
