// The application framework: run mode, windows, monitors, devices, error state and the scene's virtual hooks.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include "base/result_codes.h"
#include "device/adapter_record.h"
#include "device/screen_unit.h"
#include "shell/command_line.h"
#include "shell/monitor_record.h"

constexpr unsigned kDisplayNameLength = 200;
constexpr unsigned kRegistryPathLength = 200;
constexpr unsigned kErrorTextLength = 400;

// The password verification entry of "PASSWORD.CPL": shows the dialog, non-zero when the password was right.
typedef BOOL(WINAPI* VerifyPasswordFunction)(HWND owner);

class SaverApp {
 public:
  SaverApp();

  // Virtual operations, in the order of the table of virtual operations.
  virtual HRESULT Create(HINSTANCE moduleInstance);
  virtual INT Run();
  virtual INT_PTR RunConfigDialog();
  virtual void LoadSettings();
  virtual void PaintWindow(HWND window, HDC dc);
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void BuildDeviceStatsText();
  virtual void BuildFrameStatsText();
  virtual BOOL GetErrorText(HRESULT code, char* buffer, DWORD size);
  virtual void OnUnitSelected(DWORD unitIndex);
  virtual HRESULT OnDirect3DCreated();
  virtual HRESULT AcceptDeviceCaps(D3DCAPS8* caps, DWORD behaviorFlags, D3DFORMAT format);
  virtual HRESULT AcceptCreatedDevice(IDirect3DDevice8* newDevice);
  virtual HRESULT InitScene();
  virtual HRESULT CreateDeviceResources();
  virtual HRESULT RestoreDeviceResources();
  virtual HRESULT OnFrameStart();
  virtual HRESULT DrawFrame();
  virtual HRESULT ReleaseDeviceResources();
  virtual HRESULT DestroyDeviceResources();
  virtual HRESULT ShutdownScene();
  virtual ~SaverApp();

  SaverApp(const SaverApp&) = delete;
  SaverApp& operator=(const SaverApp&) = delete;

  // Command line (src/shell/saver_app_win.cpp).
  RunMode ReadCommandLine(const char* text);

  // Saver loop and shutdown (src/shell).
  HRESULT RunSaver();
  void Shutdown();
  void RequestExit();

  // Saver windows and input (src/shell).
  HRESULT OpenSaverWindows();
  void WaitForPreviewDelay();
  static LRESULT CALLBACK StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL IsPresentWindow(HWND window) const;  // a screen unit's device presents into this window

  // Monitor table (src/shell). The monitor queries with their single-monitor fallbacks are in
  // shell/monitor_queries.h (MultiMonitor::EnumDisplayDevicesA, MonitorFromRect, MonitorFromWindow,
  // GetMonitorInfoA).
  void CollectMonitors();
  BOOL FindWindowedAdapter(DWORD* adapterIndex);  // *adapterIndex = (DWORD)-1 when there is none

  // Password (src/shell).
  void PreparePassword();
  BOOL CheckPassword();  // TRUE when the user passed; on FALSE the devices have been re-created
  void RunPasswordChange();

  // Adapter, device and mode enumeration (src/device).
  HRESULT EnumerateAdapters();
  HRESULT ChooseBehavior(D3DCAPS8* caps, D3DFORMAT format, DWORD* behaviorFlags);
  HRESULT ChooseDepthFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT format, D3DFORMAT* depthFormat);

  // Device selection and 3D environment (src/device).
  HRESULT InitEnvironment();
  HRESULT CreateFullScreenDevice(ScreenUnit* unit);
  BOOL ChooseFallbackMode(DeviceRecord* deviceInfo);
  HRESULT CreateWindowedDevice(ScreenUnit* unit);
  HRESULT TryWindowedFormat(DWORD adapterIndex, D3DFORMAT format, DWORD* behaviorFlags, D3DFORMAT* depthFormat);
  void SelectUnit(DWORD unitIndex);

  // Screen settings persistence (src/device).
  void WriteScreenRecord(const ScreenUnit* unit, const AdapterRecord* adapter);

  // Error reporting (src/device).
  HRESULT ShowError(HRESULT code);
  void ErrorStep();

  // Render pass and teardown (src/device).
  HRESULT RenderStep();
  void CleanupEnvironment();
  // Releases every unit's scene resources and device (the hooks run on each unit in turn) and clears `device`;
  // the units keep their records, so that the devices can be created again from them.
  void ReleaseUnitDevices();

  // Fields, in order, with the constructor's defaults.
  RunMode mode;
  HWND mainWindow;
  HWND parentWindow;
  HINSTANCE instance;
  BOOL previewDelayPending;
  std::uint32_t mouseMoveCount;  // counted by the mouse rule (core/saver_input.h)
  BOOL isWindows9x;
  HMODULE passwordModule;
  VerifyPasswordFunction verifyPassword;
  BOOL checkingPassword;
  BOOL windowed;
  BOOL showStats;
  BOOL inErrorState;
  HRESULT errorCode;
  char errorText[kErrorTextLength];
  MonitorRecord monitors[kMaxMonitors];
  DWORD monitorCount;
  ScreenUnit units[kMaxScreenUnits];
  DWORD unitCount;
  AdapterRecord* adapters[kMaxAdapters];
  DWORD adapterCount;
  IDirect3D8* direct3d;
  IDirect3DDevice8* device;
  RECT windowRect;
  D3DSURFACE_DESC backBufferDesc;
  char displayName[kDisplayNameLength];
  BOOL useDepthBuffer;
  char registryPath[kRegistryPathLength];
  DWORD minDepthBits;
  DWORD minStencilBits;
  DWORD fullScreenSwapEffect;
  DWORD windowedSwapEffect;
  FLOAT runTime;
  FLOAT elapsedTime;
  FLOAT framesPerSecond;
  char deviceStatsText[kDeviceStatsLength];
  char frameStatsText[kFrameStatsLength];
};

// The one application object of the process, set by the constructor; the window class's procedure reaches
// HandleMessage through it.
extern SaverApp* saverApp;
