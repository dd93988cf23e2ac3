// Base behaviours of hooks whose Parts are still being built; each moves to its own file when built.
#include "shell/saver_app.h"

// Window procedure: src/shell (saver windows and input) replaces this.
LRESULT SaverApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Error box painting, error texts and statistics lines: src/device replaces these.
void SaverApp::PaintWindow(HWND, HDC) {}
BOOL SaverApp::GetErrorText(HRESULT, char* buffer, DWORD size) {
  if (size > 0) buffer[0] = '\0';
  return FALSE;
}
void SaverApp::BuildDeviceStatsText() {}
void SaverApp::BuildFrameStatsText() {}
