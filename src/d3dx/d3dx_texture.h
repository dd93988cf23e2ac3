// Texture creation of the utility layer: textures from DDS files in memory, and cube textures. Windows only.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include "d3dx/d3dx_errors.h"

// What a loaded file held (filled on request).
struct D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  DWORD ImageFileFormat;  // always 4, a DDS file
};

// Creates a texture from a complete DDS file in memory (uncompressed X8R8G8B8, A8R8G8B8 or R8G8B8).
// width, height: D3DX_DEFAULT or 0 for the file's (any other size is D3DERR_INVALIDCALL: no resizing).
// mipLevels: D3DX_DEFAULT or 0 for the full chain to 1 x 1, else that many levels (at most the full chain); levels
// below the top are built with mipFilter. format: D3DFMT_UNKNOWN for the file's own; when the device refuses that
// format for the usage (CheckDeviceFormat), R8G8B8 and A8R8G8B8 fall back to X8R8G8B8 and X8R8G8B8 to A8R8G8B8.
// pool: as asked; D3DPOOL_DEFAULT textures are filled through a system-memory copy. colorKey: 0 for none, else
// texels of that ARGB colour (alpha included) become 0. palette is not used (no palettised formats).
// Errors: D3DXERR_INVALIDDATA / D3DXERR_UNSUPPORTEDFORMAT for the file, D3DERR_INVALIDCALL for arguments, the
// device's codes for creation and locking; *texture is null after any failure.
HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT dataSize,
                                                   UINT width, UINT height, UINT mipLevels, DWORD usage,
                                                   D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                   D3DCOLOR colorKey, D3DXIMAGE_INFO* imageInfo,
                                                   PALETTEENTRY* palette, IDirect3DTexture8** texture);

// Creates a cube texture of size texels per face edge. size D3DX_DEFAULT means 256, mipLevels D3DX_DEFAULT means
// the full chain, format D3DFMT_UNKNOWN means A8R8G8B8. Device codes are returned unchanged.
HRESULT WINAPI D3DXCreateCubeTexture(IDirect3DDevice8* device, UINT size, UINT mipLevels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture8** cubeTexture);
