// The scripted fake IDirect3D8 of the Windows tests.
#include "support/fake_direct3d.h"

#include <cstdio>
#include <cstring>

namespace fake {

// Answers IDirect3D8 calls from per-adapter scripts that the test fills in, and hands out
// recording devices. StandardAdapter builds a ready script on the caps taken here from a temporary
// RecordingDevice; tests then adjust it. The capability queries find the script for an adapter and
// device type through TypeScript and turn its sets and flags into results. CreateDevice takes its
// result from the createResult callback instead, keeps each new device in a list the fake owns,
// and notes the call whether or not it succeeded.
D3DCAPS8 HardwareCaps(D3DDEVTYPE type) {
  RecordingDevice reference;  // its caps describe a capable device
  D3DCAPS8 caps = reference.caps;
  caps.DeviceType = type;
  return caps;
}

// The desktop mode is left at the default of AdapterScript, so only the mode list, identity, caps
// and depth formats are set here.
AdapterScript StandardAdapter(HMONITOR monitor, const char* description) {
  AdapterScript adapter;
  // The text goes through "%s" so that a percent sign in it is not taken as a format, and a long
  // description is cut to fit the fixed array.
  std::snprintf(adapter.identifier.Description, sizeof adapter.identifier.Description, "%s", description);
  std::snprintf(adapter.identifier.Driver, sizeof adapter.identifier.Driver, "fake.dll");
  // The same for each adapter built here, so a test that tells adapters apart by this identifier
  // must overwrite it.
  adapter.identifier.DeviceIdentifier = GUID{0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
  adapter.monitor = monitor;
  const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
  for (const auto& size : sizes) {
    for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}) {
      // Rate varies fastest, then format, then size, giving 3 x 2 x 2 = 12 modes. Index 5, for
      // example, is 800 x 600 in R5G6B5 at 75 Hz. Tests that use mode indices depend on this
      // nesting.
      for (UINT rate : {60u, 75u}) adapter.modes.push_back(D3DDISPLAYMODE{size[0], size[1], rate, format});
    }
  }
  adapter.hal.caps = HardwareCaps(D3DDEVTYPE_HAL);
  adapter.sw.caps = HardwareCaps(D3DDEVTYPE_SW);
  // The caps come from a hardware description, so the abilities a software device must not claim
  // are taken away again.
  adapter.sw.caps.DevCaps &= ~(D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE);
  const D3DFORMAT depths[] = {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};
  adapter.hal.depthFormats.insert(std::begin(depths), std::end(depths));
  // A copy, so it has to follow the insert above; later changes to one set do not reach the other.
  adapter.sw.depthFormats = adapter.hal.depthFormats;
  return adapter;
}

// Matches the start of each entry, so a bare method name counts its calls with any arguments.
// "CheckDeviceType(1" would also match adapter 10; ending the prefix with the comma pins the
// adapter.
int FakeDirect3D::CountOf(const std::string& prefix) const {
  int count = 0;
  for (const std::string& entry : log) {
    if (entry.compare(0, prefix.size(), prefix) == 0) ++count;
  }
  return count;
}

