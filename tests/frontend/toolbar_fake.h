// A recording stand-in for the toolbar's redraw, which display_recentre
// calls; the toolbar itself is not part of these tests.
#pragma once

#include <cstdint>

extern int32_t toolbar_redraw_calls;
