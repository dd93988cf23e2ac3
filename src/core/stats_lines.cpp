// Device and frame statistics lines, with their suffix and label tables.
#include "core/stats_lines.h"

#include <cstdio>
#include <cstring>

#include "core/device_codes.h"

namespace {
// Builds two text lines in buffers the caller owns and measures the frame rate that one of them
// shows. Each formatter writes the start of its line, then adds labels found in a table through
// one bounded append, which needs an already terminated line to find its end. The rate count keeps
// its state in the caller's meter.
struct VertexProcessingRow {
  std::uint32_t flags;  // all of these must be present
  const char* halSuffix;
  const char* softwareSuffix;
};

// The order matters because the first match wins: flags 0x50 contain both the pure-device row's
// bits and the plain hardware row's 0x40, so the pure row has to come first.
constexpr VertexProcessingRow kVertexProcessingRows[] = {
    {kCreateHardwareVertexProcessing | kCreatePureDevice, " (pure hw vp)", " (simulated pure hw vp)"},
    {kCreateHardwareVertexProcessing, " (hw vp)", " (simulated hw vp)"},
    {kCreateMixedVertexProcessing, " (mixed vp)", " (simulated mixed vp)"},
    {kCreateSoftwareVertexProcessing, " (sw vp)", " (sw vp)"},
};

struct DepthLabelRow {
  std::int32_t format;
  const char* label;
};

constexpr DepthLabelRow kDepthLabelRows[] = {
    {kFormatD16, " (D16)"},     {kFormatD15S1, " (D15S1)"},     {kFormatD24X8, " (D24X8)"},
    {kFormatD24S8, " (D24S8)"}, {kFormatD24X4S4, " (D24X4S4)"}, {kFormatD32, " (D32)"},
};

// Appends as much of `text` as fits, keeping the line terminated.
void AppendBounded(char* line, std::size_t size, const char* text) {
  const std::size_t used = std::strlen(line);
  if (used + 1 >= size) return;
  // One byte is held back for the terminator: with size 10 and 6 characters used, 3 more fit.
  std::size_t room = size - 1 - used;
  std::size_t length = std::strlen(text);
  if (length > room) length = room;
  std::memcpy(line + used, text, length);
  line[used + length] = '\0';
}
}  // namespace

void FormatDeviceStatsLine(char* line, std::size_t size, std::int32_t deviceType, std::uint32_t behaviorFlags,
                           const char* adapterDescription) {
  if (size == 0) return;
  line[0] = '\0';
  const bool hal = deviceType == kDeviceTypeHal;
  AppendBounded(line, size, hal ? "HAL" : "SW");
  for (const VertexProcessingRow& row : kVertexProcessingRows) {
    // Compares with the whole mask, since a test for any common bit would let plain hardware
    // processing (0x40) match the pure-device row.
    if ((behaviorFlags & row.flags) == row.flags) {
      AppendBounded(line, size, hal ? row.halSuffix : row.softwareSuffix);
      break;
    }
  }
  if (hal) {
    AppendBounded(line, size, ": ");
    // The description is read through a copy of at most 299 characters, as the identifier's field holds 512.
    char description[300];
    std::strncpy(description, adapterDescription, sizeof description - 1);
    // strncpy writes no terminator when the source fills the count, so the last byte is set by
    // hand.
    description[sizeof description - 1] = '\0';
    AppendBounded(line, size, description);
  }
}

void FormatFrameStatsLine(char* line, std::size_t size, float framesPerSecond, std::uint32_t width,
                          std::uint32_t height, std::int32_t displayFormat, bool withDepthBuffer,
                          std::int32_t depthFormat) {
  if (size == 0) return;
  std::snprintf(line, size, "%.02f fps (%dx%dx%d)", static_cast<double>(framesPerSecond), static_cast<int>(width),
                static_cast<int>(height), displayFormat == kFormatX8R8G8B8 ? 32 : 16);
  if (!withDepthBuffer) return;
  // A format without a row falls through the loop and the line stays without a label.
  for (const DepthLabelRow& row : kDepthLabelRows) {
    if (row.format == depthFormat) {
      AppendBounded(line, size, row.label);
      break;
    }
  }
}

bool CountStatsPass(FrameRateMeter* meter, float now, float* framesPerSecond) {
  ++meter->statsFrameCount;
  const float sinceUpdate = now - meter->statsLastTime;
  // An interval of exactly one second is not enough, and a NaN interval returns false too.
  // Dividing by the real interval keeps the rate right when a pass comes late: 120 passes in 1.25
  // s give 96 fps.
  if (!(sinceUpdate > 1.0f)) return false;
  *framesPerSecond = static_cast<float>(meter->statsFrameCount) / sinceUpdate;
  meter->statsFrameCount = 0;
  meter->statsLastTime = now;
  return true;
}
