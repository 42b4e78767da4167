// The audio device as the audio path expects it: two blocks that alternate,
// where the block handed to audio_callback is queued to play as soon as the
// callback returns and is filled by the main thread meanwhile. A desktop SDL
// device instead plays whatever its callback writes at once, so this layer
// sits between the two: SDL's callback copies out of the playing block, and
// each time a block has played out it is cleared and handed to audio_callback
// to be filled again while the other one plays.
//
// The logic has no SDL in it, so tests can drive it with
// audio_device_consume in place of the device.
#pragma once

#include <cstdint>

struct AudioDevice {
  int16_t* blocks[2];    // interleaved stereo, block_frames frames each
  int32_t block_frames;  // stereo frames per block
  int32_t playing;       // index of the block being played
  int32_t play_frame;    // frames of the playing block already played
};

extern AudioDevice audio_device;

// The block size the handheld's wave output would use: a request below a
// quarter of the rate is raised to rate / 4 rounded up to a multiple of 4.
int32_t audio_device_block_frames(int32_t rate, int32_t request_frames);

// Allocates two silent blocks (replacing earlier ones): 0, or -1 when out of
// memory.
int audio_device_open(int32_t block_frames);

// Starts playing: block 0 plays (silence), block 1 is published through
// audio_callback at once, so the mix has a block to fill from the first frame.
void audio_device_start();

// The device's demand: fills `length` bytes of 16-bit stereo from the playing
// block, switching blocks as they play out. Runs on the audio thread.
void audio_device_consume(uint8_t* stream, int32_t length);
