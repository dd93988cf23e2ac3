// Device selection: full-screen units per monitor with the HAL and SW mode choices and the fallback, the windowed
// unit of Preview and Test, the scene's device hooks, and the screen record in the registry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device_test_app.h"

namespace {

// Registry keys of the tests live under their own path, removed before and after each test.
constexpr char kTestRegistryPath[] = "Software\\LumiflareDeviceTests\\Screens";
// Parent of the path above. Deleting it removes whatever the app wrote below, and testing for it
// shows whether anything was written at all.
constexpr char kTestRegistryRoot[] = "Software\\LumiflareDeviceTests";

// Opens the key without creating it, so the check leaves no trace that a later check could find.
// Any failure to open, not just a missing key, reads as false.
bool KeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Returns 0xDEADBEEF when the key or value is missing or has another type. The query's own result
// is not looked at: if the value is absent, type keeps its initial 0, which is not REG_DWORD, and
// the last line returns the marker.
DWORD ReadDword(const std::string& path, const char* name) {
  DWORD value = 0xDEADBEEF, size = sizeof value, type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
  RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return type == REG_DWORD ? value : 0xDEADBEEF;
}

// Points the app's screen records at the test path. On teardown this destructor's body runs first
// and removes the keys; DeviceTest's destructor then cleans up the app and checks the reference
// counts.
class EnvironmentTest : public DeviceTest {
 protected:
  EnvironmentTest() {
    // Usually there is nothing to delete and the call fails, which is fine; it matters after a run
    // that was cut short and left keys behind.
    RegDeleteTreeA(HKEY_CURRENT_USER, kTestRegistryRoot);
    std::strcpy(app.registryPath, kTestRegistryPath);
  }
  ~EnvironmentTest() override { RegDeleteTreeA(HKEY_CURRENT_USER, kTestRegistryRoot); }

  // Two monitors with two standard adapters, plus optionally a third whose adapter has no usable device.
  void ThreeMonitors() {
    AddMonitor(1, RECT{0, 0, 1024, 768});
    AddMonitor(2, RECT{1024, 0, 2048, 768});
    AddMonitor(3, RECT{2048, 0, 3072, 768});
    // The names matter: they come back in deviceStatsText, which shows that each unit took its own
    // adapter's description.
    d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(1), "First"));
    d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(2), "Second"));
    d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(3), "Third"));
    // Without HAL and software device the adapter is still listed and linked to its monitor, but
    // it has no mode to offer a unit.
    d3d.adapters[2].hal.available = false;
    d3d.adapters[2].sw.available = false;
  }
};

