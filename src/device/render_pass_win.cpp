// One render pass over every screen unit with device loss and reset, and the teardown of all devices.
#include "core/frame_timer.h"
#include "shell/saver_app.h"

// Brings a device that the system reports as not reset back: release, Reset with the creation parameters,
// restore. A failure of the reset or the restore enters the error state without a code of its own.
static void ResetUnitDevice(SaverApp* app, ScreenUnit* unit) {
  if (unit->resourcesRestored) {
    app->ReleaseDeviceResources();
    unit->resourcesRestored = FALSE;
  }
  if (app->windowed) {
    // The desktop may have changed while the device was lost. The reset keeps the back-buffer format chosen at
    // creation; the fresh desktop mode only feeds the statistics.
    AdapterRecord* adapter = unit->adapterIndex < app->adapterCount ? app->adapters[unit->adapterIndex] : nullptr;
    if (adapter != nullptr && app->direct3d != nullptr) {
      app->direct3d->GetAdapterDisplayMode(unit->adapterIndex, &adapter->desktopMode);
    }
  }
  if (FAILED(app->device->Reset(&unit->presentParams))) {
    app->inErrorState = TRUE;
    return;
  }
  if (FAILED(app->RestoreDeviceResources())) {
    app->inErrorState = TRUE;
  } else {
    unit->resourcesRestored = TRUE;
  }
}

HRESULT SaverApp::RenderStep() {
  runTime = static_cast<FLOAT>(FrameTimer(TIMER_READ_RUN_TIME));
  elapsedTime = static_cast<FLOAT>(FrameTimer(TIMER_READ_ELAPSED));
  OnFrameStart();
  BuildFrameStatsText();

  for (DWORD i = 0; i < unitCount; ++i) {
    SelectUnit(i);
    if (device == nullptr) continue;
    const HRESULT level = device->TestCooperativeLevel();
    if (level == D3DERR_DEVICELOST) return S_OK;  // nothing is presented in this pass; the next one asks again
    if (level == D3DERR_DEVICENOTRESET) ResetUnitDevice(this, &units[i]);
    DrawFrame();
  }

  // Every unit draws before any presents, so that the monitors show their frames together.
  for (DWORD i = 0; i < unitCount; ++i) {
    SelectUnit(i);
    if (device != nullptr) device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  return S_OK;
}

void SaverApp::ReleaseUnitDevices() {
  for (DWORD i = 0; i < unitCount; ++i) {
    ScreenUnit& unit = units[i];
    SelectUnit(i);
    if (unit.resourcesRestored) {
      ReleaseDeviceResources();
      unit.resourcesRestored = FALSE;
    }
    if (unit.resourcesCreated) {
      DestroyDeviceResources();
      unit.resourcesCreated = FALSE;
    }
    if (unit.device != nullptr) {
      unit.device->Release();
      unit.device = nullptr;
    }
  }
  device = nullptr;  // it pointed at the last unit's device, released above
}

void SaverApp::CleanupEnvironment() {
  ReleaseUnitDevices();
  unitCount = 0;
  if (direct3d != nullptr) {
    direct3d->Release();
    direct3d = nullptr;
  }
}
