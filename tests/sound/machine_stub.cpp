// The one machine-core global the audio path reads, so the sound tests link
// the sound library alone instead of the whole machine.
#include "machine/machine.h"

uint8_t vdp_rate = 60;
