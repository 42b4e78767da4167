// Helpers shared by the renderer tests (see render_test_util.h).
#include "tests/video/render_test_util.h"

#include <cstdio>
#include <cstring>

// Builds scenes through the VDP's ports, draws them a line at a time into one shared surface and
// checks the resulting bytes. A test starts from the fixture's reset, calls base_setup, adds
// tiles, planes and sprites, then runs render_frame and reads the picture with pixel or
// expect_frame. The helpers share the global bitmap and this buffer, which has 4 bytes per pixel
// so that each supported depth fits.
std::vector<uint8_t> surface(static_cast<std::size_t>(SURFACE_W) * SURFACE_H * 4);

// -1 matches no real depth, so the first setup builds the renderer; later tests with the same
// format reuse it.
static int32_t built_depth = -1;
static int32_t built_use_palette = -1;

void render_test_setup(int32_t depth, int32_t use_palette) {
  const int32_t bpp = depth == 8 ? 1 : depth == 32 ? 4 : 2;
  bitmap.pixels = surface.data();
  bitmap.width = SURFACE_W;
  bitmap.height = SURFACE_H;
  bitmap.depth = depth;
  bitmap.pitch = SURFACE_W * bpp;
  bitmap.bytes_per_pixel = bpp;
  bitmap.use_palette = use_palette;
  bitmap.viewport.x = 32;
  bitmap.viewport.y = 0;
  if (depth != built_depth || use_palette != built_use_palette) {
    // A failed ASSERT returns from this function before the two values below are stored, so the
    // next call tries the build again.
    ASSERT_EQ(render_init(), 1);
    built_depth = depth;
    built_use_palette = use_palette;
  }
}

void RenderFixture::SetUp() {
  render_test_setup(32, 1);
  vdp_reset();
  render_reset();
  fake_m68k_clear();
  // expect_outside_untouched relies on this fill: a byte that no longer holds the sentinel was
  // written by the renderer.
  std::memset(surface.data(), SENTINEL, surface.size());
}

void RenderFixture::TearDown() {}

void write_vram(uint16_t addr, const std::vector<uint16_t>& words) {
  // The address must advance by one word per data write, whatever step a test left in register 15.
  set_reg(15, 2);
  command(CODE_VRAM_WRITE, addr);
  for (uint16_t w : words) vdp_data_write(w);
}

void write_cram(uint8_t index, uint16_t word) {
  set_reg(15, 2);
  command(CODE_CRAM_WRITE, static_cast<uint16_t>(index * 2));
  vdp_data_write(word);
}

void write_vsram(uint8_t index, uint16_t word) {
  set_reg(15, 2);
  command(CODE_VSRAM_WRITE, static_cast<uint16_t>(index * 2));
  vdp_data_write(word);
}

void write_tile(uint32_t t, const uint32_t rows[8]) {
  std::vector<uint16_t> words;
  for (int y = 0; y < 8; ++y) {
    // The high half goes first, as pixel 0 is the top nibble: 0x01234567 is sent as 0x0123, then
    // 0x4567.
    words.push_back(static_cast<uint16_t>(rows[y] >> 16));
    words.push_back(static_cast<uint16_t>(rows[y] & 0xFFFF));
  }
  write_vram(static_cast<uint16_t>(t * 32), words);
}

void write_solid_tile(uint32_t t, uint32_t colour) {
  uint32_t rows[8];
  // Copies the colour into all eight nibbles, so 15 gives 0xFFFFFFFF. A colour above 15 would
  // carry into its neighbours.
  for (auto& r : rows) r = colour * 0x11111111u;
  write_tile(t, rows);
}

// Component c (0-7) of the written word shows as c * 32 (normal), c * 16
// (shadow) or c * 16 + 128 (highlight).
uint32_t rgb32(uint16_t cram_word, Row row) {
  const uint32_t r = (cram_word >> 1) & 7, g = (cram_word >> 5) & 7, b = (cram_word >> 9) & 7;
  auto level = [row](uint32_t c) {
    switch (row) {
      case Row::shadow: return c * 16;
      case Row::normal: return c * 32;
      case Row::highlight: return c * 16 + 128;
    }
    return 0u;
  };
  return level(r) << 16 | level(g) << 8 | level(b);
}

uint16_t cram_word_of(uint32_t n) {
  // Entry 1 gives p = 42, so r = 0, g = 5, b = 2 and the word is 0x04A0.
  const uint32_t p = (n * 37 + 5) & 0x1FF;  // 37 is odd: distinct for all 64 entries
  const uint32_t r = p >> 6, g = (p >> 3) & 7, b = p & 7;
  return static_cast<uint16_t>(r << 1 | g << 5 | b << 9);
}

void write_all_cram() {
  for (uint32_t n = 0; n < 64; ++n) write_cram(static_cast<uint8_t>(n), cram_word_of(n));
}

void render_frame() {
  render_parse_sprites(128);
  for (int32_t line = 0; line < visible_lines; ++line) {
    render_line(line);
    if (line < visible_lines - 1) render_parse_sprites(line + 129);
  }
}