// Follows full-screen setup from start to end: a device for each usable monitor at the first
// attempt, then the resource hooks, the statistics text and the mouse reset.
TEST_F(EnvironmentTest, GivesEveryMonitorWithAUsableDeviceAFullScreenUnit) {
  ThreeMonitors();
  // Starts above zero so that the 0 expected at the end proves a reset.
  app.mouseMoveCount = 4;
  StartEnvironment(RunMode::FullScreen);
  EXPECT_FALSE(app.inErrorState);
  EXPECT_FALSE(app.windowed);
  ASSERT_EQ(app.unitCount, 2u) << "the third monitor gets no unit";
  ASSERT_EQ(d3d.createCalls.size(), 2u);
  for (DWORD i = 0; i < 2; ++i) {
    const ScreenUnit& unit = app.units[i];
    const D3DPRESENT_PARAMETERS& p = unit.presentParams;
    EXPECT_EQ(unit.adapterIndex, i);
    EXPECT_EQ(unit.monitorIndex, static_cast<INT>(i));
    EXPECT_EQ(unit.deviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(unit.behaviorFlags, DWORD{D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE});
    EXPECT_EQ(unit.device, d3d.devices[i].get());
    // The mode list also has smaller sizes; this one is picked because it equals the adapter's
    // desktop size.
    EXPECT_EQ(p.BackBufferWidth, 1024u) << "the desktop's size";
    EXPECT_EQ(p.BackBufferHeight, 768u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(p.hDeviceWindow, app.monitors[i].window);
    EXPECT_FALSE(p.Windowed);
    EXPECT_TRUE(p.EnableAutoDepthStencil);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(p.Flags, 0u);
    // Zero leaves the refresh rate to Direct3D's default, in line with a mode list that does not
    // keep rates.
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(p.FullScreen_PresentationInterval, UINT{D3DPRESENT_INTERVAL_ONE});
    EXPECT_EQ(d3d.createCalls[i].adapter, i);
    // The devices share the main window as focus window, while hDeviceWindow above is the window
    // of the unit's own monitor.
    EXPECT_EQ(d3d.createCalls[i].focusWindow, app.mainWindow);
    EXPECT_TRUE(unit.resourcesCreated);
    EXPECT_TRUE(unit.resourcesRestored);
  }
  // A unit gets Create and Restore before the next unit's turn. The number after # comes from the
  // device selected at that moment, so it also proves that the right unit was selected before its
  // hooks ran.
  const std::vector<std::string> hooks = {"Create#0", "Restore#0", "Create#1", "Restore#1"};
  EXPECT_EQ(app.hooks, hooks);
  EXPECT_STREQ(app.units[0].deviceStatsText, "HAL (pure hw vp): First");
  EXPECT_STREQ(app.units[1].deviceStatsText, "HAL (pure hw vp): Second");
  EXPECT_EQ(app.mouseMoveCount, 0u);
  EXPECT_FALSE(KeyExists(std::string(kTestRegistryPath) + "\\Screen 1")) << "first attempts write nothing";
  EXPECT_FALSE(KeyExists(kTestRegistryPath));
}

// Size comes first, then depth. In the second case a 32-bit mode exists at 640 x 480, yet the
// 16-bit one at the desktop's 1024 x 768 wins. "First" means first in the sorted list: X1R5G5B5 is
// taken although the adapter names R5G6B5 before it.
TEST_F(EnvironmentTest, HalDeviceTakesThe32BitDesktopSizeElseTheFirst16Bit) {
  struct Case {
    const char* what;
    std::vector<D3DFORMAT> formatsAt1024;
    D3DFORMAT expected;
  } cases[] = {
      {"X1R5G5B5, R5G6B5, X8R8G8B8", {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}, D3DFMT_X8R8G8B8},
      {"only 16-bit", {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}, D3DFMT_X1R5G5B5},
  };
  for (const Case& c : cases) {
    fake::FakeDirect3D local;
    DeviceTestApp probe(&local);
    probe.direct3d = &local;
    probe.mode = RunMode::FullScreen;
    // AddMonitor fills the fixture's app, so the probe's record is written by hand. The adapter
    // index starts at -1 and EnumerateAdapters sets it, which is why enumeration has to run before
    // InitEnvironment.
    probe.monitors[0] = MonitorRecord{FakeMonitor(1), RECT{0, 0, 1024, 768}, -1, nullptr, 0, 0, 0, 0, 0, 0};
    probe.monitorCount = 1;
    fake::AdapterScript adapter = fake::StandardAdapter(FakeMonitor(1));
    adapter.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}};
    for (D3DFORMAT format : c.formatsAt1024) adapter.modes.push_back(D3DDISPLAYMODE{1024, 768, 60, format});
    local.adapters.push_back(adapter);
    ASSERT_EQ(probe.EnumerateAdapters(), S_OK);
    ASSERT_EQ(probe.InitEnvironment(), S_OK);
    ASSERT_EQ(local.createCalls.size(), 1u) << c.what;
    EXPECT_EQ(local.createCalls[0].params.BackBufferFormat, c.expected) << c.what;
    EXPECT_EQ(local.createCalls[0].params.BackBufferWidth, 1024u) << c.what;
    probe.CleanupEnvironment();
    delete probe.adapters[0];
    probe.adapters[0] = nullptr;
  }
}

