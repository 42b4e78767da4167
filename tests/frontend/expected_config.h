// What the configuration tests expect of the global file, written out from
// the documented table (key, accepted values, default, description) rather
// than taken from the code under test: the table itself, and the bytes the
// global writer makes of it.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ExpectedConfRow {
  const char* key;
  const char* values;
  const char* default_value;
  const char* description;
};

inline constexpr ExpectedConfRow EXPECTED_GLOBAL_ROWS[] = {
    {"sound", "on/off", "off", "Sound on/off"},
    {"samplerate", "8000, 11025, 22050, 44100", "11025", "Samplerate to use for audio"},
    {"core", "cyclone/musashi", "cyclone", "Select core -  Cyclone or Musashi"},
    {"z80", "off/mame/drz80", "mame", "Select Z80 emulation -  off, MAME or DrZ80"},
    {"frameskip", "0..9", "3", "Frameskip"},
    {"rotateright", "true/false", "false", "Rotate display right"},
    {"key_a", "SDL keysym", "194", "'A' button"},
    {"key_b", "SDL keysym", "195", "'B' button"},
    {"key_c", "SDL keysym", "196", "'C' button"},
    {"key_up", "SDL keysym", "273", "Up"},
    {"key_down", "SDL keysym", "274", "Down"},
    {"key_left", "SDL keysym", "276", "Left"},
    {"key_right", "SDL keysym", "275", "Right"},
    {"key_start", "SDL keysym", "13", "Start button"},
    {"key_mode", "SDL keysym", "197", "Mode button"},
    {"key_switch", "SDL keysym", "193", "Switch toolbar button"},
    {"tapzone_1", "a,b,c,u,d,l,r", "abc", "TapZone 1"},
    {"tapzone_2", "a,b,c,u,d,l,r", "ab", "TapZone 2"},
    {"tapzone_3", "a,b,c,u,d,l,r", "bc", "TapZone 3"},
    {"tapzone_4", "a,b,c,u,d,l,r", "a", "TapZone 4"},
    {"tapzone_5", "a,b,c,u,d,l,r", "b", "TapZone 5"},
    {"tapzone_6", "a,b,c,u,d,l,r", "c", "TapZone 6"},
};

inline const std::string EXPECTED_CFG_HEADER = "# Quarvel/PocketPC configuration file\r\n\r\n";

// The global file: four lines per row, with the given values replacing the
// defaults.
inline std::string expected_global_file(const std::vector<std::pair<std::string, std::string>>& values = {}) {
  std::string text = EXPECTED_CFG_HEADER;
  for (const ExpectedConfRow& r : EXPECTED_GLOBAL_ROWS) {
    std::string value = r.default_value;
    for (const auto& [k, v] : values)
      if (k == r.key) value = v;
    text += std::string("# ") + r.description + "\r\n# values: " + r.values + "\r\n" + r.key + " = " + value +
            "\r\n\r\n";
  }
  return text;
}
