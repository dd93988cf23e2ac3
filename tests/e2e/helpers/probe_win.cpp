// e2e_probe.exe: looks at the desktop from inside the Wine session, for the end-to-end harness.
//
//   e2e_probe windows              every top-level window and its children, one line each (see PrintWindow)
//   e2e_probe monitors             the monitors as the system reports them
//   e2e_probe cursor               the cursor as the system reports it (shown flag and handle)
//   e2e_probe post HWND MSG W L    PostMessageA with decimal or 0x-hex numbers
//   e2e_probe activate MS          opens a window of its own, makes it the foreground window and keeps it MS ms
//
// Output lines are "kind key=value ..." with text values in double quotes (quotes inside become ').
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

unsigned long Number(const char* text) { return std::strtoul(text, nullptr, 0); }

void Quoted(const char* text) {
  std::putchar('"');
  for (const char* c = text; *c != '\0'; ++c) std::putchar(*c == '"' ? '\'' : *c);
  std::putchar('"');
}

void PrintWindow(const char* kind, HWND window, HWND parent) {
  char className[128] = {};
  char text[256] = {};
  GetClassNameA(window, className, sizeof className);
  // WM_GETTEXT reaches windows of other processes too.
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 1000,
                      nullptr);
  RECT rect{}, client{};
  GetWindowRect(window, &rect);
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  std::printf("%s hwnd=%lu parent=%lu owner=%lu pid=%lu id=%ld class=", kind,
              static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)),
              static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(parent)),
              static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(GetWindow(window, GW_OWNER))), processId,
              static_cast<long>(GetWindowLongA(window, GWL_ID)));
  Quoted(className);
  std::printf(" text=");
  Quoted(text);
  std::printf(" style=0x%08lX exstyle=0x%08lX visible=%d rect=%ld,%ld,%ld,%ld client=%ld,%ld,%ld,%ld",
              static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE)), IsWindowVisible(window) ? 1 : 0,
              rect.left, rect.top, rect.right, rect.bottom, origin.x, origin.y, origin.x + client.right,
              origin.y + client.bottom);
  if (lstrcmpiA(className, "Static") == 0) {
    DWORD_PTR image = 0;
    SendMessageTimeoutA(window, STM_GETIMAGE, IMAGE_BITMAP, 0, SMTO_ABORTIFHUNG, 1000, &image);
    std::printf(" image=%d", image != 0 ? 1 : 0);
  }
  std::printf(" foreground=%d\n", GetForegroundWindow() == window ? 1 : 0);
}

BOOL CALLBACK PrintChild(HWND window, LPARAM) {
  PrintWindow("child", window, GetParent(window));
  return TRUE;
}

BOOL CALLBACK PrintTopLevel(HWND window, LPARAM) {
  char className[128] = {};
  GetClassNameA(window, className, sizeof className);
  // The desktop's own helpers (message-only and hidden system windows) are of no interest.
  if (!IsWindowVisible(window) && std::strcmp(className, "D3DSaverWndClass") != 0) return TRUE;
  PrintWindow("window", window, nullptr);
  EnumChildWindows(window, PrintChild, 0);
  return TRUE;
}

BOOL CALLBACK PrintMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MONITORINFOEXA info{};
  info.cbSize = sizeof info;
  GetMonitorInfoA(monitor, &info);
  std::printf("monitor name=");
  Quoted(info.szDevice);
  std::printf(" rect=%ld,%ld,%ld,%ld primary=%d\n", info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right,
              info.rcMonitor.bottom, (info.dwFlags & MONITORINFOF_PRIMARY) ? 1 : 0);
  return TRUE;
}

LRESULT CALLBACK ActivatorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

int Activate(DWORD milliseconds) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ActivatorProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "LumiflareE2EActivator";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "e2e activator", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                10, 10, 200, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) return 1;
  SetForegroundWindow(window);
  SetActiveWindow(window);
  const DWORD until = GetTickCount() + milliseconds;
  while (GetTickCount() < until) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(10);
  }
  std::printf("activated hwnd=%lu\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
  DestroyWindow(window);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "windows") == 0) {
    EnumWindows(PrintTopLevel, 0);
  } else if (argc >= 2 && std::strcmp(argv[1], "monitors") == 0) {
    EnumDisplayMonitors(nullptr, nullptr, PrintMonitor, 0);
  } else if (argc >= 2 && std::strcmp(argv[1], "cursor") == 0) {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    GetCursorInfo(&info);
    std::printf("cursor showing=%d handle=%lu x=%ld y=%ld\n", (info.flags & CURSOR_SHOWING) ? 1 : 0,
                static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(info.hCursor)), info.ptScreenPos.x,
                info.ptScreenPos.y);
  } else if (argc >= 6 && std::strcmp(argv[1], "post") == 0) {
    const BOOL posted = PostMessageA(reinterpret_cast<HWND>(static_cast<UINT_PTR>(Number(argv[2]))),
                                     static_cast<UINT>(Number(argv[3])), static_cast<WPARAM>(Number(argv[4])),
                                     static_cast<LPARAM>(Number(argv[5])));
    std::printf("posted ok=%d\n", posted ? 1 : 0);
  } else if (argc >= 3 && std::strcmp(argv[1], "activate") == 0) {
    return Activate(static_cast<DWORD>(Number(argv[2])));
  } else {
    std::fprintf(stderr, "usage: e2e_probe windows|monitors|cursor|post HWND MSG W L|activate MS\n");
    return 2;
  }
  std::fflush(stdout);
  return 0;
}
