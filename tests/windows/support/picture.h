// An RGB picture read back from a device's surface, with a PNG writer for test artefacts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  UINT width = 0;
  UINT height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row

  bool Empty() const { return pixels.empty(); }
  std::uint32_t At(UINT x, UINT y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Writes a PNG (8-bit RGB, stored deflate blocks); false when the file cannot be written.
  bool SavePng(const std::string& path) const;
};

// |a - b| <= tolerance in each of red, green and blue (0x00RRGGBB values, tolerance 0..255).
bool ColorsClose(std::uint32_t a, std::uint32_t b, int tolerance);
