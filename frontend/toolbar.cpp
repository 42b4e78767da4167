// The toolbar and the stylus (see toolbar.h): reading "qvlpc.dat", routing
// stylus events to the bar, the panel or a tap zone, the buttons' actions,
// the panel's highlights and frame-skip digit, and the CPU-kit switches that
// carry the machine across through state slot 0.
#include "frontend/toolbar.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/app.h"
#include "frontend/config.h"
#include "frontend/display.h"
#include "frontend/options.h"
#include "frontend/osd.h"
#include "machine/machine.h"
#include "platform/handheld/sdl_port.h"
#include "saves/saves.h"

// Turns stylus presses and releases into pad bits, machine actions and option changes, and paints
// the bar or panel they land on. toolbar_load must succeed first, since the drawing and hit tests
// work from toolbar_rows and the art and codes it fills. stylus_input then routes an event by
// toolbar_expanded to the bar, the panel or a tap zone. Opening the panel pauses emulation,
// composes toolbar_panel from the art and shows it; closing it repaints the bar and resumes.
int32_t toolbar_rows = 0;
uint16_t toolbar_art[TOOLBAR_MAX_ROWS * TOOLBAR_WIDTH];
uint8_t toolbar_tapmap[TOOLBAR_MAX_ROWS * TOOLBAR_WIDTH];
uint16_t toolbar_panel[TOOLBAR_MAX_ROWS * TOOLBAR_WIDTH];
uint16_t toolbar_slot_used[5];
uint8_t toolbar_expanded = 0;
int32_t toolbar_digit_x = -1;
int32_t toolbar_digit_y = -1;

// Counted in emulated frames: at a frame skip of 2 each drawn frame ages the message by 3, so it
// is drawn 20 times.
static constexpr int32_t OPTIONS_SAVED_FRAMES = 60;

// ---------------------------------------------------------------------------
// The toolbar file

static bool read_exact(std::FILE* f, void* dst, std::size_t size) {
  return std::fread(dst, 1, size, f) == size;
}

// toolbar_rows and toolbar_art change only after the complete file has been read, so a failed load
// leaves both as they were.
int32_t toolbar_load(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "qvlpc: cannot open the toolbar file '%s': %s\n", path, std::strerror(errno));
    return -1;
  }
  uint8_t count[4];
  const char* fault = nullptr;
  int32_t rows = 0;
  if (!read_exact(f, count, sizeof count)) {
    fault = "it has no row count";
  } else {
    rows = static_cast<int32_t>(static_cast<uint32_t>(count[0]) | static_cast<uint32_t>(count[1]) << 8 |
                                static_cast<uint32_t>(count[2]) << 16 | static_cast<uint32_t>(count[3]) << 24);
    // This check must precede the reads: it caps pixels at 76800, the size of the buffers. A count
    // with its top bit set turns negative and fails the lower bound. Bytes 80 00 00 00 (hex) give
    // 128 rows, thus 81920 art bytes and 40960 codes.
    if (rows < TOOLBAR_BAR_ROWS || rows > TOOLBAR_MAX_ROWS) {
      fault = "its row count lies outside 16 to 240";
    } else {
      const std::size_t pixels = static_cast<std::size_t>(rows) * TOOLBAR_WIDTH;
      static uint8_t art[2 * TOOLBAR_MAX_ROWS * TOOLBAR_WIDTH];
      if (!read_exact(f, art, 2 * pixels) || !read_exact(f, toolbar_tapmap, pixels)) {
        fault = "it is shorter than its row count says";
      } else {
        // Joining the bytes low one first gives the same pixels on a host of either byte order.
        for (std::size_t i = 0; i < pixels; ++i)
          toolbar_art[i] = static_cast<uint16_t>(art[2 * i] | art[2 * i + 1] << 8);
      }
    }
  }
  std::fclose(f);
  if (fault) {
    std::fprintf(stderr, "qvlpc: the toolbar file '%s' is damaged: %s\n", path, fault);
    return -1;
  }
  toolbar_rows = rows;
  return 0;
}

// ---------------------------------------------------------------------------
// Drawing

