// The front-end: options, on-screen messages, and (later) start-up, the main
// loop, input, toolbar and display output.
#pragma once

#include "frontend/options.h"
#include "frontend/osd.h"
