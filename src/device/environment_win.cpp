// The 3D environment: one screen unit per usable monitor (or one windowed unit), window placement, the scene's
// device hooks on every unit, and the selection of the current unit.
#include <cstring>

#include "shell/monitor_queries.h"
#include "shell/saver_app.h"

// Takes the next free unit for an adapter, zeroed. The 9 units match the 9 monitors, so one is always free.
static ScreenUnit* TakeUnit(SaverApp* app, DWORD adapterIndex) {
  if (app->unitCount >= kMaxScreenUnits) return nullptr;
  ScreenUnit* unit = &app->units[app->unitCount++];
  std::memset(unit, 0, sizeof *unit);
  unit->adapterIndex = adapterIndex;
  return unit;
}

static void RecordError(SaverApp* app, HRESULT code) {
  app->inErrorState = TRUE;
  app->errorCode = code;
}

static void CreateFullScreenUnits(SaverApp* app) {
  for (DWORD m = 0; m < app->monitorCount; ++m) {
    MonitorRecord& monitor = app->monitors[m];
    if (monitor.adapterIndex < 0 || static_cast<DWORD>(monitor.adapterIndex) >= app->adapterCount) continue;
    AdapterRecord* adapter = app->adapters[monitor.adapterIndex];
    if (adapter == nullptr || adapter->deviceCount == 0) continue;
    adapter->window = monitor.window;
    ScreenUnit* unit = TakeUnit(app, monitor.adapterIndex);
    if (unit == nullptr) continue;
    if (FAILED(app->CreateFullScreenDevice(unit))) {
      --app->unitCount;
      RecordError(app, SAVER_E_DEVICE_CREATION_FAILED);
    }
  }
}

static void CreateWindowedUnit(SaverApp* app) {
  GetClientRect(app->mainWindow, &app->windowRect);
  DWORD adapterIndex = 0;
  if (!app->FindWindowedAdapter(&adapterIndex) || adapterIndex >= app->adapterCount ||
      app->adapters[adapterIndex] == nullptr) {
    RecordError(app, SAVER_E_DEVICE_CREATION_FAILED);
    return;
  }
  app->adapters[adapterIndex]->window = app->mainWindow;
  ScreenUnit* unit = TakeUnit(app, adapterIndex);
  if (unit == nullptr) return;
  if (FAILED(app->CreateWindowedDevice(unit))) {
    --app->unitCount;
    RecordError(app, app->mode == RunMode::Preview ? SAVER_E_NO_PREVIEW : SAVER_E_DEVICE_CREATION_FAILED);
  }
}

// Reads every monitor's rectangle again and, full-screen, puts each saver window over its whole monitor.
static void PlaceSaverWindows(SaverApp* app) {
  for (DWORD m = 0; m < app->monitorCount; ++m) {
    MonitorRecord& monitor = app->monitors[m];
    MONITORINFO info = {};
    info.cbSize = sizeof info;  // 40 bytes: the basic record without the device name
    if (MultiMonitor::GetMonitorInfoA(monitor.monitor, &info)) monitor.screenRect = info.rcMonitor;
    if (app->mode == RunMode::FullScreen && monitor.window != nullptr) {
      const RECT& r = monitor.screenRect;
      SetWindowPos(monitor.window, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
    }
  }
}

HRESULT SaverApp::InitEnvironment() {
  if (mode == RunMode::FullScreen) {
    windowed = FALSE;
    CreateFullScreenUnits(this);
  } else {
    windowed = TRUE;
    CreateWindowedUnit(this);
  }
  PlaceSaverWindows(this);

  if (inErrorState) {
    // The devices already created stay until the error display releases them.
    mouseMoveCount = 0;
    return S_OK;
  }

  for (DWORD i = 0; i < unitCount; ++i) {
    SelectUnit(i);
    if (FAILED(CreateDeviceResources())) {
      RecordError(this, SAVER_E_DEVICE_RESOURCES_FAILED);
      continue;
    }
    units[i].resourcesCreated = TRUE;
    if (FAILED(RestoreDeviceResources())) {
      RecordError(this, SAVER_E_DEVICE_RESOURCES_FAILED);
      continue;
    }
    units[i].resourcesRestored = TRUE;
  }
  BuildDeviceStatsText();

  // Mouse moves seen while the devices came up do not count toward ending the saver.
  mouseMoveCount = 0;
  return S_OK;
}

void SaverApp::SelectUnit(DWORD unitIndex) {
  ScreenUnit& unit = units[unitIndex];
  device = unit.device;
  if (device != nullptr) {
    IDirect3DSurface8* backBuffer = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer != nullptr) {
      backBuffer->GetDesc(&backBufferDesc);
      backBuffer->Release();
    }
  }
  std::memcpy(deviceStatsText, unit.deviceStatsText, sizeof deviceStatsText);
  std::memcpy(frameStatsText, unit.frameStatsText, sizeof frameStatsText);
  OnUnitSelected(unitIndex);
}
