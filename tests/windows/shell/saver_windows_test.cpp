// The saver windows of each mode on the test display, and a rendering mode whose window cannot be created.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/hang_guard.h"
#include "support/import_patch.h"
#include "support/probe_saver.h"

namespace {

// Opens the saver's windows through OpenSaverWindows in test, preview and full-screen mode, then
// asks Windows itself for the class, title, style, owner and rectangles. A test sets the mode and
// what that mode needs, a parent window or monitor records, before the call. The last test goes
// through Create and Run with a substituted command line and checks that a preview without a
// usable parent leaves nothing behind. Style comparisons are masked with kStyleBits, so bits
// outside it that Windows adds by itself, such as WS_CLIPSIBLINGS, do not matter.
constexpr DWORD kStyleBits = WS_CHILD | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                             WS_MAXIMIZEBOX | WS_THICKFRAME;

// The zeroed buffer makes a failed call come back as an empty string, which then fails the
// comparison instead of reading garbage.
std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  return name;
}

std::string TitleOf(HWND window) {
  char title[200] = {};
  GetWindowTextA(window, title, sizeof(title));
  return title;
}

// GetClientRect reports left and top as 0, so right and bottom are the width and height. A 600 by
// 400 client area with its origin at (50, 50) becomes {50, 50, 650, 450}.
RECT ClientOnScreen(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

void ExpectRect(const RECT& actual, const RECT& expected, const char* what) {
  EXPECT_EQ(actual.left, expected.left) << what;
  EXPECT_EQ(actual.top, expected.top) << what;
  EXPECT_EQ(actual.right, expected.right) << what;
  EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

// The LPARAM carries the address of the caller's int. Returning TRUE keeps the enumeration going
// past windows of other classes.
BOOL CALLBACK CountSaverWindow(HWND window, LPARAM counter) {
  if (ClassOf(window) == "D3DSaverWndClass") ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

// EnumThreadWindows lists top-level windows of the calling thread only, so a preview child inside
// its parent is not counted.
int CountSaverWindows() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountSaverWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

class SaverWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name has to be in place before a window is opened, since the tests expect it as the
    // window title.
    std::strcpy(app.displayName, "Lumiflare Probe");
    ProbeSaver::DrainQuitMessage();
  }
  ProbeSaver app;
};

TEST_F(SaverWindows, TestWindowHas600By400ClientAreaAt50And50) {
  app.mode = RunMode::Test;
  ASSERT_EQ(app.OpenSaverWindows(), S_OK);
  HWND window = app.mainWindow;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ClassOf(window), "D3DSaverWndClass");
  EXPECT_EQ(TitleOf(window), "Lumiflare Probe");
  // Equality under the mask also demands that WS_THICKFRAME and WS_MAXIMIZEBOX are absent, so the
  // window has no sizing border.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & kStyleBits,
            static_cast<DWORD>(WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)) & WS_EX_TOPMOST, 0u);
  ExpectRect(ClientOnScreen(window), RECT{50, 50, 650, 450}, "client area on the screen");
  // windowRect is in client coordinates: same size as the screen rectangle above, but with its
  // origin at (0, 0).
  ExpectRect(app.windowRect, RECT{0, 0, 600, 400}, "windowRect");
  EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_EQ(app.monitors[0].window, window);
}

TEST_F(SaverWindows, PreviewFillsItsParentsClientArea) {
  RECT frame = {0, 0, 320, 240};
  // Grows the rectangle by the frame so that the client area is 320 by 240. Left and top become
  // negative, which is why the width passed below is right minus left.
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND parent = CreateWindowA("STATIC", "settings preview", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(parent, nullptr);
  app.mode = RunMode::Preview;
  app.parentWindow = parent;
  ASSERT_EQ(app.OpenSaverWindows(), S_OK);
  HWND window = app.mainWindow;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ClassOf(window), "D3DSaverWndClass");
  EXPECT_EQ(TitleOf(window), "Lumiflare Probe");
  EXPECT_EQ(GetParent(window), parent);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & kStyleBits,
            static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
  ExpectRect(ClientOnScreen(window), ClientOnScreen(parent), "the child covers the parent's client area");
  ExpectRect(app.windowRect, RECT{0, 0, 320, 240}, "windowRect");
  EXPECT_EQ(app.monitors[0].window, window);
  // Destroying a parent destroys its children too, so the saver is discarded before its parent
  // window goes.
  app.Discard();
  DestroyWindow(parent);
}