// A software device goes for the cheapest mode instead of the desktop size. The added 640 x 400
// mode sorts first but has exactly 400 lines, not more, so 640 x 480 in R5G6B5 is taken.
TEST_F(EnvironmentTest, SoftwareOnlyAdapterTakesTheSmallest16BitModeAbove400Lines) {
  AddMonitor(1, RECT{0, 0, 1024, 768});
  d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(1)));
  d3d.adapters[0].hal.available = false;
  d3d.adapters[0].modes.push_back(D3DDISPLAYMODE{640, 400, 70, D3DFMT_R5G6B5});
  StartEnvironment(RunMode::FullScreen);
  ASSERT_EQ(app.unitCount, 1u);
  EXPECT_EQ(app.units[0].deviceType, D3DDEVTYPE_SW);
  EXPECT_EQ(app.units[0].behaviorFlags, DWORD{D3DCREATE_SOFTWARE_VERTEXPROCESSING});
  EXPECT_EQ(app.units[0].presentParams.BackBufferWidth, 640u);
  EXPECT_EQ(app.units[0].presentParams.BackBufferHeight, 480u);
  EXPECT_EQ(app.units[0].presentParams.BackBufferFormat, D3DFMT_R5G6B5);
  // For a software device the text stops here, without the adapter name that follows the colon for
  // a HAL.
  EXPECT_STREQ(app.units[0].deviceStatsText, "SW (sw vp)");
}

// Three creation calls are expected: adapter 0 succeeds, adapter 1 fails in X8R8G8B8, then adapter
// 1 succeeds in R5G6B5 at the same 1024 x 768. A record is written just for a screen that needed a
// fallback, and its number counts from one, so index 1 becomes "Screen 2".
TEST_F(EnvironmentTest, FallbackDropsTo16BitAtTheSameSizeFirstAndRecordsOnlyThatScreen) {
  ThreeMonitors();
  // The second adapter cannot run 32-bit modes full screen.
  d3d.createResult = [](const fake::CreateDeviceCall& call) {
    return call.adapter == 1 && call.params.BackBufferFormat == D3DFMT_X8R8G8B8 ? D3DERR_NOTAVAILABLE : S_OK;
  };
  StartEnvironment(RunMode::FullScreen);
  EXPECT_FALSE(app.inErrorState);
  ASSERT_EQ(app.unitCount, 2u);
  ASSERT_EQ(d3d.createCalls.size(), 3u);
  EXPECT_EQ(d3d.createCalls[1].adapter, 1u);
  EXPECT_EQ(d3d.createCalls[1].params.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(d3d.createCalls[2].adapter, 1u);
  EXPECT_EQ(d3d.createCalls[2].params.BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(d3d.createCalls[2].params.BackBufferWidth, 1024u);
  EXPECT_EQ(d3d.createCalls[2].params.BackBufferHeight, 768u);

  const std::string screen2 = std::string(kTestRegistryPath) + "\\Screen 2";
  EXPECT_FALSE(KeyExists(std::string(kTestRegistryPath) + "\\Screen 1"));
  ASSERT_TRUE(KeyExists(screen2));
  // The record holds the mode that worked, not the one tried first.
  EXPECT_EQ(ReadDword(screen2, "Width"), 1024u);
  EXPECT_EQ(ReadDword(screen2, "Height"), 768u);
  EXPECT_EQ(ReadDword(screen2, "Format"), DWORD{D3DFMT_R5G6B5});
  // The buffer is larger than the 16 bytes expected, so a value that is too long shows up in size
  // instead of making the query fail. The bytes are compared in the order in which they lie in
  // memory.
  BYTE guid[32] = {};
  DWORD size = sizeof guid, type = 0;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, screen2.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key, "Adapter ID", nullptr, &type, guid, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, DWORD{REG_BINARY});
  ASSERT_EQ(size, 16u);
  const BYTE expected[16] = {0x67, 0x45, 0x23, 0x01, 0xAB, 0x89, 0xEF, 0xCD, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(guid, expected, 16), 0);
}

// One forced failure makes the second attempt a fallback, the event that wrote a record in the
// test above. Here the path is cleared first, and not even the root key may appear.
TEST_F(EnvironmentTest, WithAnEmptyRegistryPathAFallbackWritesNothing) {
  app.registryPath[0] = '\0';
  AddMonitor(1, RECT{0, 0, 1024, 768});
  d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(1)));
  int attempts = 0;
  // The counter rises before it is compared: attempt 1 fails and attempt 2 succeeds.
  d3d.createResult = [&attempts](const fake::CreateDeviceCall&) { return ++attempts == 1 ? E_FAIL : S_OK; };
  StartEnvironment(RunMode::FullScreen);
  ASSERT_EQ(app.unitCount, 1u);
  EXPECT_EQ(attempts, 2);
  EXPECT_FALSE(KeyExists(kTestRegistryRoot));
}

