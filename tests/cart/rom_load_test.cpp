#include <gtest/gtest.h>
#include "machine/machine.h"
TEST(RomLoad, MissingFileFails) { EXPECT_EQ(rom_load("/nonexistent/file.bin"), 0); }
