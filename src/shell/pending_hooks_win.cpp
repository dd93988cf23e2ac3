// Base behaviours of hooks whose Parts are still being built; each moves to its own file when built.
#include "shell/saver_app.h"

// Adapter of the windowed device: src/shell (monitor table) replaces this. The first monitor whose adapter has a
// usable HAL device, else the last one with a usable SW device.
BOOL SaverApp::FindWindowedAdapter(DWORD* adapterIndex) {
  INT result = -1;
  for (DWORD m = 0; m < monitorCount; ++m) {
    const INT a = monitors[m].adapterIndex;
    if (a < 0 || static_cast<DWORD>(a) >= adapterCount || adapters[a] == nullptr) continue;
    if (adapters[a]->hasUsableHal) {
      result = a;
      break;
    }
    if (adapters[a]->hasUsableSoftware) result = a;
  }
  if (result < 0) return FALSE;
  *adapterIndex = static_cast<DWORD>(result);
  return TRUE;
}
