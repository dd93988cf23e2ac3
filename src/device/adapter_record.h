// What one Direct3D adapter offers: its identity, desktop mode and usable device types with their modes.
#pragma once

#include <windows.h>
#include <d3d8.h>

constexpr unsigned kMaxAdapters = 9;
constexpr unsigned kMaxDevicesPerAdapter = 3;
constexpr unsigned kMaxModesPerDevice = 150;

struct ModeRecord {
  DWORD width;
  DWORD height;
  D3DFORMAT format;  // display format, also the back-buffer format
  DWORD behaviorFlags;  // D3DCREATE_ flags for CreateDevice in this format
  D3DFORMAT depthStencilFormat;  // D3DFMT_UNKNOWN when useDepthBuffer is off
};

struct DeviceRecord {
  D3DDEVTYPE deviceType;  // D3DDEVTYPE_HAL or D3DDEVTYPE_SW
  D3DCAPS8 caps;
  BOOL canRenderWindowed;
  DWORD modeCount;
  ModeRecord modes[kMaxModesPerDevice];
  DWORD currentMode;
};

struct AdapterRecord {
  INT monitorIndex;  // index into SaverApp::monitors, -1 if none
  D3DADAPTER_IDENTIFIER8 identifier;
  D3DDISPLAYMODE desktopMode;
  DWORD deviceCount;
  DeviceRecord devices[kMaxDevicesPerAdapter];  // HAL first, then SW
  BOOL hasUsableHal;
  BOOL hasUsableSoftware;
  DWORD currentDevice;  // device chosen for a windowed unit
  HWND window;          // the window this adapter's device presents into
};
