// libFuzzer target: a slot file of any content, probed and loaded under the
// engines its last byte picks (in a whole state that byte lies in a Z80
// daisy-chain word, which a load ignores); a state that loads is run for a
// frame, so what it put into the machine is used as well.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "frontend/osd.h"
#include "saves/saves.h"
#include "tests/fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_machine_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const uint8_t engines = size ? data[size - 1] : 0;
  fuzz_machine_reset(engines & 1, (engines >> 1) & 1);
  const std::string name = state_file_name(1);
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  state_load(1, 1);
  if (state_load(1, 0) == 0) fuzz_machine_frame();
  osd_message_clear();
  return 0;
}
