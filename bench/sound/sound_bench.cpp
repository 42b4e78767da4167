// One second of sound at 44,100 Hz with all six FM channels and all four PSG
// channels playing, rendered and mixed frame by frame as the emulation does
// it. The rate counter "sound_s_per_s" is seconds of sound per second of one
// core.
#include <benchmark/benchmark.h>

#include <vector>

#include "machine/machine.h"
#include "sound/sn76489.h"
#include "sound/sound.h"
#include "sound/ym2612.h"

namespace {

void fm_reg(int part, uint8_t r, uint8_t d) {
  sound_fm_write(part * 2, r);
  sound_fm_write(part * 2 + 1, d);
}

constexpr uint8_t KEY_CHANNEL[6] = {0, 1, 2, 4, 5, 6};

void key_all(uint8_t slots) {
  for (uint8_t ch : KEY_CHANNEL) fm_reg(0, 0x28, static_cast<uint8_t>(slots | ch));
}

// Six different algorithms and pitches, every slot audible, slow decay so
// the envelopes stay in the audible range for the whole second.
void program_fm() {
  for (int ch = 0; ch < 6; ++ch) {
    int part = ch / 3;
    uint8_t c = static_cast<uint8_t>(ch % 3);
    fm_reg(part, 0xB0 + c, static_cast<uint8_t>((ch + 1) % 8 | 0x28));  // algorithm, feedback 5
    fm_reg(part, 0xB4 + c, 0xC0);
    for (uint8_t slot : {0, 4, 8, 12}) {
      fm_reg(part, 0x30 + slot + c, 0x71);  // detune 3, multiple 1
      fm_reg(part, 0x40 + slot + c, 0x18);  // total level
      fm_reg(part, 0x50 + slot + c, 0x1F);  // attack rate 31
      fm_reg(part, 0x60 + slot + c, 0x04);
      fm_reg(part, 0x70 + slot + c, 0x02);
      fm_reg(part, 0x80 + slot + c, 0x1F);
    }
    fm_reg(part, 0xA4 + c, static_cast<uint8_t>((3 + ch % 3) << 3 | 0x02));
    fm_reg(part, 0xA0 + c, static_cast<uint8_t>(0x6A + ch * 9));
  }
}

void program_psg() {
  const uint8_t bytes[] = {0x8E, 0x0F, 0x90,   // tone 0 at 0xFE, loudest
                           0xA5, 0x0A, 0xB2,   // tone 1 at 0xA5
                           0xC3, 0x07, 0xD4,   // tone 2 at 0x73
                           0xE4, 0xF6};        // white noise
  for (uint8_t b : bytes) sound_psg_write(b);
}

void no_delay(uint32_t) {}

void BM_OneSecondOfSound(benchmark::State& state) {
  vdp_rate = 60;
  sound_init_timer_tables();
  ym2612_shutdown();
  audio_init(44100);
  if (!sound_state.enabled) {
    state.SkipWithError("sound did not start");
    return;
  }
  audio_delay_ms = no_delay;
  const int32_t spf = sound_state.samples_per_frame;
  std::vector<int16_t> block(2 * spf);
  program_fm();
  program_psg();
  for (auto _ : state) {
    key_all(0x00);
    key_all(0xF0);
    for (int frame = 0; frame < 60; ++frame) {
      audio_callback(nullptr, reinterpret_cast<uint8_t*>(block.data()), spf * 4);
      sound_state.fm_pos = sound_state.fm_target = 0;
      sound_state.psg_pos = sound_state.psg_target = 0;
      audio_frame_mix();
    }
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  state.counters["sound_s_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The two chips on their own, one second each, to show where the time goes.
void BM_FmSecond(benchmark::State& state) {
  vdp_rate = 60;
  sound_init_timer_tables();
  ym2612_shutdown();
  audio_init(44100);
  program_fm();
  std::vector<int16_t> left(735), right(735);
  int16_t* buffers[2] = {left.data(), right.data()};
  for (auto _ : state) {
    key_all(0x00);
    key_all(0xF0);
    for (int frame = 0; frame < 60; ++frame) ym2612_update(0, buffers, 735);
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
  state.counters["sound_s_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PsgSecond(benchmark::State& state) {
  vdp_rate = 60;
  ym2612_shutdown();
  audio_init(44100);
  program_psg();
  std::vector<int16_t> buf(735);
  for (auto _ : state) {
    for (int frame = 0; frame < 60; ++frame) sn76489_update(0, buf.data(), 735);
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  state.counters["sound_s_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_OneSecondOfSound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FmSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PsgSecond)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
