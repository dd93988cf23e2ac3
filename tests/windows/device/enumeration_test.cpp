// Adapter enumeration over the fake Direct3D object: monitors, modes, formats, behaviour and depth choices.
#include <gtest/gtest.h>

#include "device_test_app.h"

namespace {

using EnumerationTest = DeviceTest;

// The adapters are added in the opposite order to the monitors, so pairing them by index would
// fail. Adapter 0 carries the handle of monitor 2, which sits at index 1, and the link is checked
// from both sides. An unknown handle and a null handle both give -1.
TEST_F(EnumerationTest, MatchesAdaptersToMonitorsByHandle) {
  AddMonitor(1, RECT{0, 0, 1024, 768});
  AddMonitor(2, RECT{1024, 0, 2048, 768});
  d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(2)));
  d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(1)));
  d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(9)));  // its monitor is not in the table
  d3d.adapters.push_back(fake::StandardAdapter(nullptr));
  ASSERT_EQ(app.EnumerateAdapters(), S_OK);
  ASSERT_EQ(app.adapterCount, 4u);
  EXPECT_EQ(app.adapters[0]->monitorIndex, 1);
  EXPECT_EQ(app.adapters[1]->monitorIndex, 0);
  EXPECT_EQ(app.adapters[2]->monitorIndex, -1);
  EXPECT_EQ(app.adapters[3]->monitorIndex, -1);
  EXPECT_EQ(app.monitors[0].adapterIndex, 1);
  EXPECT_EQ(app.monitors[1].adapterIndex, 0);
  EXPECT_STREQ(app.adapters[0]->identifier.Description, "Fake Adapter");
  EXPECT_EQ(app.adapters[0]->desktopMode.Width, 1024u);
  EXPECT_EQ(d3d.CountOf("GetAdapterIdentifier(0,2)"), 1) << "D3DENUM_NO_WHQL_LEVEL";
}

// Finding nothing counts as success, so a caller has to look at adapterCount, not at the result.
TEST_F(EnumerationTest, NoAdapterLeavesTheListEmpty) {
  EXPECT_EQ(app.EnumerateAdapters(), S_OK);
  EXPECT_EQ(app.adapterCount, 0u);
}

// Eleven adapters are offered and nine identifier queries are made, so the surplus ones are
// dropped before they are asked anything about themselves.
TEST_F(EnumerationTest, IgnoresAdaptersBeyondNine) {
  for (int i = 0; i < 11; ++i) d3d.adapters.push_back(fake::StandardAdapter(nullptr));
  EXPECT_EQ(app.EnumerateAdapters(), S_OK);
  EXPECT_EQ(app.adapterCount, kMaxAdapters);
  EXPECT_EQ(d3d.CountOf("GetAdapterIdentifier"), 9);
}

// Eight raw modes shrink to four. 639 is too narrow and 399 too low, while 640 x 400 is just large
// enough. The 60, 75 and 85 Hz entries of 640 x 480 in X8R8G8B8 become one, since the refresh rate
// does not tell modes apart. The rest is sorted by size, and within 640 x 480 the 16-bit format
// comes before the 32-bit one.
TEST_F(EnumerationTest, ListsUsableModesInOrderWithFlagsAndDepthFormats) {
  fake::AdapterScript adapter = fake::StandardAdapter(nullptr);
  adapter.modes = {{1024, 768, 60, D3DFMT_X8R8G8B8}, {639, 480, 60, D3DFMT_X8R8G8B8}, {800, 399, 60, D3DFMT_R5G6B5},
                   {640, 400, 70, D3DFMT_R5G6B5},    {640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 75, D3DFMT_X8R8G8B8},
                   {640, 480, 60, D3DFMT_X1R5G5B5},  {640, 480, 85, D3DFMT_X8R8G8B8}};
  adapter.hal.depthFormats = {D3DFMT_D24X8, D3DFMT_D32};  // no D16: the next row with 16 bits and no stencil
  d3d.adapters.push_back(adapter);
  ASSERT_EQ(app.EnumerateAdapters(), S_OK);
  const AdapterRecord& record = *app.adapters[0];
  ASSERT_EQ(record.deviceCount, 2u);
  EXPECT_TRUE(record.hasUsableHal);
  EXPECT_TRUE(record.hasUsableSoftware);
  const DeviceRecord& hal = record.devices[0];
  EXPECT_EQ(hal.deviceType, D3DDEVTYPE_HAL);
  struct Expected {
    DWORD width, height;
    D3DFORMAT format;
  } expected[] = {{640, 400, D3DFMT_R5G6B5}, {640, 480, D3DFMT_X1R5G5B5}, {640, 480, D3DFMT_X8R8G8B8},
                  {1024, 768, D3DFMT_X8R8G8B8}};
  ASSERT_EQ(hal.modeCount, 4u);
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(hal.modes[i].width, expected[i].width) << "mode " << i;
    EXPECT_EQ(hal.modes[i].height, expected[i].height) << "mode " << i;
    EXPECT_EQ(hal.modes[i].format, expected[i].format) << "mode " << i;
    EXPECT_EQ(hal.modes[i].behaviorFlags, DWORD{D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE});
    EXPECT_EQ(hal.modes[i].depthStencilFormat, D3DFMT_D24X8) << "mode " << i;
  }
  // Mode 2 has the same size in 32 bits, so this index depends on the sort order within one size.
  EXPECT_EQ(hal.currentMode, 1u) << "the 16-bit 640 x 480 mode";
  EXPECT_TRUE(hal.canRenderWindowed);
  const DeviceRecord& sw = record.devices[1];
  EXPECT_EQ(sw.deviceType, D3DDEVTYPE_SW);
  // The two devices are examined separately: the depth formats were replaced on the HAL alone, so
  // the software device still gets D16.
  ASSERT_EQ(sw.modeCount, 4u);
  EXPECT_EQ(sw.modes[0].behaviorFlags, DWORD{D3DCREATE_SOFTWARE_VERTEXPROCESSING}) << "SW caps have no T&L";
  EXPECT_EQ(sw.modes[0].depthStencilFormat, D3DFMT_D16);
}

