// libFuzzer target: a configuration file of any content, read into both
// instances, applied to the options and stored back, then written by both
// writers. What a writer wrote must read back to the same values for every
// key whose line fits the reader's line limit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/config.h"
#include "frontend/options.h"
#include "tests/fuzz/fuzz_temp.h"

static std::string dir;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dir = fuzz_temp_dir("qvl_conf_fuzz");
  return 0;
}

using Getter = const char* (*)(const char*);

static std::vector<std::string> values(const ConfOption* table, Getter get) {
  std::vector<std::string> out;
  for (const ConfOption* row = table; row->key != nullptr; ++row) {
    const char* v = get(row->key);
    if (v == nullptr) std::abort();  // every table key has at least its default
    out.emplace_back(v);
  }
  return out;
}

// Reads back what the writer wrote and compares. Both writers put a key's
// value on a line "key = value" CR LF; the CR belongs to the text before
// the newline, so that text is the key, the value and four bytes more.
static void check_round_trip(const ConfOption* table, const std::vector<std::string>& before, Getter get) {
  std::size_t i = 0;
  for (const ConfOption* row = table; row->key != nullptr; ++row, ++i) {
    const bool fits = std::strlen(row->key) + 4 + before[i].size() <= static_cast<std::size_t>(CONF_LINE_MAX - 2);
    if (fits && before[i] != get(row->key)) std::abort();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string in = dir + "/in.cfg", global = dir + "/qvlpc.cfg", rom = dir + "/game.cfg";
  std::FILE* file = std::fopen(in.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  conf_load(in.c_str());
  romconf_load(in.c_str());
  options_apply_global();
  options_apply_rom();
  options_store_rom();
  const std::vector<std::string> global_values = values(conf_options, conf_get);
  const std::vector<std::string> rom_values = values(romconf_options, romconf_get);
  if (conf_save(global.c_str()) != 0 || romconf_save(rom.c_str()) != 0) std::abort();

  conf_clear();
  romconf_clear();
  if (conf_load(global.c_str()) != 0 || romconf_load(rom.c_str()) != 0) std::abort();
  check_round_trip(conf_options, global_values, conf_get);
  check_round_trip(romconf_options, rom_values, romconf_get);
  conf_clear();
  romconf_clear();
  return 0;
}
