// SaverApp's construction, Create and Run, and the base hooks that do nothing.
#include "shell/saver_app.h"

#include <cstring>

// Startup is split in two: Create reads the run mode, opens the windows and sets up Direct3D, then
// Run carries out that mode and frees what Create acquired. Create returns S_OK even when a step
// fails; the failure travels in inErrorState and errorCode, which Run and the saver loop consult.
// Run therefore has to follow Create on the same object. The base hooks succeed without doing
// anything, so a derived scene overrides just those it needs.
SaverApp* saverApp = nullptr;

SaverApp::SaverApp()
    : mode(RunMode::Config),
      mainWindow(nullptr),
      parentWindow(nullptr),
      instance(nullptr),
      previewDelayPending(FALSE),
      mouseMoveCount(0),
      isWindows9x(FALSE),
      passwordModule(nullptr),
      verifyPassword(nullptr),
      checkingPassword(FALSE),
      windowed(FALSE),
      showStats(FALSE),
      inErrorState(FALSE),
      errorCode(S_OK),
      errorText{},
      monitors{},
      monitorCount(0),
      units{},
      unitCount(0),
      adapters{},
      adapterCount(0),
      direct3d(nullptr),
      device(nullptr),
      windowRect{},
      backBufferDesc{},
      displayName{},
      useDepthBuffer(FALSE),
      registryPath{},
      minDepthBits(16),
      minStencilBits(0),
      fullScreenSwapEffect(D3DSWAPEFFECT_DISCARD),
      windowedSwapEffect(D3DSWAPEFFECT_COPY_VSYNC),
      runTime(0.0f),
      elapsedTime(0.0f),
      framesPerSecond(0.0f),
      deviceStatsText{},
      frameStatsText{} {
  std::strcpy(displayName, "Screen Saver");
  // Must be set before a window is created: StaticWindowProc forwards through this pointer, and
  // messages already arrive during creation.
  saverApp = this;
}

SaverApp::~SaverApp() {
  // The test keeps a newer object's registration intact if one has replaced this one.
  if (saverApp == this) saverApp = nullptr;
}

RunMode SaverApp::ReadCommandLine(const char* text) {
  std::uintptr_t handle = 0;
  const RunMode result = ParseCommandLine(text, &handle);
  parentWindow = reinterpret_cast<HWND>(handle);
  return result;
}

HRESULT SaverApp::Create(HINSTANCE moduleInstance) {
  instance = moduleInstance;
  mode = ReadCommandLine(GetCommandLineA());

  // Has to precede OpenSaverWindows, which in full-screen mode creates one window per monitor
  // record.
  CollectMonitors();
  const bool rendering = mode == RunMode::Preview || mode == RunMode::FullScreen || mode == RunMode::Test;
  if (rendering) {
    const HRESULT opened = OpenSaverWindows();
    if (FAILED(opened)) {
      // Setup goes on after this failure, so a later one replaces the code stored here.
      inErrorState = TRUE;
      errorCode = opened;
    }
  }
  // About half a second with the preview window alive before Direct3D is touched.
  if (mode == RunMode::Preview && mainWindow != nullptr) WaitForPreviewDelay();

  direct3d = Direct3DCreate8(220);  // the Direct3D 8.1 SDK version
  if (direct3d == nullptr) {
    inErrorState = TRUE;
    errorCode = SAVER_E_DIRECT3D_UNAVAILABLE;
    return S_OK;
  }

  const HRESULT created = OnDirect3DCreated();
  if (FAILED(created)) {
    inErrorState = TRUE;
    errorCode = created;
    return S_OK;
  }

  const HRESULT enumerated = EnumerateAdapters();
  if (FAILED(enumerated)) {
    inErrorState = TRUE;
    errorCode = enumerated;
    return S_OK;
  }

  // One usable adapter is enough. LoadSettings runs only here, so an override finds the adapters
  // enumerated; with adapterCount 0 the loop falls through to the error.
  for (DWORD i = 0; i < adapterCount; ++i) {
    if (adapters[i] != nullptr && (adapters[i]->hasUsableHal || adapters[i]->hasUsableSoftware)) {
      LoadSettings();
      return S_OK;
    }
  }
  inErrorState = TRUE;
  errorCode = SAVER_E_NO_COMPATIBLE_DEVICE;
  return S_OK;
}

INT SaverApp::Run() {
  switch (mode) {
    case RunMode::Config:
      // Without Direct3D or a usable device the dialog is replaced by the message.
      if (inErrorState) {
        ShowError(errorCode);
      } else {
        RunConfigDialog();
      }
      break;
    case RunMode::Preview:
    case RunMode::FullScreen:
    case RunMode::Test: {
      const HRESULT ran = RunSaver();
      // RunSaver fails only when InitScene does; errors recorded later are displayed inside its
      // loop by ErrorStep.
      if (FAILED(ran)) ShowError(ran);
      break;
    }
    case RunMode::Password:
      // Runs even in the error state, since the password dialog does not use Direct3D.
      RunPasswordChange();
      break;
    default:
      break;
  }

  // Freed only after the mode has finished, because message handling and CheckPassword read these
  // records and create devices through direct3d.
  for (DWORD i = 0; i < adapterCount; ++i) {
    delete adapters[i];
    adapters[i] = nullptr;
  }
  if (direct3d != nullptr) {
    direct3d->Release();
    direct3d = nullptr;
  }
  return 0;
}

INT_PTR SaverApp::RunConfigDialog() { return 0; }
void SaverApp::LoadSettings() {}
void SaverApp::OnUnitSelected(DWORD) {}
HRESULT SaverApp::OnDirect3DCreated() { return S_OK; }
HRESULT SaverApp::AcceptDeviceCaps(D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }
HRESULT SaverApp::AcceptCreatedDevice(IDirect3DDevice8*) { return S_OK; }
HRESULT SaverApp::InitScene() { return S_OK; }
HRESULT SaverApp::CreateDeviceResources() { return S_OK; }
HRESULT SaverApp::RestoreDeviceResources() { return S_OK; }
HRESULT SaverApp::OnFrameStart() { return S_OK; }
HRESULT SaverApp::DrawFrame() { return S_OK; }
HRESULT SaverApp::ReleaseDeviceResources() { return S_OK; }
HRESULT SaverApp::DestroyDeviceResources() { return S_OK; }
HRESULT SaverApp::ShutdownScene() { return S_OK; }
