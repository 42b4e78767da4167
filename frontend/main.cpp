// The program: start-up, the event and frame loop, and the exit.
//
// Start-up shows the start-up picture in the portrait mode, reads the global
// configuration and the toolbar file, asks for a cartridge image, loads it
// with its per-game configuration and battery RAM, queues the status
// messages, turns to the landscape mode, and starts the machine and the
// sound. Each loop iteration handles every pending event, then emulates one
// frame: one in (frame skip + 1) is drawn, re-centred when its size changed,
// captioned with the messages and copied turned onto the panel. With sound
// running the audio device paces the loop; without it the loop keeps to the
// cartridge's frame rate itself.
#include "frontend/app.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "frontend/config.h"
#include "frontend/display.h"
#include "frontend/options.h"
#include "frontend/osd.h"
#include "frontend/toolbar.h"
#include "machine/machine.h"
#include "platform/handheld/sdl_port.h"
#include "saves/saves.h"
#include "sound/sound.h"
#include "video/bitmap.h"

OPENFILENAMEW rom_dialog;

static constexpr std::size_t PATH_BUFFER_SIZE = 260;
static constexpr std::size_t LOGO_BYTES = 240 * 320 * 2;
static constexpr int32_t STATUS_FRAMES = 100;
static constexpr int32_t ROM_OPTIONS_FRAMES = 60;

// Ends the start-up with the cause on stderr and status 1.
[[noreturn]] static void fail(const std::string& cause) {
  std::fprintf(stderr, "qvlpc: %s\n", cause.c_str());
  SDL_Quit();
  std::exit(1);
}

static void show_logo(const char* dir) {
  const std::string path = std::string(dir) + "/qvlpc.logo";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) fail("cannot open the start-up picture '" + path + "': " + std::strerror(errno));
  const std::size_t got = std::fread(screen->pixels, 1, LOGO_BYTES, f);
  std::fclose(f);
  if (got != LOGO_BYTES) fail("the start-up picture '" + path + "' is shorter than 240x320 pixels");
  SDL_Flip(screen);
  hook_after_logo();
}

static void read_global_options(const char* dir) {
  const std::string path = std::string(dir) + "/qvlpc.cfg";
  // Only a file that is not there is written anew: one that opened but
  // failed to read keeps what the user wrote in it.
  if (conf_load(path.c_str()) != 0 && conf_open_failed) conf_save(path.c_str());
  options_apply_global();
}

// The file-open dialog's answer, narrowed to bytes. Exits with status 1
// when the user cancels.
static std::string choose_cartridge() {
  static const WCHAR filter[] = u"Genesis/Megadrive ROMs\0*.bin;*.smd;*.zip\0";
  static const WCHAR title[] = u"QvlPC - Select ROM";
  static WCHAR chosen[PATH_BUFFER_SIZE];
  std::memset(&rom_dialog, 0, sizeof rom_dialog);
  std::memset(chosen, 0, sizeof chosen);
  rom_dialog.lStructSize = 76;
  rom_dialog.hwndOwner = nullptr;
  rom_dialog.lpstrFilter = filter;
  rom_dialog.lpstrFile = chosen;
  rom_dialog.nMaxFile = PATH_BUFFER_SIZE;
  rom_dialog.lpstrTitle = title;
  rom_dialog.Flags = OFN_EXPLORER;
  if (GetOpenFileNameW(&rom_dialog) == 0) {
    SDL_Quit();
    std::exit(1);
  }
  char narrow[PATH_BUFFER_SIZE];
  for (std::size_t i = 0; i < PATH_BUFFER_SIZE; ++i) {
    narrow[i] = static_cast<char>(chosen[i] & 0xFF);
    if (narrow[i] == '\0') break;
  }
  narrow[PATH_BUFFER_SIZE - 1] = '\0';
  return narrow;
}

// The path without its extension: the last '.' after the last directory
// separator is cut; the first character is never looked at.
static void set_rom_basename(const std::string& path) {
  std::snprintf(rom_basename, sizeof rom_basename, "%s", path.c_str());
  for (std::size_t i = std::strlen(rom_basename); i-- > 1;) {
    if (rom_basename[i] == '.') {
      rom_basename[i] = '\0';
      break;
    }
    if (rom_basename[i] == '\\' || rom_basename[i] == '/') break;
  }
}

static void read_rom_options() {
  const std::string path = std::string(rom_basename) + ".cfg";
  if (romconf_load(path.c_str()) == -1) return;
  options_apply_rom();
  const std::string text = "Using options from " + path;
  osd_message_add(text.c_str(), ROM_OPTIONS_FRAMES);
}

static void queue_status_messages() {
  char text[80] = {};
  std::snprintf(text, sizeof text, "Sound: %s @ %dHz", opt_sound ? "On" : "Off", opt_samplerate);
  osd_message_add(text, STATUS_FRAMES);
  osd_message_add(opt_cyclone ? "Core: Cyclone" : "Core: Musashi", STATUS_FRAMES);
  osd_message_add(!opt_z80_enabled ? "Z80: Off" : opt_z80_drz80 ? "Z80: DrZ80" : "Z80: MAME", STATUS_FRAMES);
}

static void create_bitmap() {
  bitmap_surface = SDL_CreateRGBSurface(SDL_SWSURFACE, BITMAP_SURFACE_WIDTH, BITMAP_SURFACE_HEIGHT, 16, 0xF800,
                                        0x07E0, 0x001F, 0);
  if (!bitmap_surface) fail(std::string("cannot create the emulation surface: ") + SDL_GetError());
  if (bitmap_surface->pitch != BITMAP_SURFACE_WIDTH * 2) fail("the emulation surface's rows are not 2048 bytes apart");
  bitmap_attach(static_cast<uint8_t*>(bitmap_surface->pixels));
}

