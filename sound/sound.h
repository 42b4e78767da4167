// Sound: the FM synthesiser and the PSG, their ports and the program's FM
// timers, and the audio path that mixes each frame into the device block.
//
// Within a frame the chips are rendered in pieces: the frame step moves
// fm_target and psg_target to sound_line_pos[L] after every line L, a port
// write first renders its chip up to that target, and audio_frame_mix renders
// the rest of the frame and mixes it into the block the audio device gave us.
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr int32_t SAMPLE_RATE_MIN = 8000;    // Hz
inline constexpr int32_t SAMPLE_RATE_MAX = 44100;   // Hz
inline constexpr int32_t AUDIO_BLOCK_FRAMES = 4;    // emulated frames per device request
inline constexpr int32_t PSG_CLOCK = 3579545;       // Hz
inline constexpr int32_t PSG_GAIN = 100;            // low byte: gain, high byte: boost steps (none)
inline constexpr int SOUND_LINES_PER_FRAME = 262;

// The sound record. The audio callback (on SDL's audio thread) publishes a
// block through out_buffer, out_pos and out_capacity; everything else is the
// main thread's. Sample buffers are host pointers.
//
// The three shared fields are atomics so the two threads never race: the
// callback stores the block address, then position 0, then the capacity (with
// release); the mix reads the capacity (with acquire) and the position before
// the address, so a mix that sees a published capacity also sees its block.
struct SoundState {
  int32_t sample_rate;                    // Hz; 0 when the rate was refused
  int32_t enabled;                        // 1 when sound is running
  int32_t samples_per_frame;              // sample_rate / vdp_rate
  std::atomic<int32_t> out_capacity;      // stereo frames in the published block; 0 until the first
  std::atomic<int32_t> out_pos;           // next stereo frame to write in that block
  std::atomic<int16_t*> out_buffer;       // interleaved left/right
  int32_t fm_target;                      // FM sample the current line renders up to
  int32_t fm_pos;                         // FM samples already rendered this frame
  int16_t* fm_left;
  int16_t* fm_right;
  int32_t psg_target;
  int32_t psg_pos;
  int16_t* psg_buf;                       // mono, 0 to 32767
};

extern SoundState sound_state;

// Entry L: the sample position at which line L begins, L * samples_per_frame
// / 262. Filled by audio_init.
extern int32_t sound_line_pos[SOUND_LINES_PER_FRAME];

// Zeroes all thirteen fields of sound_state (machine init).
void sound_state_clear();

// System reset's clear of the sound buffers (call only when enabled): the
// current output block, no further than the block it is (the placeholder or a
// published block, whichever is smaller than a frame), and the three work
// buffers, samples_per_frame samples each.
void sound_clear_buffers();

// ---- Audio path -----------------------------------------------------------

// Prepares sound_state for a rate (8000 to 44100 Hz) and sets up both chips.
// Always 0.
int audio_init(int32_t rate);
// Opens and starts the audio device: 0 when it runs, 1 on failure (sound off).
int audio_start();
// The device hand-off: publishes a block of `length` bytes for the mix.
void audio_callback(void* user, uint8_t* block, int length);
// End of frame: renders the rest of the frame of both chips and mixes it into
// the published block, waiting for room (the emulation's only pacing).
void audio_frame_mix();

// The mix's 1 ms pacing sleep. Defaults to SDL_Delay; tests put a fake here.
extern void (*audio_delay_ms)(uint32_t ms);

// ---- Chip ports and the program's FM timers -------------------------------

// One of the program's two models of the FM chip's timers; [0] is A, [1] B.
// The state file stores the fields in this order.
struct FmTimer {
  int32_t running;      // 1 while counting
  int32_t flag_enable;  // 1 when an overflow sets the status bit
  int32_t count_us;     // microseconds counted since the start
  int32_t period_us;    // from the period tables
  int32_t value;        // 10 bits for A, 8 bits for B
};

inline constexpr int32_t FM_TIMER_TICK_US = 64;          // one scan line
inline constexpr float FM_TIMER_CLOCK_MHZ = 3.8352268f;  // half the FM clock

extern FmTimer fm_timers[2];
extern uint8_t fm_status;           // bit 0: timer A overflowed, bit 1: timer B
extern uint8_t fm_regs[2][256];     // last value written, by part and register (the chip's reset value before)
extern uint8_t fm_addr_latch[2];    // register address last written, by part
extern int32_t fm_timer_a_periods[1024];
extern int32_t fm_timer_b_periods[256];

// Fills both period tables (machine init, before any port access).
void sound_init_timer_tables();
// A write to the FM chip: port 0-3 (bit 0: data, bit 1: part).
void sound_fm_write(uint32_t port, uint8_t data);
// The FM status, whatever the port.
uint8_t sound_fm_read(uint32_t port);
// A byte written to the PSG.
void sound_psg_write(uint8_t data);
// Advances both FM timers by one scan line (every line, sound on or off).
void sound_fm_timers_tick();
// Resets FM chip 0 and the register shadow with it when sound is on.
void sound_fm_reset();