// InitEnvironment still returns S_OK, as StartEnvironment asserts; the failure is told through
// inErrorState and errorCode. At one size the fallback goes from 32 to 16 bits, then it moves to
// the next smaller size, so the search ends after the six modes.
TEST_F(EnvironmentTest, TheFallbackSequenceEndsWithTheLastFailure) {
  AddMonitor(1, RECT{0, 0, 1024, 768});
  d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(1)));
  d3d.createResult = [](const fake::CreateDeviceCall&) { return D3DERR_OUTOFVIDEOMEMORY; };
  app.mouseMoveCount = 3;
  StartEnvironment(RunMode::FullScreen);
  // 1024x768 X8 -> R5, 800x600 X8 -> R5, 640x480 X8 -> R5: every mode once, then no mode is left.
  const std::pair<UINT, D3DFORMAT> expected[] = {{1024, D3DFMT_X8R8G8B8}, {1024, D3DFMT_R5G6B5},
                                                 {800, D3DFMT_X8R8G8B8},  {800, D3DFMT_R5G6B5},
                                                 {640, D3DFMT_X8R8G8B8},  {640, D3DFMT_R5G6B5}};
  ASSERT_EQ(d3d.createCalls.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(d3d.createCalls[i].params.BackBufferWidth, expected[i].first) << "attempt " << i;
    EXPECT_EQ(d3d.createCalls[i].params.BackBufferFormat, expected[i].second) << "attempt " << i;
  }
  // A unit whose attempts have run out is taken off the list again, so later loops over the units
  // do not meet one without a device.
  EXPECT_EQ(app.unitCount, 0u);
  EXPECT_TRUE(app.inErrorState);
  EXPECT_EQ(app.errorCode, SAVER_E_DEVICE_CREATION_FAILED) << "the table's code, not the device's";
  EXPECT_EQ(app.mouseMoveCount, 0u);
  EXPECT_FALSE(KeyExists(kTestRegistryRoot));
}

// Here Direct3D creates the device and the scene's AcceptCreatedDevice turns it down. That starts
// the same fallback as a failed creation, so six devices are made for the six modes. The fake
// keeps them in its list after release, which lets the test read their reference counts.
TEST_F(EnvironmentTest, ARefusedCreatedDeviceIsReleasedAndCountsAsAFailure) {
  AddMonitor(1, RECT{0, 0, 1024, 768});
  d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(1)));
  app.acceptCreatedResult = E_FAIL;
  StartEnvironment(RunMode::FullScreen);
  EXPECT_EQ(app.unitCount, 0u);
  EXPECT_EQ(app.errorCode, SAVER_E_DEVICE_CREATION_FAILED);
  ASSERT_EQ(d3d.devices.size(), 6u);
  for (const auto& device : d3d.devices) EXPECT_EQ(device->RefCount(), 0u);
}

