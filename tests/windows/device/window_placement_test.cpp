// Device set-up reads every monitor's rectangle again once the devices exist (a full-screen device may have changed
// the monitor's mode) and, full screen, puts each saver window top-most over the whole of its monitor.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device_test_app.h"
#include "shell/monitor_queries.h"
#include "support/import_patch.h"

namespace {

// What a call saw of the set-up's progress: devices created and scene hooks run before it.
struct Progress {
  std::size_t devicesCreated;
  std::size_t hooksRun;
};

struct MonitorInfoCall {
  HMONITOR monitor;
  DWORD size;  // the caller's cbSize
  Progress progress;
};

struct PlacementCall {
  HWND window;
  HWND after;
  RECT rect;  // from x, y, cx, cy
  UINT flags;
  Progress progress;
};

// The monitor query answers from a script: a rectangle per handle, or a failure for a handle not in it.
std::map<HMONITOR, RECT> monitorRects;
std::vector<MonitorInfoCall> monitorInfoCalls;
std::vector<PlacementCall> placementCalls;
std::function<Progress()> currentProgress;
ImportPatch* setWindowPosPatch = nullptr;

BOOL WINAPI ScriptedGetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  monitorInfoCalls.push_back({monitor, info->cbSize, currentProgress()});
  const auto found = monitorRects.find(monitor);
  if (found == monitorRects.end()) return FALSE;
  info->rcMonitor = found->second;
  info->rcWork = found->second;
  info->dwFlags = 0;
  return TRUE;
}

BOOL WINAPI RecordingSetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags) {
  placementCalls.push_back({window, after, RECT{x, y, x + cx, y + cy}, flags, currentProgress()});
  return setWindowPosPatch->Original<decltype(&SetWindowPos)>()(window, after, x, y, cx, cy, flags);
}

void ExpectRect(const RECT& actual, const RECT& expected, const std::string& what) {
  EXPECT_EQ(actual.left, expected.left) << what;
  EXPECT_EQ(actual.top, expected.top) << what;
  EXPECT_EQ(actual.right, expected.right) << what;
  EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

// Four monitors side by side: what the table held at start, and what the query reports after the devices came up.
struct MonitorScript {
  const char* what;
  RECT atStart;
  bool hasWindow;
  bool usableAdapter;  // the adapter offers a device, so the monitor gets a unit
  bool queryAnswers;   // the query succeeds with `refreshed`
  RECT refreshed;
};

const MonitorScript kMonitors[] = {
    {"monitor 1, its mode switched to 800 x 600", {0, 0, 1024, 768}, true, true, true, {0, 0, 800, 600}},
    {"monitor 2, moved left after monitor 1 shrank", {1024, 0, 2048, 768}, true, true, true, {800, 0, 1824, 768}},
    {"monitor 3, no usable device, query fails", {2048, 0, 2688, 480}, true, false, false, {}},
    {"monitor 4, no window", {2688, 0, 3328, 480}, false, false, true, {1824, 0, 2464, 480}},
};
constexpr std::size_t kMonitorCount = sizeof kMonitors / sizeof kMonitors[0];

class WindowPlacement : public DeviceTest {
 protected:
  void SetUp() override {
    // The function table is resolved once per process; the test lends it a scripted GetMonitorInfoA.
    MultiMonitor::ResolveFunctions();
    savedFunctions = MultiMonitor::functions;
    ASSERT_TRUE(savedFunctions.done && savedFunctions.getMonitorInfoA != nullptr);
    MultiMonitor::functions.getMonitorInfoA = &ScriptedGetMonitorInfoA;
    patch = new ImportPatch("user32.dll", "SetWindowPos", reinterpret_cast<void*>(&RecordingSetWindowPos));
    setWindowPosPatch = patch;
    ASSERT_TRUE(patch->active());
    monitorRects.clear();
    monitorInfoCalls.clear();
    placementCalls.clear();
    currentProgress = [this] { return Progress{d3d.createCalls.size(), app.hooks.size()}; };

    for (std::size_t m = 0; m < kMonitorCount; ++m) {
      const MonitorScript& script = kMonitors[m];
      const int n = static_cast<int>(m) + 1;
      // Every window starts small and not top-most, away from its monitor.
      HWND window = script.hasWindow ? CreateWindowExA(0, "STATIC", "", WS_POPUP, 10 * n, 10, 100, 80, nullptr,
                                                       nullptr, nullptr, nullptr)
                                     : nullptr;
      if (script.hasWindow) {
        ASSERT_NE(window, nullptr);
        windows.push_back(window);
      }
      AddMonitor(n, script.atStart, window);
      fake::AdapterScript adapter = fake::StandardAdapter(FakeMonitor(n));
      adapter.hal.available = script.usableAdapter;
      adapter.sw.available = script.usableAdapter;
      d3d.adapters.push_back(adapter);
      if (script.queryAnswers) monitorRects[FakeMonitor(n)] = script.refreshed;
    }
    app.mainWindow = windows.front();
  }

  void TearDown() override {
    currentProgress = nullptr;
    delete patch;
    setWindowPosPatch = nullptr;
    MultiMonitor::functions = savedFunctions;
    for (HWND window : windows) DestroyWindow(window);
  }

  // The rectangle the table should hold after set-up.
  static RECT Expected(const MonitorScript& script) { return script.queryAnswers ? script.refreshed : script.atStart; }

  // Every monitor was asked for once, in table order, with the 40-byte record, after all devices were created
  // and before any scene hook ran; the table holds the answers, or its old rectangle where the query failed.
  static void ExpectEveryMonitorRefreshed(const SaverApp& saver, std::size_t devicesCreated) {
    ASSERT_EQ(monitorInfoCalls.size(), kMonitorCount) << "one query per monitor, with or without a unit";
    for (std::size_t m = 0; m < kMonitorCount; ++m) {
      const MonitorScript& script = kMonitors[m];
      SCOPED_TRACE(script.what);
      EXPECT_EQ(monitorInfoCalls[m].monitor, FakeMonitor(static_cast<int>(m) + 1)) << "monitor order";
      EXPECT_EQ(monitorInfoCalls[m].size, 40u) << "MONITORINFO without the device name";
      EXPECT_EQ(monitorInfoCalls[m].progress.devicesCreated, devicesCreated) << "after the devices";
      EXPECT_EQ(monitorInfoCalls[m].progress.hooksRun, 0u) << "before the scene's hooks";
      ExpectRect(saver.monitors[m].screenRect, Expected(script), "screenRect");
    }
  }

  MultiMonitor::FunctionTable savedFunctions{};
  ImportPatch* patch = nullptr;
  std::vector<HWND> windows;
};

struct FullScreenCase {
  const char* what;
  bool firstDeviceFails;
  std::size_t devicesCreated;  // CreateDevice calls before the refresh
  std::size_t hooksAfter;      // scene hooks run by the end of the set-up
};

class FullScreenPlacement : public WindowPlacement, public testing::WithParamInterface<FullScreenCase> {};

TEST_P(FullScreenPlacement, PutsEveryWindowTopMostOverItsRefreshedMonitor) {
  const FullScreenCase& c = GetParam();
  if (c.firstDeviceFails) {
    d3d.createResult = [](const fake::CreateDeviceCall& call) { return call.adapter == 0 ? E_FAIL : S_OK; };
  }
  StartEnvironment(RunMode::FullScreen);
  EXPECT_EQ(app.inErrorState, c.firstDeviceFails ? TRUE : FALSE);
  EXPECT_EQ(app.hooks.size(), c.hooksAfter);
  ExpectEveryMonitorRefreshed(app, c.devicesCreated);

  std::size_t call = 0;
  for (std::size_t m = 0; m < kMonitorCount; ++m) {
    const MonitorScript& script = kMonitors[m];
    if (!script.hasWindow) continue;
    SCOPED_TRACE(script.what);
    ASSERT_LT(call, placementCalls.size()) << "every window is placed";
    const PlacementCall& placed = placementCalls[call++];
    HWND window = app.monitors[m].window;
    EXPECT_EQ(placed.window, window) << "monitor order";
    EXPECT_EQ(placed.after, HWND_TOPMOST);
    EXPECT_EQ(placed.flags, UINT{SWP_NOACTIVATE});
    ExpectRect(placed.rect, Expected(script), "placed over the refreshed rectangle");
    EXPECT_EQ(placed.progress.devicesCreated, c.devicesCreated) << "after the devices";
    EXPECT_EQ(placed.progress.hooksRun, 0u) << "before the scene's hooks";
    RECT actual{};
    ASSERT_TRUE(GetWindowRect(window, &actual));
    ExpectRect(actual, Expected(script), "the window's own rectangle");
    EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) << "the window is top-most";
  }
  EXPECT_EQ(placementCalls.size(), call) << "a monitor without a window gets no placement";
}

