// The windowed device of the Preview and Test modes: device type, back-buffer format and creation.
#include <cstring>

#include "shell/saver_app.h"

// Sets up a Direct3D 8 device that draws in a window. CreateWindowedDevice picks one of the
// adapter's devices, records it as currentDevice, then offers back-buffer formats to
// TryWindowedFormat until one passes. That check reads currentDevice back from the adapter record,
// and on success hands over the behaviour flags and depth format that go into the device creation.
HRESULT SaverApp::TryWindowedFormat(DWORD adapterIndex, D3DFORMAT format, DWORD* behaviorFlags,
                                    D3DFORMAT* depthFormat) {
  AdapterRecord* adapter = adapters[adapterIndex];
  DeviceRecord* deviceInfo = &adapter->devices[adapter->currentDevice];
  const HRESULT checked =
      direct3d->CheckDeviceType(adapterIndex, deviceInfo->deviceType, adapter->desktopMode.Format, format, TRUE);
  if (FAILED(checked)) return checked;
  if (FAILED(ChooseBehavior(&deviceInfo->caps, format, behaviorFlags))) return E_FAIL;
  *depthFormat = D3DFMT_UNKNOWN;
  // Without a depth buffer the format stays D3DFMT_UNKNOWN and cannot fail the candidate.
  if (useDepthBuffer && FAILED(ChooseDepthFormat(adapterIndex, deviceInfo->deviceType, format, depthFormat))) {
    return E_FAIL;
  }
  return S_OK;
}

// A HAL device that can render windowed is taken at once, else such a SW device; -1 when there is none.
static int ChooseWindowedDevice(const AdapterRecord* adapter) {
  int software = -1;
  for (DWORD d = 0; d < adapter->deviceCount; ++d) {
    const DeviceRecord& deviceInfo = adapter->devices[d];
    if (!deviceInfo.canRenderWindowed) continue;
    if (deviceInfo.deviceType == D3DDEVTYPE_HAL) return static_cast<int>(d);
    // Only the first SW device is remembered, and the scan goes on: with SW at 0 and HAL at 2, the
    // result is 2.
    if (deviceInfo.deviceType == D3DDEVTYPE_SW && software < 0) software = static_cast<int>(d);
  }
  return software;
}

HRESULT SaverApp::CreateWindowedDevice(ScreenUnit* unit) {
  if (direct3d == nullptr || unit->adapterIndex >= adapterCount || adapters[unit->adapterIndex] == nullptr) {
    return E_FAIL;
  }
  AdapterRecord* adapter = adapters[unit->adapterIndex];
  const int chosen = ChooseWindowedDevice(adapter);
  if (chosen < 0) return SAVER_E_NO_HARDWARE_DEVICE;
  // Must be set before the format loop, because TryWindowedFormat looks the device up through it.
  adapter->currentDevice = static_cast<DWORD>(chosen);
  const DeviceRecord& deviceInfo = adapter->devices[chosen];

  // Order is preference: the desktop's own format is tried first, and the rest count only if it
  // fails.
  const D3DFORMAT candidates[] = {adapter->desktopMode.Format, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5,
                                  D3DFMT_R5G6B5};
  DWORD behaviorFlags = 0;
  D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
  D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
  bool formatFound = false;
  for (D3DFORMAT candidate : candidates) {
    if (SUCCEEDED(TryWindowedFormat(unit->adapterIndex, candidate, &behaviorFlags, &depthFormat))) {
      backBufferFormat = candidate;
      formatFound = true;
      break;
    }
  }
  if (!formatFound) return E_FAIL;

  // The unit is first written here, so the earlier failure returns leave it unchanged.
  unit->monitorIndex = adapter->monitorIndex;
  unit->deviceType = deviceInfo.deviceType;
  unit->behaviorFlags = behaviorFlags;
  D3DPRESENT_PARAMETERS& params = unit->presentParams;
  std::memset(&params, 0, sizeof params);
  params.BackBufferWidth = 0;  // 0 x 0: the window's client size
  params.BackBufferHeight = 0;
  params.BackBufferFormat = backBufferFormat;
  params.BackBufferCount = 1;
  params.MultiSampleType = D3DMULTISAMPLE_NONE;
  params.SwapEffect = static_cast<D3DSWAPEFFECT>(windowedSwapEffect);
  params.hDeviceWindow = adapter->window;
  params.Windowed = TRUE;
  // The same flag decided whether depthFormat was chosen, so an enabled depth buffer has a real
  // format.
  params.EnableAutoDepthStencil = useDepthBuffer;
  params.AutoDepthStencilFormat = depthFormat;
  params.Flags = 0;
  // Direct3D 8 requires zero here and the default interval below for a windowed device.
  params.FullScreen_RefreshRateInHz = 0;
  params.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

  const HRESULT created = direct3d->CreateDevice(unit->adapterIndex, unit->deviceType, mainWindow, behaviorFlags,
                                                 &unit->presentParams, &unit->device);
  if (FAILED(created)) {
    unit->device = nullptr;
    return created;
  }
  return S_OK;
}
