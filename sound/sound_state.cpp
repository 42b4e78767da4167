#include "sound/sound.h"

SoundState sound_state;
