// e2e_preview_host.exe: a stand-in for the settings dialog's preview box, for the end-to-end harness.
//
//   e2e_preview_host WIDTH HEIGHT   opens a captioned window whose client area is WIDTH x HEIGHT pixels, prints
//                                   "host hwnd=N" (decimal, as the saver's /p switch takes it) and runs until the
//                                   window is closed (WM_CLOSE, e.g. "e2e_probe post N 0x10 0 0"), then exits 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);  // destroys the saver's child window with it
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc >= 3 ? std::atoi(argv[1]) : 152;
  const int height = argc >= 3 ? std::atoi(argv[2]) : 112;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = HostProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  windowClass.lpszClassName = "LumiflareE2EPreviewHost";
  RegisterClassA(&windowClass);
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_CLIPCHILDREN;
  RECT rect{0, 0, width, height};
  AdjustWindowRect(&rect, style, FALSE);
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "e2e preview host", style, 100, 100,
                                rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "host: window creation failed (%lu)\n", GetLastError());
    return 1;
  }
  std::printf("host hwnd=%lu\n", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(window)));
  std::fflush(stdout);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