uint32_t pixel(int32_t x, int32_t y) {
  uint32_t v;
  // Valid only at 4 bytes per pixel, the depth the fixture sets.
  std::memcpy(&v, surface.data() + static_cast<std::size_t>(y) * bitmap.pitch + (32 + x) * 4, 4);
  return v;
}

uint32_t frame_checksum(int32_t width, int32_t lines) {
  uint32_t h = 2166136261u;
  for (int32_t y = 0; y < lines; ++y) {
    const uint8_t* row = surface.data() + static_cast<std::size_t>(y) * bitmap.pitch + 32 * bitmap.bytes_per_pixel;
    for (int32_t i = 0; i < width * bitmap.bytes_per_pixel; ++i) h = (h ^ row[i]) * 16777619u;
  }
  return h;
}

void write_ppm(const std::string& name, int32_t width, int32_t lines) {
  FILE* f = std::fopen((name + ".ppm").c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", width, lines);
  for (int32_t y = 0; y < lines; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t v = pixel(x, y);
      const uint8_t rgb[3] = {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
      std::fwrite(rgb, 1, 3, f);
    }
  std::fclose(f);
}

void expect_outside_untouched(int32_t width, int32_t lines) {
  const int32_t bpp = bitmap.bytes_per_pixel;
  // Byte offset of the first stray write, or -1 for none. The outer loop tests it too, because the
  // break leaves only the inner loop.
  int64_t bad = -1;
  for (int32_t y = 0; y < SURFACE_H && bad < 0; ++y) {
    const uint8_t* row = surface.data() + static_cast<std::size_t>(y) * bitmap.pitch;
    for (int32_t i = 0; i < bitmap.pitch; ++i) {
      const bool inside = y < lines && i >= 32 * bpp && i < (32 + width) * bpp;
      if (!inside && row[i] != SENTINEL) {
        bad = static_cast<int64_t>(y) * bitmap.pitch + i;
        break;
      }
    }
  }
  EXPECT_EQ(bad, -1) << "surface byte written outside the picture: row " << bad / bitmap.pitch << " byte "
                     << bad % bitmap.pitch;
}

void expect_frame(const std::string& name, uint32_t expected, int32_t width, int32_t lines) {
  const uint32_t got = frame_checksum(width, lines);
  EXPECT_EQ(got, expected) << name << ": frame checksum 0x" << std::hex << got << ", written to " << name << ".ppm";
  // The image is written only on a mismatch, and an unopenable file is skipped silently since the
  // failure is already recorded.
  if (got != expected) write_ppm(name, width, lines);
  expect_outside_untouched(width, lines);
}

uint32_t colour_of(uint8_t cram_index, Row row) { return rgb32(cram_word_of(cram_index), row); }

// A 64 x 32 cell plane (register 16 = 0x01), display on, every CRAM entry a
// distinct colour, the backdrop CRAM entry 0.
void base_setup(bool h40, uint8_t reg12_extra) {
  set_reg(0, 0x04);
  set_reg(1, 0x44);
  set_reg(2, 0x30);
  set_reg(3, 0x2C);
  set_reg(4, 0x07);
  set_reg(5, 0x54);
  set_reg(7, 0x00);
  set_reg(11, 0x00);
  // The extra bits add modes to the width bits: the scenes pass 0x08 for shadow/highlight and 0x06
  // for interlace mode 2.
  set_reg(12, (h40 ? 0x81 : 0x00) | reg12_extra);
  set_reg(13, 0x2B);
  set_reg(16, 0x01);
  write_all_cram();
}

// Cells are written row by row without gaps, so cols must equal the plane's width for rows to line
// up.
void fill_plane(uint16_t base, const std::function<uint16_t(int, int)>& entry, int cols, int rows) {
  std::vector<uint16_t> words;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) words.push_back(entry(c, r));
  write_vram(base, words);
}

// Sprite n at screen x, y, w x h tiles, attribute word, link.
void set_sprite(int n, int x, int y, int w, int h, uint16_t attr, int link, bool interlace) {
  // Interlace mode 2 stores Y doubled: y = 30 gives 316 instead of 158.
  const auto y_word = static_cast<uint16_t>(interlace ? (y + 128) << 1 : y + 128);
  // Call base_setup first, because the sprite mirror only catches writes made while the table is
  // based here. Link 0 ends the list, and a link above 127 would run towards the size bits. An x
  // of -128 stores X word 0, the masking value.
  write_vram(static_cast<uint16_t>(SPRITES + n * 8),
             {y_word, static_cast<uint16_t>((w - 1) << 10 | (h - 1) << 8 | link), attr, static_cast<uint16_t>(x + 128)});
}

// Tile 1: pixel x has colour x (pixel 0 transparent), on every row.
void write_ramp_tile() {
  const uint32_t rows[8] = {0x01234567, 0x01234567, 0x01234567, 0x01234567,
                            0x01234567, 0x01234567, 0x01234567, 0x01234567};
  write_tile(1, rows);
}

