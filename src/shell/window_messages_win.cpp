// The window procedure shared by every saver window: the input that ends the saver, F12, painting, the cursor,
// swallowed system commands and the preview start delay's timer.
#include "core/input_rules.h"
#include "core/mouse_rule.h"
#include "shell/saver_app.h"
#include "core/saver_input.h"

namespace {

// Timer 1 times the preview start delay; its period in milliseconds.
constexpr UINT_PTR kPreviewDelayTimer = 1;
constexpr UINT kPreviewDelayMilliseconds = 500;

}  // namespace

LRESULT SaverApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      if (mode == RunMode::Preview || mode == RunMode::Test) Shutdown();
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (!inErrorState && mode == RunMode::Preview) {
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      } else {
        PaintWindow(window, dc);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      // A window a device presents into is covered by every frame; erasing it would only flicker.
      if (!checkingPassword && IsPresentWindow(window)) return 1;
      break;
    case WM_ACTIVATEAPP:
      if (wParam == FALSE && InputEndsSaver(mode)) RequestExit();
      break;
    case WM_KEYDOWN: {
      const SaverInputOutcome outcome = SaverKeyDown(mode, wParam == VK_F12);
      if (outcome == SaverInputOutcome::ToggleStats) {
        showStats = showStats ? FALSE : TRUE;
        return 1;
      }
      if (outcome == SaverInputOutcome::End) RequestExit();
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (SaverButtonDown(mode) == SaverInputOutcome::End) RequestExit();
      break;
    case WM_MOUSEMOVE:
      if (SaverPointerAt(mode, &lastMousePosition, &mouseMoveCount, DecodePointerPosition(lParam)) ==
          SaverInputOutcome::End) {
        RequestExit();
      }
      break;
    case WM_SETCURSOR:
      if (mode == RunMode::FullScreen && !checkingPassword) {
        SetCursor(nullptr);
        return 1;
      }
      break;
    case WM_SYSCOMMAND:
      if (IsSwallowedSystemCommand(mode, wParam)) return 0;
      break;
    case WM_TIMER:
      // Any timer message ends the delay, whatever its identifier.
      previewDelayPending = FALSE;
      KillTimer(window, kPreviewDelayTimer);
      break;
    case WM_POWERBROADCAST:
      // While a password is required, a suspend must not end the saver without asking for it.
      if (wParam == PBT_APMSUSPEND && verifyPassword == nullptr) RequestExit();
      break;
    case WM_USER:
      SetTimer(window, kPreviewDelayTimer, kPreviewDelayMilliseconds, nullptr);
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

BOOL SaverApp::IsPresentWindow(HWND window) const {
  for (DWORD i = 0; i < unitCount; ++i) {
    const DWORD adapterIndex = units[i].adapterIndex;
    if (adapterIndex < adapterCount && adapters[adapterIndex] != nullptr && adapters[adapterIndex]->window == window) {
      return TRUE;
    }
  }
  return FALSE;
}
