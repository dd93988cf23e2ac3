// The statistics lines of every screen unit: device lines once at start-up, frame lines about once a second.
#include "core/frame_timer.h"
#include "core/stats_lines.h"
#include "shell/saver_app.h"

// Passes since the last rate update and the clock time of that update, shared by all units.
static FrameRateMeter statsMeter = {0, 0.0f};

void SaverApp::BuildDeviceStatsText() {
  for (DWORD i = 0; i < unitCount; ++i) {
    ScreenUnit& unit = units[i];
    const AdapterRecord* adapter = unit.adapterIndex < adapterCount ? adapters[unit.adapterIndex] : nullptr;
    const char* description = adapter != nullptr ? adapter->identifier.Description : "";
    FormatDeviceStatsLine(unit.deviceStatsText, sizeof unit.deviceStatsText, unit.deviceType, unit.behaviorFlags,
                          description);
  }
}

void SaverApp::BuildFrameStatsText() {
  const float now = static_cast<float>(FrameTimer(TIMER_READ_CLOCK));
  if (!CountStatsPass(&statsMeter, now, &framesPerSecond)) return;
  for (DWORD i = 0; i < unitCount; ++i) {
    ScreenUnit& unit = units[i];
    D3DDISPLAYMODE mode = {};
    if (direct3d != nullptr) direct3d->GetAdapterDisplayMode(unit.adapterIndex, &mode);
    // The depth label names the format the device was created with: for a full-screen unit that is its mode's
    // depth format, for the windowed unit the one chosen for its back-buffer format.
    FormatFrameStatsLine(unit.frameStatsText, sizeof unit.frameStatsText, framesPerSecond, mode.Width, mode.Height,
                         mode.Format, useDepthBuffer != FALSE, unit.presentParams.AutoDepthStencilFormat);
  }
}
