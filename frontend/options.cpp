// The option globals with their initial values, and the three operations
// that connect them with the configuration files: the global apply, the
// per-game apply laid over it, and the store into the per-game list.
#include "frontend/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>

#include "frontend/config.h"
#include "machine/machine.h"

uint8_t opt_sound = 0;
int32_t opt_samplerate = 11025;
uint8_t opt_cyclone = 0;
uint8_t opt_z80_enabled = 1;
uint8_t opt_z80_drz80 = 1;
int32_t opt_frameskip = 3;
uint8_t opt_rotate_right = 0;

int32_t opt_keys[OPT_KEY_COUNT] = {
    13,   // start: Return
    197,  // mode
    194,  // a
    195,  // b
    196,  // c
    193,  // switch: opens and closes the toolbar panel
    273,  // up
    274,  // down
    276,  // left
    275,  // right
};

int32_t opt_tapzone_mask[OPT_TAPZONE_COUNT] = {};

// The key options in the order the apply and store operations take them.
struct KeyOption {
  const char* key;
  OptKey slot;
};
static constexpr KeyOption KEY_OPTIONS[OPT_KEY_COUNT] = {
    {"key_start", OPT_KEY_START}, {"key_mode", OPT_KEY_MODE}, {"key_switch", OPT_KEY_SWITCH},
    {"key_a", OPT_KEY_A},         {"key_b", OPT_KEY_B},       {"key_c", OPT_KEY_C},
    {"key_up", OPT_KEY_UP},       {"key_down", OPT_KEY_DOWN}, {"key_left", OPT_KEY_LEFT},
    {"key_right", OPT_KEY_RIGHT},
};

static constexpr const char* TAPZONE_KEYS[OPT_TAPZONE_COUNT] = {
    "tapzone_1", "tapzone_2", "tapzone_3", "tapzone_4", "tapzone_5", "tapzone_6",
};

// Tap-zone letters and the pad buttons they press; none gives Start or Mode.
struct TapzoneLetter {
  char letter;
  uint32_t button;
};
static constexpr TapzoneLetter TAPZONE_LETTERS[] = {
    {'a', INPUT_A}, {'b', INPUT_B}, {'c', INPUT_C},    {'u', INPUT_UP},
    {'d', INPUT_DOWN}, {'l', INPUT_LEFT}, {'r', INPUT_RIGHT},
};

static bool is_word(const char* value, const char* word) { return strcasecmp(value, word) == 0; }

// Decimal text as atoi reads it; a value beyond the 32-bit range (where atoi
// is undefined) saturates.
static int32_t read_number(const char* value) {
  const long n = std::strtol(value, nullptr, 10);
  if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (n < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(n);
}

// A negative frame skip would keep on-screen messages from ever expiring.
static int32_t read_frameskip(const char* value) {
  const int32_t n = read_number(value);
  return n < 0 ? 0 : n;
}

int32_t options_tapzone_mask(const char* value) {
  uint32_t mask = 0;
  for (const char* c = value; *c != '\0'; ++c)
    for (const TapzoneLetter& t : TAPZONE_LETTERS)
      if (*c == t.letter) mask |= t.button;
  return static_cast<int32_t>(mask);
}

// The per-game value of a key, or null when the global setting stays.
static const char* rom_value(const char* key) {
  const char* v = romconf_get(key);
  return v == nullptr || std::strcmp(v, ".") == 0 ? nullptr : v;
}

// The ten key codes and six tap-zone masks from the values that get hands
// out; a key it has no value for keeps its option.
static void apply_keys_and_tapzones(const char* (*get)(const char* key)) {
  for (const KeyOption& k : KEY_OPTIONS)
    if (const char* v = get(k.key)) opt_keys[k.slot] = read_number(v);
  for (int zone = 0; zone < OPT_TAPZONE_COUNT; ++zone)
    if (const char* v = get(TAPZONE_KEYS[zone])) opt_tapzone_mask[zone] = options_tapzone_mask(v);
}

void options_apply_global() {
  if (const char* v = conf_get("sound"); v && is_word(v, "on")) opt_sound = 1;
  if (const char* v = conf_get("samplerate")) opt_samplerate = read_number(v);
  if (const char* v = conf_get("rotateright"); v && is_word(v, "true")) opt_rotate_right = 1;
  if (const char* v = conf_get("core"); v && is_word(v, "cyclone")) opt_cyclone = 1;
  if (const char* v = conf_get("z80")) {
    if (is_word(v, "off"))
      opt_z80_enabled = 0;
    else if (is_word(v, "mame"))
      opt_z80_drz80 = 0;
    else if (is_word(v, "drz80"))
      opt_z80_drz80 = 1;
  }
  if (const char* v = conf_get("frameskip")) opt_frameskip = read_frameskip(v);
  apply_keys_and_tapzones(conf_get);
}

void options_apply_rom() {
  if (const char* v = rom_value("sound")) opt_sound = is_word(v, "on") ? 1 : 0;
  if (const char* v = rom_value("samplerate")) opt_samplerate = read_number(v);
  if (const char* v = rom_value("core")) {
    if (is_word(v, "cyclone"))
      opt_cyclone = 1;
    else if (is_word(v, "musashi"))
      opt_cyclone = 0;
  }
  if (const char* v = rom_value("z80")) {
    if (is_word(v, "off")) {
      opt_z80_enabled = 0;
    } else if (is_word(v, "mame")) {
      opt_z80_enabled = 1;
      opt_z80_drz80 = 0;
    } else if (is_word(v, "drz80")) {
      opt_z80_enabled = 1;
      opt_z80_drz80 = 1;
    }
  }
  if (const char* v = rom_value("frameskip")) opt_frameskip = read_frameskip(v);
  apply_keys_and_tapzones(rom_value);
}

// Keys and tap zones the per-game file does not set take the global
// configuration's text; the current codes and masks are not turned back
// into text.
static void store_from_global(const char* key) {
  if (rom_value(key) != nullptr) return;
  if (const char* global = conf_get(key)) romconf_set(key, global);
}

void options_store_rom() {
  char number[16];
  romconf_set("sound", opt_sound ? "on" : "off");
  romconf_set("core", opt_cyclone ? "cyclone" : "musashi");
  romconf_set("z80", !opt_z80_enabled ? "off" : opt_z80_drz80 ? "drz80" : "mame");
  std::snprintf(number, sizeof number, "%d", opt_frameskip);
  romconf_set("frameskip", number);
  std::snprintf(number, sizeof number, "%d", opt_samplerate);
  romconf_set("samplerate", number);
  for (const KeyOption& k : KEY_OPTIONS) store_from_global(k.key);
  for (const char* key : TAPZONE_KEYS) store_from_global(key);
}
