// Whole frames built through the ports as a 68000 program would build them:
// registers, VRAM, CRAM and VSRAM written with control and data port writes,
// then drawn line by line in the frame step's order. Each scene checks pixels
// worked out by hand (or by the scene's own small rule, stated beside it),
// then a checksum of the frame (checked once by looking at the picture; a
// mismatch writes <scene>.ppm), and that no surface byte outside the picture
// was touched.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "tests/video/render_test_util.h"

namespace {

// ---------------------------------------------------------------------------
// Two planes, priority, per-line horizontal scroll; H40 and H32.
//
// Plane A: tile 1 (ramp) palette 1, priority in even cell columns; scrolled
// right by the line number. Plane B: solid colour 5 palette 2, priority in
// every fourth cell column; scrolled right by 3 x line. Rule per pixel:
// A shows unless B has priority and A not, or A's pixel is colour 0.

struct PlaneScene {
  bool h40;
  uint32_t checksum;
};

class TwoPlanes : public RenderFixture, public ::testing::WithParamInterface<PlaneScene> {};

TEST_P(TwoPlanes, PriorityAndPerLineScroll) {
  const bool h40 = GetParam().h40;
  base_setup(h40);
  set_reg(11, 0x03);  // one scroll pair per line
  write_ramp_tile();
  write_solid_tile(3, 5);
  fill_plane(PLANE_A, [](int c, int) { return static_cast<uint16_t>(0x2001 | (c % 2 == 0 ? 0x8000 : 0)); });
  fill_plane(PLANE_B, [](int c, int) { return static_cast<uint16_t>(0x4003 | (c % 4 == 0 ? 0x8000 : 0)); });
  std::vector<uint16_t> scroll;
  for (int l = 0; l < 224; ++l) {
    scroll.push_back(static_cast<uint16_t>(l));
    scroll.push_back(static_cast<uint16_t>(3 * l));
  }
  write_vram(HSCROLL, scroll);

  render_frame();
  const int32_t width = h40 ? 320 : 256;

  // Hand-worked: line 0, pixel 0: A pixel 0 is transparent -> B (cell 0 has
  // priority) 0x25. Pixel 3: A colour 3 palette 1 -> 0x13. Pixel 9: A colour
  // 1, cell 1 low, B cell 1 low -> A 0x11. Line 10, pixel 5: A plane pixel
  // -5 = 507 (cell 63, low, colour 3); B plane pixel 5 - 30 = 487 (cell 60,
  // priority) -> B 0x25.
  EXPECT_EQ(pixel(0, 0), colour_of(0x25));
  EXPECT_EQ(pixel(3, 0), colour_of(0x13));
  EXPECT_EQ(pixel(9, 0), colour_of(0x11));
  EXPECT_EQ(pixel(5, 10), colour_of(0x25));

  int32_t wrong = 0;
  for (int l = 0; l < 224; ++l)
    for (int x = 0; x < width; ++x) {
      const int pa = (x - l + 512) % 512, pb = (x - 3 * l + 1024) % 512;
      const bool a_pri = (pa >> 3) % 2 == 0, b_pri = (pb >> 3) % 4 == 0;
      const int a_colour = pa & 7;
      const uint8_t expected = (b_pri && !a_pri) || a_colour == 0 ? 0x25 : static_cast<uint8_t>(0x10 | a_colour);
      if (pixel(x, l) != colour_of(expected) && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << l;
    }
  EXPECT_EQ(wrong, 0);
  expect_frame(h40 ? "two_planes_h40" : "two_planes_h32", GetParam().checksum, width, 224);
}

INSTANTIATE_TEST_SUITE_P(Modes, TwoPlanes, ::testing::Values(PlaneScene{true, 0x1AADA1C5}, PlaneScene{false, 0xACB82DC5}));

// ---------------------------------------------------------------------------
// 2-cell vertical scroll. Plane A cell rows r with r & 8 clear hold a solid
// tile of colour 1 + (r & 7) (palette 0), the others are transparent; plane B
// every row a solid tile of colour 1 + (r & 7) in palette 1. Column c scrolls
// A by 8c and B by 16c + 4 lines; A also scrolls right by 5 pixels, so its
// partial column (pixels 0-4) takes no vertical scroll.

TEST_F(RenderFixture, TwoCellVerticalScroll) {
  base_setup(true);
  set_reg(11, 0x04);
  for (uint32_t k = 0; k < 8; ++k) write_solid_tile(8 + k, 1 + k);
  fill_plane(PLANE_A, [](int, int r) { return static_cast<uint16_t>((r & 8) ? 0 : 8 + (r & 7)); });
  fill_plane(PLANE_B, [](int, int r) { return static_cast<uint16_t>(0x2000 | (8 + (r & 7))); });
  write_vram(HSCROLL, {5, 0});
  for (int c = 0; c < 20; ++c) {
    write_vsram(static_cast<uint8_t>(2 * c), static_cast<uint16_t>(8 * c));
    write_vsram(static_cast<uint8_t>(2 * c + 1), static_cast<uint16_t>(16 * c + 4));
  }
  render_frame();

  auto expected = [](int x, int l) -> uint8_t {
    const int vs_a = x < 5 ? 0 : 8 * ((x - 5) >> 4);
    const int ra = ((l + vs_a) & 255) >> 3;
    if ((ra & 8) == 0) return static_cast<uint8_t>(1 + (ra & 7));
    const int rb = ((l + 16 * (x >> 4) + 4) & 255) >> 3;
    return static_cast<uint8_t>(0x10 | (1 + (rb & 7)));
  };
  // Hand-worked: line 0, pixel 2 (partial column, no scroll): A row 0 ->
  // colour 1. Pixel 5 (column 0): A row 0 -> 1. Pixel 21 (column 1, A
  // scrolled 8): A row 1 -> 2. Line 64, pixel 100 (column 5: A row (64 +
  // 40) / 8 = 13, transparent; B column 6: (64 + 100) / 8 = 20 -> colour 5).
  EXPECT_EQ(pixel(2, 0), colour_of(0x01));
  EXPECT_EQ(pixel(5, 0), colour_of(0x01));
  EXPECT_EQ(pixel(21, 0), colour_of(0x02));
  EXPECT_EQ(pixel(100, 64), colour_of(0x15));
  int32_t wrong = 0;
  for (int l = 0; l < 224; ++l)
    for (int x = 0; x < 320; ++x)
      if (pixel(x, l) != colour_of(expected(x, l)) && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << l;
  EXPECT_EQ(wrong, 0);
  expect_frame("vscroll2", 0x5F2BA0C5, 320, 224);
}

// ---------------------------------------------------------------------------
// The window on each side. Window cells: solid colour 7, palette 3 (0x37).
// Plane A: the ramp tile in palette 0, scrolled right by 5; plane B empty,
// so A's colour-0 pixels show the backdrop.

struct WindowCase {
  const char* name;
  uint8_t reg17, reg18;
  std::function<bool(int, int)> in_window;  // x, line
  uint32_t checksum;
};

class WindowSides : public RenderFixture, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowSides, WindowCoversItsSide) {
  const WindowCase& c = GetParam();
  base_setup(true);
  set_reg(17, c.reg17);
  set_reg(18, c.reg18);
  write_ramp_tile();
  write_solid_tile(2, 7);
  fill_plane(PLANE_A, [](int, int) { return uint16_t{0x0001}; });
  fill_plane(WINDOW, [](int, int) { return uint16_t{0x6002}; });
  write_vram(HSCROLL, {5, 0});
  render_frame();

  int32_t wrong = 0;
  for (int l = 0; l < 224; ++l)
    for (int x = 0; x < 320; ++x) {
      const uint8_t expected = c.in_window(x, l) ? 0x37 : static_cast<uint8_t>((x - 5 + 512) & 7);
      if (pixel(x, l) != colour_of(expected) && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << l;
    }
  EXPECT_EQ(wrong, 0);
  expect_frame(c.name, c.checksum, 320, 224);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, WindowSides,
    ::testing::Values(
        // Left, 4 columns: pixels 64-68 show plane A pixels 59-63 from the
        // partial column (colours 3-7), pixel 69 plane pixel 64 (colour 0).
        WindowCase{"window_left", 0x04, 0x00, [](int x, int) { return x < 64; }, 0xC7BA1DC5},
        WindowCase{"window_right", 0x84, 0x00, [](int x, int) { return x >= 64; }, 0xDD4E9DC5},
        WindowCase{"window_top", 0x00, 0x05, [](int, int l) { return l < 40; }, 0xB5D03DC5},
        WindowCase{"window_bottom", 0x00, 0x85, [](int, int l) { return l >= 40; }, 0xEF387DC5},
        // h beyond the line's 20 columns with right set: plane A everywhere.
        WindowCase{"window_none", 0x95, 0x00, [](int, int) { return false; }, 0x0C889DC5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderFixture, WindowLeftEdgeHandWorked) {
  base_setup(true);
  set_reg(17, 0x04);
  write_ramp_tile();
  write_solid_tile(2, 7);
  fill_plane(PLANE_A, [](int, int) { return uint16_t{0x0001}; });
  fill_plane(WINDOW, [](int, int) { return uint16_t{0x6002}; });
  write_vram(HSCROLL, {5, 0});
  render_frame();
  EXPECT_EQ(pixel(63, 7), colour_of(0x37));
  EXPECT_EQ(pixel(64, 7), colour_of(0x03));  // plane pixel 59
  EXPECT_EQ(pixel(68, 7), colour_of(0x07));  // plane pixel 63
  EXPECT_EQ(pixel(69, 7), colour_of(0x00));  // plane pixel 64: colour 0, the backdrop
  EXPECT_EQ(pixel(70, 7), colour_of(0x01));
}

// ---------------------------------------------------------------------------
// Scroll table look-up by register 11 bits 0-1: entry n is the pair at
// hscroll_base + 4n; values keep their low 10 bits.

struct HscrollCase {
  uint8_t mode;
  int32_t line;
  int32_t entry;
};

TEST_F(RenderFixture, HorizontalScrollEntryByMode) {
  base_setup(true);
  std::vector<uint16_t> table;
  for (int n = 0; n < 240; ++n) {
    table.push_back(static_cast<uint16_t>(0xFC00 | n));      // bits above 9 are dropped
    table.push_back(static_cast<uint16_t>(0x0400 | (n + 300)));
  }
  write_vram(HSCROLL, table);
  const HscrollCase cases[] = {
      {0, 13, 0}, {1, 13, 5}, {1, 8, 0}, {2, 13, 8}, {2, 7, 0}, {3, 13, 13}, {3, 223, 223},
  };
  for (const HscrollCase& c : cases) {
    set_reg(11, c.mode);
    int32_t a = -1, b = -1;
    render_get_hscroll(c.line, &a, &b);
    EXPECT_EQ(a, c.entry) << "mode " << int(c.mode) << " line " << c.line;
    EXPECT_EQ(b, (c.entry + 300) & 0x3FF) << "mode " << int(c.mode) << " line " << c.line;
  }
}

// A 32-cell plane scrolled right by 1 (H32): pixel 0 shows the plane's last
// pixel (cell 31, pixel 7), pixel 1 its first. Cell c uses palette c & 3.
TEST_F(RenderFixture, ScrollByOneWrapsTheNarrowPlane) {
  base_setup(false);
  set_reg(16, 0x00);  // 32 x 32 cells
  write_ramp_tile();
  fill_plane(PLANE_A, [](int c, int) { return static_cast<uint16_t>((c & 3) << 13 | 1); }, 32, 32);
  write_vram(HSCROLL, {1, 0});
  render_frame();
  EXPECT_EQ(pixel(0, 0), colour_of(0x37));
  EXPECT_EQ(pixel(1, 0), colour_of(0x00));  // cell 0 pixel 0: transparent
  EXPECT_EQ(pixel(2, 0), colour_of(0x01));
  EXPECT_EQ(pixel(9, 0), colour_of(0x00));  // cell 1 pixel 0 is colour 0: the backdrop
  EXPECT_EQ(pixel(10, 0), colour_of(0x11));
  EXPECT_EQ(pixel(255, 0), colour_of(0x36));  // plane pixel 254
}

// Column ranges of plane A and the window, H40 (20 columns) and H32 (16).
struct ClipCase {
  bool h40;
  uint8_t reg17, reg18;
  int32_t line;
  ColumnRange plane_a, window;
};

TEST_F(RenderFixture, WindowClipRanges) {
  const ClipCase cases[] = {
      {true, 0x00, 0x00, 0, {0, 20, 1}, {0, 0, 0}},    // no window
      {true, 0x80, 0x00, 0, {0, 0, 0}, {0, 20, 1}},    // h 0, right: window across the line
      {true, 0x04, 0x00, 0, {4, 20, 1}, {0, 4, 1}},    // left window, 4 columns
      {true, 0x84, 0x00, 0, {0, 4, 1}, {4, 20, 1}},    // right window
      {true, 0x14, 0x00, 0, {20, 20, 1}, {0, 20, 1}},  // h = W: empty plane A range
      {true, 0x15, 0x00, 0, {0, 0, 0}, {0, 20, 1}},    // h > W, left: window
      {false, 0x91, 0x00, 0, {0, 16, 1}, {0, 0, 0}},   // H32, h 17, right: plane A
      {true, 0x04, 0x05, 39, {0, 0, 0}, {0, 20, 1}},   // above v = 40: all window
      {true, 0x04, 0x05, 40, {4, 20, 1}, {0, 4, 1}},   // below it: the horizontal split
      {true, 0x00, 0x85, 40, {0, 0, 0}, {0, 20, 1}},   // down: from v on
      {true, 0x00, 0x85, 39, {0, 20, 1}, {0, 0, 0}},
  };
  for (const ClipCase& c : cases) {
    vdp_reg[12] = c.h40 ? 0x81 : 0x00;
    vdp_reg[17] = c.reg17;
    vdp_reg[18] = c.reg18;
    render_window_clip(c.line);
    const ColumnRange& a = layer_columns[0];
    const ColumnRange& w = layer_columns[1];
    const std::string what = "reg17 " + std::to_string(c.reg17) + " reg18 " + std::to_string(c.reg18) + " line " +
                             std::to_string(c.line);
    EXPECT_EQ(a.left, c.plane_a.left) << what;
    EXPECT_EQ(a.right, c.plane_a.right) << what;
    EXPECT_EQ(a.enabled, c.plane_a.enabled) << what;
    EXPECT_EQ(w.left, c.window.left) << what;
    EXPECT_EQ(w.right, c.window.right) << what;
    EXPECT_EQ(w.enabled, c.window.enabled) << what;
  }
}

// H32 window rows are 32 cells (64 bytes) apart: row r of the window table,
// palette r & 3, shows on lines 8r to 8r + 7.
TEST_F(RenderFixture, WindowRowsAreSixtyFourBytesApartInH32) {
  base_setup(false);
  set_reg(17, 0x80);  // window across every line
  write_solid_tile(2, 7);
  fill_plane(WINDOW, [](int, int r) { return static_cast<uint16_t>((r & 3) << 13 | 2); }, 32, 32);
  render_frame();
  EXPECT_EQ(pixel(100, 0), colour_of(0x07));
  EXPECT_EQ(pixel(100, 8), colour_of(0x17));
  EXPECT_EQ(pixel(100, 23), colour_of(0x27));
  EXPECT_EQ(pixel(100, 31), colour_of(0x37));
}

}  // namespace
