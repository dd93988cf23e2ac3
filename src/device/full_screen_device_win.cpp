// The full-screen device of one monitor: device and mode choice, creation, and the fallback through other modes.
#include <cstring>

#include "device/mode_choice.h"
#include "device/mode_keys_win.h"
#include "shell/saver_app.h"

// The unit's creation parameters for the device's current mode.
static void FillFullScreenUnit(const SaverApp* app, ScreenUnit* unit, const AdapterRecord* adapter,
                               const DeviceRecord* deviceInfo) {
  const ModeRecord& mode = deviceInfo->modes[deviceInfo->currentMode];
  unit->monitorIndex = adapter->monitorIndex;
  unit->deviceType = deviceInfo->deviceType;
  unit->behaviorFlags = mode.behaviorFlags;
  D3DPRESENT_PARAMETERS& params = unit->presentParams;
  std::memset(&params, 0, sizeof params);
  params.BackBufferWidth = mode.width;
  params.BackBufferHeight = mode.height;
  params.BackBufferFormat = mode.format;
  params.BackBufferCount = 1;
  params.MultiSampleType = D3DMULTISAMPLE_NONE;
  params.SwapEffect = static_cast<D3DSWAPEFFECT>(app->fullScreenSwapEffect);
  params.hDeviceWindow = adapter->window;
  params.Windowed = FALSE;
  params.EnableAutoDepthStencil = app->useDepthBuffer;
  params.AutoDepthStencilFormat = mode.depthStencilFormat;
  params.Flags = 0;
  params.FullScreen_RefreshRateInHz = 0;  // the default rate
  params.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
}

HRESULT SaverApp::CreateFullScreenDevice(ScreenUnit* unit) {
  if (direct3d == nullptr || unit->adapterIndex >= adapterCount) return E_FAIL;
  AdapterRecord* adapter = adapters[unit->adapterIndex];
  if (adapter == nullptr || adapter->deviceCount == 0) return E_FAIL;

  // The HAL device when there is one, else the SW device; enumeration lists the HAL first.
  DeviceRecord* deviceInfo = &adapter->devices[0];
  for (DWORD d = 0; d < adapter->deviceCount; ++d) {
    if (adapter->devices[d].deviceType == D3DDEVTYPE_HAL) {
      deviceInfo = &adapter->devices[d];
      break;
    }
  }
  if (deviceInfo->modeCount == 0) return E_FAIL;

  ModeKey keys[kMaxModesPerDevice];
  const unsigned keyCount = CopyModeKeys(deviceInfo, keys);
  deviceInfo->currentMode = deviceInfo->deviceType == D3DDEVTYPE_HAL
                                ? ChooseHalMode(keys, keyCount, adapter->desktopMode.Width, adapter->desktopMode.Height)
                                : ChooseSoftwareMode(keys, keyCount);

  bool fellBack = false;
  for (;;) {
    FillFullScreenUnit(this, unit, adapter, deviceInfo);
    HRESULT result = direct3d->CreateDevice(unit->adapterIndex, unit->deviceType, mainWindow, unit->behaviorFlags,
                                            &unit->presentParams, &unit->device);
    if (SUCCEEDED(result)) {
      result = AcceptCreatedDevice(unit->device);
      if (FAILED(result)) {
        unit->device->Release();
        unit->device = nullptr;
      }
    } else {
      unit->device = nullptr;
    }
    if (SUCCEEDED(result)) {
      if (fellBack) WriteScreenRecord(unit, adapter);
      return S_OK;
    }
    // Each fallback lowers the area or leaves 32 bits at the same size, so this ends with the last mode.
    fellBack = true;
    if (!ChooseFallbackMode(deviceInfo)) return result;
  }
}

BOOL SaverApp::ChooseFallbackMode(DeviceRecord* deviceInfo) {
  ModeKey keys[kMaxModesPerDevice];
  const unsigned keyCount = CopyModeKeys(deviceInfo, keys);
  unsigned next = 0;
  if (!FindFallbackMode(keys, keyCount, deviceInfo->currentMode, &next)) return FALSE;
  deviceInfo->currentMode = next;
  return TRUE;
}
