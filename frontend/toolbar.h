// The toolbar: the collapsed bar at the bottom of the landscape screen and
// the panel of buttons that opens over it. The data file's layout and codes
// are in toolbar_layout.h.
#pragma once

#include "frontend/toolbar_layout.h"

// Shows the bar or the open panel, whichever is current, through the SDL
// screen surface.
void toolbar_redraw();
