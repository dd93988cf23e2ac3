// The monitor table: one record per display device the system reports, and the adapter of the one-window modes.
#include <cstring>

#include "shell/monitor_queries.h"
#include "shell/monitor_rules.h"
#include "shell/saver_app.h"

namespace {

// DISPLAY_DEVICEA with every field, and DEVMODEA up to its display frequency field (the size every system
// version accepts).
constexpr DWORD kDisplayDeviceSize = 424;
constexpr WORD kDisplayModeSize = 148;

// Reads the current mode of a display device into a zeroed record. The primary device is read once more as
// "the current display" (a null name) when its name is refused: systems without the multi-monitor functions
// name the one display "DISPLAY", which their mode query does not accept. Any other unreadable device keeps the
// zeroed mode, which gives it an empty rectangle and so no monitor handle.
void ReadCurrentMode(const DISPLAY_DEVICEA& displayDevice, DEVMODEA* mode) {
  std::memset(mode, 0, sizeof(*mode));
  mode->dmSize = kDisplayModeSize;
  mode->dmDriverExtra = 0;
  if (EnumDisplaySettingsA(displayDevice.DeviceName, ENUM_CURRENT_SETTINGS, mode)) return;
  if ((displayDevice.StateFlags & kDisplayPrimaryDevice) == 0) return;
  std::memset(mode, 0, sizeof(*mode));
  mode->dmSize = kDisplayModeSize;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, mode)) {
    std::memset(mode, 0, sizeof(*mode));
  }
}

}  // namespace

void SaverApp::CollectMonitors() {
  for (DWORD deviceIndex = 0; monitorCount < kMaxMonitors; ++deviceIndex) {
    DISPLAY_DEVICEA displayDevice;
    std::memset(&displayDevice, 0, sizeof(displayDevice));
    displayDevice.cb = kDisplayDeviceSize;
    if (!MultiMonitor::EnumDisplayDevicesA(nullptr, deviceIndex, &displayDevice, 0)) break;
    if (IsMirroringDisplay(displayDevice.StateFlags)) continue;

    MonitorRecord& record = monitors[monitorCount];
    std::memset(&record, 0, sizeof(record));
    record.adapterIndex = -1;
    if (IsAttachedDisplay(displayDevice.StateFlags)) {
      DEVMODEA mode;
      ReadCurrentMode(displayDevice, &mode);
      const ScreenRectangle placed = PlaceDisplay(displayDevice.StateFlags, mode.dmPosition.x, mode.dmPosition.y,
                                                  mode.dmPelsWidth, mode.dmPelsHeight);
      record.screenRect = RECT{placed.left, placed.top, placed.right, placed.bottom};
      record.monitor = MultiMonitor::MonitorFromRect(&record.screenRect, MONITOR_DEFAULTTONULL);
    }
    ++monitorCount;
  }
}

BOOL SaverApp::FindWindowedAdapter(DWORD* adapterIndex) {
  INT result = -1;
  for (DWORD i = 0; i < monitorCount; ++i) {
    const INT candidate = monitors[i].adapterIndex;
    if (candidate < 0 || static_cast<DWORD>(candidate) >= adapterCount || adapters[candidate] == nullptr) continue;
    const AdapterRecord& adapter = *adapters[candidate];
    if (adapter.hasUsableHal) {
      result = candidate;
      break;
    }
    // A software device is taken for now; a later monitor's software device replaces it, a hardware one wins.
    if (adapter.hasUsableSoftware) result = candidate;
  }
  *adapterIndex = static_cast<DWORD>(result);
  return result != -1;
}
