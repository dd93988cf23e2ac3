// Mode choice rules over a device's sorted mode list.
#include "device/mode_choice.h"

#include "core/device_codes.h"

// Pure selection over a sorted mode array: each function scans it once and yields an index,
// touching no device. The starting choosers return 0 when nothing matches, even for an empty list,
// so callers check the count first. FindFallbackMode then steps from a failed index to the next
// candidate.
static bool IsFormat16BitRgb(std::int32_t format) {
  return format == kFormatR5G6B5 || format == kFormatX1R5G5B5 || format == kFormatA1R5G5B5;
}

// Wider than the RGB test: the 4-4-4-4 formats count for the software choice but do not end the
// default search.
static bool IsFormat16Bit(std::int32_t format) {
  return IsFormat16BitRgb(format) || format == kFormatA4R4G4B4 || format == kFormatX4R4G4B4;
}

unsigned ChooseDefaultMode(const ModeKey* modes, unsigned count) {
  unsigned chosen = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (modes[i].width != 640 || modes[i].height != 480) continue;
    chosen = i;
    if (IsFormat16BitRgb(modes[i].format)) break;
  }
  return chosen;
}

unsigned ChooseHalMode(const ModeKey* modes, unsigned count, std::uint32_t desktopWidth, std::uint32_t desktopHeight) {
  bool sizeFound = false;
  unsigned firstOfSize = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (modes[i].width != desktopWidth || modes[i].height != desktopHeight) continue;
    if (IsFormat32Bit(modes[i].format)) return i;
    if (!sizeFound) {
      sizeFound = true;
      firstOfSize = i;
    }
  }
  return firstOfSize;
}

unsigned ChooseSoftwareMode(const ModeKey* modes, unsigned count) {
  unsigned chosen = 0;
  // Starts at the maximum so that the first mode not 400 high is taken.
  std::uint32_t bestHeight = 0xFFFFFFFFu;
  bool bestIs16Bit = false;
  for (unsigned i = 0; i < count; ++i) {
    const std::uint32_t height = modes[i].height;
    if (height == 400) continue;
    // Once a 16-bit mode holds the smallest height, equals no longer replace it, so the first one
    // stays.
    if (height < bestHeight || (height == bestHeight && !bestIs16Bit)) {
      chosen = i;
      bestHeight = height;
      bestIs16Bit = IsFormat16Bit(modes[i].format);
    }
  }
  return chosen;
}

bool FindFallbackMode(const ModeKey* modes, unsigned count, unsigned current, unsigned* next) {
  // Also rejects an empty list before modes[current] is read.
  if (current >= count) return false;
  const ModeKey& failed = modes[current];
  const std::uint32_t failedArea = failed.width * failed.height;
  const bool failedIs32Bit = IsFormat32Bit(failed.format);
  bool found = false;
  unsigned best = 0;
  std::uint32_t bestArea = 0;
  bool bestIs32Bit = false;
  for (unsigned i = 0; i < count; ++i) {
    if (i == current) continue;
    const ModeKey& mode = modes[i];
    const bool is32Bit = IsFormat32Bit(mode.format);
    if (failedIs32Bit && !is32Bit && mode.width == failed.width && mode.height == failed.height) {
      *next = i;
      return true;
    }
    const std::uint32_t area = mode.width * mode.height;
    // Skipping equal areas keeps two same-sized modes from alternating forever.
    if (area >= failedArea) continue;
    // After 1024 x 768 fails, 800 x 600 in R5G6B5 gives way to 800 x 600 in X8R8G8B8, though the
    // area is equal.
    const bool replaces = bestIs32Bit ? area > bestArea : (area > bestArea || is32Bit);
    if (replaces) {
      found = true;
      best = i;
      bestArea = area;
      bestIs32Bit = is32Bit;
    }
  }
  if (found) *next = best;
  return found;
}