// Null for an adapter out of range or a type other than HAL and SW, so a non-null result also
// proves that adapters[adapter] exists. The pointer leads into the vector and must not be kept
// across changes to it.
const DeviceTypeScript* FakeDirect3D::TypeScript(UINT adapter, D3DDEVTYPE type) const {
  if (adapter >= adapters.size()) return nullptr;
  if (type == D3DDEVTYPE_HAL) return &adapters[adapter].hal;
  if (type == D3DDEVTYPE_SW) return &adapters[adapter].sw;
  return nullptr;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(riid, IID_IDirect3D8)) {
    *object = this;
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE FakeDirect3D::AddRef() { return static_cast<ULONG>(++refs); }
// Stops at zero and never deletes the object: the test owns the fake and can read refs after the
// code under test has let go.
ULONG STDMETHODCALLTYPE FakeDirect3D::Release() { return static_cast<ULONG>(refs > 0 ? --refs : 0); }
HRESULT STDMETHODCALLTYPE FakeDirect3D::RegisterSoftwareDevice(void*) { return S_OK; }

UINT STDMETHODCALLTYPE FakeDirect3D::GetAdapterCount() {
  log.push_back("GetAdapterCount");
  return static_cast<UINT>(adapters.size());
}

HRESULT STDMETHODCALLTYPE FakeDirect3D::GetAdapterIdentifier(UINT adapter, DWORD flags,
                                                             D3DADAPTER_IDENTIFIER8* identifier) {
  // Logged before the arguments are checked, so refused calls are counted too.
  log.push_back("GetAdapterIdentifier(" + std::to_string(adapter) + "," + std::to_string(flags) + ")");
  if (adapter >= adapters.size() || identifier == nullptr) return D3DERR_INVALIDCALL;
  *identifier = adapters[adapter].identifier;
  return S_OK;
}

UINT STDMETHODCALLTYPE FakeDirect3D::GetAdapterModeCount(UINT adapter) {
  return adapter < adapters.size() ? static_cast<UINT>(adapters[adapter].modes.size()) : 0;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D::EnumAdapterModes(UINT adapter, UINT index, D3DDISPLAYMODE* mode) {
  // The adapter must be tested first, since the next operand indexes the vector with it.
  if (adapter >= adapters.size() || index >= adapters[adapter].modes.size() || mode == nullptr) {
    return D3DERR_INVALIDCALL;
  }
  *mode = adapters[adapter].modes[index];
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  log.push_back("GetAdapterDisplayMode(" + std::to_string(adapter) + ")");
  if (adapter >= adapters.size() || mode == nullptr) return D3DERR_INVALIDCALL;
  *mode = adapters[adapter].desktop;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                                        D3DFORMAT backBufferFormat, WINBOOL windowed) {
  // Enumerations are logged as numbers: a windowed HAL query with X8R8G8B8 for both formats on
  // adapter 0 reads "CheckDeviceType(0,1,22,22,1)".
  log.push_back("CheckDeviceType(" + std::to_string(adapter) + "," + std::to_string(type) + "," +
                std::to_string(displayFormat) + "," + std::to_string(backBufferFormat) + "," +
                std::to_string(windowed) + ")");
  const DeviceTypeScript* script = TypeScript(adapter, type);
  if (script == nullptr || !script->available) return D3DERR_NOTAVAILABLE;
  if (windowed) {
    // A window shares the desktop's display mode, so no other display format can be accepted.
    if (displayFormat != adapters[adapter].desktop.Format) return D3DERR_NOTAVAILABLE;
    if (!script->windowedBackBuffers.empty() && script->windowedBackBuffers.count(backBufferFormat) == 0) {
      return D3DERR_NOTAVAILABLE;
    }
    return S_OK;
  }
  // Full screen needs identical formats here, so an A8R8G8B8 back buffer on an X8R8G8B8 display is
  // refused.
  if (displayFormat != backBufferFormat) return D3DERR_NOTAVAILABLE;
  if (!script->displayFormats.empty() && script->displayFormats.count(displayFormat) == 0) return D3DERR_NOTAVAILABLE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage,
                                                          D3DRESOURCETYPE resourceType, D3DFORMAT format) {
  const DeviceTypeScript* script = TypeScript(adapter, type);
  if (script == nullptr || !script->available) return D3DERR_NOTAVAILABLE;
  // Only depth-stencil surfaces are looked up in the script; other usages and resource types
  // succeed once the device type is available.
  if (usage == D3DUSAGE_DEPTHSTENCIL && resourceType == D3DRTYPE_SURFACE) {
    return script->depthFormats.count(format) ? S_OK : D3DERR_NOTAVAILABLE;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D::CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, WINBOOL,
                                                                   D3DMULTISAMPLE_TYPE samples) {
  return samples == D3DMULTISAMPLE_NONE ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT,
                                                               D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) {
  const DeviceTypeScript* script = TypeScript(adapter, type);
  if (script == nullptr || !script->available) return D3DERR_NOTAVAILABLE;
  // Refuses one combination only, while depthMismatch below refuses a depth format with every
  // render target.
  if (script->depthPairsRefused.count(std::make_pair(renderTargetFormat, depthFormat))) return D3DERR_NOTAVAILABLE;
  return script->depthMismatch.count(depthFormat) ? D3DERR_NOTAVAILABLE : S_OK;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  const DeviceTypeScript* script = TypeScript(adapter, type);
  // Does not look at available, so caps can still be read for a type that CheckDeviceType refuses.
  if (script == nullptr || caps == nullptr) return D3DERR_INVALIDCALL;
  *caps = script->caps;
  return S_OK;
}

HMONITOR STDMETHODCALLTYPE FakeDirect3D::GetAdapterMonitor(UINT adapter) {
  return adapter < adapters.size() ? adapters[adapter].monitor : nullptr;
}

HRESULT STDMETHODCALLTYPE FakeDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                                     DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                                                     IDirect3DDevice8** device) {
  CreateDeviceCall call = {adapter, type, focusWindow, behaviorFlags, {}, S_OK, nullptr};
  if (params != nullptr) call.params = *params;
  // Bad arguments are refused before the callback runs, so createResult sees only calls with
  // parameters, a valid adapter index and an output pointer. At that moment the call is not yet in
  // createCalls. The scripted availability plays no part.
  call.result = (params == nullptr || device == nullptr || adapter >= adapters.size()) ? D3DERR_INVALIDCALL
                : createResult                                                        ? createResult(call)
                                                                                      : S_OK;
  if (SUCCEEDED(call.result)) {
    // Each device has its own heap allocation, so pointers to it stay valid as the vector grows.
    devices.push_back(std::make_unique<RecordingDevice>(behaviorFlags));  // pure when the flags ask for it
    RecordingDevice* created = devices.back().get();
    created->direct3d = this;
    created->creationParameters = D3DDEVICE_CREATION_PARAMETERS{adapter, type, focusWindow, behaviorFlags};
    // The back buffer's description follows the parameters, as a real device's does.
    D3DSURFACE_DESC& desc = created->BackBuffer()->desc;
    desc.Format = params->BackBufferFormat;
    // Zero leaves the size to Direct3D, so a fixed 600 x 400 stands in, each side on its own: 0 x
    // 480 becomes 600 x 480. The caller's parameters are not changed.
    desc.Width = params->BackBufferWidth != 0 ? params->BackBufferWidth : 600;
    desc.Height = params->BackBufferHeight != 0 ? params->BackBufferHeight : 400;
    call.device = created;
    *device = created;
  } else if (device != nullptr) {
    *device = nullptr;
  }
  // Added last so that the entry holds the final result and device. Failures are stored too, so
  // after one the indices of createCalls and devices no longer match.
  createCalls.push_back(call);
  return call.result;
}

}  // namespace fake
