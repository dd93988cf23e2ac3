// The two statistics lines of a screen unit and the pass counter that measures the frame rate.
#pragma once

#include <cstddef>
#include <cstdint>

// Sizes of the two lines, with the terminator.
constexpr unsigned kDeviceStatsLength = 90;
constexpr unsigned kFrameStatsLength = 42;

// Composes e.g. "HAL (pure hw vp): <adapter description>" or "SW (sw vp)" into `line` (size bytes with the NUL).
// Only a HAL device names its adapter; a description too long for the line is cut at the line's end.
void FormatDeviceStatsLine(char* line, std::size_t size, std::int32_t deviceType, std::uint32_t behaviorFlags,
                           const char* adapterDescription);

// Composes e.g. "60.00 fps (1024x768x32) (D16)": the rate, the display size, 32 for X8R8G8B8 and 16 for every
// other display format, and with a depth buffer the label of its format (none for an unknown format).
void FormatFrameStatsLine(char* line, std::size_t size, float framesPerSecond, std::uint32_t width,
                          std::uint32_t height, std::int32_t displayFormat, bool withDepthBuffer,
                          std::int32_t depthFormat);

// Passes counted since the last rate update and the clock time (seconds) of that update.
struct FrameRateMeter {
  std::uint32_t statsFrameCount;
  float statsLastTime;
};

// Counts one pass at clock time `now`. When more than a second has gone by since the last update, stores the new
// rate in *framesPerSecond, restarts the count and returns true.
bool CountStatsPass(FrameRateMeter* meter, float now, float* framesPerSecond);
