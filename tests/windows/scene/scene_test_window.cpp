// A window on the test display with Wine's real Direct3D 8 device, whose back buffer the tests read back.
#include "scene_test_window.h"

#include <cstdio>

namespace scene_test {

namespace {

// Opens a visible window with a Direct3D 8 device, copies its back buffer into a Picture and saves
// that as an uncompressed PNG. The DeviceWindow constructor creates window, direct3d and device in
// that order and stops at the first failure, leaving device null and a message in failure. Check
// Ready before ReadBackBuffer, which uses device without testing it. SavePng builds the whole file
// in memory from the checksum and chunk helpers, then writes it in one go.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    // Subtracting the low bit from zero gives all ones or all zeros, so the polynomial is mixed in
    // only when the bit shifted out was 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length field counts the body alone, but the CRC covers type and body, so the two are joined
// before the checksum is taken.
void PutChunk(std::vector<std::uint8_t>& file, const char type[4], const std::vector<std::uint8_t>& body) {
  PutBigEndian(file, static_cast<std::uint32_t>(body.size()));
  std::vector<std::uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  file.insert(file.end(), typed.begin(), typed.end());
  PutBigEndian(file, Crc32(typed.data(), typed.size()));
}

}  // namespace

bool Picture::SavePng(const std::string& path) const {
  std::vector<std::uint8_t> raw;
  for (UINT y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (UINT x = 0; x < width; ++x) {
      const std::uint32_t p = At(x, y);
      raw.insert(raw.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p)});
    }
  }
  // zlib stream of stored blocks, with its Adler-32.
  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  // The Adler-32 runs over the uncompressed bytes, filter bytes included. Reducing at each step
  // keeps both sums below 65521, so b fits the upper half of the final word.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block has a 16-bit length, so 70000 bytes become blocks of 65535 and 4465. The offset
  // == 0 test lets an empty picture still emit one final block.
  for (std::size_t offset = 0; offset < raw.size() || offset == 0;) {
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - offset);
    const bool last = offset + length >= raw.size();
    zlib.push_back(last ? 1 : 0);
    // Deflate wants the length low byte first, followed by its complement, unlike the big-endian
    // PNG fields.
    zlib.insert(zlib.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                             static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
    zlib.insert(zlib.end(), raw.begin() + offset, raw.begin() + offset + length);
    offset += length;
    // With no data offset stays 0 and the loop condition stays true, so this break is what ends
    // the loop.
    if (last) break;
  }
  PutBigEndian(zlib, (b << 16) | a);

  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", zlib);
  PutChunk(file, "IEND", {});
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // fclose comes first in the expression so that the file is closed even after a short write, and
  // a failed flush also counts as failure.
  return std::fclose(out) == 0 && written;
}

DeviceWindow::DeviceWindow(UINT width, UINT height) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "LumiflareSceneTest";
  RegisterClassA(&windowClass);  // a second registration fails harmlessly
  RECT rect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  // Grows the rectangle by the frame so that the client area, not the outer window, is width x
  // height.
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  window = CreateWindowA("LumiflareSceneTest", "scene test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                         rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, windowClass.hInstance,
                         nullptr);
  if (window == nullptr) {
    failure = "CreateWindowA failed";
    return;
  }
  direct3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (direct3d == nullptr) {
    failure = "Direct3DCreate8 failed";
    return;
  }
  D3DDISPLAYMODE desktop{};
  direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop);
  D3DPRESENT_PARAMETERS params{};
  params.Windowed = TRUE;
  // Copying leaves the back buffer's contents intact after Present, and it allows just one back
  // buffer.
  params.SwapEffect = D3DSWAPEFFECT_COPY;
  params.BackBufferWidth = width;
  params.BackBufferHeight = height;
  params.BackBufferFormat = desktop.Format;
  params.BackBufferCount = 1;
  params.hDeviceWindow = window;
  params.EnableAutoDepthStencil = TRUE;
  params.AutoDepthStencilFormat = D3DFMT_D16;
  params.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  const HRESULT created = direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device);
  if (FAILED(created)) {
    // Ready looks only at this pointer.
    device = nullptr;
    char text[64];
    std::snprintf(text, sizeof text, "CreateDevice failed: 0x%08lx", static_cast<unsigned long>(created));
    failure = text;
    return;
  }
  IDirect3DSurface8* backBuffer = nullptr;
  if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
    backBuffer->GetDesc(&backBufferDesc);
    backBuffer->Release();
  }
}

// Undoes the constructor in reverse; the null checks cover a constructor that stopped early.
DeviceWindow::~DeviceWindow() {
  if (device != nullptr) device->Release();
  if (direct3d != nullptr) direct3d->Release();
  if (window != nullptr) DestroyWindow(window);
}

Picture DeviceWindow::ReadBackBuffer() const {
  Picture picture;
  IDirect3DSurface8* backBuffer = nullptr;
  if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) return picture;
  D3DSURFACE_DESC desc{};
  backBuffer->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    picture.width = desc.Width;
    picture.height = desc.Height;
    picture.pixels.resize(static_cast<std::size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
      // Pitch is the distance between rows in bytes and can exceed the visible width.
      const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
      for (UINT x = 0; x < desc.Width; ++x) {
        std::uint32_t pixel = 0;
        if (desc.Format == D3DFMT_R5G6B5) {
          const std::uint16_t p = reinterpret_cast<const std::uint16_t*>(row)[x];
          // Scales each channel to the full 0 to 255 range: 0x8410 holds 16, 32 and 16, which
          // become 131, 129 and 131.
          pixel = (((p >> 11) & 31u) * 255 / 31) << 16 | (((p >> 5) & 63u) * 255 / 63) << 8 | ((p & 31u) * 255 / 31);
        } else {
          // Any other format is read as 32 bits per pixel; clearing the top byte keeps alpha or
          // padding out of comparisons.
          pixel = reinterpret_cast<const std::uint32_t*>(row)[x] & 0x00FFFFFFu;
        }
        picture.pixels[static_cast<std::size_t>(y) * desc.Width + x] = pixel;
      }
    }
    backBuffer->UnlockRect();
  }
  backBuffer->Release();
  return picture;
}

}  // namespace scene_test
