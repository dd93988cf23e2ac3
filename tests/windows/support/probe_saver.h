// A SaverApp for the shell tests: counts the scene hooks, can watch every message its windows receive, can keep
// input from elsewhere on the shared test display away from the saver, and cleans up its windows, adapter
// records and the quit message a shutdown leaves behind.
#pragma once

#include <functional>

#include "shell/saver_app.h"

class ProbeSaver : public SaverApp {
 public:
  ProbeSaver() { instance = GetModuleHandleA(nullptr); }
  ~ProbeSaver() override { Discard(); }

  HRESULT InitScene() override {
    ++initSceneCalls;
    return initSceneResult;
  }
  HRESULT ShutdownScene() override {
    ++shutdownSceneCalls;
    return S_OK;
  }
  HRESULT CreateDeviceResources() override {
    ++createResourcesCalls;
    return S_OK;
  }
  HRESULT RestoreDeviceResources() override {
    ++restoreResourcesCalls;
    return S_OK;
  }
  HRESULT ReleaseDeviceResources() override {
    ++releaseResourcesCalls;
    return S_OK;
  }
  HRESULT DestroyDeviceResources() override {
    ++destroyResourcesCalls;
    return S_OK;
  }
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (onMessage) onMessage(window, message, wParam, lParam);
    // Other suites share the display: their windows take the activation, and their tools move the pointer or
    // their windows come and go under it (WM_SETCURSOR and WM_MOUSEMOVE). With scriptedInputOnly set, only the
    // input a test posts with kScriptedInput as lParam reaches the saver.
    if (scriptedInputOnly && IsUserInput(message) && lParam != kScriptedInput) {
      return DefWindowProcA(window, message, wParam, lParam);
    }
    return SaverApp::HandleMessage(window, message, wParam, lParam);
  }

  static constexpr LPARAM kScriptedInput = 0x5C000000;
  static bool IsUserInput(UINT message) {
    return message == WM_ACTIVATEAPP || message == WM_KEYDOWN || message == WM_LBUTTONDOWN ||
           message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN || message == WM_MOUSEMOVE ||
           message == WM_SETCURSOR;
  }

  // Destroys the saver's windows without ending it (the mode is set to Config first, so WM_DESTROY does not shut
  // down), frees the adapter records, releases Direct3D and removes a pending quit message.
  void Discard() {
    mode = RunMode::Config;
    onMessage = nullptr;
    for (DWORD i = 0; i < kMaxMonitors; ++i) {
      if (monitors[i].window != nullptr && IsWindow(monitors[i].window)) DestroyWindow(monitors[i].window);
      monitors[i].window = nullptr;
    }
    if (mainWindow != nullptr && IsWindow(mainWindow)) DestroyWindow(mainWindow);
    mainWindow = nullptr;
    for (DWORD i = 0; i < kMaxAdapters; ++i) {
      delete adapters[i];
      adapters[i] = nullptr;
    }
    adapterCount = 0;
    unitCount = 0;
    if (direct3d != nullptr) {
      direct3d->Release();
      direct3d = nullptr;
    }
    DrainQuitMessage();
  }

  // Removes the quit message Shutdown posts; true when there was one.
  static bool DrainQuitMessage() {
    MSG message;
    bool found = false;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        found = true;
      } else {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
    return found;
  }

  bool scriptedInputOnly = false;
  HRESULT initSceneResult = S_OK;
  int initSceneCalls = 0;
  int shutdownSceneCalls = 0;
  int createResourcesCalls = 0;
  int restoreResourcesCalls = 0;
  int releaseResourcesCalls = 0;
  int destroyResourcesCalls = 0;
  std::function<void(HWND, UINT, WPARAM, LPARAM)> onMessage;
};
