// The headless whole-machine runner (see runner.h): the front-end's start-up
// order (rom_load, options, system_init, audio_init, system_reset), its frame
// loop without the display, and a stand-in for the audio device that hands
// the mix one frame's block per frame.
#include "tests/e2e/runner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/options.h"
#include "machine/cpu_adapters.h"
#include "machine/machine.h"
#include "machine/system.h"
#include "platform/m68k/m68k_engines.h"
#include "sound/sound.h"
#include "sound/ym2612.h"
#include "video/bitmap.h"
#include "video/png_write.h"

static constexpr int32_t SURFACE_WIDTH = BITMAP_SURFACE_WIDTH;
static constexpr int32_t SURFACE_HEIGHT = BITMAP_SURFACE_HEIGHT;
// A 68000 that ends this many frames in a row with every interrupt masked
// (a second at 60 Hz) is taken as hung: no game sets up for that long.
static constexpr int32_t HANG_FRAMES = 60;

struct RunnerState {
  bool active;
  bool stopped;
  RunnerSetup setup;
  std::vector<uint16_t> surface;      // SURFACE_WIDTH x SURFACE_HEIGHT
  std::vector<int16_t> audio_block;   // one frame of stereo samples
  size_t next_event;                  // first pad event not yet applied
  int32_t masked_frames;              // frames in a row that ended with level 7 masked
};

static RunnerState runner;

static void stop(RunnerResult& result, const std::string& reason) {
  runner.stopped = true;
  result.stopped_early = true;
  result.stop_reason = reason;
}

// The 68000's PC and interrupt mask from whichever engine runs.
static void cpu_pc_and_mask(uint32_t& pc, uint32_t& mask) {
  if (opt_cyclone) {
    pc = static_cast<uint32_t>(cyclone_ctx.pc - cyclone_ctx.code_base) & 0xFFFFFF;
    mask = cyclone_ctx.sr_high & 7;
  } else {
    pc = musashi_read_register(nullptr, MUSASHI_REG_PC) & 0xFFFFFF;
    mask = (musashi_read_register(nullptr, MUSASHI_REG_SR) >> 8) & 7;
  }
}

bool runner_begin(const RunnerSetup& setup, RunnerResult& result) {
  runner = RunnerState{};
  runner.setup = setup;
  result = RunnerResult{};
  if (!rom_load(setup.cart_path.c_str())) {
    result.stopped_early = true;
    result.stop_reason = "cartridge image did not load: " + setup.cart_path;
    return false;
  }
  if (sram_data) {
    std::memset(sram_data, 0, sram_size);
    if (!setup.sram_initial.empty())
      std::memcpy(sram_data, setup.sram_initial.data(), std::min<size_t>(sram_size, setup.sram_initial.size()));
  }

  opt_cyclone = setup.cyclone;
  opt_z80_drz80 = setup.drz80;
  opt_z80_enabled = 1;
  opt_sound = setup.sample_rate != 0;
  opt_samplerate = setup.sample_rate;
  opt_frameskip = 0;
  pad_input = 0;

  runner.surface.assign(static_cast<size_t>(SURFACE_WIDTH) * SURFACE_HEIGHT, 0);
  bitmap_attach(reinterpret_cast<uint8_t*>(runner.surface.data()));

  system_init();
  if (opt_sound) {
    audio_init(opt_samplerate);
    // The stand-in device: a block of exactly one frame, handed over before
    // every frame, so nothing waits and nothing is dropped.
    runner.audio_block.assign(static_cast<size_t>(sound_state.samples_per_frame) * 2, 0);
    audio_callback(nullptr, reinterpret_cast<uint8_t*>(runner.audio_block.data()),
                   sound_state.samples_per_frame * 4);
  }
  system_reset();
  runner.active = true;
  return true;
}

