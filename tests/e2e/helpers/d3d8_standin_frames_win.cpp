// The stand-in's frame hooks: counts Present and Reset calls and, every LUMIFLARE_E2E_RESET_MS milliseconds, asks a
// device for a reset by answering TestCooperativeLevel with D3DERR_DEVICENOTRESET until its next Reset.
#include "d3d8_standin.h"

namespace standin {

namespace {

HRESULT(STDMETHODCALLTYPE* realTestCooperativeLevel)(IDirect3DDevice8*);
HRESULT(STDMETHODCALLTYPE* realReset)(IDirect3DDevice8*, D3DPRESENT_PARAMETERS*);
HRESULT(STDMETHODCALLTYPE* realPresent)(IDirect3DDevice8*, const RECT*, const RECT*, HWND, const RGNDATA*);

HRESULT STDMETHODCALLTYPE HookTestCooperativeLevel(IDirect3DDevice8* device) {
  const HRESULT real = realTestCooperativeLevel(device);
  const DeviceWatch* watch = Watch(device);
  if (real == D3D_OK && watch != nullptr && settings.resetIntervalMs != 0 &&
      GetTickCount() - watch->lastResetTick >= settings.resetIntervalMs)
    return D3DERR_DEVICENOTRESET;
  return real;
}

HRESULT STDMETHODCALLTYPE HookReset(IDirect3DDevice8* device, D3DPRESENT_PARAMETERS* parameters) {
  DeviceWatch* watch = Watch(device);
  if (settings.strict && watch != nullptr) CheckReset(watch);
  const HRESULT result = realReset(device, parameters);
  if (watch != nullptr) {
    watch->lastResetTick = GetTickCount();
    if (settings.strict) AfterReset(watch);
  }
  if (SUCCEEDED(result))
    ++counts.resets;
  else
    ++counts.failedResets;
  RecordCounts(true);  // at once, so that a watcher sees the reset when it happens
  return result;
}

HRESULT STDMETHODCALLTYPE HookPresent(IDirect3DDevice8* device, const RECT* source, const RECT* target, HWND window,
                                      const RGNDATA* dirty) {
  DeviceWatch* watch = Watch(device);
  if (settings.strict && watch != nullptr) CheckPresent(watch);
  ++counts.presents;
  RecordCounts(false);
  return realPresent(device, source, target, window, dirty);
}

}  // namespace

void InstallFrameHooks(IDirect3DDevice8Vtbl* table) {
  Patch(&table->TestCooperativeLevel, HookTestCooperativeLevel, &realTestCooperativeLevel);
  Patch(&table->Reset, HookReset, &realReset);
  Patch(&table->Present, HookPresent, &realPresent);
}

}  // namespace standin