void toolbar_redraw() {
  auto* rows = static_cast<uint8_t*>(screen->pixels);
  constexpr std::size_t ROW_BYTES = TOOLBAR_WIDTH * 2;
  // Both copies treat the surface as 16-bit rows of exactly 640 bytes, with no padding between
  // them.
  if (!toolbar_expanded) {
    std::memcpy(rows + TOOLBAR_BAR_Y * ROW_BYTES, toolbar_art, TOOLBAR_BAR_ROWS * ROW_BYTES);
    SDL_UpdateRect(screen, 0, TOOLBAR_BAR_Y, TOOLBAR_WIDTH, TOOLBAR_BAR_ROWS);
    return;
  }
  const int32_t top = TOOLBAR_BAR_Y + TOOLBAR_BAR_ROWS * 2 - toolbar_rows;  // 256 - N
  // The panel covers the bar, so art rows 0 to 15 are left out. With 128 rows, 112 are copied to
  // screen rows 128 to 239; with 16 there is no panel to show.
  const int32_t shown = toolbar_rows - TOOLBAR_BAR_ROWS;
  if (shown <= 0) return;
  std::memcpy(rows + top * ROW_BYTES, toolbar_panel + TOOLBAR_BAR_ROWS * TOOLBAR_WIDTH,
              static_cast<std::size_t>(shown) * ROW_BYTES);
  SDL_UpdateRect(screen, 0, top, TOOLBAR_WIDTH, static_cast<uint32_t>(shown));
}

static bool slot_used(int32_t slot) { return toolbar_slot_used[slot - 1] != 0; }

// Whether the button of a highlightable code is the current choice.
static bool highlighted(uint8_t code) {
  switch (code) {
    case TOOLBAR_Z80_OFF: return opt_z80_enabled == 0;
    case TOOLBAR_Z80_MAME: return opt_z80_enabled && !opt_z80_drz80;
    case TOOLBAR_Z80_DRZ80: return opt_z80_enabled && opt_z80_drz80;
    case TOOLBAR_68K_MUSASHI: return opt_cyclone == 0;
    case TOOLBAR_68K_CYCLONE: return opt_cyclone != 0;
    default:
      // The save and load buttons of a slot light up together: codes 13 and 23 both look up slot
      // 3, held in toolbar_slot_used[2].
      if (code >= TOOLBAR_SAVE_SLOT && code < TOOLBAR_SAVE_SLOT + STATE_SLOT_COUNT) return slot_used(code - 10);
      if (code >= TOOLBAR_LOAD_SLOT && code < TOOLBAR_LOAD_SLOT + STATE_SLOT_COUNT) return slot_used(code - 20);
      return false;
  }
}

// Starts again from the plain art each time, because highlighting inverts pixels and a second pass
// over the same picture would undo it. With a probe of 0 the slot marks of the last probe stay in
// use.
void toolbar_compose_panel(int32_t probe) {
  const int32_t rows = toolbar_rows;
  std::memcpy(toolbar_panel, toolbar_art, static_cast<std::size_t>(rows) * TOOLBAR_WIDTH * 2);
  toolbar_digit_x = -1;
  toolbar_digit_y = -1;
  if (probe) {
    for (int32_t k = 1; k <= STATE_SLOT_COUNT; ++k) toolbar_slot_used[k - 1] = state_load(k, 1) == 0 ? 1 : 0;
  }
  const int32_t end = rows * TOOLBAR_WIDTH;
  // Starting at row 32 keeps the bar's own slot buttons, which carry the same codes, from being
  // inverted.
  for (int32_t i = TOOLBAR_HIGHLIGHT_FIRST_ROW * TOOLBAR_WIDTH; i < end; ++i) {
    const uint8_t code = toolbar_tapmap[i];
    if (code == TOOLBAR_FRAMESKIP_DIGIT) {
      // Only the first digit pixel in row order is the anchor. In the build's layout that is index
      // 29518, which gives x 78 and y 92, with the text starting at row 93.
      if (toolbar_digit_x >= 0) continue;
      toolbar_digit_x = i % TOOLBAR_WIDTH;
      toolbar_digit_y = i / TOOLBAR_WIDTH;
      char digit[16];
      std::snprintf(digit, sizeof digit, "%d", opt_frameskip);
      // Clipped to the panel: an anchor near an edge must not draw past it.
      osd_draw_text_clipped(toolbar_panel, TOOLBAR_WIDTH, TOOLBAR_WIDTH, rows, toolbar_digit_x, toolbar_digit_y + 1,
                            digit);
    } else if (highlighted(code)) {
      toolbar_panel[i] = static_cast<uint16_t>(~toolbar_panel[i]);
    }
  }
}

void toolbar_open_panel() {
  emu_pause();
  // The flag has to be set before toolbar_redraw, which picks the bar or the panel by it.
  toolbar_expanded = 1;
  toolbar_compose_panel(1);
  toolbar_redraw();
}