INSTANTIATE_TEST_SUITE_P(
    Devices, FullScreenPlacement,
    testing::Values(FullScreenCase{"BothDevicesCreated", false, 2, 4},
                    // Monitor 1's device fails in all six of its modes: the error is recorded, the windows are
                    // placed all the same and no hook runs.
                    FullScreenCase{"FirstDeviceFails", true, 7, 0}),
    [](const testing::TestParamInfo<FullScreenCase>& info) { return std::string(info.param.what); });

TEST_F(WindowPlacement, WindowedModesRefreshTheRectanglesAndMoveNoWindow) {
  const RunMode modes[] = {RunMode::Preview, RunMode::Test};
  for (RunMode mode : modes) {
    SCOPED_TRACE(mode == RunMode::Preview ? "preview" : "test");
    fake::FakeDirect3D local;
    DeviceTestApp probe(&local);
    probe.direct3d = &local;
    probe.mode = mode;
    probe.useDepthBuffer = TRUE;
    probe.mainWindow = windows.front();
    for (std::size_t m = 0; m < kMonitorCount; ++m) {
      // As in the one-window modes, only the first record holds the window.
      const int n = static_cast<int>(m) + 1;
      probe.monitors[m] = MonitorRecord{FakeMonitor(n), kMonitors[m].atStart, -1, m == 0 ? windows.front() : nullptr,
                                        0, 0, 0, 0, 0, 0};
      local.adapters.push_back(d3d.adapters[m]);
    }
    probe.monitorCount = kMonitorCount;
    RECT before{};
    GetWindowRect(windows.front(), &before);
    monitorInfoCalls.clear();
    placementCalls.clear();
    currentProgress = [&] { return Progress{local.createCalls.size(), probe.hooks.size()}; };

    ASSERT_EQ(probe.EnumerateAdapters(), S_OK);
    ASSERT_EQ(probe.InitEnvironment(), S_OK);
    EXPECT_FALSE(probe.inErrorState);
    ExpectEveryMonitorRefreshed(probe, 1);  // after the one windowed device
    EXPECT_TRUE(placementCalls.empty()) << "only full-screen windows are placed";
    RECT after{};
    GetWindowRect(windows.front(), &after);
    ExpectRect(after, before, "the window stays where it was");

    currentProgress = [this] { return Progress{d3d.createCalls.size(), app.hooks.size()}; };
    probe.CleanupEnvironment();
    for (DWORD i = 0; i < probe.adapterCount; ++i) {
      delete probe.adapters[i];
      probe.adapters[i] = nullptr;
    }
    for (const auto& device : local.devices) EXPECT_EQ(device->RefCount(), 0u);
  }
}

}  // namespace
