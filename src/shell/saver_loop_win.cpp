// The saver loop of the rendering modes, the shutdown, and the one entry through which input ends the saver.
#include "core/frame_timer.h"
#include "core/input_rules.h"
#include "shell/saver_app.h"

namespace {

// Idle passes sleep this long before rendering, capping the frame rate below 100 per second.
constexpr DWORD kIdleSleepMilliseconds = 10;

void SetScreenSaverRunning(BOOL running) {
  BOOL previous = FALSE;  // scratch: the system writes the former state here
  SystemParametersInfoA(SPI_SCREENSAVERRUNNING, running, &previous, 0);
}

bool IsWindows9xPlatform() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  if (!GetVersionExA(&version)) return false;
  return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

}  // namespace

HRESULT SaverApp::RunSaver() {
  // Without a window (a preview whose parent is missing or invalid, or no monitor window) nothing could ever end
  // the loop below: no input arrives and no WM_DESTROY comes. The saver then ends at once, having created nothing.
  if (mainWindow == nullptr || !IsWindow(mainWindow)) return S_OK;

  isWindows9x = IsWindows9xPlatform() ? TRUE : FALSE;
  if (mode == RunMode::FullScreen && isWindows9x) PreparePassword();

  FrameTimer(TIMER_START);  // application time begins here

  if (!inErrorState) {
    const HRESULT initialised = InitScene();
    if (FAILED(initialised)) return initialised;
    InitEnvironment();  // records its own failures
  }

  if (mode == RunMode::FullScreen) SetScreenSaverRunning(TRUE);

  MSG message = {};
  message.message = 0;
  while (message.message != WM_QUIT) {
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    } else {
      Sleep(kIdleSleepMilliseconds);
      // Checked on every pass: an error recorded while rendering switches to the error display.
      if (inErrorState) {
        ErrorStep();
      } else {
        RenderStep();
      }
    }
  }
  return S_OK;
}

void SaverApp::Shutdown() {
  if (mode == RunMode::FullScreen) SetScreenSaverRunning(FALSE);
  CleanupEnvironment();
  ShutdownScene();
  if (passwordModule != nullptr) {
    FreeLibrary(passwordModule);
    passwordModule = nullptr;
    // The function lived in the library just freed; input still queued before the quit message must not call it.
    verifyPassword = nullptr;
  }
  PostQuitMessage(0);
}

void SaverApp::RequestExit() {
  if (!ExitRequestHonoured(mode, checkingPassword != FALSE)) return;
  if (isWindows9x && mode == RunMode::FullScreen && verifyPassword != nullptr) {
    // A failed check resumes the saver with re-created devices.
    if (CheckPassword()) Shutdown();
    return;
  }
  Shutdown();
}