// One failed monitor puts the whole app in the error state: the other monitor keeps its device,
// but its resource hooks are not run. The windows are real because ErrorStep then places a box for
// each monitor.
TEST_F(EnvironmentTest, OneFailingMonitorOfTwoKeepsTheOtherDeviceAndRunsNoHooks) {
  HWND first = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  HWND second = CreateWindowExA(0, "STATIC", "", WS_POPUP, 400, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  app.mainWindow = first;
  AddMonitor(1, RECT{0, 0, 400, 300}, first);
  AddMonitor(2, RECT{400, 0, 800, 300}, second);
  d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(1)));
  d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(2)));
  // Adapter 0 fails at every mode, so its fallback is used up before the monitor is given up.
  d3d.createResult = [](const fake::CreateDeviceCall& call) { return call.adapter == 0 ? E_FAIL : S_OK; };
  app.mouseMoveCount = 2;
  StartEnvironment(RunMode::FullScreen);
  EXPECT_TRUE(app.inErrorState);
  EXPECT_EQ(app.errorCode, SAVER_E_DEVICE_CREATION_FAILED);
  ASSERT_EQ(app.unitCount, 1u);
  // Units and adapters no longer share an index here: unit 0 belongs to adapter 1. Code that goes
  // from a unit to its adapter has to use adapterIndex.
  EXPECT_EQ(app.units[0].adapterIndex, 1u) << "the failed unit was given back";
  ASSERT_NE(app.units[0].device, nullptr);
  EXPECT_TRUE(app.hooks.empty());
  EXPECT_EQ(app.mouseMoveCount, 0u);
  // The error display's first pass releases the good monitor's device and puts a box on both monitors.
  app.ErrorStep();
  EXPECT_EQ(app.unitCount, 0u);
  EXPECT_EQ(d3d.devices.back()->RefCount(), 0u);
  // ErrorStep has let go of the Direct3D object as well, so the CleanupEnvironment call in the
  // fixture's destructor meets an app with no units and a null pointer.
  EXPECT_EQ(app.direct3d, nullptr);
  for (DWORD m = 0; m < 2; ++m) {
    // Both boxes get the same numbers although the second monitor starts at x = 400, so the
    // position is relative to the monitor's own area and not to the desktop.
    EXPECT_FLOAT_EQ(app.monitors[m].errorBoxX, 50.0f) << "monitor " << m;
    EXPECT_FLOAT_EQ(app.monitors[m].errorBoxY, 75.0f) << "monitor " << m;
  }
  DestroyWindow(first);
  DestroyWindow(second);
}

// A failing hook is handled differently from a failing creation: the unit stays, the error gets
// its own code, and the loop goes on to the next unit.
TEST_F(EnvironmentTest, FailingResourceHooksRecordTheErrorAndLaterUnitsStillGetThem) {
  AddMonitor(1, RECT{0, 0, 1024, 768});
  AddMonitor(2, RECT{1024, 0, 2048, 768});
  d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(1)));
  d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(2)));
  // The first Restore uses up the one failure and returns E_FAIL; the second finds the counter at
  // 0 and succeeds. Unit 0 therefore ends up created but not restored.
  app.restoreFailuresLeft = 1;
  StartEnvironment(RunMode::FullScreen);
  EXPECT_TRUE(app.inErrorState);
  EXPECT_EQ(app.errorCode, SAVER_E_DEVICE_RESOURCES_FAILED);
  const std::vector<std::string> hooks = {"Create#0", "Restore#0", "Create#1", "Restore#1"};
  EXPECT_EQ(app.hooks, hooks);
  EXPECT_TRUE(app.units[0].resourcesCreated);
  EXPECT_FALSE(app.units[0].resourcesRestored);
  EXPECT_TRUE(app.units[1].resourcesRestored);
  EXPECT_STREQ(app.units[1].deviceStatsText, "HAL (pure hw vp): Fake Adapter") << "statistics built anyway";

  // Teardown follows the two flags of each unit. Unit 0 was not restored, so it gets Destroy
  // alone; unit 1 gets Release and then Destroy, the reverse of its setup. The fixture's
  // destructor calls CleanupEnvironment once more, so a second call has to be harmless.
  app.CleanupEnvironment();
  const std::vector<std::string> teardown = {"Create#0", "Restore#0", "Create#1", "Restore#1",
                                             "Destroy#0", "Release#1", "Destroy#1"};
  EXPECT_EQ(app.hooks, teardown) << "only what was set up is torn down";
}

