// A stand-in "d3d8.dll" for the end-to-end cases of device creation, chosen by LUMIFLARE_STANDIN_D3D8:
//   no-device     one adapter on the primary monitor that offers no usable device;
//   create-fails  one adapter whose device passes every check the saver makes (the scene's capabilities, a mode of
//                 the desktop's size, a D16 depth buffer), but every device creation fails;
//   no-direct3d   no Direct3D object at all;
//   pass          the system's Direct3D 8 (a copy named realdx8.dll beside this file), unchanged;
//   fail-first:N  the same, except that the first device creation on adapter N fails, as a driver refusing a mode;
//   fail-all:N    the same, except that every device creation on adapter N fails.
// Every CreateDevice is appended as one line to the file named by LUMIFLARE_STANDIN_RECORD:
//   create adapter=A rect=L,T,R,B window=HWND windowed=0|1 width=W height=H format=F behavior=0xB result=0xR
// (rect: the monitor of the adapter; width, height, format: the back buffer asked for).
#include <windows.h>
#include <d3d8.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The value of LUMIFLARE_STANDIN_D3D8 ("" when unset).
const char* StandInMode() {
  static char value[32] = "";
  if (value[0] == '\0') GetEnvironmentVariableA("LUMIFLARE_STANDIN_D3D8", value, sizeof value);
  return value;
}

bool StandInMode(const char* mode) { return std::strcmp(StandInMode(), mode) == 0; }

// Capabilities the scene accepts: source-alpha and one blend factors, select-arg-1, cube textures, point sprites of more
// than a pixel, and hardware vertex processing on a pure device, as on a common graphics card.
void FillAcceptableCaps(D3DCAPS8* caps) {
  caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
  caps->SrcBlendCaps = D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_ONE;
  caps->DestBlendCaps = D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_INVSRCALPHA;
  caps->TextureOpCaps = D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_MODULATE;
  caps->TextureCaps = D3DPTEXTURECAPS_CUBEMAP;
  caps->MaxPointSize = 64.0f;
  caps->MaxTextureWidth = caps->MaxTextureHeight = 2048;
  caps->MaxStreams = 1;
}

// Appends one CreateDevice call to the file named by LUMIFLARE_STANDIN_RECORD (nothing when unset).
void RecordCreation(IDirect3D8* direct3d, UINT adapter, DWORD behavior, const D3DPRESENT_PARAMETERS* parameters,
                    HRESULT result) {
  char recordPath[MAX_PATH] = "";
  GetEnvironmentVariableA("LUMIFLARE_STANDIN_RECORD", recordPath, sizeof recordPath);
  if (recordPath[0] == '\0' || parameters == nullptr) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoA(direct3d->GetAdapterMonitor(adapter), &monitor);
  FILE* record = std::fopen(recordPath, "a");
  if (record == nullptr) return;
  std::fprintf(record,
               "create adapter=%u rect=%ld,%ld,%ld,%ld window=%lu windowed=%d width=%u height=%u format=%d "
               "behavior=0x%lx result=0x%08lx\n",
               adapter, monitor.rcMonitor.left, monitor.rcMonitor.top, monitor.rcMonitor.right,
               monitor.rcMonitor.bottom,
               static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(parameters->hDeviceWindow)),
               parameters->Windowed ? 1 : 0, parameters->BackBufferWidth, parameters->BackBufferHeight,
               static_cast<int>(parameters->BackBufferFormat), behavior, static_cast<unsigned long>(result));
  std::fclose(record);
}

// An adapter of its own making: no usable device, or (creationFails) a usable one that cannot be created.
class FakeDirect3D : public IDirect3D8 {
 public:
  explicit FakeDirect3D(bool creationFails) : creationFails(creationFails) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
  HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void*) override { return D3DERR_INVALIDCALL; }
  UINT STDMETHODCALLTYPE GetAdapterCount() override { return 1; }

  HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* identifier) override {
    if (adapter != 0 || identifier == nullptr) return D3DERR_INVALIDCALL;
    std::memset(identifier, 0, sizeof *identifier);
    std::strcpy(identifier->Driver, "d3d8.dll");
    std::strcpy(identifier->Description, creationFails ? "Stand-in adapter whose device creation fails"
                                                       : "Stand-in adapter without a usable device");
    return S_OK;
  }
  UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter) override { return adapter == 0 ? 1 : 0; }
  HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, UINT index, D3DDISPLAYMODE* mode) override {
    if (adapter != 0 || index != 0) return D3DERR_INVALIDCALL;
    return GetAdapterDisplayMode(adapter, mode);
  }
  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (adapter != 0 || mode == nullptr) return D3DERR_INVALIDCALL;
    mode->Width = static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN));
    mode->Height = static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN));
    mode->RefreshRate = 60;
    mode->Format = D3DFMT_X8R8G8B8;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT, WINBOOL) override {
    return Offers(type) ? S_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT, D3DDEVTYPE type, D3DFORMAT, DWORD, D3DRESOURCETYPE,
                                              D3DFORMAT) override {
    return Offers(type) ? S_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, WINBOOL,
                                                       D3DMULTISAMPLE_TYPE) override {
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT, D3DFORMAT) override {
    return Offers(type) ? S_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
    if (adapter != 0 || caps == nullptr) return D3DERR_INVALIDCALL;
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = type;
    caps->Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    if (creationFails) FillAcceptableCaps(caps);
    return S_OK;
  }
  HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT adapter) override {
    if (adapter != 0) return nullptr;
    const POINT origin = {0, 0};
    return MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
  }
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE, HWND, DWORD behavior,
                                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override {
    if (device != nullptr) *device = nullptr;
    RecordCreation(this, adapter, behavior, parameters, D3DERR_NOTAVAILABLE);
    return D3DERR_NOTAVAILABLE;
  }

 private:
  // Only a HAL device, so that a failed creation is not followed by a software one.
  bool Offers(D3DDEVTYPE type) const { return creationFails && type == D3DDEVTYPE_HAL; }

  bool creationFails;
  LONG refs = 1;
};

