// mkdata: draws the program's two data files.
//
//   mkdata <qvlpc.logo> <qvlpc.dat>
//
// "qvlpc.logo" is the start-up picture: 240x320 raw RGB565, little-endian,
// top row first: a night sky with a striped sun over a grid, the name and
// two lines of text. "qvlpc.dat" is the toolbar: the row count, the art and
// the tap map (frontend/toolbar_layout.h). Every button of TOOLBAR_BUTTONS
// is drawn as a bevelled key with its label and writes its code into the
// tap map; the labels use the program's own text routine, so they look like
// the frame-skip digit that the program draws on the panel.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/osd.h"
#include "frontend/toolbar_layout.h"

namespace {

constexpr uint16_t rgb(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint16_t>((std::clamp(r, 0, 255) >> 3) << 11 | (std::clamp(g, 0, 255) >> 2) << 5 |
                               std::clamp(b, 0, 255) >> 3);
}

// Between two colours, t from 0 to 1.
uint16_t mix(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1, double t) {
  const auto lerp = [t](int32_t a, int32_t b) { return static_cast<int32_t>(std::lround(a + (b - a) * t)); };
  return rgb(lerp(r0, r1), lerp(g0, g1), lerp(b0, b1));
}

struct Picture {
  int32_t width, height;
  std::vector<uint16_t> pixels;
};

Picture make_picture(int32_t width, int32_t height) {
  return {width, height, std::vector<uint16_t>(static_cast<size_t>(width) * height)};
}

void put(Picture& p, int32_t x, int32_t y, uint16_t colour) {
  if (x >= 0 && y >= 0 && x < p.width && y < p.height) p.pixels[static_cast<size_t>(y) * p.width + x] = colour;
}

void fill(Picture& p, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colour) {
  for (int32_t row = y; row < y + h; ++row)
    for (int32_t col = x; col < x + w; ++col) put(p, col, row, colour);
}

int32_t text_width(std::string_view text) { return static_cast<int32_t>(text.size()) * 8; }

// The font's glyphs, each pixel a scale x scale square, in the colour of
// its glyph row.
using RowColours = std::array<uint16_t, 8>;

void draw_glyphs(Picture& p, int32_t x, int32_t y, std::string_view text, int32_t scale, const RowColours& colours) {
  for (const char ch : text) {
    const uint8_t* glyph = &osd_font[static_cast<uint8_t>(ch) * 8];
    for (int32_t row = 0; row < 8; ++row)
      for (int32_t col = 0; col < 8; ++col)
        if ((glyph[row] << col) & 0x80) fill(p, x + col * scale, y + row * scale, scale, scale, colours[row]);
    x += 8 * scale;
  }
}

RowColours one_colour(uint16_t colour) {
  RowColours c;
  c.fill(colour);
  return c;
}

// ---- The toolbar ----------------------------------------------------------------

struct Toolbar {
  Picture art;
  std::vector<uint8_t> codes;
};

struct KeyColour {
  int32_t r, g, b;
};

constexpr KeyColour PAD_KEY = {84, 90, 112};
constexpr KeyColour BUTTON_KEY = {64, 66, 78};
constexpr KeyColour SAVE_KEY = {44, 86, 160};
constexpr KeyColour LOAD_KEY = {36, 124, 72};
constexpr KeyColour RESET_KEY = {176, 112, 28};
constexpr KeyColour PANEL_KEY = {30, 120, 132};
constexpr KeyColour QUIT_KEY = {170, 40, 40};
constexpr KeyColour CHOICE_KEY = {74, 76, 110};

KeyColour key_colour(uint8_t code) {
  if (code >= TOOLBAR_SAVE_SLOT && code < TOOLBAR_SAVE_SLOT + 5) return SAVE_KEY;
  if (code >= TOOLBAR_LOAD_SLOT && code < TOOLBAR_LOAD_SLOT + 5) return LOAD_KEY;
  switch (code) {
    case TOOLBAR_PAD_START:
    case TOOLBAR_PAD_MODE: return PAD_KEY;
    case TOOLBAR_PAD_A:
    case TOOLBAR_PAD_B:
    case TOOLBAR_PAD_C: return BUTTON_KEY;
    case TOOLBAR_RESET: return RESET_KEY;
    case TOOLBAR_PANEL: return PANEL_KEY;
    case TOOLBAR_QUIT: return QUIT_KEY;
    case TOOLBAR_SAVE_OPTIONS: return SAVE_KEY;
    default: return CHOICE_KEY;
  }
}

// A key: a face with a light top-left edge and a dark bottom-right one, its
// label centred in the program's white-on-shadow text.
void draw_key(Toolbar& t, const ToolbarButton& b) {
  const KeyColour c = key_colour(b.code);
  fill(t.art, b.x, b.y, b.w, b.h, rgb(c.r, c.g, c.b));
  fill(t.art, b.x, b.y, b.w, 1, rgb(c.r + 70, c.g + 70, c.b + 70));
  fill(t.art, b.x, b.y, 1, b.h, rgb(c.r + 50, c.g + 50, c.b + 50));
  fill(t.art, b.x, b.y + b.h - 1, b.w, 1, rgb(c.r / 2, c.g / 2, c.b / 2));
  fill(t.art, b.x + b.w - 1, b.y, 1, b.h, rgb(c.r / 2, c.g / 2, c.b / 2));
  const std::string label(b.label);
  toolbar_draw_text(t.art.pixels.data(), b.x + (b.w - text_width(b.label)) / 2, b.y + (b.h - 8) / 2, label.c_str());
  for (int32_t row = b.y; row < b.y + b.h; ++row)
    std::fill_n(t.codes.begin() + row * TOOLBAR_WIDTH + b.x, b.w, b.code);
}

// A caption on the panel's background, level with a button's label.
void caption(Toolbar& t, std::string_view beside, int32_t x, std::string_view text, uint16_t colour) {
  const ToolbarButton* b = toolbar_button(beside);
  const int32_t y = b->y + (b->h - 8) / 2;
  draw_glyphs(t.art, x + 1, y + 1, text, 1, one_colour(rgb(0, 0, 0)));
  draw_glyphs(t.art, x, y, text, 1, one_colour(colour));
}

Toolbar draw_toolbar() {
  constexpr int32_t N = TOOLBAR_FILE_ROWS;
  Toolbar t{make_picture(TOOLBAR_WIDTH, N), std::vector<uint8_t>(static_cast<size_t>(TOOLBAR_WIDTH) * N)};

  // The bar: a dark strip under a light edge.
  for (int32_t y = 0; y < TOOLBAR_BAR_ROWS; ++y)
    fill(t.art, 0, y, TOOLBAR_WIDTH, 1, mix(46, 50, 68, 18, 20, 30, y / 15.0));
  fill(t.art, 0, 0, TOOLBAR_WIDTH, 1, rgb(120, 130, 170));

  // The panel: the close strip, a rule, then a dark ground for the keys.
  constexpr int32_t strip_top = TOOLBAR_BAR_ROWS;
  constexpr int32_t strip_end = TOOLBAR_BAR_ROWS + TOOLBAR_CLOSE_ROWS;
  for (int32_t y = strip_top; y < strip_end; ++y)
    fill(t.art, 0, y, TOOLBAR_WIDTH, 1, mix(52, 96, 156, 30, 58, 104, double(y - strip_top) / TOOLBAR_CLOSE_ROWS));
  fill(t.art, 0, strip_top, TOOLBAR_WIDTH, 1, rgb(150, 180, 230));
  for (int32_t y = strip_end; y < N; ++y)
    fill(t.art, 0, y, TOOLBAR_WIDTH, 1, mix(26, 30, 44, 14, 16, 24, double(y - strip_end) / (N - strip_end)));
  fill(t.art, 0, strip_end, TOOLBAR_WIDTH, 1, rgb(10, 12, 18));
  const std::string_view title = "QvlPC";
  const std::string_view close = "Close \x1F";
  toolbar_draw_text(t.art.pixels.data(), 8, strip_top + 5, std::string(title).c_str());
  const int32_t close_x = TOOLBAR_WIDTH - 8 - text_width(close);
  toolbar_draw_text(t.art.pixels.data(), close_x, strip_top + 5, std::string(close).c_str());

  const uint16_t white = rgb(236, 238, 248), grey = rgb(140, 146, 170);
  caption(t, "panel_save1", 8, "Save", white);
  caption(t, "panel_load1", 172, "Load", white);
  caption(t, "panel_z80_off", 8, "Z80", white);
  caption(t, "panel_z80_off", 184, "sound CPU", grey);
  caption(t, "panel_68k_musashi", 8, "68000", white);
  caption(t, "panel_68k_musashi", 192, "main CPU", grey);
  caption(t, "panel_skip_down", 8, "Skip", white);

  // The frame-skip digit's inset box; the program draws the digit.
  fill(t.art, TOOLBAR_DIGIT_BOX_X, TOOLBAR_DIGIT_BOX_Y, TOOLBAR_DIGIT_BOX_W, TOOLBAR_DIGIT_BOX_H, rgb(90, 96, 120));
  fill(t.art, TOOLBAR_DIGIT_BOX_X + 1, TOOLBAR_DIGIT_BOX_Y + 1, TOOLBAR_DIGIT_BOX_W - 2, TOOLBAR_DIGIT_BOX_H - 2,
       rgb(6, 8, 14));
  t.codes[TOOLBAR_DIGIT_ANCHOR_Y * TOOLBAR_WIDTH + TOOLBAR_DIGIT_ANCHOR_X] = TOOLBAR_FRAMESKIP_DIGIT;

  for (const ToolbarButton& b : TOOLBAR_BUTTONS) draw_key(t, b);
  return t;
}

// ---- The start-up picture ----------------------------------------------------------

Picture draw_logo() {
  constexpr int32_t W = 240, H = 320;
  constexpr int32_t HORIZON = 206;
  constexpr int32_t SUN_X = 120, SUN_Y = 170, SUN_R = 56;
  Picture p = make_picture(W, H);

  // Sky from deep blue to violet, with a few fixed stars.
  for (int32_t y = 0; y < HORIZON; ++y) fill(p, 0, y, W, 1, mix(6, 8, 30, 74, 22, 92, double(y) / HORIZON));
  uint32_t seed = 12345;
  for (int32_t i = 0; i < 60; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int32_t x = static_cast<int32_t>(seed >> 8) % W;
    seed = seed * 1103515245u + 12345u;
    const int32_t y = static_cast<int32_t>(seed >> 8) % (HORIZON - 70);
    put(p, x, y, i % 5 == 0 ? rgb(255, 255, 255) : rgb(150, 150, 200));
  }

  // The sun: yellow to pink from top to bottom, cut by bands that widen
  // toward the horizon.
  for (int32_t y = SUN_Y - SUN_R; y < HORIZON; ++y) {
    const int32_t dy = y - SUN_Y;
    if (dy > 0 && (dy / 4) % 2 == 1 && dy % 4 < 1 + dy / 14) continue;
    for (int32_t x = SUN_X - SUN_R; x <= SUN_X + SUN_R; ++x) {
      const int32_t dx = x - SUN_X;
      if (dx * dx + dy * dy <= SUN_R * SUN_R)
        put(p, x, y, mix(255, 220, 70, 240, 60, 150, double(y - (SUN_Y - SUN_R)) / (HORIZON - (SUN_Y - SUN_R))));
    }
  }

  // The ground: a dark plane with a grid running to the horizon.
  for (int32_t y = HORIZON; y < H; ++y)
    fill(p, 0, y, W, 1, mix(30, 6, 46, 10, 2, 18, double(y - HORIZON) / (H - HORIZON)));
  const uint16_t grid = rgb(220, 70, 200);
  for (int32_t k = 0; k < 12; ++k) {
    const int32_t y = HORIZON + static_cast<int32_t>(k * k * 0.9);
    if (y < H) fill(p, 0, y, W, 1, grid);
  }
  // The lines toward the vanishing point start a little below the horizon,
  // where they would merge into one.
  for (int32_t bottom = -600; bottom <= W + 600; bottom += 60)
    for (int32_t y = HORIZON + 6; y < H; ++y) {
      const double t = double(y - HORIZON) / (H - HORIZON);
      put(p, static_cast<int32_t>(std::lround(SUN_X + (bottom - SUN_X) * t)), y, grid);
    }
  fill(p, 0, HORIZON, W, 1, rgb(255, 160, 230));

  // The name, four times the font's size, in warm colours over a shadow.
  const std::string_view name = "QvlPC";
  constexpr int32_t SCALE = 4, NAME_Y = 40;
  const int32_t name_x = (W - text_width(name) * SCALE) / 2 + SCALE / 2;
  draw_glyphs(p, name_x + 3, NAME_Y + 3, name, SCALE, one_colour(rgb(20, 4, 30)));
  RowColours warm;
  for (int32_t row = 0; row < 8; ++row) warm[row] = mix(255, 236, 120, 255, 110, 60, row / 7.0);
  draw_glyphs(p, name_x, NAME_Y, name, SCALE, warm);

  const std::string_view lines[] = {"16-bit console emulator", "Pocket PC edition"};
  const int32_t line_y[] = {88, 296};
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t x = (W - text_width(lines[i])) / 2;
    draw_glyphs(p, x + 1, line_y[i] + 1, lines[i], 1, one_colour(rgb(0, 0, 0)));
    draw_glyphs(p, x, line_y[i], lines[i], 1, one_colour(rgb(230, 226, 250)));
  }
  return p;
}

// ---- Files ---------------------------------------------------------------------------

void put_le(std::vector<uint8_t>& out, uint32_t v, int32_t bytes) {
  for (int32_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_pixels(std::vector<uint8_t>& out, const Picture& p) {
  for (const uint16_t px : p.pixels) put_le(out, px, 2);
}

bool write_file(const char* path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::perror(path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkdata <qvlpc.logo> <qvlpc.dat>\n");
    return 2;
  }
  std::vector<uint8_t> logo;
  put_pixels(logo, draw_logo());

  const Toolbar toolbar = draw_toolbar();
  std::vector<uint8_t> dat;
  put_le(dat, TOOLBAR_FILE_ROWS, 4);
  put_pixels(dat, toolbar.art);
  dat.insert(dat.end(), toolbar.codes.begin(), toolbar.codes.end());

  return write_file(argv[1], logo) && write_file(argv[2], dat) ? 0 : 1;
}
