// A stand-in "d3d8.dll" for the error-display end-to-end cases: one adapter on the primary monitor that offers no
// usable device; with LUMIFLARE_STANDIN_D3D8=create-fails one whose every device creation fails, and with
// LUMIFLARE_STANDIN_D3D8=no-direct3d no Direct3D object at all.
#include <windows.h>
#include <d3d8.h>

#include <cstring>

namespace {

bool StandInMode(const char* mode) {
  char value[32] = "";
  GetEnvironmentVariableA("LUMIFLARE_STANDIN_D3D8", value, sizeof value);
  return std::strcmp(value, mode) == 0;
}

class StandInDirect3D : public IDirect3D8 {
 public:
  explicit StandInDirect3D(bool creationFails) : creationFails(creationFails) {}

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
    std::strcpy(identifier->Description, "Stand-in adapter without a usable device");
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
  HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, WINBOOL) override {
    return creationFails ? S_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE,
                                              D3DFORMAT) override {
    return creationFails ? S_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, WINBOOL,
                                                       D3DMULTISAMPLE_TYPE) override {
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override {
    return creationFails ? S_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
    if (adapter != 0 || caps == nullptr) return D3DERR_INVALIDCALL;
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = type;
    caps->Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    return S_OK;
  }
  HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT adapter) override {
    if (adapter != 0) return nullptr;
    const POINT origin = {0, 0};
    return MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
  }
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                                         IDirect3DDevice8** device) override {
    if (device != nullptr) *device = nullptr;
    return D3DERR_NOTAVAILABLE;
  }

 private:
  bool creationFails;
  LONG refs = 1;
};

StandInDirect3D noDevice(false);
StandInDirect3D creationFails(true);

}  // namespace

extern "C" IDirect3D8* WINAPI Direct3DCreate8(UINT) {
  if (StandInMode("no-direct3d")) return nullptr;
  StandInDirect3D* object = StandInMode("create-fails") ? &creationFails : &noDevice;
  object->AddRef();
  return object;
}
