// The monitor table on the real multi-monitor functions, on a scripted list of display devices, and on the
// single-monitor fallbacks; the adapter choice of the one-window modes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/monitor_queries.h"
#include "support/import_patch.h"
#include "support/probe_saver.h"

namespace {

using MultiMonitor::kFallbackPrimaryMonitor;

const RECT kScreen = {0, 0, 1024, 768};

void ExpectRect(const RECT& actual, const RECT& expected, const std::string& what) {
  EXPECT_EQ(actual.left, expected.left) << what;
  EXPECT_EQ(actual.top, expected.top) << what;
  EXPECT_EQ(actual.right, expected.right) << what;
  EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

// Keeps the process-wide function table as it was before the test.
class MonitorTable : public ::testing::Test {
 protected:
  // The expected rectangles are written for one fixed screen size, so on another display the fatal
  // assertion keeps the test body from running.
  void SetUp() override {
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), kScreen.right) << "the suite expects the 1024 x 768 test display";
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), kScreen.bottom);
    saved = MultiMonitor::functions;
  }
  void TearDown() override { MultiMonitor::functions = saved; }

  // Null pointers with done set mean "looked up, not available". If done were left clear, the next
  // query could resolve the real functions and the test would no longer reach the fallbacks.
  static void UseFallbacks() {
    MultiMonitor::functions = MultiMonitor::FunctionTable{};
    MultiMonitor::functions.done = TRUE;
  }

  MultiMonitor::FunctionTable saved{};
  ProbeSaver app;
};

