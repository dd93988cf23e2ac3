// Where and how the two statistics lines are drawn over the frame.
#pragma once

#include <cstdint>

constexpr std::uint32_t kOverlayColour = 0xFFFFFF00;  // ARGB, opaque yellow
constexpr float kOverlayX = 2.0f;                     // pixels from the left edge
constexpr float kFrameLineY = 0.0f;                   // pixels from the top: the frame rate line
constexpr float kDeviceLineY = 20.0f;                 // the device (renderer) line
