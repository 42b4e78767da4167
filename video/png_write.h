// Pictures as PNG files, for the tests and the platform layer's panel
// snapshots: RGB565 pixels widened to 8 bits a channel.
#pragma once

#include <cstdint>

// Writes width x height RGB565 pixels, rows row_pixels apart, as a 24-bit
// PNG. False when the picture is empty or the file cannot be written.
bool png_write_rgb565(const char* path, const uint16_t* pixels, int32_t width, int32_t height, int32_t row_pixels);
