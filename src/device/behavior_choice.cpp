// The vertex-processing flag sets and the caps bits each needs.
#include "device/behavior_choice.h"

#include "core/device_codes.h"

namespace {
// Picks vertex-processing flags by walking a fixed table from the top, skipping rows the device's
// caps cannot support and letting the caller's callback accept or refuse the others.
struct BehaviorRow {
  std::uint32_t requiredDevCaps;
  std::uint32_t flags;
};

constexpr BehaviorRow kBehaviorRows[] = {
    {kDevCapsHwTransformAndLight | kDevCapsPureDevice, kCreateHardwareVertexProcessing | kCreatePureDevice},
    {kDevCapsHwTransformAndLight, kCreateHardwareVertexProcessing},
    {kDevCapsHwTransformAndLight, kCreateMixedVertexProcessing},
    {0, kCreateSoftwareVertexProcessing},
};
}  // namespace

bool ChooseBehaviorFrom(std::uint32_t devCaps, BehaviorCheck accept, void* context, std::uint32_t* flags) {
  for (const BehaviorRow& row : kBehaviorRows) {
    // Every required bit must be present; the software row requires 0 and so passes for any
    // device.
    if ((devCaps & row.requiredDevCaps) != row.requiredDevCaps) continue;
    if (accept(context, row.flags)) {
      *flags = row.flags;
      return true;
    }
  }
  return false;
}
