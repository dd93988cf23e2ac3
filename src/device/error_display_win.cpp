// Error texts, the error message box, and the error display: black saver windows with a bouncing framed box.
#include "device/error_box.h"
#include "device/error_texts.h"
#include "shell/monitor_queries.h"
#include "shell/saver_app.h"

// timeGetTime of the previous error pass, in milliseconds; 0 until the first pass.
static DWORD lastErrorStepTime = 0;

BOOL SaverApp::GetErrorText(HRESULT code, char* buffer, DWORD size) {
  const unsigned id = ErrorStringId(code);
  // A zero length would make LoadStringA store a pointer to the resource instead of copying the text.
  if (size > 0) {
    HINSTANCE module = instance != nullptr ? instance : GetModuleHandleA(nullptr);
    LoadStringA(module, id, buffer, static_cast<int>(size));
  }
  return id != kUnspecifiedErrorStringId;
}

HRESULT SaverApp::ShowError(HRESULT code) {
  char text[512] = "";
  GetErrorText(code, text, sizeof text);
  MessageBoxA(mainWindow, text, displayName, MB_ICONERROR);
  return code;
}

static ErrorBox ReadBox(const MonitorRecord& monitor) {
  return ErrorBox{monitor.errorBoxX,      monitor.errorBoxY,         monitor.errorBoxWidth,
                  monitor.errorBoxHeight, monitor.errorBoxVelocityX, monitor.errorBoxVelocityY};
}

static void StoreBox(MonitorRecord* monitor, const ErrorBox& box) {
  monitor->errorBoxX = box.x;
  monitor->errorBoxY = box.y;
  monitor->errorBoxWidth = box.width;
  monitor->errorBoxHeight = box.height;
  monitor->errorBoxVelocityX = box.velocityX;
  monitor->errorBoxVelocityY = box.velocityY;
}

// The monitor's screen rectangle in the client coordinates of a window.
static RECT ScreenRectInClient(const MonitorRecord& monitor, HWND window) {
  POINT corners[2] = {{monitor.screenRect.left, monitor.screenRect.top},
                      {monitor.screenRect.right, monitor.screenRect.bottom}};
  ScreenToClient(window, &corners[0]);
  ScreenToClient(window, &corners[1]);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

static RECT ToRect(const BoxRect& box) { return RECT{box.left, box.top, box.right, box.bottom}; }

void SaverApp::ErrorStep() {
  if (unitCount != 0) CleanupEnvironment();  // from here on the windows are drawn with GDI only

  if (lastErrorStepTime == 0) lastErrorStepTime = timeGetTime();
  const DWORD now = timeGetTime();
  const float dt = static_cast<float>(now - lastErrorStepTime) * 0.001f;  // unsigned: survives the clock's wrap
  lastErrorStepTime = now;

  if (errorText[0] == '\0') GetErrorText(errorCode, errorText, kErrorTextLength);

  const bool preview = mode == RunMode::Preview;
  for (DWORD m = 0; m < monitorCount; ++m) {
    MonitorRecord& monitor = monitors[m];
    if (monitor.window == nullptr) continue;
    const RECT area = mode == RunMode::FullScreen ? ScreenRectInClient(monitor, monitor.window) : windowRect;
    const BoxRect bounds = {area.left, area.top, area.right, area.bottom};
    ErrorBox box = ReadBox(monitor);
    if (box.width == 0.0f) {
      PlaceErrorBox(&box, bounds, preview);
      StoreBox(&monitor, box);
      if (preview) {
        InvalidateRect(monitor.window, nullptr, FALSE);
        UpdateWindow(monitor.window);
      }
      continue;
    }
    if (preview) continue;  // the preview's box is the whole window and stands still
    BoxRect before = {};
    BoxRect after = {};
    const bool moved = MoveErrorBox(&box, bounds, dt, &before, &after);
    StoreBox(&monitor, box);
    if (moved) {
      const RECT oldRect = ToRect(before);
      const RECT newRect = ToRect(after);
      InvalidateRect(monitor.window, &oldRect, FALSE);
      InvalidateRect(monitor.window, &newRect, FALSE);
      UpdateWindow(monitor.window);
    }
  }
}

// The record whose box is painted in a window: the one whose saver window it is, so that the box is painted
// where ErrorStep moves it (in Preview and Test the one window belongs to the first record, wherever it lies);
// for another window, the record of the monitor nearest to it.
static MonitorRecord* FindBoxRecord(SaverApp* app, HWND window, MonitorRecord* nearest) {
  for (DWORD m = 0; m < app->monitorCount; ++m) {
    if (app->monitors[m].window == window) return &app->monitors[m];
  }
  return nearest;
}

void SaverApp::PaintWindow(HWND window, HDC dc) {
  HMONITOR monitorHandle = MultiMonitor::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  MonitorRecord* nearest = nullptr;
  for (DWORD m = 0; m < monitorCount; ++m) {
    if (monitors[m].monitor == monitorHandle) {
      nearest = &monitors[m];
      break;
    }
  }
  MonitorRecord* boxRecord = FindBoxRecord(this, window, nearest);
  if (boxRecord == nullptr) return;

  const RECT box = ToRect(ErrorBoxRect(ReadBox(*boxRecord)));
  FillRect(dc, &box, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
  FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

  RECT measured = box;
  const int textHeight = DrawTextA(dc, errorText, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
  RECT textRect = box;
  textRect.top = (box.top + box.bottom - textHeight) / 2;
  DrawTextA(dc, errorText, -1, &textRect, DT_WORDBREAK | DT_CENTER);

  // Everything around the box is black: the monitor the window is on (the box's own when the lookup failed).
  ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom);
  const MonitorRecord* blackRecord = nearest != nullptr ? nearest : boxRecord;
  const RECT black = ScreenRectInClient(*blackRecord, window);
  FillRect(dc, &black, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}