TEST_F(SaverWindows, FullScreenOpensOneTopMostPopUpPerMonitorWithAHandle) {
  app.mode = RunMode::FullScreen;
  const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  app.monitorCount = 3;
  app.monitors[0].monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  app.monitors[0].screenRect = screen;
  app.monitors[1].monitor = nullptr;  // a display not attached to the desktop
  // A made-up handle: the test asks only for a non-null value here and expects the window's place
  // to come from screenRect.
  app.monitors[2].monitor = reinterpret_cast<HMONITOR>(0x4242);
  app.monitors[2].screenRect = RECT{100, 120, 400, 300};
  ASSERT_EQ(app.OpenSaverWindows(), S_OK);

  HWND first = app.monitors[0].window;
  HWND third = app.monitors[2].window;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(app.monitors[1].window, nullptr) << "no handle, no window";
  EXPECT_EQ(app.mainWindow, first);
  for (HWND window : {first, third}) {
    EXPECT_EQ(ClassOf(window), "D3DSaverWndClass");
    EXPECT_EQ(TitleOf(window), "Lumiflare Probe");
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & kStyleBits,
              static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
    EXPECT_NE(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)) & WS_EX_TOPMOST, 0u);
  }
  RECT rect;
  // A pop-up without caption or border has no frame around its client area, so the whole window
  // rectangle is compared with the monitor.
  GetWindowRect(first, &rect);
  ExpectRect(rect, screen, "first window covers its monitor");
  GetWindowRect(third, &rect);
  ExpectRect(rect, RECT{100, 120, 400, 300}, "third window covers its monitor");
  EXPECT_EQ(GetWindow(first, GW_OWNER), nullptr) << "the first window has no owner";
  EXPECT_EQ(GetWindow(third, GW_OWNER), first) << "the others are owned by the first";
}

TEST_F(SaverWindows, FullScreenWithoutAnyMonitorHandleFails) {
  app.mode = RunMode::FullScreen;
  app.monitorCount = 2;  // both records without a handle
  EXPECT_EQ(app.OpenSaverWindows(), E_FAIL);
  EXPECT_EQ(app.mainWindow, nullptr);
  // The count covers the whole thread, so a window left over from an earlier test would fail here
  // as well.
  EXPECT_EQ(CountSaverWindows(), 0);
}

// Create and Run as the process entry calls them, on the command line the settings dialog would give.
const char* commandLine = nullptr;
// Hands out the raw pointer, so the string behind commandLine must stay alive while the saver may
// read it.
LPSTR WINAPI StandInGetCommandLineA() { return const_cast<LPSTR>(commandLine); }

struct NoWindowCase {
  const char* message;
  std::string arguments;
};

TEST_F(SaverWindows, PreviewWithoutAUsableParentEndsAtOnceWithNothingLeft) {
  ImportPatch commandLinePatch("kernel32.dll", "GetCommandLineA",
                               reinterpret_cast<void*>(&StandInGetCommandLineA));
  ASSERT_TRUE(commandLinePatch.active());
  // Creating and destroying a window yields a handle value that Windows really issued but that no
  // longer names a window.
  HWND gone = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  const NoWindowCase cases[] = {
      {"no parent handle", "/p"},
      {"parent handle 0", "/p 0"},
      {"a handle that never was a window", "/p 123456789"},
      {"the handle of a window already destroyed", "/p " + std::to_string(reinterpret_cast<UINT_PTR>(gone))},
  };
  // Compared with the count after each case, so a window that already existed does not count as
  // left behind.
  const int windowsBefore = CountSaverWindows();
  for (const NoWindowCase& c : cases) {
    SCOPED_TRACE(c.message);
    // Declared in the loop body so that it outlives both Create and Run, which run while
    // commandLine points into it.
    const std::string line = "\"C:\\saver\\lumiflare.scr\" " + c.arguments;
    commandLine = line.c_str();
    ProbeSaver saver;
    // Starts at -1 so that the 0 expected below can only have come from Run.
    INT exitCode = -1;
    {
      // A message box or a loop without a window would never return; the guard turns that into a failure.
      HangGuard guard(c.message, 10000);
      // Create reports success although no window was opened; the failure shows only in
      // inErrorState and errorCode, and Run is still called.
      EXPECT_EQ(saver.Create(GetModuleHandleA(nullptr)), S_OK);
      EXPECT_EQ(saver.mode, RunMode::Preview);
      EXPECT_EQ(saver.mainWindow, nullptr);
      EXPECT_TRUE(saver.inErrorState);
      EXPECT_EQ(saver.errorCode, E_FAIL);
      exitCode = saver.Run();
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(saver.initSceneCalls, 0) << "no scene was started";
    EXPECT_EQ(saver.unitCount, 0u) << "no device was created";
    EXPECT_EQ(saver.direct3d, nullptr) << "Direct3D was released";
    for (DWORD i = 0; i < kMaxAdapters; ++i) EXPECT_EQ(saver.adapters[i], nullptr) << "adapter " << i;
    EXPECT_EQ(CountSaverWindows(), windowsBefore) << "no window was left";
    EXPECT_FALSE(ProbeSaver::DrainQuitMessage()) << "nothing was posted";
  }
}

}  // namespace
