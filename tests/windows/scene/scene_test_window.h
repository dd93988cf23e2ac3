// A window on the test display with Wine's real Direct3D 8 device, whose back buffer the tests read back.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <cstdint>
#include <string>
#include <vector>

namespace scene_test {

// An RGB picture read back from a back buffer, row by row.
struct Picture {
  UINT width = 0;
  UINT height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB

  std::uint32_t At(UINT x, UINT y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Writes a PNG (8-bit RGB, stored deflate blocks); false when the file cannot be written.
  bool SavePng(const std::string& path) const;
};

class DeviceWindow {
 public:
  // A visible windowed device of width x height with a lockable back buffer and a 16-bit depth buffer.
  DeviceWindow(UINT width, UINT height);
  ~DeviceWindow();
  DeviceWindow(const DeviceWindow&) = delete;
  DeviceWindow& operator=(const DeviceWindow&) = delete;

  bool Ready() const { return device != nullptr; }
  Picture ReadBackBuffer() const;

  HWND window = nullptr;
  IDirect3D8* direct3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  D3DSURFACE_DESC backBufferDesc{};
  std::string failure;  // what went wrong when not Ready
};

}  // namespace scene_test
