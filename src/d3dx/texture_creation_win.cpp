// Textures from DDS files in memory (with format fallback and the full mip chain), and cube textures.
#include <memory>
#include <new>
#include <utility>

#include "d3dx/com_object_win.h"
#include "d3dx/d3dx_texture.h"
#include "d3dx/dds_parser.h"
#include "d3dx/texel_image.h"

// Loading parses the file, settles on a format the device accepts, decodes the texels to ARGB
// words and writes each mip level from the one before. A default-pool texture is filled through a
// system-memory twin, the others directly. Formats are cast freely between the parser's and the
// device's enumerations, which holds only while their numbers agree. Cube textures are created
// empty, with defaults filled in first.
static_assert(static_cast<D3DFORMAT>(DDS_FORMAT_R8G8B8) == D3DFMT_R8G8B8 &&
                  static_cast<D3DFORMAT>(DDS_FORMAT_A8R8G8B8) == D3DFMT_A8R8G8B8 &&
                  static_cast<D3DFORMAT>(DDS_FORMAT_X8R8G8B8) == D3DFMT_X8R8G8B8,
              "the parser numbers its formats as the device does");

namespace {

constexpr DWORD kDdsImageFileFormat = 4;
constexpr UINT kDefaultCubeEdge = 256;

// These are the formats EncodeTexelRow can write; another one would be locked and filled with the
// wrong layout.
bool IsLoadableFormat(D3DFORMAT format) {
  return format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

// The format tried when the device refuses one (Wine refuses R8G8B8 textures altogether).
D3DFORMAT FallbackFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
      return D3DFMT_X8R8G8B8;
    case D3DFMT_X8R8G8B8:
      return D3DFMT_A8R8G8B8;
    default:
      return D3DFMT_UNKNOWN;
  }
}

// Whether the device's adapter offers the format for textures of that usage in the current display format. When
// the device cannot be asked, the answer is yes and creation decides.
bool DeviceTakesTextureFormat(IDirect3DDevice8* device, DWORD usage, D3DFORMAT format) {
  IDirect3D8* direct3d = nullptr;
  // A successful GetDirect3D adds a reference, which is released before returning.
  if (FAILED(device->GetDirect3D(&direct3d)) || direct3d == nullptr) return true;
  D3DDEVICE_CREATION_PARAMETERS creation;
  D3DDISPLAYMODE mode;
  bool takes = true;
  // If either query fails, the answer stays true and the format is not checked.
  if (SUCCEEDED(device->GetCreationParameters(&creation)) && SUCCEEDED(device->GetDisplayMode(&mode)))
    takes = SUCCEEDED(direct3d->CheckDeviceFormat(creation.AdapterOrdinal, creation.DeviceType, mode.Format, usage,
                                                  D3DRTYPE_TEXTURE, format));
  direct3d->Release();
  return takes;
}

// Writes `levels` levels into the texture, starting from the top level's texels (which the reduction overwrites).
HRESULT FillLevels(IDirect3DTexture8* texture, UINT levels, D3DFORMAT format, std::uint32_t* texels,
                   std::uint32_t* scratch, std::uint32_t width, std::uint32_t height, bool pointFilter) {
  for (UINT level = 0; level < levels; ++level) {
    if (level > 0) {
      ReduceTexels(texels, width, height, pointFilter, scratch);
      // The size changes only after the reduction, which needs the source level's edges; the
      // encoding below needs the new ones.
      width = NextMipEdge(width);
      height = NextMipEdge(height);
      std::swap(texels, scratch);
    }
    D3DLOCKED_RECT locked;
    const HRESULT lockResult = texture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(lockResult)) return lockResult;
    auto* rows = static_cast<std::uint8_t*>(locked.pBits);
    // Rows are placed by the locked pitch, which may exceed the bytes of one row.
    for (std::uint32_t y = 0; y < height; ++y)
      EncodeTexelRow(texels + static_cast<std::size_t>(y) * width, width, static_cast<DdsPixelFormat>(format),
                     rows + static_cast<std::ptrdiff_t>(y) * locked.Pitch);
    texture->UnlockRect(level);
  }
  return S_OK;
}

}  // namespace

HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT dataSize,
                                                   UINT width, UINT height, UINT mipLevels, DWORD usage,
                                                   D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                   D3DCOLOR colorKey, D3DXIMAGE_INFO* imageInfo,
                                                   PALETTEENTRY* palette, IDirect3DTexture8** texture) {
  (void)filter;   // no resizing: the top level is the file's
  (void)palette;  // no palettised formats
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (device == nullptr || data == nullptr) return D3DERR_INVALIDCALL;

  DdsImage image;
  const DdsError error = ParseDds(data, dataSize, &image);
  if (error != DDS_OK) return DdsErrorResult(error);
  // A size may be left open with 0 or D3DX_DEFAULT, or must equal the file's, since nothing here
  // rescales the image.
  if ((width != 0 && width != D3DX_DEFAULT && width != image.width) ||
      (height != 0 && height != D3DX_DEFAULT && height != image.height))
    return D3DERR_INVALIDCALL;
  // Describes the file, not the texture: the format and level count may differ from what is
  // created. It is filled before the later steps, so it is set even when one of those fails.
  if (imageInfo != nullptr) {
    imageInfo->Width = image.width;
    imageInfo->Height = image.height;
    imageInfo->Depth = 1;
    imageInfo->MipLevels = image.mipLevels;
    imageInfo->Format = static_cast<D3DFORMAT>(image.format);
    imageInfo->ResourceType = D3DRTYPE_TEXTURE;
    imageInfo->ImageFileFormat = kDdsImageFileFormat;
  }

  const UINT fullChain = FullMipChainLength(image.width, image.height);
  // Requests beyond the full chain are cut to it: 20 levels for an image whose chain has 9 gives
  // 9.
  const UINT levels = (mipLevels == 0 || mipLevels == D3DX_DEFAULT || mipLevels > fullChain) ? fullChain : mipLevels;
  D3DFORMAT textureFormat = format == D3DFMT_UNKNOWN ? static_cast<D3DFORMAT>(image.format) : format;
  if (!IsLoadableFormat(textureFormat)) return D3DERR_INVALIDCALL;
  // Two steps are enough to visit each candidate. R8G8B8 goes to X8R8G8B8 and then A8R8G8B8;
  // A8R8G8B8 goes to X8R8G8B8 and back to itself. If all are refused, CreateTexture is still tried
  // with the last one and its error is returned.
  for (int tries = 0; tries < 2 && !DeviceTakesTextureFormat(device, usage, textureFormat); ++tries)
    textureFormat = FallbackFormat(textureFormat);

  const std::size_t texelCount = static_cast<std::size_t>(image.width) * image.height;
  std::unique_ptr<std::uint32_t[]> texels(new (std::nothrow) std::uint32_t[texelCount]);
  // The second level is the largest the reduction writes; the two buffers then take turns.
  const std::size_t secondLevelCount = static_cast<std::size_t>(NextMipEdge(image.width)) * NextMipEdge(image.height);
  std::unique_ptr<std::uint32_t[]> scratch(new (std::nothrow) std::uint32_t[secondLevelCount]);
  if (!texels || !scratch) return E_OUTOFMEMORY;
  DecodeDdsTexels(image, texels.get());
  // Keyed before any reduction, so the lower levels average the cleared texels. Afterwards
  // filtering could blend the key colour into its neighbours and an exact match would miss it.
  ApplyColorKey(texels.get(), texelCount, colorKey);

  IDirect3DTexture8* created = nullptr;
  HRESULT result = device->CreateTexture(image.width, image.height, levels, usage, textureFormat, pool, &created);
  if (FAILED(result)) return result;
  // Default-pool textures cannot be locked: fill a system-memory copy and let the device transfer it.
  IDirect3DTexture8* staging = nullptr;
  if (pool == D3DPOOL_DEFAULT) {
    // Levels, size and format must match the target for UpdateTexture; the usage is 0 because this
    // copy is only a source for the transfer.
    result = device->CreateTexture(image.width, image.height, levels, 0, textureFormat, D3DPOOL_SYSTEMMEM, &staging);
    if (FAILED(result)) {
      created->Release();
      return result;
    }
  }
  // Any other mipFilter value selects the box filter.
  const bool pointFilter = mipFilter == D3DX_FILTER_POINT;
  result = FillLevels(staging != nullptr ? staging : created, levels, textureFormat, texels.get(), scratch.get(),
                      image.width, image.height, pointFilter);
  // Transferred only once every level has been filled. The staging copy is released on success and
  // failure alike, and the target is released too if either step failed.
  if (SUCCEEDED(result) && staging != nullptr) result = device->UpdateTexture(staging, created);
  ReleaseAndClear(staging);
  if (FAILED(result)) {
    created->Release();
    return result;
  }
  *texture = created;
  return S_OK;
}

HRESULT WINAPI D3DXCreateCubeTexture(IDirect3DDevice8* device, UINT size, UINT mipLevels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture8** cubeTexture) {
  if (cubeTexture == nullptr) return D3DERR_INVALIDCALL;
  *cubeTexture = nullptr;
  if (device == nullptr || size == 0) return D3DERR_INVALIDCALL;
  // Zero has already been refused, so only D3DX_DEFAULT selects the default edge; other sizes go
  // to the device as given.
  if (size == D3DX_DEFAULT) size = kDefaultCubeEdge;
  if (mipLevels == D3DX_DEFAULT) mipLevels = 0;  // the device's 0: the full chain
  if (format == D3DFMT_UNKNOWN) format = D3DFMT_A8R8G8B8;
  // The device's result is returned unchanged, with no format fallback as there is for loaded
  // textures.
  return device->CreateCubeTexture(size, mipLevels, usage, format, pool, cubeTexture);
}
