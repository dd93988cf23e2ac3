// A scripted fake IDirect3D8 for the Windows tests: adapters with modes, caps and format answers, and CreateDevice
// results chosen by the test; created devices are recording fakes that stay alive for inspection.
//
//   fake::FakeDirect3D d3d;
//   d3d.adapters.push_back(fake::StandardAdapter(monitorHandle));   // HAL + SW, 640x480..1024x768, X8R8G8B8 desktop
//   d3d.adapters[0].sw.available = false;                            // no software device on it
//   d3d.createResult = [](const fake::CreateDeviceCall& call) {      // fail 32-bit full-screen creations
//     return call.params.BackBufferFormat == D3DFMT_X8R8G8B8 ? D3DERR_NOTAVAILABLE : S_OK; };
//   app.direct3d = &d3d;  d3d.AddRef();                              // the app releases its reference
//   ... d3d.createCalls[0].params ..., d3d.devices[0]->CountOf("Present"), d3d.devices[0]->RefCount() == 0
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/recording_device.h"

namespace fake {

// What one device type of an adapter answers.
struct DeviceTypeScript {
  bool available = true;                     // false: every CheckDeviceType for this type fails
  D3DCAPS8 caps{};                           // returned by GetDeviceCaps
  std::set<D3DFORMAT> displayFormats;        // full-screen display formats CheckDeviceType accepts; empty = all
  std::set<D3DFORMAT> windowedBackBuffers;   // windowed back-buffer formats accepted on the desktop; empty = all
  std::set<D3DFORMAT> depthFormats;          // CheckDeviceFormat with D3DUSAGE_DEPTHSTENCIL accepts these
  std::set<D3DFORMAT> depthMismatch;         // CheckDepthStencilMatch refuses these
  std::set<std::pair<D3DFORMAT, D3DFORMAT>> depthPairsRefused;  // and these (render-target format, depth format)
};

struct AdapterScript {
  D3DADAPTER_IDENTIFIER8 identifier{};
  D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
  HMONITOR monitor = nullptr;
  std::vector<D3DDISPLAYMODE> modes;  // in the order EnumAdapterModes reports them
  DeviceTypeScript hal;
  DeviceTypeScript sw;
};

struct CreateDeviceCall {
  UINT adapter;
  D3DDEVTYPE type;
  HWND focusWindow;
  DWORD behaviorFlags;
  D3DPRESENT_PARAMETERS params;
  HRESULT result;
  RecordingDevice* device;  // null when the creation failed
};

// Caps of a hardware device with pure T&L that renders windowed.
D3DCAPS8 HardwareCaps(D3DDEVTYPE type);

// An adapter with HAL and SW devices, a 1024 x 768 X8R8G8B8 desktop, and the modes 640 x 480, 800 x 600 and
// 1024 x 768 in R5G6B5 and X8R8G8B8 at 60 and 75 Hz; every depth format works.
AdapterScript StandardAdapter(HMONITOR monitor, const char* description = "Fake Adapter");

class FakeDirect3D : public IDirect3D8 {
 public:
  FakeDirect3D() = default;
  virtual ~FakeDirect3D() = default;
  FakeDirect3D(const FakeDirect3D&) = delete;
  FakeDirect3D& operator=(const FakeDirect3D&) = delete;

  std::vector<AdapterScript> adapters;
  // The result of every CreateDevice; by default every creation succeeds.
  std::function<HRESULT(const CreateDeviceCall&)> createResult;
  std::vector<CreateDeviceCall> createCalls;
  std::vector<std::unique_ptr<RecordingDevice>> devices;  // every device handed out, in creation order
  std::vector<std::string> log;                           // "GetAdapterDisplayMode(0)" and the like
  LONG refs = 1;

  int CountOf(const std::string& prefix) const;  // log entries starting with prefix

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void* initialize) override;
  UINT STDMETHODCALLTYPE GetAdapterCount() override;
  HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override;
  UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter) override;
  HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, UINT index, D3DDISPLAYMODE* mode) override;
  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                            D3DFORMAT backBufferFormat, WINBOOL windowed) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format,
                                                       WINBOOL windowed, D3DMULTISAMPLE_TYPE samples) override;
  HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) override;
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
  HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT adapter) override;
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;

 private:
  const DeviceTypeScript* TypeScript(UINT adapter, D3DDEVTYPE type) const;
};

}  // namespace fake
