// The run mode and the command-line rule that selects it.
#pragma once

#include <cstdint>

#include "core/run_mode.h"

// Reads the run mode from a full process command line (program name first), in any byte string; never reads past
// its NUL. Stores the decimal window handle of "/a", "/c" and "/p" in *parentWindow, 0 when there is none. A number
// too large for a 32-bit signed value reads as 2147483647, as the C library's conversion clamps it.
RunMode ParseCommandLine(const char* text, std::uintptr_t* parentWindow);
