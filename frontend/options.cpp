#include "frontend/options.h"

uint8_t opt_sound = 0;
int32_t opt_samplerate = 11025;
uint8_t opt_cyclone = 0;
uint8_t opt_z80_enabled = 1;
uint8_t opt_z80_drz80 = 1;
int32_t opt_frameskip = 3;
uint8_t opt_rotate_right = 0;

int32_t opt_keys[OPT_KEY_COUNT] = {
    13,   // start: Return
    197,  // mode
    194,  // a
    195,  // b
    196,  // c
    193,  // switch: opens and closes the toolbar panel
    273,  // up
    274,  // down
    276,  // left
    275,  // right
};

int32_t opt_tapzone_mask[OPT_TAPZONE_COUNT] = {};
