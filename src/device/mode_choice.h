// Which listed mode a device starts in: the default, the full-screen HAL and SW choices, and the fallback order.
#pragma once

#include <cstdint>

#include "device/mode_list.h"

// The enumeration's default: the last 640 x 480 mode before and including the first 640 x 480 mode in a 16-bit
// RGB format (R5G6B5, X1R5G5B5, A1R5G5B5); 0 when no mode is 640 x 480.
unsigned ChooseDefaultMode(const ModeKey* modes, unsigned count);

// Full-screen HAL device: the first mode of the desktop's size in X8R8G8B8 or A8R8G8B8, else the first mode of
// that size, else 0.
unsigned ChooseHalMode(const ModeKey* modes, unsigned count, std::uint32_t desktopWidth, std::uint32_t desktopHeight);

// Full-screen SW device: among the modes of the smallest height other than 400, the first 16-bit one in list order,
// or the last of them when none is 16-bit; 0 when every mode is 400 high.
unsigned ChooseSoftwareMode(const ModeKey* modes, unsigned count);

// The mode to try after mode `current` failed: a 32-bit mode drops first to the same size in another format;
// otherwise a mode of smaller area. Every step lowers the area or leaves 32 bits at the same size, so a chain of
// failures always ends. Returns false when no further mode exists.
bool FindFallbackMode(const ModeKey* modes, unsigned count, unsigned current, unsigned* next);
