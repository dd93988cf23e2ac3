// The render pass over all units with lost and not-reset devices, the statistics it refreshes, and the teardown;
// on plain devices and on pure ones (the adapters offer D3DDEVCAPS_PUREDEVICE, so the saver creates them pure).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "device_test_app.h"

namespace {

bool PureWanted(const fake::DeviceMode& mode) { return (mode.behaviorFlags & D3DCREATE_PUREDEVICE) != 0; }

// A standard adapter whose HAL offers pure devices only in the pure mode.
fake::AdapterScript AdapterFor(const fake::DeviceMode& mode, HMONITOR monitor) {
  fake::AdapterScript adapter = fake::StandardAdapter(monitor);
  // Only the HAL loses the capability bit; the rest of the standard adapter stays as it is.
  if (!PureWanted(mode)) adapter.hal.caps.DevCaps &= ~D3DDEVCAPS_PUREDEVICE;
  return adapter;
}

// Every device was created pure exactly in the pure mode, and none saw a broken rule or a refused call.
void ExpectDevicesKeptTheRules(const fake::FakeDirect3D& d3d, const fake::DeviceMode& mode) {
  for (std::size_t i = 0; i < d3d.devices.size(); ++i) {
    EXPECT_EQ(d3d.devices[i]->IsPure(), PureWanted(mode)) << "device " << i;
    // RuleBreaks returns text, so comparing it with an empty string prints the broken rules when
    // the check fails.
    EXPECT_EQ(d3d.devices[i]->RuleBreaks(), "") << "device " << i;
  }
}

// Each test runs once per device mode. TearDown checks the fixture's own devices after every test,
// so a test that builds a separate FakeDirect3D has to make that check itself.
class RenderPassTest : public DeviceTest, public ::testing::WithParamInterface<fake::DeviceMode> {
 protected:
  void TearDown() override { ExpectDevicesKeptTheRules(d3d, GetParam()); }

  // Two full-screen units on two standard adapters, hooks run, log cleared.
  void TwoUnits() {
    AddMonitor(1, RECT{0, 0, 1024, 768});
    AddMonitor(2, RECT{1024, 0, 2048, 768});
    // Adapters and monitors are paired by handle: FakeMonitor(n) belongs to the record made by
    // AddMonitor(n). Both lists must be filled before the environment starts.
    d3d.adapters.push_back(AdapterFor(GetParam(), FakeMonitor(1)));
    d3d.adapters.push_back(AdapterFor(GetParam(), FakeMonitor(2)));
    StartEnvironment(RunMode::FullScreen);
    ASSERT_EQ(app.unitCount, 2u);
    ASSERT_FALSE(app.inErrorState);
    // Set-up has already run scene hooks; without this the expected lists below would not begin
    // with FrameStart.
    app.hooks.clear();
  }
  fake::RecordingDevice& Device(int i) { return *d3d.devices[i]; }
};

TEST_P(RenderPassTest, DrawsEveryUnitThenPresentsEveryUnit) {
  TwoUnits();
  EXPECT_EQ(app.RenderStep(), S_OK);
  const std::vector<std::string> hooks = {"FrameStart", "Draw#0", "Draw#1"};
  EXPECT_EQ(app.hooks, hooks);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Device(i).CountOf("Present"), 1) << "device " << i;
    const fake::RecordedCall* present = Device(i).Find("Present");
    for (int a = 0; a < 4; ++a) EXPECT_EQ(present->Arg(a), 0u) << "all four arguments null";
  }
  // One entry per draw, counting the presents made before it. A pass that drew and presented unit
  // by unit would give {0, 1}.
  const std::vector<int> noPresentYet = {0, 0};
  EXPECT_EQ(app.presentsBeforeDraw, noPresentYet) << "every unit draws before any presents";
}

TEST_P(RenderPassTest, ALostSecondUnitEndsThePassWithNothingPresented) {
  TwoUnits();
  // This answer stays until ClearScript, so the device remains lost across passes. The device is
  // checked just before its own unit is drawn, which is why unit 0 has already drawn when the pass
  // stops.
  Device(1).FailAlways("TestCooperativeLevel", D3DERR_DEVICELOST);
  app.RenderStep();
  const std::vector<std::string> hooks = {"FrameStart", "Draw#0"};
  EXPECT_EQ(app.hooks, hooks) << "the first unit was drawn";
  EXPECT_EQ(Device(0).CountOf("Present"), 0);
  EXPECT_EQ(Device(1).CountOf("Present"), 0);
  // A lost device is a passing condition: the pass is given up and no error is recorded.
  EXPECT_FALSE(app.inErrorState);
  // Once the device is back, the next pass draws and presents both.
  Device(1).ClearScript("TestCooperativeLevel");
  app.RenderStep();
  EXPECT_EQ(Device(0).CountOf("Present"), 1);
  EXPECT_EQ(Device(1).CountOf("Present"), 1);
}

