// The front-end: the program's start-up, main loop and exit, the
// configuration files and the options they set, the toolbar and the stylus,
// display output and the on-screen messages.
#pragma once

#include "frontend/app.h"
#include "frontend/config.h"
#include "frontend/display.h"
#include "frontend/options.h"
#include "frontend/osd.h"
#include "frontend/toolbar.h"
