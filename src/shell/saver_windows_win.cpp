// The saver windows of the three rendering modes, their class and procedure, and the preview start delay.
#include "shell/saver_app.h"

namespace {

const char kWindowClassName[] = "D3DSaverWndClass";
constexpr WORD kIconResource = 101;

// Styles of the windows of each mode.
constexpr DWORD kPreviewStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kFullScreenStyle = WS_POPUP | WS_VISIBLE;
constexpr DWORD kFullScreenExtendedStyle = WS_EX_TOPMOST;
constexpr DWORD kTestStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The test window's client area in desktop pixels: 600 x 400 at (50, 50).
constexpr RECT kTestClientRect = {50, 50, 650, 450};

// Registers the window class; a second registration in the same process fails harmlessly.
void RegisterSaverWindowClass(HINSTANCE instance) {
  WNDCLASSA windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = SaverApp::StaticWindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = kWindowClassName;
  RegisterClassA(&windowClass);
}

}  // namespace

LRESULT CALLBACK SaverApp::StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Windows can outlive the application object at process end; they get the default handling then.
  if (saverApp == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return saverApp->HandleMessage(window, message, wParam, lParam);
}

HRESULT SaverApp::OpenSaverWindows() {
  RegisterSaverWindowClass(instance);
  switch (mode) {
    case RunMode::Preview: {
      // A missing or invalid parent leaves the rectangle empty and makes the child window's creation fail.
      RECT rect = {};
      GetClientRect(parentWindow, &rect);
      AdjustWindowRect(&rect, kPreviewStyle, FALSE);
      mainWindow = CreateWindowA(kWindowClassName, displayName, kPreviewStyle, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, parentWindow, nullptr, instance,
                                 this);
      monitors[0].window = mainWindow;
      if (mainWindow != nullptr) GetClientRect(mainWindow, &windowRect);
      break;
    }
    case RunMode::FullScreen:
      mainWindow = nullptr;
      for (DWORD i = 0; i < monitorCount; ++i) {
        MonitorRecord& record = monitors[i];
        if (record.monitor == nullptr) continue;
        const RECT& rect = record.screenRect;
        // The first window owns the others, so that they stay above it and go with it.
        record.window = CreateWindowExA(kFullScreenExtendedStyle, kWindowClassName, displayName, kFullScreenStyle,
                                        rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                        mainWindow, nullptr, instance, this);
        if (record.window == nullptr) return E_FAIL;
        if (mainWindow == nullptr) mainWindow = record.window;
      }
      break;
    case RunMode::Test: {
      RECT rect = kTestClientRect;
      AdjustWindowRect(&rect, kTestStyle, FALSE);
      mainWindow = CreateWindowA(kWindowClassName, displayName, kTestStyle, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, this);
      monitors[0].window = mainWindow;
      if (mainWindow != nullptr) GetClientRect(mainWindow, &windowRect);
      break;
    }
    default:
      break;
  }
  return mainWindow != nullptr ? S_OK : E_FAIL;
}

void SaverApp::WaitForPreviewDelay() {
  // The window procedure starts timer 1 on WM_USER and clears previewDelayPending on the first WM_TIMER.
  previewDelayPending = TRUE;
  if (!PostMessageA(mainWindow, WM_USER, 0, 0)) {
    previewDelayPending = FALSE;
    return;
  }
  MSG message;
  while (previewDelayPending) {
    const BOOL received = GetMessageA(&message, mainWindow, 0, 0);
    if (received == 0) {
      // A quit message: hand it on to the saver loop, which ends on it.
      PostQuitMessage(0);
      break;
    }
    if (received == -1) {
      // The window is gone (its parent closed during the delay): no timer message can come any more.
      break;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  previewDelayPending = FALSE;
}
