// The multi-monitor functions of USER32, looked up at run time, and the four queries the saver makes through
// them with their single-monitor fallbacks. Windows only.
#pragma once

#include <windows.h>

namespace MultiMonitor {

// Stands for the one monitor when USER32 has no multi-monitor functions.
const HMONITOR kFallbackPrimaryMonitor = reinterpret_cast<HMONITOR>(static_cast<ULONG_PTR>(0x12340042));

// The process-wide function table, filled once from the loaded USER32. It is all or nothing: when any of the
// seven names is missing, every pointer is null and the queries run their fallbacks.
struct FunctionTable {
  BOOL done;
  int(WINAPI* getSystemMetrics)(int);
  HMONITOR(WINAPI* monitorFromWindow)(HWND, DWORD);
  HMONITOR(WINAPI* monitorFromRect)(LPCRECT, DWORD);
  HMONITOR(WINAPI* monitorFromPoint)(POINT, DWORD);
  BOOL(WINAPI* enumDisplayMonitors)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
  BOOL(WINAPI* getMonitorInfoA)(HMONITOR, LPMONITORINFO);
  BOOL(WINAPI* enumDisplayDevicesA)(LPCSTR, DWORD, PDISPLAY_DEVICEA, DWORD);
};
extern FunctionTable functions;

// Fills the table on the first call; returns whether the multi-monitor functions are available.
BOOL ResolveFunctions();

// The queries: the USER32 function of the same name when the table is available, else the fallback below.
BOOL EnumDisplayDevicesA(LPCSTR deviceName, DWORD index, PDISPLAY_DEVICEA record, DWORD flags);
HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info);

// The single-monitor fallbacks: one display named "DISPLAY" covering the screen, handle kFallbackPrimaryMonitor.
BOOL FallbackEnumDisplayDevicesA(LPCSTR deviceName, DWORD index, PDISPLAY_DEVICEA record, DWORD flags);
HMONITOR FallbackMonitorFromRect(LPCRECT rect, DWORD flags);
HMONITOR FallbackMonitorFromWindow(HWND window, DWORD flags);
BOOL FallbackGetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info);

}  // namespace MultiMonitor