TEST_P(RenderPassTest, ADeviceNeedingAResetIsReleasedResetRestoredDrawnAndPresentedInOnePass) {
  TwoUnits();
  // Fails a single call. Direct3D 8 refuses a Reset while default-pool resources exist, so the
  // release hook has to run before it and the restore hook after it.
  Device(0).FailNext("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
  app.RenderStep();
  const std::vector<std::string> hooks = {"FrameStart", "Release#0", "Restore#0", "Draw#0", "Draw#1"};
  EXPECT_EQ(app.hooks, hooks);
  ASSERT_EQ(Device(0).CountOf("Reset"), 1);
  const std::vector<std::string> calls = Device(0).Names();
  const auto reset = std::find(calls.begin(), calls.end(), "Reset");
  // The search starts at the Reset, so a Present made earlier would not count.
  EXPECT_NE(std::find(reset, calls.end(), "Present"), calls.end()) << "presented after the reset";
  EXPECT_EQ(Device(0).lastPresentParameters.BackBufferWidth, 1024u) << "the creation parameters";
  EXPECT_EQ(Device(0).lastPresentParameters.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_TRUE(app.units[0].resourcesRestored);
  EXPECT_FALSE(app.inErrorState);
  EXPECT_EQ(Device(1).CountOf("Reset"), 0);
}

TEST_P(RenderPassTest, AFailedResetOrRestoreEntersTheErrorStateWithTheUnspecifiedText) {
  // In both cases the pass goes on to draw the two units. The lists differ in one hook: after a
  // failed Reset nothing is restored.
  struct Case {
    const char* what;
    bool failReset;
    std::vector<std::string> hooks;
  } cases[] = {
      {"reset fails", true, {"FrameStart", "Release#0", "Draw#0", "Draw#1"}},
      {"restore fails", false, {"FrameStart", "Release#0", "Restore#0", "Draw#0", "Draw#1"}},
  };
  for (const Case& c : cases) {
    // Each case gets its own app and devices, so an error state cannot carry over. The fake is
    // declared before the app that points to it and therefore outlives it.
    fake::FakeDirect3D local;
    DeviceTestApp probe(&local);
    probe.direct3d = &local;
    probe.useDepthBuffer = TRUE;
    probe.mode = RunMode::FullScreen;
    for (int m = 0; m < 2; ++m) {
      probe.monitors[m] = MonitorRecord{FakeMonitor(m), RECT{0, 0, 1024, 768}, -1, nullptr, 0, 0, 0, 0, 0, 0};
      local.adapters.push_back(AdapterFor(GetParam(), FakeMonitor(m)));
    }
    probe.monitorCount = 2;
    ASSERT_EQ(probe.EnumerateAdapters(), S_OK);
    ASSERT_EQ(probe.InitEnvironment(), S_OK);
    probe.hooks.clear();
    local.devices[0]->FailNext("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
    if (c.failReset) {
      local.devices[0]->FailNext("Reset", D3DERR_DRIVERINTERNALERROR);
    } else {
      // Set after InitEnvironment so that the failure falls on the restore inside the render pass
      // and not on the set-up.
      probe.restoreFailuresLeft = 1;
    }
    probe.RenderStep();
    EXPECT_TRUE(probe.inErrorState) << c.what;
    // The error state and the error code are separate: the flag is set while the code stays S_OK,
    // and GetErrorText turns that code into the unspecified text.
    EXPECT_EQ(probe.errorCode, S_OK) << c.what << ": no code of its own";
    EXPECT_EQ(probe.hooks, c.hooks) << c.what;
    EXPECT_FALSE(probe.units[0].resourcesRestored) << c.what;
    EXPECT_EQ(local.devices[1]->CountOf("Present"), 1) << c.what << ": the pass still presents";
    char text[400] = "";
    EXPECT_FALSE(probe.GetErrorText(probe.errorCode, text, sizeof text)) << c.what;
    EXPECT_STREQ(text, "There was an unspecified problem with this screen saver.") << c.what;
    ExpectDevicesKeptTheRules(local, GetParam());
    probe.CleanupEnvironment();
    // CleanupEnvironment keeps the adapter records, so they are deleted here, and the count goes
    // to zero so that the table no longer lists deleted records.
    for (DWORD i = 0; i < probe.adapterCount; ++i) delete probe.adapters[i];
    probe.adapterCount = 0;
  }
}

TEST_P(RenderPassTest, CleanupReleasesEverythingOnceAndASecondCleanupDoesNothing) {
  TwoUnits();
  app.CleanupEnvironment();
  // Teardown goes unit by unit, releasing a unit's resources before destroying them, and finishes
  // one unit before it starts the next.
  const std::vector<std::string> hooks = {"Release#0", "Destroy#0", "Release#1", "Destroy#1"};
  EXPECT_EQ(app.hooks, hooks);
  EXPECT_EQ(app.unitCount, 0u);
  EXPECT_EQ(app.device, nullptr);
  EXPECT_EQ(app.direct3d, nullptr);
  EXPECT_EQ(d3d.refs, 0);
  EXPECT_EQ(Device(0).RefCount(), 0u);
  EXPECT_EQ(Device(1).RefCount(), 0u);
  EXPECT_NE(app.adapters[0], nullptr) << "the adapter records stay for Run";
  // With no units left and both pointers null there is nothing to release. A second release would
  // move refs away from 0, and a repeated hook would lengthen the list.
  app.CleanupEnvironment();
  EXPECT_EQ(app.hooks, hooks);
  EXPECT_EQ(d3d.refs, 0);
}

TEST_P(RenderPassTest, FrameStatisticsShowTheAdapterModeAndTheDepthFormat) {
  TwoUnits();
  // Changed after set-up, so the new numbers can appear only if the text is built from the
  // adapter's mode at refresh time. The unit's back buffer keeps its width of 1024, as the last
  // check shows.
  d3d.adapters[1].desktop = D3DDISPLAYMODE{1280, 1024, 60, D3DFMT_R5G6B5};
  // The rate is measured about once a second, process-wide; at most a little over a second of passes is needed.
  const DWORD start = GetTickCount();
  // The text stays empty until the first measurement. The 3000 ms limit ends the loop if none
  // comes, and the unsigned subtraction stays right when the tick count wraps.
  while (app.units[1].frameStatsText[0] == '\0' && GetTickCount() - start < 3000) {
    app.RenderStep();
    Sleep(20);
  }
  // The third number is the bit depth of the display format: 32 for X8R8G8B8 and 16 for R5G6B5.
  // regex_match has to match the whole line, so extra text would fail.
  const std::regex firstLine(R"(\d+\.\d\d fps \(1024x768x32\) \(D16\))");
  const std::regex secondLine(R"(\d+\.\d\d fps \(1280x1024x16\) \(D16\))");
  EXPECT_TRUE(std::regex_match(app.units[0].frameStatsText, firstLine)) << app.units[0].frameStatsText;
  EXPECT_TRUE(std::regex_match(app.units[1].frameStatsText, secondLine)) << app.units[1].frameStatsText;
  // SelectUnit hands the scene the selected unit's lines.
  app.SelectUnit(1);
  EXPECT_STREQ(app.frameStatsText, app.units[1].frameStatsText);
  EXPECT_STREQ(app.deviceStatsText,
               PureWanted(GetParam()) ? "HAL (pure hw vp): Fake Adapter" : "HAL (hw vp): Fake Adapter");
  EXPECT_EQ(app.backBufferDesc.Width, 1024u);
}

TEST_P(RenderPassTest, TheWindowedFrameLineNamesTheDepthFormatTheDeviceWasCreatedWith) {
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
  app.mainWindow = window;
  AddMonitor(1, RECT{0, 0, 1024, 768}, window);
  d3d.adapters.push_back(AdapterFor(GetParam(), FakeMonitor(1)));
  // D16 does not go with an X8R8G8B8 render target: the enumeration's default mode (640 x 480 R5G6B5) keeps D16,
  // while the windowed X8R8G8B8 back buffer gets D24X8.
  d3d.adapters[0].hal.depthPairsRefused = {{D3DFMT_X8R8G8B8, D3DFMT_D16}};
  StartEnvironment(RunMode::Test);
  ASSERT_EQ(app.unitCount, 1u);
  const DeviceRecord& hal = app.adapters[0]->devices[0];
  // The two formats must differ here, or the line could not show which of them it names.
  ASSERT_EQ(hal.modes[hal.currentMode].depthStencilFormat, D3DFMT_D16);
  ASSERT_EQ(app.units[0].presentParams.AutoDepthStencilFormat, D3DFMT_D24X8);
  const DWORD start = GetTickCount();
  while (app.units[0].frameStatsText[0] == '\0' && GetTickCount() - start < 3000) {
    app.RenderStep();
    Sleep(20);
  }
  // The size in the line is that of the display mode, 1024 x 768, not of the 600 x 400 window.
  const std::regex line(R"(\d+\.\d\d fps \(1024x768x32\) \(D24X8\))");
  EXPECT_TRUE(std::regex_match(app.units[0].frameStatsText, line)) << app.units[0].frameStatsText;
  // The device was created for this window, so it is released before the window is destroyed.
  app.CleanupEnvironment();
  DestroyWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Devices, RenderPassTest, ::testing::ValuesIn(fake::kDeviceModes), fake::DeviceModeName());

}  // namespace
