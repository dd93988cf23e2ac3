// The multi-monitor function table resolved from USER32 and the four monitor queries with their fallbacks.
#include "shell/monitor_queries.h"

#include <cstring>

#include "shell/monitor_rules.h"

namespace MultiMonitor {

FunctionTable functions = {};

namespace {

// Byte sizes the fallbacks require of the caller's records: DISPLAY_DEVICEA up to and including StateFlags,
// MONITORINFO, and MONITORINFOEXA with its device name.
constexpr DWORD kDisplayDeviceThroughFlags = 168;
constexpr DWORD kMonitorInfoSize = 40;
constexpr DWORD kMonitorInfoWithNameSize = 72;

// GetProcAddress gives a generic function pointer; the detour through void(*)() is the conversion the compiler
// accepts between function pointer types.
template <typename Function>
bool Lookup(HMODULE module, const char* name, Function* into) {
  const FARPROC found = GetProcAddress(module, name);
  *into = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
  return found != nullptr;
}

ScreenRectangle ToScreenRectangle(const RECT& rect) {
  return ScreenRectangle{rect.left, rect.top, rect.right, rect.bottom};
}

}  // namespace

BOOL ResolveFunctions() {
  if (functions.done) return functions.getMonitorInfoA != nullptr;
  // Only the copy already loaded into the process is used; nothing is loaded here.
  const HMODULE user32 = GetModuleHandleA("USER32");
  const bool found = user32 != nullptr && Lookup(user32, "GetSystemMetrics", &functions.getSystemMetrics) &&
                     Lookup(user32, "MonitorFromWindow", &functions.monitorFromWindow) &&
                     Lookup(user32, "MonitorFromRect", &functions.monitorFromRect) &&
                     Lookup(user32, "MonitorFromPoint", &functions.monitorFromPoint) &&
                     Lookup(user32, "EnumDisplayMonitors", &functions.enumDisplayMonitors) &&
                     Lookup(user32, "GetMonitorInfoA", &functions.getMonitorInfoA) &&
                     Lookup(user32, "EnumDisplayDevicesA", &functions.enumDisplayDevicesA);
  if (!found) functions = FunctionTable{};
  functions.done = TRUE;
  return found ? TRUE : FALSE;
}

BOOL EnumDisplayDevicesA(LPCSTR deviceName, DWORD index, PDISPLAY_DEVICEA record, DWORD flags) {
  if (ResolveFunctions()) return functions.enumDisplayDevicesA(deviceName, index, record, flags);
  return FallbackEnumDisplayDevicesA(deviceName, index, record, flags);
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
  if (ResolveFunctions()) return functions.monitorFromRect(rect, flags);
  return FallbackMonitorFromRect(rect, flags);
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
  if (ResolveFunctions()) return functions.monitorFromWindow(window, flags);
  return FallbackMonitorFromWindow(window, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  if (ResolveFunctions()) return functions.getMonitorInfoA(monitor, info);
  return FallbackGetMonitorInfoA(monitor, info);
}

BOOL FallbackEnumDisplayDevicesA(LPCSTR deviceName, DWORD index, PDISPLAY_DEVICEA record, DWORD) {
  if (deviceName != nullptr || index != 0 || record == nullptr || record->cb < kDisplayDeviceThroughFlags) {
    return FALSE;
  }
  std::strcpy(record->DeviceName, "DISPLAY");
  std::strcpy(record->DeviceString, "DISPLAY");
  record->StateFlags = kDisplayAttachedToDesktop | kDisplayPrimaryDevice;
  return TRUE;
}

HMONITOR FallbackMonitorFromRect(LPCRECT rect, DWORD flags) {
  if (WantsDefaultMonitor(flags)) return kFallbackPrimaryMonitor;
  if (rect == nullptr) return nullptr;
  const bool overlaps =
      RectOverlapsScreen(ToScreenRectangle(*rect), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  return overlaps ? kFallbackPrimaryMonitor : nullptr;
}

HMONITOR FallbackMonitorFromWindow(HWND window, DWORD flags) {
  if (WantsDefaultMonitor(flags)) return kFallbackPrimaryMonitor;
  RECT rect;
  if (IsIconic(window)) {
    // A minimised window's rectangle is parked off screen; where it will be restored is what counts.
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(window, &placement)) return nullptr;
    rect = placement.rcNormalPosition;
  } else if (!GetWindowRect(window, &rect)) {
    return nullptr;
  }
  return FallbackMonitorFromRect(&rect, flags);
}

BOOL FallbackGetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  if (monitor != kFallbackPrimaryMonitor || info == nullptr || info->cbSize < kMonitorInfoSize) return FALSE;
  RECT workArea;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0)) return FALSE;
  info->rcMonitor = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  info->rcWork = workArea;
  info->dwFlags = MONITORINFOF_PRIMARY;
  if (info->cbSize >= kMonitorInfoWithNameSize) {
    std::strcpy(reinterpret_cast<MONITORINFOEXA*>(info)->szDevice, "DISPLAY");
  }
  return TRUE;
}

}  // namespace MultiMonitor