// The system's Direct3D 8 behind a thin layer that records every device creation and can fail the first one, or
// every one, made on one adapter. The devices it hands out are the system's own.
class ForwardingDirect3D final : public IDirect3D8 {
 public:
  ForwardingDirect3D(IDirect3D8* real, int failingAdapter, bool failEveryTime)
      : real(real), failingAdapter(failingAdapter), failEveryTime(failEveryTime) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    return real->QueryInterface(id, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return real->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = real->Release();
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void* entry) override {
    return real->RegisterSoftwareDevice(entry);
  }
  UINT STDMETHODCALLTYPE GetAdapterCount() override { return real->GetAdapterCount(); }
  HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD flags,
                                                 D3DADAPTER_IDENTIFIER8* identifier) override {
    return real->GetAdapterIdentifier(adapter, flags, identifier);
  }
  UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter) override { return real->GetAdapterModeCount(adapter); }
  HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, UINT index, D3DDISPLAYMODE* mode) override {
    return real->EnumAdapterModes(adapter, index, mode);
  }
  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    return real->GetAdapterDisplayMode(adapter, mode);
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                            D3DFORMAT backBufferFormat, WINBOOL windowed) override {
    return real->CheckDeviceType(adapter, type, displayFormat, backBufferFormat, windowed);
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override {
    return real->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, format);
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format,
                                                       WINBOOL windowed, D3DMULTISAMPLE_TYPE samples) override {
    return real->CheckDeviceMultiSampleType(adapter, type, format, windowed, samples);
  }
  HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                   D3DFORMAT targetFormat, D3DFORMAT depthFormat) override {
    return real->CheckDepthStencilMatch(adapter, type, adapterFormat, targetFormat, depthFormat);
  }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
    return real->GetDeviceCaps(adapter, type, caps);
  }
  HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT adapter) override { return real->GetAdapterMonitor(adapter); }

  HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override {
    HRESULT result;
    if (static_cast<int>(adapter) == failingAdapter && (failEveryTime || !failedOnce)) {
      failedOnce = true;
      if (device != nullptr) *device = nullptr;
      result = D3DERR_NOTAVAILABLE;
    } else {
      result = real->CreateDevice(adapter, type, focus, behavior, parameters, device);
    }
    RecordCreation(real, adapter, behavior, parameters, result);
    return result;
  }

 private:
  IDirect3D8* real;
  int failingAdapter;  // -1: none
  bool failEveryTime;
  bool failedOnce = false;
};

// The system's Direct3D 8 from realdx8.dll beside this module, or null.
IDirect3D8* CreateRealDirect3D(UINT sdkVersion) {
  char path[MAX_PATH];
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&CreateRealDirect3D), &self);
  DWORD length = GetModuleFileNameA(self, path, sizeof path);
  while (length > 0 && path[length - 1] != '\\') --length;
  lstrcpyA(path + length, "realdx8.dll");
  HMODULE realModule = LoadLibraryA(path);
  if (realModule == nullptr) return nullptr;
  using CreateFunction = IDirect3D8*(WINAPI*)(UINT);
  auto create = reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(GetProcAddress(realModule,
                                                                                        "Direct3DCreate8")));
  return create != nullptr ? create(sdkVersion) : nullptr;
}

FakeDirect3D noDevice(false);
FakeDirect3D creationFails(true);

}  // namespace

extern "C" IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) {
  if (StandInMode("no-direct3d")) return nullptr;
  const char* mode = StandInMode();
  const bool failFirst = std::strncmp(mode, "fail-first:", 11) == 0;
  const bool failAll = std::strncmp(mode, "fail-all:", 9) == 0;
  if (std::strcmp(mode, "pass") == 0 || failFirst || failAll) {
    IDirect3D8* real = CreateRealDirect3D(sdkVersion);
    if (real == nullptr) return nullptr;
    const int failingAdapter = failFirst ? std::atoi(mode + 11) : failAll ? std::atoi(mode + 9) : -1;
    return new ForwardingDirect3D(real, failingAdapter, failAll);
  }
  FakeDirect3D* object = StandInMode("create-fails") ? &creationFails : &noDevice;
  object->AddRef();
  return object;
}