bool runner_frame(bool skip, RunnerResult& result) {
  if (!runner.active || runner.stopped) return false;
  const int32_t frame = result.frames_run;
  const std::vector<PadEvent>& script = runner.setup.pad_script;
  while (runner.next_event < script.size() && script[runner.next_event].frame <= frame)
    pad_input = script[runner.next_event++].buttons;

  if (sound_state.enabled)
    audio_callback(nullptr, reinterpret_cast<uint8_t*>(runner.audio_block.data()),
                   sound_state.samples_per_frame * 4);
  const uint8_t running = system_run_frame(skip ? 1 : 0);
  result.frames_run = frame + 1;

  if (sound_state.enabled && runner.setup.keep_samples) {
    const int32_t written = sound_state.out_pos.load();
    result.samples.insert(result.samples.end(), runner.audio_block.begin(),
                          runner.audio_block.begin() + written * 2);
  }
  if (!skip) {
    const int32_t w = bitmap.viewport.w, h = bitmap.viewport.h;
    result.width = w;
    result.height = h;
    result.picture.resize(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
      std::memcpy(&result.picture[static_cast<size_t>(y) * w],
                  &runner.surface[static_cast<size_t>(y + bitmap.viewport.y) * SURFACE_WIDTH + bitmap.viewport.x],
                  static_cast<size_t>(w) * 2);
  }

  if (!running) {
    stop(result, "machine locked up in frame " + std::to_string(frame));
    return false;
  }
  uint32_t pc = 0, mask = 0;
  cpu_pc_and_mask(pc, mask);
  runner.masked_frames = mask == 7 ? runner.masked_frames + 1 : 0;
  if (runner.masked_frames >= HANG_FRAMES) {
    char text[112];
    std::snprintf(text, sizeof text, "machine hung: interrupts masked for %d frames, frame %d ends at PC %06X",
                  HANG_FRAMES, frame, pc);
    stop(result, text);
    return false;
  }
  return true;
}

void runner_seek(int32_t frame, RunnerResult& result) {
  result.frames_run = frame;
  // The next frame applies every event up to it again, the last one winning.
  runner.next_event = 0;
  pad_input = 0;
  runner.masked_frames = 0;
}

void runner_end() {
  if (!runner.active) return;
  system_shutdown();
  // The program sets the FM chip up once per process; the runner brings a
  // machine up once per run, so it takes the chip down with the run.
  if (opt_sound) ym2612_shutdown();
  // Nothing mixes into the runner's block once the run is over.
  sound_state.enabled = 0;
  runner.active = false;
}

RunnerResult runner_run(const RunnerSetup& setup, int32_t frames) {
  RunnerResult result;
  if (runner_begin(setup, result)) {
    for (int32_t i = 0; i < frames; ++i)
      if (!runner_frame(false, result)) break;
    result.sram = runner_sram();
  }
  runner_end();
  return result;
}

std::vector<uint8_t> runner_sram() {
  if (!sram_data) return {};
  return std::vector<uint8_t>(sram_data, sram_data + sram_size);
}

uint64_t runner_picture_checksum(const RunnerResult& result) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint16_t p : result.picture) {
    h = (h ^ (p & 0xFF)) * 0x100000001B3ull;
    h = (h ^ (p >> 8)) * 0x100000001B3ull;
  }
  return h;
}

uint16_t runner_pixel(const RunnerResult& result, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= result.width || y >= result.height) return 0;
  return result.picture[static_cast<size_t>(y) * result.width + x];
}

// ---- Files ----------------------------------------------------------------

bool runner_write_png(const std::string& path, const RunnerResult& result) {
  if (result.picture.size() != static_cast<size_t>(result.width) * result.height) return false;
  return png_write_rgb565(path.c_str(), result.picture.data(), result.width, result.height, result.width);
}

static void put_le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool runner_write_wav(const std::string& path, const std::vector<int16_t>& samples, int32_t rate) {
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> file;
  file.insert(file.end(), {'R', 'I', 'F', 'F'});
  put_le(file, 36 + data_bytes, 4);
  file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put_le(file, 16, 4);
  put_le(file, 1, 2);                                    // PCM
  put_le(file, 2, 2);                                    // stereo
  put_le(file, static_cast<uint32_t>(rate), 4);
  put_le(file, static_cast<uint32_t>(rate) * 4, 4);      // bytes a second
  put_le(file, 4, 2);                                    // bytes a frame
  put_le(file, 16, 2);                                   // bits a sample
  file.insert(file.end(), {'d', 'a', 't', 'a'});
  put_le(file, data_bytes, 4);
  for (int16_t s : samples) put_le(file, static_cast<uint16_t>(s), 2);

  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  return std::fclose(f) == 0 && ok;
}