void toolbar_close_panel() {
  // With the flag at 0 toolbar_redraw repaints rows 224 to 239 only, so the rows the panel covered
  // above them depend on this clear.
  display_clear();
  toolbar_expanded = 0;
  toolbar_redraw();
  emu_resume();
}

// ---------------------------------------------------------------------------
// Stylus routing

static uint32_t pad_bit(uint8_t code) {
  switch (code) {
    case TOOLBAR_PAD_START: return INPUT_START;
    case TOOLBAR_PAD_MODE: return INPUT_MODE;
    case TOOLBAR_PAD_A: return INPUT_A;
    case TOOLBAR_PAD_B: return INPUT_B;
    case TOOLBAR_PAD_C: return INPUT_C;
    default: return 0;
  }
}

void stylus_input(uint16_t x, uint16_t y, int32_t pressed) {
  SDL_MouseButtonEvent event{};
  event.type = static_cast<Uint8>(pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
  event.state = static_cast<Uint8>(pressed ? SDL_PRESSED : SDL_RELEASED);
  event.x = x;
  event.y = y;
  if (!toolbar_expanded && y >= TOOLBAR_BAR_Y) {
    toolbar_bar_tap(&event, pressed);
    return;
  }
  if (toolbar_expanded && static_cast<int32_t>(y) >= 256 - toolbar_rows) {
    toolbar_panel_tap(&event, pressed);
    return;
  }
  // Zones are numbered down the left half, then down the right: (200, 100) gives 1 * 3 + 1 = 4. A
  // stray x of 320 or more would give 6 or higher, so the result is capped at 5 to stay inside
  // opt_tapzone_mask.
  int32_t zone = (x / 160) * 3 + y / 75;
  if (zone > TAPZONE_COUNT - 1) zone = TAPZONE_COUNT - 1;
  const uint32_t mask = static_cast<uint32_t>(opt_tapzone_mask[zone]);
  if (pressed)
    pad_input |= mask;
  else
    pad_input &= ~mask;
}

// The tap map's code at a landscape position; positions off the screen's
// 320 columns (a stray event) give no button.
static uint8_t tapmap_code(int32_t art_row, int32_t x) {
  if (art_row < 0 || art_row >= toolbar_rows || x < 0 || x >= TOOLBAR_WIDTH) return TOOLBAR_NONE;
  return toolbar_tapmap[art_row * TOOLBAR_WIDTH + x];
}

void toolbar_bar_tap(const SDL_MouseButtonEvent* event, int32_t pressed) {
  const uint8_t code = tapmap_code(event->y - TOOLBAR_BAR_Y, event->x);
  // pad_bit gives 0 for any other code, so only pad buttons enter here. They need the release as
  // well as the press; the actions below run on the press alone.
  if (const uint32_t bit = pad_bit(code)) {
    if (pressed)
      pad_input |= bit;
    else
      pad_input &= ~bit;
    return;
  }
  if (!pressed) return;
  if (code == TOOLBAR_QUIT) {
    emu_running = 0;
  } else if (code == TOOLBAR_RESET) {
    system_reset();
  } else if (code == TOOLBAR_PANEL) {
    toolbar_open_panel();
  } else if (code >= TOOLBAR_SAVE_SLOT && code < TOOLBAR_SAVE_SLOT + STATE_SLOT_COUNT) {
    emu_pause();
    state_save(code - 10);
    emu_resume();
  } else if (code >= TOOLBAR_LOAD_SLOT && code < TOOLBAR_LOAD_SLOT + STATE_SLOT_COUNT) {
    emu_pause();
    state_load(code - 20, 0);
    emu_resume();
  }
}

// Moves the machine from the active kit to the one that select() makes
// active, through the scratch slot. The slot is loaded only when this very
// save wrote it, so a stale file of an earlier run never reaches the new
// kit; then the new kit runs from the reset its caller gave it.
template <typename Select>
static void carry_across(Select select) {
  // The save must come before select(), which changes the options that say which engine is active.
  const int32_t saved = state_save(STATE_SLOT_SCRATCH);
  select();
  if (saved == 0) state_load(STATE_SLOT_SCRATCH, 0);
  state_delete(STATE_SLOT_SCRATCH);
}

// The CPU-kit buttons. Returns true when the choice changed (the panel is
// then recomposed).
static bool switch_kit(uint8_t code) {
  switch (code) {
    case TOOLBAR_Z80_OFF:
      opt_z80_drz80 = 0;
      opt_z80_enabled = 0;
      return true;
    case TOOLBAR_Z80_MAME:
      if (opt_z80_enabled && !opt_z80_drz80) return false;
      // The reset comes before carry_across, so it cannot wipe the state loaded there. If the Z80
      // was off, nothing is carried and the engine starts from this reset.
      mamez80_reset(nullptr);
      mamez80_set_ack_callback(mamez80_irq_ack);
      if (opt_z80_enabled)
        carry_across([] { opt_z80_drz80 = 0; });
      else
        opt_z80_drz80 = 0;
      opt_z80_enabled = 1;
      return true;
    case TOOLBAR_Z80_DRZ80:
      if (opt_z80_enabled && opt_z80_drz80) return false;
      drz80_setup();
      drz80_reset_cpu();
      if (opt_z80_enabled)
        carry_across([] { opt_z80_drz80 = 1; });
      else
        opt_z80_drz80 = 1;
      opt_z80_enabled = 1;
      return true;
    case TOOLBAR_68K_MUSASHI:
      if (!opt_cyclone) return false;
      carry_across([] {
        musashi_select_model(1);
        musashi_reset();
        opt_cyclone = 0;
      });
      return true;
    case TOOLBAR_68K_CYCLONE:
      if (opt_cyclone) return false;
      carry_across([] {
        // Setup zeroes the context and installs the callbacks; the reset then reads the stack
        // pointer and PC through read32 and rebase_pc, so the order is fixed. Both run after the
        // save and before the load.
        cyclone_setup();
        cyclone_reset_cpu();
        opt_cyclone = 1;
      });
      return true;
    default:
      return false;
  }
}

static void save_options() {
  options_store_rom();
  const std::string path = std::string(rom_basename) + ".cfg";
  // On failure no message is queued, yet the panel still closes. The queue keeps 79 characters, 17
  // of which the fixed words take.
  if (romconf_save(path.c_str()) == 0) {
    const std::string text = "Options saved to " + path;
    osd_message_add(text.c_str(), OPTIONS_SAVED_FRAMES);
  }
  toolbar_close_panel();
}

void toolbar_panel_tap(const SDL_MouseButtonEvent* event, int32_t pressed) {
  // Row 0 is the panel's top line, art row 16. With 128 rows, a tap at y 200 gives row 72 and so
  // art row 88.
  const int32_t row = event->y + toolbar_rows - 256;
  // Tested ahead of the press check, so a release here closes the panel too. The lookup still
  // follows; toolbar_layout_sound keeps panel buttons at art row 33 or below, clear of these rows.
  if (row <= TOOLBAR_CLOSE_ROWS - 1) toolbar_close_panel();
  const uint8_t code = tapmap_code(row + TOOLBAR_BAR_ROWS, event->x);
  if (code == TOOLBAR_NONE || !pressed) return;

  bool recompose = false;
  if (code == TOOLBAR_QUIT) {
    emu_running = 0;
  } else if (code == TOOLBAR_RESET) {
    system_reset();
    toolbar_close_panel();
  } else if (code == TOOLBAR_PANEL) {
    toolbar_close_panel();
  } else if (code >= TOOLBAR_SAVE_SLOT && code < TOOLBAR_SAVE_SLOT + STATE_SLOT_COUNT) {
    // No pause is needed around this as in the bar: opening the panel paused emulation, and
    // closing it resumes.
    state_save(code - 10);
    toolbar_close_panel();
  } else if (code >= TOOLBAR_LOAD_SLOT && code < TOOLBAR_LOAD_SLOT + STATE_SLOT_COUNT) {
    state_load(code - 20, 0);
    toolbar_close_panel();
  } else if (code >= TOOLBAR_Z80_OFF && code <= TOOLBAR_68K_CYCLONE) {
    recompose = switch_kit(code);
  } else if (code == TOOLBAR_FRAMESKIP_UP) {
    // The limits of 0 and 9 keep the number to the single character its box has room for.
    if (++opt_frameskip > 9) opt_frameskip = 9;
    recompose = true;
  } else if (code == TOOLBAR_FRAMESKIP_DOWN) {
    if (--opt_frameskip < 0) opt_frameskip = 0;
    recompose = true;
  } else if (code == TOOLBAR_SAVE_OPTIONS) {
    save_options();
  }
  if (recompose) {
    // No slot from 1 to 5 changes on the way here, so the files need no new probe.
    toolbar_compose_panel(0);
    toolbar_redraw();
  }
}