TEST_F(MonitorTable, RealFunctionsDescribeTheTestDisplay) {
  // Forces a new lookup, since an earlier test in the process may already have resolved the table.
  MultiMonitor::functions.done = FALSE;
  ASSERT_TRUE(MultiMonitor::ResolveFunctions());
  EXPECT_NE(MultiMonitor::functions.enumDisplayDevicesA, nullptr);
  app.CollectMonitors();
  ASSERT_EQ(app.monitorCount, 1u);
  EXPECT_EQ(app.monitors[0].monitor, MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
  ExpectRect(app.monitors[0].screenRect, kScreen, "primary monitor");
  // Collecting monitors does not match them to Direct3D adapters; -1 stands for none.
  EXPECT_EQ(app.monitors[0].adapterIndex, -1);
  EXPECT_EQ(app.monitors[0].window, nullptr);
}

// GetProcAddress that finds nothing for one name, or GetModuleHandleA that finds no USER32.
const char* missingName = nullptr;
ImportPatch* procPatch = nullptr;
FARPROC WINAPI StandInGetProcAddress(HMODULE module, LPCSTR name) {
  // A name whose high word is zero is an ordinal rather than a string, and strcmp would read from
  // a bogus address.
  if (missingName != nullptr && HIWORD(reinterpret_cast<UINT_PTR>(name)) != 0 && std::strcmp(name, missingName) == 0) {
    return nullptr;
  }
  return procPatch->Original<decltype(&GetProcAddress)>()(module, name);
}
ImportPatch* modulePatch = nullptr;
HMODULE WINAPI StandInGetModuleHandleA(LPCSTR name) {
  // Only USER32 is refused, in any letter case. A null name, which asks for the executable itself,
  // goes on to the real function.
  if (name != nullptr && lstrcmpiA(name, "USER32") == 0) return nullptr;
  return modulePatch->Original<decltype(&GetModuleHandleA)>()(name);
}

// Hides each of the seven names in turn. One missing function must leave the whole table null, so
// that real functions and fallbacks are not mixed.
TEST_F(MonitorTable, TableIsAllOrNothing) {
  ImportPatch patch("kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(&StandInGetProcAddress));
  procPatch = &patch;
  ASSERT_TRUE(patch.active());
  const char* names[] = {"GetSystemMetrics", "MonitorFromWindow", "MonitorFromRect", "MonitorFromPoint",
                         "EnumDisplayMonitors", "GetMonitorInfoA", "EnumDisplayDevicesA"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    missingName = name;
    // The previous pass left done set, which would make ResolveFunctions answer from the table
    // without looking anything up.
    MultiMonitor::functions = MultiMonitor::FunctionTable{};
    EXPECT_FALSE(MultiMonitor::ResolveFunctions());
    const MultiMonitor::FunctionTable& t = MultiMonitor::functions;
    EXPECT_TRUE(t.done);
    EXPECT_TRUE(t.getSystemMetrics == nullptr && t.monitorFromWindow == nullptr && t.monitorFromRect == nullptr &&
                t.monitorFromPoint == nullptr && t.enumDisplayMonitors == nullptr && t.getMonitorInfoA == nullptr &&
                t.enumDisplayDevicesA == nullptr)
        << "every pointer is null when one name is missing";
    // kScreen overlaps the primary display, so the fallback finds it even with
    // MONITOR_DEFAULTTONULL.
    EXPECT_EQ(MultiMonitor::MonitorFromRect(&kScreen, MONITOR_DEFAULTTONULL), kFallbackPrimaryMonitor)
        << "the queries run their fallbacks";
  }
  missingName = nullptr;
  MultiMonitor::functions = MultiMonitor::FunctionTable{};
  EXPECT_TRUE(MultiMonitor::ResolveFunctions()) << "all seven found";
  // The table is still done and GetProcAddress now refuses nothing, so a second lookup would find
  // all seven again. The FALSE result therefore shows that none took place.
  MultiMonitor::functions.getMonitorInfoA = nullptr;
  EXPECT_FALSE(MultiMonitor::ResolveFunctions()) << "once done, availability is read from the table";
  // The patch is a local of this test, so the pointer must not outlive it.
  procPatch = nullptr;
}

// Fails one step earlier than the test above: without the module handle there is nothing to look
// the names up in.
TEST_F(MonitorTable, MissingUser32GivesTheFallbacks) {
  ImportPatch patch("kernel32.dll", "GetModuleHandleA", reinterpret_cast<void*>(&StandInGetModuleHandleA));
  modulePatch = &patch;
  ASSERT_TRUE(patch.active());
  MultiMonitor::functions = MultiMonitor::FunctionTable{};
  EXPECT_FALSE(MultiMonitor::ResolveFunctions());
  EXPECT_EQ(MultiMonitor::functions.getSystemMetrics, nullptr);
  modulePatch = nullptr;
}

// A scripted list of display devices in place of USER32's, with their current modes.
struct ScriptedDevice {
  const char* name;
  // Win32 state bits: 0x1 attached to the desktop, 0x4 primary, 0x8 mirroring driver.
  DWORD flags;
  POINTL position;
  // Zero makes ScriptedEnumDisplaySettings fail for this device, as if its mode could not be read.
  DWORD width;
  DWORD height;
};
std::vector<ScriptedDevice> scriptedDevices;
// Together with anyIndexAsked, records how far an enumeration went. The flag tells "index 0 was
// asked" from "nothing was asked", which the number alone cannot.
DWORD highestIndexAsked = 0;
bool anyIndexAsked = false;

BOOL WINAPI ScriptedEnumDisplayDevices(LPCSTR deviceName, DWORD index, PDISPLAY_DEVICEA record, DWORD) {
  EXPECT_EQ(deviceName, nullptr);
  EXPECT_EQ(record->cb, 424u) << "the whole record";
  if (!anyIndexAsked || index > highestIndexAsked) highestIndexAsked = index;
  anyIndexAsked = true;
  // Running past the end of the list is how the caller learns that there are no more devices.
  if (index >= scriptedDevices.size()) return FALSE;
  std::strcpy(record->DeviceName, scriptedDevices[index].name);
  std::strcpy(record->DeviceString, "Scripted Adapter");
  record->StateFlags = scriptedDevices[index].flags;
  return TRUE;
}

BOOL WINAPI ScriptedEnumDisplaySettings(LPCSTR deviceName, DWORD which, DEVMODEA* mode) {
  EXPECT_EQ(which, ENUM_CURRENT_SETTINGS);
  EXPECT_EQ(mode->dmSize, 148u);
  EXPECT_EQ(mode->dmDriverExtra, 0u);
  for (const ScriptedDevice& device : scriptedDevices) {
    // A null name matches no device, so a query for the current display fails here instead of
    // returning some scripted mode.
    if (deviceName != nullptr && std::strcmp(deviceName, device.name) == 0 && device.width != 0) {
      mode->dmPosition = device.position;
      mode->dmPelsWidth = device.width;
      mode->dmPelsHeight = device.height;
      return TRUE;
    }
  }
  return FALSE;
}

// Monitor handles of the scripted desktop: 0x1000 plus the rectangle's left edge / 8, null off the desktop.
HMONITOR WINAPI ScriptedMonitorFromRect(LPCRECT rect, DWORD flags) {
  EXPECT_EQ(flags, static_cast<DWORD>(MONITOR_DEFAULTTONULL));
  // Devices without a readable mode end up with an empty rectangle, and this is where they get
  // their null handle.
  if (rect->right <= rect->left) return nullptr;
  // The 4096 keeps the sum positive for the negative left edges in the script: -800 gives 0x119C
  // and 0 gives 0x1200.
  return reinterpret_cast<HMONITOR>(static_cast<UINT_PTR>(0x1000 + (rect->left + 4096) / 8));
}

// Repeats the formula of ScriptedMonitorFromRect, so an expected handle follows from the left edge
// alone. Change both together.
HMONITOR ScriptedHandle(LONG left) { return reinterpret_cast<HMONITOR>(static_cast<UINT_PTR>(0x1000 + (left + 4096) / 8)); }

// Runs twelve devices through CollectMonitors. Mirrors take no place, but unattached and
// unreadable devices do, so a record's position follows the device order and not the number of
// usable monitors.
TEST_F(MonitorTable, ScriptedDevicesGiveRecordsInOrder) {
  // EnumDisplaySettingsA is not among the functions in the table, so it has to be replaced through
  // the import instead.
  ImportPatch patch("user32.dll", "EnumDisplaySettingsA", reinterpret_cast<void*>(&ScriptedEnumDisplaySettings));
  ASSERT_TRUE(patch.active());
  scriptedDevices = {
      {"\\\\.\\MIRROR0", 0x8 | 0x1, {0, 0}, 1024, 768},             // a mirroring driver: no record
      {"\\\\.\\DISPLAY1", 0x5, {300, 200}, 1024, 768},              // primary reporting an offset
      {"\\\\.\\DISPLAY2", 0x0, {0, 0}, 0, 0},                       // not attached
      {"\\\\.\\MIRROR1", 0x8, {0, 0}, 800, 600},                    // another mirror
      {"\\\\.\\DISPLAY3", 0x1, {1024, 0}, 1280, 1024},              // right of the primary
      {"\\\\.\\DISPLAY4", 0x1, {-800, -600}, 800, 600},             // left of and above
      {"\\\\.\\DISPLAY5", 0x1, {0, 0}, 0, 0},                       // attached, mode unreadable
      {"\\\\.\\DISPLAY6", 0x1, {2304, 0}, 640, 480},
      {"\\\\.\\DISPLAY7", 0x1, {2944, 0}, 640, 480},
      {"\\\\.\\DISPLAY8", 0x1, {3584, 0}, 640, 480},
      {"\\\\.\\DISPLAY9", 0x1, {4224, 0}, 640, 480},                // the ninth record
      {"\\\\.\\DISPLAY10", 0x1, {4864, 0}, 640, 480},               // a tenth: ignored
  };
  anyIndexAsked = false;
  // Stops ResolveFunctions from putting the real functions over the scripted ones set below.
  MultiMonitor::functions.done = TRUE;
  MultiMonitor::functions.getMonitorInfoA = &::GetMonitorInfoA;  // marks the table available
  MultiMonitor::functions.enumDisplayDevicesA = &ScriptedEnumDisplayDevices;
  MultiMonitor::functions.monitorFromRect = &ScriptedMonitorFromRect;

  app.CollectMonitors();

  ASSERT_EQ(app.monitorCount, 9u) << "nine places; mirrors use none";
  // The mirrors sit at indexes 0 and 3, so the nine records come from 1, 2 and 4 to 10. Index 11,
  // the last device, must not be asked for.
  EXPECT_EQ(highestIndexAsked, 10u) << "enumeration stops once the ninth record is taken";
  struct Expected {
    const char* message;
    RECT rect;
    bool hasMonitor;
  };
  // Each rectangle is the position plus the size: DISPLAY3 at 1024 with width 1280 ends at 2304.
  // The primary's reported offset of (300, 200) must be dropped.
  const Expected expected[] = {
      {"primary at (0, 0) whatever its mode says", {0, 0, 1024, 768}, true},
      {"unattached: null handle, empty rectangle", {0, 0, 0, 0}, false},
      {"right of the primary", {1024, 0, 2304, 1024}, true},
      {"left of and above", {-800, -600, 0, 0}, true},
      {"unreadable mode: empty rectangle, no handle", {0, 0, 0, 0}, false},
      {"sixth", {2304, 0, 2944, 480}, true},
      {"seventh", {2944, 0, 3584, 480}, true},
      {"eighth", {3584, 0, 4224, 480}, true},
      {"ninth", {4224, 0, 4864, 480}, true},
  };
  for (DWORD i = 0; i < 9; ++i) {
    SCOPED_TRACE(expected[i].message);
    const MonitorRecord& record = app.monitors[i];
    ExpectRect(record.screenRect, expected[i].rect, "rectangle");
    // The handle shows which rectangle was passed to the monitor query: a left edge of 2304 gives
    // 0x1320.
    EXPECT_EQ(record.monitor, expected[i].hasMonitor ? ScriptedHandle(expected[i].rect.left) : nullptr);
    EXPECT_EQ(record.adapterIndex, -1);
    EXPECT_EQ(record.window, nullptr);
  }
}

// With the table empty, the device list and the monitor handle both come from the fallbacks, and
// the result must equal what the real functions gave for a single display.
TEST_F(MonitorTable, FallbacksDescribeOneDisplayCoveringTheScreen) {
  UseFallbacks();
  app.CollectMonitors();
  ASSERT_EQ(app.monitorCount, 1u);
  EXPECT_EQ(app.monitors[0].monitor, kFallbackPrimaryMonitor);
  ExpectRect(app.monitors[0].screenRect, kScreen, "the one display (its mode read as the current display)");
  EXPECT_EQ(app.monitors[0].adapterIndex, -1);
}

TEST_F(MonitorTable, FallbackEnumDisplayDevices) {
  UseFallbacks();
  struct Case {
    const char* message;
    const char* deviceName;
    DWORD index;
    DWORD size;
    bool nullRecord;
    BOOL result;
  };
  // A record of 168 bytes ends just after StateFlags: 4 for the size, 32 for the name, 128 for the
  // description and 4 for the flags. At 167 the flags no longer fit. The full 424 bytes add two
  // more strings of 128.
  const Case cases[] = {
      {"the one device", nullptr, 0, 424, false, TRUE},
      {"smallest accepted record", nullptr, 0, 168, false, TRUE},
      {"record one byte too small", nullptr, 0, 167, false, FALSE},
      {"second index", nullptr, 1, 424, false, FALSE},
      {"a named device", "DISPLAY", 0, 424, false, FALSE},
      {"no record", nullptr, 0, 0, true, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    DISPLAY_DEVICEA record = {};
    record.cb = c.size;
    // A marker no successful call would leave, so the check below can tell a refused call from one
    // that wrote to the record.
    record.StateFlags = 0xDEAD;
    EXPECT_EQ(MultiMonitor::EnumDisplayDevicesA(c.deviceName, c.index, c.nullRecord ? nullptr : &record, 0),
              c.result);
    if (c.result) {
      EXPECT_STREQ(record.DeviceName, "DISPLAY");
      EXPECT_STREQ(record.DeviceString, "DISPLAY");
      EXPECT_EQ(record.StateFlags, 5u) << "attached and primary";
    } else {
      EXPECT_EQ(record.StateFlags, 0xDEADu) << "untouched";
    }
  }
}

// Right and bottom edges are exclusive, so a rectangle from -300 to 0 ends at pixel -1 and misses
// the screen, while {1023, 767, 1024, 768} covers exactly its last pixel. A rectangle that misses
// gives null only with MONITOR_DEFAULTTONULL; the other two flags fall back to the primary.
TEST_F(MonitorTable, FallbackMonitorFromRectEdges) {
  UseFallbacks();
  struct Case {
    const char* message;
    RECT rect;
    DWORD flags;
    bool found;
  };
  const Case cases[] = {
      {"the screen", {0, 0, 1024, 768}, MONITOR_DEFAULTTONULL, true},
      {"bottom-right pixel", {1023, 767, 1024, 768}, MONITOR_DEFAULTTONULL, true},
      {"entirely left", {-300, 0, -1, 768}, MONITOR_DEFAULTTONULL, false},
      {"ending at the left edge", {-300, 0, 0, 768}, MONITOR_DEFAULTTONULL, false},
      {"entirely above", {0, -300, 1024, -1}, MONITOR_DEFAULTTONULL, false},
      {"ending at the top edge", {0, -300, 1024, 0}, MONITOR_DEFAULTTONULL, false},
      {"starting at the right edge", {1024, 0, 1300, 768}, MONITOR_DEFAULTTONULL, false},
      {"starting at the bottom edge", {0, 768, 1024, 900}, MONITOR_DEFAULTTONULL, false},
      {"off screen, default to primary", {-300, -300, -100, -100}, MONITOR_DEFAULTTOPRIMARY, true},
      {"off screen, default to nearest", {2000, 2000, 2100, 2100}, MONITOR_DEFAULTTONEAREST, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MultiMonitor::MonitorFromRect(&c.rect, c.flags), c.found ? kFallbackPrimaryMonitor : nullptr)
        << c.message;
  }
}

TEST_F(MonitorTable, FallbackMonitorFromWindow) {
  UseFallbacks();
  HWND onScreen = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr, nullptr,
                                nullptr);
  // Spans -2000 to -1800 across, clear of the screen, so the result depends on the flag alone.
  HWND offScreen = CreateWindowA("STATIC", "", WS_POPUP, -2000, -2000, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND minimised = CreateWindowA("STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
  ShowWindow(minimised, SW_MINIMIZE);
  // Without this check the minimised case could pass for a window that is still at its normal
  // place.
  ASSERT_TRUE(IsIconic(minimised));
  EXPECT_EQ(MultiMonitor::MonitorFromWindow(onScreen, MONITOR_DEFAULTTONULL), kFallbackPrimaryMonitor);
  EXPECT_EQ(MultiMonitor::MonitorFromWindow(offScreen, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MultiMonitor::MonitorFromWindow(offScreen, MONITOR_DEFAULTTONEAREST), kFallbackPrimaryMonitor);
  EXPECT_EQ(MultiMonitor::MonitorFromWindow(minimised, MONITOR_DEFAULTTONULL), kFallbackPrimaryMonitor)
      << "a minimised window counts where it will be restored";
  HWND gone = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The handle is now stale, so reading its rectangle fails, which must lead to null and not to a
  // leftover rectangle.
  DestroyWindow(gone);
  EXPECT_EQ(MultiMonitor::MonitorFromWindow(gone, MONITOR_DEFAULTTONULL), nullptr) << "no rectangle to read";
  DestroyWindow(minimised);
  DestroyWindow(offScreen);
  DestroyWindow(onScreen);
}

TEST_F(MonitorTable, FallbackGetMonitorInfo) {
  UseFallbacks();
  RECT workArea;
  // The work area is read from the system because a taskbar may make it smaller than the screen.
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0));
  MONITORINFOEXA info = {};
  // The plain record takes 40 bytes: 4 for the size, two rectangles of 16 and 4 for the flags. One
  // byte less must be refused.
  info.cbSize = 39;
  EXPECT_FALSE(MultiMonitor::GetMonitorInfoA(kFallbackPrimaryMonitor, &info)) << "record too small";
  // The size is valid from here on, so the next two refusals are due to the handle and the null
  // record alone.
  info.cbSize = 40;
  EXPECT_FALSE(MultiMonitor::GetMonitorInfoA(reinterpret_cast<HMONITOR>(0x1234), &info)) << "another handle";
  EXPECT_FALSE(MultiMonitor::GetMonitorInfoA(kFallbackPrimaryMonitor, nullptr)) << "no record";

  ASSERT_TRUE(MultiMonitor::GetMonitorInfoA(kFallbackPrimaryMonitor, &info));
  ExpectRect(info.rcMonitor, kScreen, "monitor");
  ExpectRect(info.rcWork, workArea, "work area");
  EXPECT_EQ(info.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
  // The record started out zeroed, so an empty name shows that nothing was written past the 40
  // bytes announced.
  EXPECT_STREQ(info.szDevice, "") << "a 40-byte record has no device name";

  // The extended record adds a 32-byte device name, 72 bytes in all, and the size is how the
  // function knows there is room for it.
  info.cbSize = sizeof(info);
  ASSERT_EQ(info.cbSize, 72u);
  ASSERT_TRUE(MultiMonitor::GetMonitorInfoA(kFallbackPrimaryMonitor, &info));
  EXPECT_STREQ(info.szDevice, "DISPLAY");
}

// The two kinds of index differ: monitorAdapters goes by monitor, while hal and software go by
// adapter number. In the row {1, 0, -1} the first monitor uses hal[1].
struct AdapterChoiceCase {
  const char* message;
  int monitorAdapters[3];  // adapterIndex of each monitor, -1 none
  bool hal[3];             // per adapter
  bool software[3];
  BOOL found;
  DWORD chosen;
};

// The rows fix this order: the first monitor whose adapter has usable hardware wins, and without
// one the last monitor whose adapter has usable software does. For {1, 0, -1} with software on
// both adapters the second monitor is last, so adapter 0 is chosen. An adapter without a monitor
// does not count, even with hardware.
TEST_F(MonitorTable, FindWindowedAdapterChoice) {
  const AdapterChoiceCase cases[] = {
      {"two software-only adapters: the second monitor's", {0, 1, -1}, {false, false, false}, {true, true, false},
       TRUE, 1},
      {"two hardware adapters: the first monitor's", {0, 1, -1}, {true, true, false}, {true, true, false}, TRUE, 0},
      {"software first, hardware second: the hardware wins", {0, 1, -1}, {false, true, false}, {true, false, false},
       TRUE, 1},
      {"hardware first, software later: the first stays", {0, 1, 2}, {true, false, false}, {false, true, true}, TRUE,
       0},
      {"monitors in another order than adapters", {1, 0, -1}, {false, false, false}, {true, true, false}, TRUE, 0},
      {"a monitor without adapter is skipped", {-1, 1, -1}, {true, false, false}, {false, true, false}, TRUE, 1},
      {"no usable device anywhere", {0, 1, -1}, {false, false, false}, {false, false, false}, FALSE,
       static_cast<DWORD>(-1)},
      {"no monitor has an adapter", {-1, -1, -1}, {true, true, true}, {true, true, true}, FALSE,
       static_cast<DWORD>(-1)},
  };
  for (const AdapterChoiceCase& c : cases) {
    SCOPED_TRACE(c.message);
    // A new saver for each row keeps the records of one case out of the next.
    ProbeSaver saver;
    saver.monitorCount = 3;
    saver.adapterCount = 3;
    for (int i = 0; i < 3; ++i) {
      saver.monitors[i].adapterIndex = c.monitorAdapters[i];
      saver.adapters[i] = new AdapterRecord{};
      saver.adapters[i]->hasUsableHal = c.hal[i];
      saver.adapters[i]->hasUsableSoftware = c.software[i];
    }
    // No row expects 77, so the comparison also proves that the output is written on failure,
    // where it becomes -1.
    DWORD chosen = 77;
    EXPECT_EQ(saver.FindWindowedAdapter(&chosen), c.found);
    EXPECT_EQ(chosen, c.chosen);
  }
}

}  // namespace
