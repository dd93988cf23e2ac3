// One screen unit: a Direct3D device with its presentation parameters and statistics lines.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include "core/stats_lines.h"

constexpr unsigned kMaxScreenUnits = 9;

struct ScreenUnit {
  DWORD adapterIndex;
  INT monitorIndex;
  D3DDEVTYPE deviceType;
  DWORD behaviorFlags;
  IDirect3DDevice8* device;  // owned; null when not created
  D3DPRESENT_PARAMETERS presentParams;
  BOOL resourcesCreated;
  BOOL resourcesRestored;
  char deviceStatsText[kDeviceStatsLength];
  char frameStatsText[kFrameStatsLength];
};