// The standard adapter yields six modes, three sizes in two formats, so refusing R5G6B5 leaves
// three. With depth on, a format without a matching depth format loses its modes, and a HAL left
// with none gets no record. With depth off the same mismatch does no harm and the mode's depth
// format stays D3DFMT_UNKNOWN.
TEST_F(EnumerationTest, FormatsRefusedByTheSceneOrWithoutDepthGiveNoModes) {
  struct Case {
    const char* what;
    std::set<D3DFORMAT> refusedFormats;
    std::set<D3DFORMAT> depthMismatch;  // of the HAL
    bool useDepth;
    unsigned halModes;
  } cases[] = {
      {"all formats usable", {}, {}, true, 6},
      {"scene refuses R5G6B5", {D3DFMT_R5G6B5}, {}, true, 3},
      {"no depth format matches", {}, {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}, true, 0},
      {"no depth format matches, depth off", {}, {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32},
       false, 6},
  };
  // Each case gets its own fake and app, so adapters and call logs do not carry over from one case
  // to the next.
  for (const Case& c : cases) {
    fake::FakeDirect3D local;
    DeviceTestApp probe(&local);
    probe.direct3d = &local;
    probe.useDepthBuffer = c.useDepth;
    probe.refusedFormats = c.refusedFormats;
    local.adapters.push_back(fake::StandardAdapter(nullptr));
    local.adapters[0].hal.depthMismatch = c.depthMismatch;
    ASSERT_EQ(probe.EnumerateAdapters(), S_OK) << c.what;
    const AdapterRecord& record = *probe.adapters[0];
    const bool halKept = c.halModes > 0;
    EXPECT_EQ(record.hasUsableHal != FALSE, halKept) << c.what;
    if (halKept) {
      EXPECT_EQ(record.devices[0].deviceType, D3DDEVTYPE_HAL) << c.what;
      EXPECT_EQ(record.devices[0].modeCount, c.halModes) << c.what;
      if (!c.useDepth) {
        EXPECT_EQ(record.devices[0].modes[0].depthStencilFormat, D3DFMT_UNKNOWN) << c.what;
      }
    } else {
      EXPECT_EQ(record.devices[0].deviceType, D3DDEVTYPE_SW) << c.what << ": the SW record takes the place";
    }
    // The fixture's destructor looks after its own app and not this probe, so the same teardown is
    // done by hand: first the environment, then the adapter record.
    probe.CleanupEnvironment();
    delete probe.adapters[0];
    probe.adapters[0] = nullptr;
  }
}

