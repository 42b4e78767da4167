// The recording toolbar_redraw of toolbar_fake.h.
#include "tests/frontend/toolbar_fake.h"

#include "frontend/toolbar.h"

int32_t toolbar_redraw_calls = 0;

void toolbar_redraw() { ++toolbar_redraw_calls; }
