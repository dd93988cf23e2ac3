// The Direct3D 8 numbers the portable device rules work with: display and depth formats, creation and caps bits.
#pragma once

#include <cstdint>

// D3DFORMAT codes (the values of the platform's enumeration).
constexpr std::int32_t kFormatUnknown = 0;
constexpr std::int32_t kFormatR8G8B8 = 20;
constexpr std::int32_t kFormatA8R8G8B8 = 21;
constexpr std::int32_t kFormatX8R8G8B8 = 22;
constexpr std::int32_t kFormatR5G6B5 = 23;
constexpr std::int32_t kFormatX1R5G5B5 = 24;
constexpr std::int32_t kFormatA1R5G5B5 = 25;
constexpr std::int32_t kFormatA4R4G4B4 = 26;
constexpr std::int32_t kFormatX4R4G4B4 = 30;
constexpr std::int32_t kFormatD32 = 71;
constexpr std::int32_t kFormatD15S1 = 73;
constexpr std::int32_t kFormatD24S8 = 75;
constexpr std::int32_t kFormatD24X8 = 77;
constexpr std::int32_t kFormatD24X4S4 = 79;
constexpr std::int32_t kFormatD16 = 80;

// D3DCREATE_ vertex-processing flags.
constexpr std::uint32_t kCreateSoftwareVertexProcessing = 0x20;
constexpr std::uint32_t kCreateHardwareVertexProcessing = 0x40;
constexpr std::uint32_t kCreateMixedVertexProcessing = 0x80;
constexpr std::uint32_t kCreatePureDevice = 0x10;

// D3DCAPS8::DevCaps bits that decide the vertex processing.
constexpr std::uint32_t kDevCapsHwTransformAndLight = 0x10000;
constexpr std::uint32_t kDevCapsPureDevice = 0x100000;

// D3DCAPS8::Caps2 bit of a device that can render into a window on the current desktop.
constexpr std::uint32_t kCaps2CanRenderWindowed = 0x80000;

// D3DDEVTYPE codes.
constexpr std::int32_t kDeviceTypeHal = 1;
constexpr std::int32_t kDeviceTypeSoftware = 3;

inline bool IsFormat32Bit(std::int32_t format) {
  return format == kFormatX8R8G8B8 || format == kFormatA8R8G8B8;
}
