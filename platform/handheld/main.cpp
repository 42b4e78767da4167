// The process entry: the platform's start-up, then the program's own entry.
// Kept apart from the layer so that tests can link the layer without it.
#include "platform/handheld/handheld.h"

int main(int argc, char** argv) {
  if (handheld_startup(argc, argv) != 0) return 1;
  return qvlpc_main();
}