// Gives the app one real window that is both the main window and the window of its single monitor,
// whose adapter is matched by handle. The window is destroyed before DeviceTest's destructor
// cleans up the app.
class WindowedTest : public EnvironmentTest {
 protected:
  WindowedTest() {
    // A popup without border styles has no frame, so its client area is the full 600 x 400 that
    // the tests expect in windowRect.
    window = CreateWindowExA(0, "STATIC", "device test", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    app.mainWindow = window;
    AddMonitor(1, RECT{0, 0, 1024, 768}, window);
    d3d.adapters.push_back(fake::StandardAdapter(FakeMonitor(1)));
  }
  ~WindowedTest() override { DestroyWindow(window); }
  HWND window;
};

// Test mode makes one unit in the existing window instead of one unit per monitor, and takes the
// desktop's colour format since the display mode is not changed.
TEST_F(WindowedTest, TestModeCreatesAWindowedDeviceInTheDesktopFormat) {
  app.mouseMoveCount = 1;
  StartEnvironment(RunMode::Test);
  EXPECT_FALSE(app.inErrorState);
  EXPECT_TRUE(app.windowed);
  EXPECT_EQ(app.windowRect.right - app.windowRect.left, 600);
  EXPECT_EQ(app.windowRect.bottom - app.windowRect.top, 400);
  ASSERT_EQ(app.unitCount, 1u);
  const D3DPRESENT_PARAMETERS& p = app.units[0].presentParams;
  // With zero width and height a windowed Direct3D device takes its size from the client area of
  // the device window.
  EXPECT_EQ(p.BackBufferWidth, 0u);
  EXPECT_EQ(p.BackBufferHeight, 0u);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(p.BackBufferCount, 1u);
  // This effect waits for the vertical retrace by itself. That matters because Direct3D 8 accepts
  // no other presentation interval than the default for a windowed device.
  EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_COPY_VSYNC);
  EXPECT_EQ(p.hDeviceWindow, window);
  EXPECT_TRUE(p.Windowed);
  EXPECT_TRUE(p.EnableAutoDepthStencil);
  EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(p.FullScreen_PresentationInterval, UINT{D3DPRESENT_INTERVAL_DEFAULT});
  EXPECT_EQ(app.units[0].deviceType, D3DDEVTYPE_HAL);
  EXPECT_EQ(app.adapters[0]->currentDevice, 0u);
  EXPECT_EQ(app.adapters[0]->window, window);
  EXPECT_EQ(d3d.createCalls[0].focusWindow, window);
  EXPECT_EQ(app.backBufferDesc.Format, D3DFMT_X8R8G8B8) << "SelectUnit read the back buffer";
  EXPECT_EQ(app.mouseMoveCount, 0u);
  EXPECT_FALSE(KeyExists(kTestRegistryRoot)) << "windowed devices write no record";
}

// The order is the desktop format, A8R8G8B8, X8R8G8B8, A1R5G5B5. In the second case the desktop's
// X1R5G5B5 is not accepted and A8R8G8B8 wins, although R5G6B5 would be accepted too. An empty set
// leaves the fake's formats unrestricted, as the first case shows.
TEST_F(WindowedTest, BackBufferFormatsAreTriedInOrderAndASoftwareDeviceServesWithoutAHal) {
  struct Case {
    const char* what;
    D3DFORMAT desktop;
    std::set<D3DFORMAT> backBuffers;
    bool halWindowed;
    D3DFORMAT expected;
    D3DDEVTYPE type;
  } cases[] = {
      {"desktop format first", D3DFMT_R5G6B5, {}, true, D3DFMT_R5G6B5, D3DDEVTYPE_HAL},
      {"then A8R8G8B8", D3DFMT_X1R5G5B5, {D3DFMT_A8R8G8B8, D3DFMT_R5G6B5}, true, D3DFMT_A8R8G8B8, D3DDEVTYPE_HAL},
      {"then X8R8G8B8", D3DFMT_R5G6B5, {D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5}, true, D3DFMT_X8R8G8B8, D3DDEVTYPE_HAL},
      {"then A1R5G5B5", D3DFMT_R5G6B5, {D3DFMT_A1R5G5B5}, true, D3DFMT_A1R5G5B5, D3DDEVTYPE_HAL},
      {"SW when the HAL cannot render windowed", D3DFMT_R5G6B5, {}, false, D3DFMT_R5G6B5, D3DDEVTYPE_SW},
  };
  for (const Case& c : cases) {
    fake::FakeDirect3D local;
    DeviceTestApp probe(&local);
    probe.direct3d = &local;
    probe.mode = RunMode::Test;
    probe.mainWindow = window;
    probe.monitors[0] = MonitorRecord{FakeMonitor(1), RECT{0, 0, 1024, 768}, -1, window, 0, 0, 0, 0, 0, 0};
    probe.monitorCount = 1;
    fake::AdapterScript adapter = fake::StandardAdapter(FakeMonitor(1));
    adapter.desktop.Format = c.desktop;
    // Both device types get the same set, so changing to the software device would not make a
    // refused format available.
    adapter.hal.windowedBackBuffers = c.backBuffers;
    adapter.sw.windowedBackBuffers = c.backBuffers;
    // Clears the windowed capability bit, so enumeration marks the HAL as unable to render
    // windowed and the software device is used. This has to happen before push_back, which copies
    // the script.
    if (!c.halWindowed) adapter.hal.caps.Caps2 = 0;
    local.adapters.push_back(adapter);
    ASSERT_EQ(probe.EnumerateAdapters(), S_OK) << c.what;
    ASSERT_EQ(probe.InitEnvironment(), S_OK) << c.what;
    ASSERT_EQ(local.createCalls.size(), 1u) << c.what;
    EXPECT_EQ(local.createCalls[0].params.BackBufferFormat, c.expected) << c.what;
    EXPECT_EQ(local.createCalls[0].type, c.type) << c.what;
    probe.CleanupEnvironment();
    delete probe.adapters[0];
    probe.adapters[0] = nullptr;
  }
}

