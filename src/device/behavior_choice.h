// The vertex-processing flag sets a device is offered to the scene with, best first.
#pragma once

#include <cstdint>

// Asks the scene whether it accepts the device's capabilities with these D3DCREATE_ flags.
typedef bool (*BehaviorCheck)(void* context, std::uint32_t behaviorFlags);

// Tries pure hardware (0x50) and hardware (0x40) and mixed (0x80) vertex processing when the device's DevCaps hold
// hardware transform and lighting (the pure set also needs the pure-device bit), then software (0x20). Stores the
// first accepted set in *flags and returns true; false when every set is refused.
bool ChooseBehaviorFrom(std::uint32_t devCaps, BehaviorCheck accept, void* context, std::uint32_t* flags);
