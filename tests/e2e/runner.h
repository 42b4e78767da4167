// A headless whole-machine runner for tests and benchmarks: it plays a
// cartridge through system_init, system_reset and system_run_frame the way
// the front-end would, without any SDL device.
//
// It owns the frame surface (1024 x 512, 16-bit, palette conversion on) and
// the audio block: before every frame it publishes a block of exactly one
// frame's samples through audio_callback, so the end-of-frame mix always has
// room and never sleeps, and after the frame it takes the samples the mix
// wrote. The pad follows a script, which is data: from each event's frame on,
// pad_input holds that event's buttons.
//
// A run stops early, and says why, when the machine locks up (the frame step
// returns 0) or hangs: the 68000 ends a second's worth of frames in a row
// with all its interrupts masked (level 7).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PadEvent {
  int32_t frame;     // first frame (0-based) with these buttons
  uint32_t buttons;  // INPUT_* bits
};

struct RunnerSetup {
  std::string cart_path;
  uint8_t cyclone = 0;          // 68000 engine: 1 Cyclone, 0 Musashi
  uint8_t drz80 = 0;            // Z80 engine: 1 DrZ80, 0 MAME's core
  int32_t sample_rate = 44100;  // Hz; 0 runs without sound
  bool keep_samples = true;     // collect every frame's samples
  std::vector<PadEvent> pad_script;
  // Battery RAM as the cartridge finds it at start (a ".srm" file's
  // content); shorter than the RAM: the rest is zero.
  std::vector<uint8_t> sram_initial;
};

// What a run produced; filled as frames run.
struct RunnerResult {
  int32_t frames_run = 0;
  bool stopped_early = false;
  std::string stop_reason;          // empty unless stopped_early
  int32_t width = 0, height = 0;    // the viewport of the last drawn frame
  std::vector<uint16_t> picture;    // its RGB565 pixels, row by row
  std::vector<int16_t> samples;     // interleaved left/right, every frame
  std::vector<uint8_t> sram;        // battery RAM at the end (runner_run only)
};

// Loads the cartridge and brings the machine up. False (with the reason in
// the result) when the image does not load. Only one run exists at a time.
bool runner_begin(const RunnerSetup& setup, RunnerResult& result);
// Runs one frame, drawn unless skip. False once the run has stopped.
bool runner_frame(bool skip, RunnerResult& result);
// Takes the machine down (system_shutdown) and forgets the run.
void runner_end();
// Sets the run's frame count to frame and replays the pad script from
// there, as after loading a state saved at that frame.
void runner_seek(int32_t frame, RunnerResult& result);

// The whole of a run: begin, frames (all drawn), end. The picture is the
// last frame's; the battery RAM is taken before the machine goes down.
RunnerResult runner_run(const RunnerSetup& setup, int32_t frames);

// Battery RAM of the current run (the bytes as the machine holds them).
std::vector<uint8_t> runner_sram();

// FNV-1a over the picture's pixels.
uint64_t runner_picture_checksum(const RunnerResult& result);
// The RGB565 pixel at (x, y) of the picture.
uint16_t runner_pixel(const RunnerResult& result, int32_t x, int32_t y);

// A 24-bit PNG of the picture; a 16-bit stereo WAV of the samples.
bool runner_write_png(const std::string& path, const RunnerResult& result);
bool runner_write_wav(const std::string& path, const std::vector<int16_t>& samples, int32_t rate);
