// Writes the fuzz targets' seeds: save states of the running machine under
// each pair of engines (compressed as saved, and uncompressed with the last
// byte naming the pair), a state cut short and the magic alone; the global
// and per-game configuration files as the writers make them, and a file of
// the grammar's corner cases.
//
// Usage: fuzz_seeds <state seed directory> <configuration seed directory>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/config.h"
#include "frontend/options.h"
#include "saves/saves.h"
#include "tests/fuzz/fuzz_machine.h"

static void write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

static std::vector<uint8_t> read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static std::vector<uint8_t> gunzip(const std::string& path) {
  std::vector<uint8_t> out;
  gzFile stream = gzopen(path.c_str(), "rb");
  if (stream == nullptr) return out;
  uint8_t chunk[4096];
  int n;
  while ((n = gzread(stream, chunk, sizeof chunk)) > 0) out.insert(out.end(), chunk, chunk + n);
  gzclose(stream);
  return out;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <state seeds> <configuration seeds>\n", argv[0]);
    return 2;
  }
  const std::string states = argv[1], confs = argv[2];

  fuzz_machine_init();
  for (uint8_t engines = 0; engines < 4; ++engines) {
    fuzz_machine_reset(engines & 1, engines >> 1);
    for (int frame = 0; frame < 40; ++frame) fuzz_machine_frame();
    if (state_save(1) != 0) return 1;
    const std::string name = state_file_name(1);
    write(states + "/state" + std::to_string(engines) + ".gz", read(name));
    std::vector<uint8_t> image = gunzip(name);
    if (image.size() != static_cast<std::size_t>(STATE_SIZE)) return 1;
    image.back() = engines;
    write(states + "/state" + std::to_string(engines) + ".raw", image);
    if (engines == 0) {
      write(states + "/short.raw", std::vector<uint8_t>(image.begin(), image.begin() + 5000));
      write(states + "/magic.raw", std::vector<uint8_t>(image.begin(), image.begin() + 4));
    }
  }

  const std::string global = confs + "/qvlpc.cfg", rom = confs + "/game.cfg";
  if (conf_save(global.c_str()) != 0) return 1;
  options_store_rom();
  if (romconf_save(rom.c_str()) != 0) return 1;
  const std::string corners =
      "  Sound  =   on  \r\nz80=drz80=x\n= on\nsound =\n\tkey_a = 5\n# comment = 1\n; also\n"
      "core = musashi # not a comment\nSOUND = off\ntapzone_1 = a,b,u\nframeskip = -4\nsamplerate = 22050Hz\n" +
      std::string(1100, 'x') + "\nkey_b = 12\nfoo bar\ntapzone_6 = c";
  write(confs + "/corners.cfg", std::vector<uint8_t>(corners.begin(), corners.end()));
  return 0;
}
