// A SaverApp over the scripted fake Direct3D object whose hooks log what they were called on, and the fixture that
// gives it monitors and tears it down.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/saver_app.h"
#include "support/fake_direct3d.h"

// Fake monitor handles: not real monitors, so GetMonitorInfoA leaves the given rectangles alone.
inline HMONITOR FakeMonitor(int n) { return reinterpret_cast<HMONITOR>(static_cast<ULONG_PTR>(0x7A000 + n)); }

class DeviceTestApp : public SaverApp {
 public:
  explicit DeviceTestApp(fake::FakeDirect3D* d3d) : fakeDirect3D(d3d) {}

  // "Restore#1": the hook and the index (in creation order) of the fake device selected when it ran.
  std::vector<std::string> hooks;
  std::set<D3DFORMAT> refusedFormats;  // AcceptDeviceCaps refuses every flag set in these
  std::set<DWORD> refusedBehaviors;    // and these flag sets in every format
  HRESULT acceptCreatedResult = S_OK;
  HRESULT createResourcesResult = S_OK;
  HRESULT restoreResult = S_OK;
  int restoreFailuresLeft = 0;  // the next n restores fail with E_FAIL
  std::vector<int> presentsBeforeDraw;  // Present calls on all devices so far, at every DrawFrame

  std::string DeviceTag() const {
    for (std::size_t i = 0; i < fakeDirect3D->devices.size(); ++i) {
      if (fakeDirect3D->devices[i].get() == device) return "#" + std::to_string(i);
    }
    return device == nullptr ? "#none" : "#unknown";
  }
  int CountHook(const std::string& entry) const {
    int count = 0;
    for (const std::string& hook : hooks) count += hook == entry ? 1 : 0;
    return count;
  }

  HRESULT AcceptDeviceCaps(D3DCAPS8*, DWORD behaviorFlags, D3DFORMAT format) override {
    return refusedFormats.count(format) || refusedBehaviors.count(behaviorFlags) ? E_FAIL : S_OK;
  }
  HRESULT AcceptCreatedDevice(IDirect3DDevice8*) override { return acceptCreatedResult; }
  HRESULT CreateDeviceResources() override {
    hooks.push_back("Create" + DeviceTag());
    return createResourcesResult;
  }
  HRESULT RestoreDeviceResources() override {
    hooks.push_back("Restore" + DeviceTag());
    if (restoreFailuresLeft > 0) {
      --restoreFailuresLeft;
      return E_FAIL;
    }
    return restoreResult;
  }
  HRESULT ReleaseDeviceResources() override {
    hooks.push_back("Release" + DeviceTag());
    return S_OK;
  }
  HRESULT DestroyDeviceResources() override {
    hooks.push_back("Destroy" + DeviceTag());
    return S_OK;
  }
  HRESULT DrawFrame() override {
    hooks.push_back("Draw" + DeviceTag());
    int presents = 0;
    for (const auto& created : fakeDirect3D->devices) presents += created->CountOf("Present");
    presentsBeforeDraw.push_back(presents);
    return S_OK;
  }
  HRESULT OnFrameStart() override {
    hooks.push_back("FrameStart");
    return S_OK;
  }

  fake::FakeDirect3D* fakeDirect3D;
};

class DeviceTest : public ::testing::Test {
 protected:
  DeviceTest() : app(&d3d) {
    app.direct3d = &d3d;  // the fake's first reference is the app's
    app.useDepthBuffer = TRUE;
  }
  ~DeviceTest() override {
    app.CleanupEnvironment();
    for (DWORD i = 0; i < app.adapterCount; ++i) {
      delete app.adapters[i];
      app.adapters[i] = nullptr;
    }
    for (const auto& device : d3d.devices) {
      EXPECT_EQ(device->RefCount(), 0u) << "a device was not released";
      EXPECT_TRUE(device->Misuses().empty());
    }
    EXPECT_EQ(d3d.refs, 0) << "the Direct3D object was not released";
  }

  // A monitor record at the given desktop rectangle with a fake handle and an optional window.
  void AddMonitor(int n, RECT rect, HWND window = nullptr) {
    MonitorRecord& monitor = app.monitors[app.monitorCount++];
    monitor = MonitorRecord{};
    monitor.monitor = FakeMonitor(n);
    monitor.screenRect = rect;
    monitor.adapterIndex = -1;
    monitor.window = window;
  }

  // Enumerates and runs InitEnvironment in the given mode.
  void StartEnvironment(RunMode mode) {
    app.mode = mode;
    ASSERT_EQ(app.EnumerateAdapters(), S_OK);
    ASSERT_EQ(app.InitEnvironment(), S_OK);
  }

  fake::FakeDirect3D d3d;
  DeviceTestApp app;
};