// The first case has a desktop format that is in none of the listed modes and still allows
// windowed rendering. The second leaves that format out of the accepted display formats, and the
// third clears the windowed capability bit.
TEST_F(EnumerationTest, TheDesktopFormatDecidesWindowedRenderingEvenWithoutAModeInIt) {
  struct Case {
    const char* what;
    D3DFORMAT desktop;
    std::set<D3DFORMAT> displayFormats;
    DWORD caps2;
    bool windowed;
  } cases[] = {
      {"desktop format usable", D3DFMT_A8R8G8B8, {}, D3DCAPS2_CANRENDERWINDOWED, true},
      {"desktop format refused", D3DFMT_A8R8G8B8, {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}, D3DCAPS2_CANRENDERWINDOWED, false},
      {"no windowed caps", D3DFMT_X8R8G8B8, {}, 0, false},
  };
  for (const Case& c : cases) {
    fake::FakeDirect3D local;
    DeviceTestApp probe(&local);
    probe.direct3d = &local;
    local.adapters.push_back(fake::StandardAdapter(nullptr));
    local.adapters[0].desktop.Format = c.desktop;
    local.adapters[0].hal.displayFormats = c.displayFormats;
    local.adapters[0].hal.caps.Caps2 = c.caps2;
    ASSERT_EQ(probe.EnumerateAdapters(), S_OK);
    // The fake's log entry for adapter 0, device type 1 (D3DDEVTYPE_HAL), the desktop format as
    // both display and back buffer format, and windowed FALSE. For A8R8G8B8, whose number is 21,
    // it reads "CheckDeviceType(0,1,21,21,0)". In the last case the desktop format is also a
    // mode's format, and one check still has to serve both.
    const std::string desktopCheck = "CheckDeviceType(0,1," + std::to_string(c.desktop) + "," +
                                     std::to_string(c.desktop) + ",0)";
    EXPECT_EQ(local.CountOf(desktopCheck), 1) << c.what;
    EXPECT_EQ(probe.adapters[0]->devices[0].canRenderWindowed != FALSE, c.windowed) << c.what;
    EXPECT_EQ(probe.adapters[0]->devices[0].modeCount, 6u) << c.what << ": the listed modes stay";
    probe.CleanupEnvironment();
    delete probe.adapters[0];
    probe.adapters[0] = nullptr;
  }
}

// The monitor keeps its link to the adapter, so "has an adapter but no device" (deviceCount 0)
// stays distinct from "has no adapter" (index -1).
TEST_F(EnumerationTest, AnAdapterWithoutUsableDevicesStaysListedWithNone) {
  AddMonitor(1, RECT{0, 0, 1024, 768});
  d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(1)));
  d3d.adapters[0].hal.available = false;
  d3d.adapters[0].sw.available = false;
  ASSERT_EQ(app.EnumerateAdapters(), S_OK);
  ASSERT_EQ(app.adapterCount, 1u);
  EXPECT_EQ(app.adapters[0]->deviceCount, 0u);
  EXPECT_FALSE(app.adapters[0]->hasUsableHal);
  EXPECT_FALSE(app.adapters[0]->hasUsableSoftware);
  EXPECT_EQ(app.monitors[0].adapterIndex, 0);
}

// The values are D3DCREATE flags: 0x40 hardware, 0x40 | 0x10 = 0x50 pure hardware, 0x80 mixed and
// 0x20 software vertex processing. The choice goes from pure hardware to hardware to mixed when
// the device has T&L, and to software when it has not.
TEST_F(EnumerationTest, BehaviourFollowsCapsAndTheScene) {
  struct Case {
    const char* what;
    DWORD devCaps;
    std::set<DWORD> refused;
    DWORD expected;
  } cases[] = {
      {"pure T&L", D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, {}, 0x50},
      {"T&L", D3DDEVCAPS_HWTRANSFORMANDLIGHT, {}, 0x40},
      {"scene refuses hardware", D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, {0x50, 0x40}, 0x80},
      {"no T&L", 0, {}, 0x20},
  };
  for (const Case& c : cases) {
    D3DCAPS8 caps = fake::HardwareCaps(D3DDEVTYPE_HAL);
    caps.DevCaps = c.devCaps;
    // The scene refuses whole flag sets, not single bits: refusing 0x50 would still let 0x40
    // through, which is why the third case names both.
    app.refusedBehaviors = c.refused;
    DWORD flags = 0;
    EXPECT_EQ(app.ChooseBehavior(&caps, D3DFMT_X8R8G8B8, &flags), S_OK) << c.what;
    EXPECT_EQ(flags, c.expected) << c.what;
  }
  // With all four sets refused there is nothing left to fall back on, and the call must fail.
  app.refusedBehaviors = {0x50, 0x40, 0x80, 0x20};
  D3DCAPS8 caps = fake::HardwareCaps(D3DDEVTYPE_HAL);
  DWORD flags = 0;
  EXPECT_EQ(app.ChooseBehavior(&caps, D3DFMT_X8R8G8B8, &flags), E_FAIL);
}

}  // namespace
