// The depth-format table walk and the vertex-processing choice over a device's caps.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/device_codes.h"
#include "device/behavior_choice.h"
#include "device/depth_format_choice.h"

namespace {

// A device that supports the given depth formats and logs which ones it was asked about.
struct DepthDevice {
  // The formats for which the callback answers yes.
  std::set<std::int32_t> supported;
  // A vector, because the order of the questions and any repeated question are part of what is
  // tested.
  std::vector<std::int32_t> asked;
};

// The context must point to a DepthDevice. The format is logged before the answer, so refused
// formats appear in the log too.
bool CheckDepth(void* context, std::int32_t format) {
  DepthDevice* device = static_cast<DepthDevice*>(context);
  device->asked.push_back(format);
  return device->supported.count(format) != 0;
}

// A row of the table is tried only if it has at least the asked depth and stencil bits, and the
// walk ends at the first supported format. In the second case D15S1 is supported, but 15 bits are
// fewer than 16, so it is never asked about and the walk goes on to D32.
TEST(ChooseDepthFormatFrom, WalksTheRowsAllowedByTheMinimumBits) {
  struct Case {
    const char* what;
    std::uint32_t minDepth, minStencil;
    std::set<std::int32_t> supported;
    std::int32_t expected;
    // An empty list demands that the callback is not called at all, as for 33 bits.
    std::vector<std::int32_t> asked;
  } cases[] = {
      {"16/0 with D16", 16, 0, {kFormatD16, kFormatD24X8}, kFormatD16, {kFormatD16}},
      {"16/0 skips D15S1", 16, 0, {kFormatD15S1, kFormatD32}, kFormatD32,
       {kFormatD16, kFormatD24X8, kFormatD24S8, kFormatD24X4S4, kFormatD32}},
      {"15/1 tries D15S1 and the stencil rows", 15, 1, {kFormatD24S8}, kFormatD24S8,
       {kFormatD15S1, kFormatD24S8}},
      {"24/8 only D24S8", 24, 8, {kFormatD16, kFormatD24X4S4}, kFormatUnknown, {kFormatD24S8}},
      {"32/0 only D32", 32, 0, {kFormatD32}, kFormatD32, {kFormatD32}},
      {"33 bits: nothing to try", 33, 0, {kFormatD32}, kFormatUnknown, {}},
      {"nothing supported", 16, 0, {}, kFormatUnknown,
       {kFormatD16, kFormatD24X8, kFormatD24S8, kFormatD24X4S4, kFormatD32}},
  };
  for (const Case& c : cases) {
    // A new device for each case, so the log starts empty.
    DepthDevice device{c.supported, {}};
    EXPECT_EQ(ChooseDepthFormatFrom(c.minDepth, c.minStencil, CheckDepth, &device), c.expected) << c.what;
    EXPECT_EQ(device.asked, c.asked) << c.what;
  }
}

// A scene that accepts the listed flag sets and logs what it was offered.
struct Scene {
  std::set<std::uint32_t> accepted;
  std::vector<std::uint32_t> offered;
};

// Logs first and answers second, as CheckDepth does, so a refused offer is still recorded.
bool Accept(void* context, std::uint32_t flags) {
  Scene* scene = static_cast<Scene*>(context);
  scene->offered.push_back(flags);
  return scene->accepted.count(flags) != 0;
}

// The full order is 0x50, 0x40, 0x80, 0x20, where 0x50 is 0x40 with the pure bit 0x10 added.
// Without the pure cap 0x50 drops out; without T&L the pure cap counts for nothing and 0x20 alone
// is offered. The first accepted set ends the offers.
TEST(ChooseBehaviorFrom, OffersOnlyWhatTheCapsAllowBestFirst) {
  const std::uint32_t tnl = kDevCapsHwTransformAndLight;
  const std::uint32_t pure = kDevCapsPureDevice;
  struct Case {
    const char* what;
    std::uint32_t devCaps;
    std::set<std::uint32_t> accepted;
    bool found;
    std::uint32_t flags;
    std::vector<std::uint32_t> offered;
  } cases[] = {
      {"pure T&L device, all accepted", tnl | pure, {0x50, 0x40, 0x80, 0x20}, true, 0x50, {0x50}},
      {"T&L without pure", tnl, {0x50, 0x40, 0x20}, true, 0x40, {0x40}},
      {"scene refuses hardware", tnl | pure, {0x80, 0x20}, true, 0x80, {0x50, 0x40, 0x80}},
      {"no T&L: software only", pure, {0x50, 0x40, 0x20}, true, 0x20, {0x20}},
      {"everything refused", tnl | pure, {}, false, 0, {0x50, 0x40, 0x80, 0x20}},
  };
  for (const Case& c : cases) {
    Scene scene{c.accepted, {}};
    // Set to 0 so that the case where everything is refused has a defined value to compare.
    std::uint32_t flags = 0;
    EXPECT_EQ(ChooseBehaviorFrom(c.devCaps, Accept, &scene, &flags), c.found) << c.what;
    EXPECT_EQ(flags, c.flags) << c.what;
    EXPECT_EQ(scene.offered, c.offered) << c.what;
  }
}

}  // namespace
