// The width, height and format of a device's listed modes, as the portable mode rules read them.
#pragma once

#include "device/adapter_record.h"
#include "device/mode_list.h"

// Copies the first deviceInfo->modeCount modes into keys (room for kMaxModesPerDevice); returns the count.
inline unsigned CopyModeKeys(const DeviceRecord* deviceInfo, ModeKey* keys) {
  const unsigned count = deviceInfo->modeCount < kMaxModesPerDevice ? deviceInfo->modeCount : kMaxModesPerDevice;
  for (unsigned i = 0; i < count; ++i) {
    const ModeRecord& mode = deviceInfo->modes[i];
    keys[i] = ModeKey{mode.width, mode.height, static_cast<std::int32_t>(mode.format)};
  }
  return count;
}
