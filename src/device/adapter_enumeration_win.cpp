// What every Direct3D adapter offers: identity, desktop mode, monitor, and per device type the usable modes with
// their vertex-processing flags and depth formats.
#include <cstring>
#include <new>

#include "core/device_codes.h"
#include "device/behavior_choice.h"
#include "device/depth_format_choice.h"
#include "device/mode_choice.h"
#include "device/mode_keys_win.h"
#include "device/mode_list.h"
#include "shell/saver_app.h"

namespace {
// Records what each Direct3D adapter can do. EnumerateAdapters links an adapter to its monitor
// record and collects one candidate mode list, which EnumerateDeviceType filters for HAL and then
// for SW. Formats are checked once each, and every mode takes over its format's result.
// ChooseBehavior and ChooseDepthFormat lead into portable table walks: each packs its arguments
// into a query struct on the stack and passes it as the context pointer that its callback casts
// back. The monitor records must be filled before EnumerateAdapters runs.
struct BehaviorQuery {
  SaverApp* app;
  D3DCAPS8* caps;
  D3DFORMAT format;
};

bool AcceptBehavior(void* context, std::uint32_t behaviorFlags) {
  BehaviorQuery* query = static_cast<BehaviorQuery*>(context);
  return SUCCEEDED(query->app->AcceptDeviceCaps(query->caps, behaviorFlags, query->format));
}

struct DepthQuery {
  IDirect3D8* direct3d;
  UINT adapter;
  D3DDEVTYPE deviceType;
  D3DFORMAT format;
};

// The display format is passed as both adapter format and render-target format, because the back
// buffer uses it too. A depth format must be available as a depth surface and also match that
// target.
bool DepthFormatWorks(void* context, std::int32_t depthFormat) {
  const DepthQuery* query = static_cast<const DepthQuery*>(context);
  const D3DFORMAT depth = static_cast<D3DFORMAT>(depthFormat);
  return SUCCEEDED(query->direct3d->CheckDeviceFormat(query->adapter, query->deviceType, query->format,
                                                      D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth)) &&
         SUCCEEDED(query->direct3d->CheckDepthStencilMatch(query->adapter, query->deviceType, query->format,
                                                           query->format, depth));
}

// What one format of the format list gives a device type.
struct FormatUse {
  // The other two fields count only when this is true: behaviorFlags may already be set when the
  // depth check refuses the format.
  bool usable;
  DWORD behaviorFlags;
  D3DFORMAT depthFormat;
};

// The candidate modes the adapter reports at 640 x 400 or more, without refresh duplicates, in mode order.
void CollectCandidateModes(IDirect3D8* direct3d, UINT adapter, D3DFORMAT desktopFormat, CandidateModeList* list) {
  StartCandidateList(list, desktopFormat);
  const UINT modeCount = direct3d->GetAdapterModeCount(adapter);
  for (UINT i = 0; i < modeCount; ++i) {
    D3DDISPLAYMODE mode = {};
    if (FAILED(direct3d->EnumAdapterModes(adapter, i, &mode))) continue;
    AddCandidateMode(list, mode.Width, mode.Height, mode.Format);
  }
  SortCandidateModes(list);
}
}  // namespace

HRESULT SaverApp::ChooseBehavior(D3DCAPS8* caps, D3DFORMAT format, DWORD* behaviorFlags) {
  BehaviorQuery query = {this, caps, format};
  std::uint32_t flags = 0;
  // When every flag set is refused, *behaviorFlags keeps its old value.
  if (!ChooseBehaviorFrom(caps->DevCaps, AcceptBehavior, &query, &flags)) return E_FAIL;
  *behaviorFlags = flags;
  return S_OK;
}

HRESULT SaverApp::ChooseDepthFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT format, D3DFORMAT* depthFormat) {
  DepthQuery query = {direct3d, adapter, deviceType, format};
  const std::int32_t chosen = ChooseDepthFormatFrom(minDepthBits, minStencilBits, DepthFormatWorks, &query);
  if (chosen == kFormatUnknown) return E_FAIL;
  *depthFormat = static_cast<D3DFORMAT>(chosen);
  return S_OK;
}