// ---------------------------------------------------------------------------
// Frame pacing without sound: emulated frames keep to the cartridge's rate.
// A loop that fell more than a few frames behind (a slow host, a pause, a
// long save) starts counting afresh instead of running to catch up.

using PaceClock = std::chrono::steady_clock;
static constexpr int32_t PACE_MAX_BEHIND = 4;  // frames
static PaceClock::time_point pace_due;
static bool pace_synced = false;

static void pace_frame() {
  const auto period = std::chrono::nanoseconds(1'000'000'000 / (vdp_rate ? vdp_rate : 60));
  const auto now = PaceClock::now();
  if (!pace_synced || now > pace_due + PACE_MAX_BEHIND * period) {
    pace_due = now;
    pace_synced = true;
  } else if (pace_due > now) {
    std::this_thread::sleep_until(pace_due);
  }
  pace_due += period;
}

// ---------------------------------------------------------------------------
// The loop

static void set_pad_bit(uint32_t bit, bool down) {
  if (down)
    pad_input |= bit;
  else
    pad_input &= ~bit;
}

// The pad keys in the order they are compared; the first match acts.
static constexpr struct {
  OptKey key;
  uint32_t bit;
} PAD_KEYS[] = {
    {OPT_KEY_UP, INPUT_UP},     {OPT_KEY_DOWN, INPUT_DOWN}, {OPT_KEY_LEFT, INPUT_LEFT},
    {OPT_KEY_RIGHT, INPUT_RIGHT}, {OPT_KEY_A, INPUT_A},     {OPT_KEY_B, INPUT_B},
    {OPT_KEY_C, INPUT_C},       {OPT_KEY_START, INPUT_START}, {OPT_KEY_MODE, INPUT_MODE},
};

static void handle_key(int32_t sym, bool down) {
  if (down && sym == opt_keys[OPT_KEY_SWITCH]) {
    if (toolbar_expanded)
      toolbar_close_panel();
    else
      toolbar_open_panel();
    return;
  }
  // A key-up skips the switch key and goes on to the pad keys.
  for (const auto& k : PAD_KEYS) {
    if (sym == opt_keys[k.key]) {
      set_pad_bit(k.bit, down);
      return;
    }
  }
}

static void handle_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_ACTIVEEVENT:
        if (!(event.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE))) break;
        if (event.active.gain == 0) {
          emu_pause();
          pace_synced = false;
        } else if (!toolbar_expanded) {
          emu_resume();
        }
        break;
      case SDL_KEYDOWN:
        handle_key(event.key.keysym.sym, true);
        break;
      case SDL_KEYUP:
        handle_key(event.key.keysym.sym, false);
        break;
      case SDL_MOUSEBUTTONDOWN:
        stylus_input(event.button.x, event.button.y, 1);
        break;
      case SDL_MOUSEBUTTONUP:
        stylus_input(event.button.x, event.button.y, 0);
        break;
      case SDL_QUIT:
        emu_running = 0;
        break;
      default:
        break;
    }
  }
}

static void run_loop() {
  while (emu_running) {
    handle_events();
    if (emu_paused) {
      pace_synced = false;
      SDL_Delay(1);
      continue;
    }
    if (!sound_state.enabled) pace_frame();
    if (++frame_skip_counter <= opt_frameskip) {
      system_run_frame(1);
      continue;
    }
    frame_skip_counter = 0;
    if (system_run_frame(0) == 0) system_reset();
    if (bitmap.viewport.size_changed) display_recentre();
    osd_messages_draw(reinterpret_cast<uint16_t*>(bitmap.pixels) + blit_src_rect.y * 1024 + blit_src_rect.x);
    display_blit();
  }
}

int qvlpc_main() {
  char dir[PATH_BUFFER_SIZE] = {};
  if (!getcwd(dir, sizeof dir)) fail(std::string("cannot read the current directory: ") + std::strerror(errno));

  screen = SDL_SetVideoMode(240, 320, 16, SDL_FULLSCREEN);
  if (!screen) fail(std::string("cannot set the portrait video mode: ") + SDL_GetError());
  show_logo(dir);

  read_global_options(dir);
  if (toolbar_load((std::string(dir) + "/qvlpc.dat").c_str()) != 0) fail("cannot start without the toolbar");

  const std::string path = choose_cartridge();
  set_rom_basename(path);
  SDL_Flip(screen);
  if (!rom_load(path.c_str())) {
    std::fprintf(stderr, "qvlpc: cannot load the cartridge image '%s'\n", path.c_str());
    SDL_Quit();
    std::exit(1);
  }

  read_rom_options();
  if (sram_data) sram_load();
  queue_status_messages();

  blit_src_rect = SDL_Rect{32, 0, 256, 224};
  blit_dst_rect = SDL_Rect{32, 0, 256, 224};
  SDL_FreeSurface(screen);
  screen = SDL_SetVideoMode(320, 240, 16, SDL_FULLSCREEN | (opt_rotate_right ? VIDEO_ROTATE_RIGHT : 0));
  if (!screen) fail(std::string("cannot set the landscape video mode: ") + SDL_GetError());
  toolbar_redraw();
  create_bitmap();

  if (!system_init()) fail("cannot allocate the renderer's tables");
  if (opt_sound) {
    audio_init(opt_samplerate);
    audio_start();
  }
  system_reset();

  run_loop();

  if (sram_data) sram_save();
  system_shutdown();
  SDL_Quit();
  hook_at_exit();
  return 0;
}