// Preview has its own error code, used both when creation fails and when no device can render
// windowed. A window whose monitor has no adapter gets the general creation code even in Preview,
// so that case is decided before the mode is considered.
TEST_F(WindowedTest, AFailedWindowedDeviceRecordsTheModesText) {
  struct Case {
    const char* what;
    RunMode mode;
    bool noWindowedDevice;
    bool noAdapter;
    HRESULT expected;
  } cases[] = {
      {"Preview, creation fails", RunMode::Preview, false, false, SAVER_E_NO_PREVIEW},
      {"Test, creation fails", RunMode::Test, false, false, SAVER_E_DEVICE_CREATION_FAILED},
      {"Preview, no windowed device", RunMode::Preview, true, false, SAVER_E_NO_PREVIEW},
      {"Preview, no adapter for the window", RunMode::Preview, false, true, SAVER_E_DEVICE_CREATION_FAILED},
  };
  for (const Case& c : cases) {
    fake::FakeDirect3D local;
    DeviceTestApp probe(&local);
    probe.direct3d = &local;
    probe.mode = c.mode;
    probe.mainWindow = window;
    probe.mouseMoveCount = 5;
    probe.monitors[0] = MonitorRecord{FakeMonitor(1), RECT{0, 0, 1024, 768}, -1, window, 0, 0, 0, 0, 0, 0};
    probe.monitorCount = 1;
    // Handle 7 belongs to no monitor in the probe, so the monitor's adapter index stays -1 after
    // enumeration.
    local.adapters.push_back(fake::StandardAdapter(c.noAdapter ? FakeMonitor(7) : FakeMonitor(1)));
    if (c.noWindowedDevice) {
      local.adapters[0].hal.caps.Caps2 = 0;
      local.adapters[0].sw.caps.Caps2 = 0;
    }
    // Set for all four cases, though in the last two the cause lies earlier: no device that can
    // render windowed, or no adapter for the window.
    local.createResult = [](const fake::CreateDeviceCall&) { return D3DERR_NOTAVAILABLE; };
    ASSERT_EQ(probe.EnumerateAdapters(), S_OK) << c.what;
    ASSERT_EQ(probe.InitEnvironment(), S_OK) << c.what;
    EXPECT_TRUE(probe.inErrorState) << c.what;
    EXPECT_EQ(probe.errorCode, c.expected) << c.what;
    // As in full screen, the failed unit is given back, the mouse count is reset and no resource
    // hook runs.
    EXPECT_EQ(probe.unitCount, 0u) << c.what;
    EXPECT_EQ(probe.mouseMoveCount, 0u) << c.what;
    EXPECT_TRUE(probe.hooks.empty()) << c.what;
    probe.CleanupEnvironment();
    delete probe.adapters[0];
    probe.adapters[0] = nullptr;
  }
}

}  // namespace