// Fills the device record at adapter->deviceCount for one device type; keeps it when it has a usable mode.
static void EnumerateDeviceType(SaverApp* app, UINT a, AdapterRecord* adapter, D3DDEVTYPE type,
                                const CandidateModeList& list) {
  // Written in place before it is known whether the type is kept. If HAL is dropped, SW fills
  // index 0; otherwise SW fills index 1.
  DeviceRecord* deviceInfo = &adapter->devices[adapter->deviceCount];
  deviceInfo->deviceType = type;
  app->direct3d->GetDeviceCaps(a, type, &deviceInfo->caps);
  deviceInfo->modeCount = 0;
  deviceInfo->currentMode = 0;
  deviceInfo->canRenderWindowed = FALSE;

  // Zeroed, so a format that leaves the loop below early stays unusable.
  FormatUse uses[kMaxCandidateFormats] = {};
  for (unsigned k = 0; k < list.formatCount; ++k) {
    const D3DFORMAT format = static_cast<D3DFORMAT>(list.formats[k]);
    FormatUse& use = uses[k];
    if (FAILED(app->direct3d->CheckDeviceType(a, type, format, format, FALSE))) continue;
    if (FAILED(app->ChooseBehavior(&deviceInfo->caps, format, &use.behaviorFlags))) continue;
    use.depthFormat = D3DFMT_UNKNOWN;
    if (app->useDepthBuffer && FAILED(app->ChooseDepthFormat(a, type, format, &use.depthFormat))) continue;
    use.usable = true;
  }

  // The list is already sorted, so when the record is full it is the modes latest in that order
  // that are left out.
  for (unsigned c = 0; c < list.modeCount && deviceInfo->modeCount < kMaxModesPerDevice; ++c) {
    const ModeKey& candidate = list.modes[c];
    // The position in list.formats is also the index into uses: a mode in the second listed format
    // stops at k = 1 and reads uses[1]. Reaching formatCount means the format is not listed.
    unsigned k = 0;
    while (k < list.formatCount && list.formats[k] != candidate.format) ++k;
    if (k == list.formatCount || !uses[k].usable) continue;
    ModeRecord& mode = deviceInfo->modes[deviceInfo->modeCount++];
    mode.width = candidate.width;
    mode.height = candidate.height;
    mode.format = static_cast<D3DFORMAT>(candidate.format);
    mode.behaviorFlags = uses[k].behaviorFlags;
    mode.depthStencilFormat = uses[k].depthFormat;
  }

  ModeKey keys[kMaxModesPerDevice];
  // Must follow the loop above, since the keys are taken from the modes just stored.
  deviceInfo->currentMode = ChooseDefaultMode(keys, CopyModeKeys(deviceInfo, keys));
  // Windowed use needs the first listed format to be usable as well as the caps bit.
  deviceInfo->canRenderWindowed = uses[0].usable && (deviceInfo->caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) != 0;

  if (deviceInfo->modeCount == 0) return;  // dropped: the next type reuses this place
  ++adapter->deviceCount;
  if (type == D3DDEVTYPE_HAL) adapter->hasUsableHal = TRUE;
  if (type == D3DDEVTYPE_SW) adapter->hasUsableSoftware = TRUE;
}

HRESULT SaverApp::EnumerateAdapters() {
  // Adapters beyond the 9 records are ignored; their monitors get no device.
  for (UINT a = 0; a < direct3d->GetAdapterCount() && adapterCount < kMaxAdapters; ++a) {
    if (adapters[adapterCount] == nullptr) {
      adapters[adapterCount] = new (std::nothrow) AdapterRecord();
      if (adapters[adapterCount] == nullptr) return E_OUTOFMEMORY;
    } else {
      // A repeated enumeration reuses the allocation. Clearing it matters for hasUsableHal and
      // hasUsableSoftware, which EnumerateDeviceType sets to TRUE but does not reset.
      std::memset(adapters[adapterCount], 0, sizeof(AdapterRecord));
    }
    AdapterRecord* adapter = adapters[adapterCount];
    direct3d->GetAdapterIdentifier(a, D3DENUM_NO_WHQL_LEVEL, &adapter->identifier);
    direct3d->GetAdapterDisplayMode(a, &adapter->desktopMode);
    adapter->deviceCount = 0;
    adapter->currentDevice = 0;
    adapter->monitorIndex = -1;

    HMONITOR monitor = direct3d->GetAdapterMonitor(a);
    if (monitor != nullptr) {
      for (DWORD m = 0; m < monitorCount; ++m) {
        if (monitors[m].monitor == monitor) {
          adapter->monitorIndex = static_cast<INT>(m);
          // The link goes both ways; CreateFullScreenUnits uses this value as an index into
          // adapters.
          monitors[m].adapterIndex = static_cast<INT>(a);
          break;
        }
      }
    }

    CandidateModeList list;
    CollectCandidateModes(direct3d, a, adapter->desktopMode.Format, &list);
    EnumerateDeviceType(this, a, adapter, D3DDEVTYPE_HAL, list);
    EnumerateDeviceType(this, a, adapter, D3DDEVTYPE_SW, list);
    // Counted even when no device type was kept, so that a and adapterCount advance together;
    // users of the record check deviceCount.
    ++adapterCount;
  }
  return S_OK;
}
