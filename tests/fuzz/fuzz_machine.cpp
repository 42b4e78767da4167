// The fuzz targets' machine (see fuzz_machine.h).
#include "tests/fuzz/fuzz_machine.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "frontend/osd.h"
#include "machine/machine.h"
#include "sound/sound.h"
#include "tests/fuzz/fuzz_temp.h"
#include "video/bitmap.h"

// Keeps one machine alive for the whole process: init wires up the surface, sound and cartridge
// once, each reset chooses the CPU engines through the option variables before their setup calls,
// and each frame pulls one block of sound before it runs the system.
static constexpr int32_t RATE = 8000;
static std::vector<uint16_t> surface(1024 * 512);
static std::vector<int16_t> audio_block;

void fuzz_machine_init() {
  const std::string dir = fuzz_temp_dir("qvl_fuzz");
  const std::string base = dir + "/game";
  std::memcpy(rom_basename, base.c_str(), base.size() + 1);

  if (const char* cart = std::getenv("QVL_DEMO_CART")) rom_load(cart);
  bitmap_attach(reinterpret_cast<uint8_t*>(surface.data()));
  opt_sound = 1;
  opt_z80_enabled = 1;
  system_init();
  audio_init(RATE);
  // Sized after audio_init, from samples_per_frame: two 16-bit values per sample make the
  // samples_per_frame * 4 bytes that fuzz_machine_frame asks for.
  audio_block.assign(static_cast<std::size_t>(sound_state.samples_per_frame) * 2, 0);
  musashi_select_model(1);
  fuzz_machine_reset(0, 0);
}

void fuzz_machine_reset(uint8_t cyclone, uint8_t drz80) {
  opt_cyclone = cyclone;
  opt_z80_drz80 = drz80;
  cyclone_setup();
  drz80_setup();
  musashi_set_irq_level(0);
  system_reset();
  osd_message_clear();
}

void fuzz_machine_frame() {
  audio_callback(nullptr, reinterpret_cast<uint8_t*>(audio_block.data()), sound_state.samples_per_frame * 4);
  system_run_frame(0);
}
