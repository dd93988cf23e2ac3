// Textures from the executable's DDS resources on Wine's real device: formats, mip chains and the pixels read back.
#include <cstring>
#include <vector>

#include "d3dx/d3dx.h"
#include "d3dx/dds_parser.h"
#include "d3dx/texel_image.h"
#include "d3dx_device_test.h"

namespace {

// The resource type under which the executable stores its DDS files; FindOwnResource takes it
// together with the number.
constexpr char kTextureType[] = "DDATA";

// The file's texels (alpha forced opaque for the formats without alpha).
std::vector<std::uint32_t> FileTexels(const void* data, DWORD size) {
  DdsImage image;
  // A file that cannot be parsed gives an empty vector, which then differs from the texels of any
  // level that was read.
  if (ParseDds(data, size, &image) != DDS_OK) return {};
  std::vector<std::uint32_t> texels(static_cast<std::size_t>(image.width) * image.height);
  DecodeDdsTexels(image, texels.data());
  return texels;
}

// Level `level` of the chain built from the file's texels by repeated box reduction.
std::vector<std::uint32_t> ExpectedLevel(std::vector<std::uint32_t> texels, UINT edge, UINT level) {
  // Each round halves the edge: for edge 128 and level 3 the sizes are 64, 32 and 16. Level 0
  // returns the texels unchanged. There is one edge for both directions, so the image must be
  // square.
  for (UINT i = 0; i < level; ++i) {
    std::vector<std::uint32_t> next(static_cast<std::size_t>(NextMipEdge(edge)) * NextMipEdge(edge));
    ReduceTexels(texels.data(), edge, edge, false, next.data());
    texels.swap(next);
    // Changes last, because ReduceTexels needs the edge of the source level and next is sized from
    // it.
    edge = NextMipEdge(edge);
  }
  return texels;
}

// Reads a level of a lockable texture as 0x00RRGGBB words (X8R8G8B8 and A8R8G8B8 levels only).
std::vector<std::uint32_t> ReadLevel(IDirect3DTexture8* texture, UINT level) {
  D3DSURFACE_DESC desc;
  D3DLOCKED_RECT locked;
  // The lock is tried only when the description was read. If either fails, nothing is locked, so
  // the early return owes no UnlockRect.
  if (FAILED(texture->GetLevelDesc(level, &desc)) ||
      FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)))
    return {};
  std::vector<std::uint32_t> texels;
  for (UINT y = 0; y < desc.Height; ++y) {
    // Pitch counts bytes and can be larger than Width * 4, so the row is found in bytes before the
    // cast to 32-bit words.
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
    for (UINT x = 0; x < desc.Width; ++x) texels.push_back(row[x] & 0x00FFFFFFu);
  }
  texture->UnlockRect(level);
  return texels;
}

// Takes its argument by value and changes the copy, so the caller keeps the full texels. It
// applies the same mask as ReadLevel, which makes the two comparable.
std::vector<std::uint32_t> WithoutAlpha(std::vector<std::uint32_t> texels) {
  for (std::uint32_t& texel : texels) texel &= 0x00FFFFFFu;
  return texels;
}

class TextureDeviceTest : public D3dxDeviceTest {
 protected:
  // Draws texture's texels straight onto the whole back buffer, point-sampled, unlit, without depth test; the
  // texture stays bound on stage 0.
  void DrawOverBackBuffer(IDirect3DTexture8* texture) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetTexture(0, texture);
    // Taking the first argument alone, and that from the texture, keeps vertex colour out of the
    // result.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Point sampling together with the half-pixel shift in DrawTexturedRect puts texel (x, y) of a
    // 128 x 128 texture unblended on pixel (x, y) of the back buffer.
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    // ASSERT leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_EQ(S_OK, device->BeginScene());
    DrawTexturedRect(0, 0, kBackBufferEdge, kBackBufferEdge, 0, 0, 1, 1);
    ASSERT_EQ(S_OK, device->EndScene());
  }
};

TEST_F(TextureDeviceTest, EachEmbeddedTextureLoadsWithItsFullChainAndPixels) {
  struct Case {
    unsigned resource;
    const char* what;
    D3DFORMAT fileFormat;
  } cases[] = {
      {119, "pool floor", D3DFMT_X8R8G8B8},
      {120, "sky face (24-bit file)", D3DFMT_R8G8B8},
      {122, "particle flare", D3DFMT_X8R8G8B8},
  };
  for (const Case& c : cases) {
    const void* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(FindOwnResource(kTextureType, c.resource, &data, &size)) << c.what;
    IDirect3DTexture8* texture = nullptr;
    D3DXIMAGE_INFO info{};
    // The arguments the scene passes.
    ASSERT_EQ(S_OK, D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                                        0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
                                                        D3DX_FILTER_LINEAR, 0, &info, nullptr, &texture))
        << c.what;
    ASSERT_NE(nullptr, texture) << c.what;
    EXPECT_EQ(128u, info.Width) << c.what;
    EXPECT_EQ(c.fileFormat, info.Format) << c.what;
    // The edges are 128, 64, 32, 16, 8, 4, 2 and 1, which makes 8 levels.
    EXPECT_EQ(8u, texture->GetLevelCount()) << c.what << ": 128 down to 1";
    D3DSURFACE_DESC desc;
    ASSERT_EQ(S_OK, texture->GetLevelDesc(0, &desc));
    // Wine offers no R8G8B8 textures, so the sky face arrives as X8R8G8B8; on a device that has them it stays.
    if (c.fileFormat == D3DFMT_R8G8B8)
      EXPECT_TRUE(desc.Format == D3DFMT_R8G8B8 || desc.Format == D3DFMT_X8R8G8B8) << c.what << ": " << desc.Format;
    else
      EXPECT_EQ(c.fileFormat, desc.Format) << c.what;
    EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool) << c.what;
    // ReadLevel steps in 4-byte words, while R8G8B8 has 3 bytes per texel, so a device that keeps
    // this format skips the pixel comparison.
    if (desc.Format != D3DFMT_R8G8B8) {
      const std::vector<std::uint32_t> file = FileTexels(data, size);
      EXPECT_TRUE(WithoutAlpha(file) == ReadLevel(texture, 0)) << c.what << ": level 0 is the file's texels";
      // The edges here are 64, 16 and 1: the first reduction, one in the middle and the end of the
      // chain. Each is computed from the file and not from the texture's own level above, so an
      // error cannot hide by being passed down.
      for (UINT level : {1u, 3u, 7u})
        EXPECT_TRUE(WithoutAlpha(ExpectedLevel(file, 128, level)) == ReadLevel(texture, level))
            << c.what << ": level " << level << " is the box-filtered one above";
    }
    EXPECT_EQ(0u, texture->Release()) << c.what;
  }
}

TEST_F(TextureDeviceTest, TheFlareDrawsWhiteAtTheCentreAndBlackAtTheCorners) {
  const void* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(FindOwnResource(kTextureType, 122, &data, &size));
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(S_OK, D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
                                                      D3DX_FILTER_LINEAR, 0, nullptr, nullptr, &texture));
  // Grey is neither of the expected colours, so a draw that never happened fails both the white
  // and the black checks.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080, 1.0f, 0);
  ASSERT_NO_FATAL_FAILURE(DrawOverBackBuffer(texture));
  // The 4 x 4 pixels around the centre of the 128-pixel buffer may differ from white by 8, while
  // the corners must be exactly black.
  EXPECT_TRUE(AreaIs(62, 62, 66, 66, 0xFFFFFF, 8)) << "white core";
  EXPECT_TRUE(AreaIs(0, 0, 16, 16, 0x000000, 0)) << "black corner";
  EXPECT_TRUE(AreaIs(112, 112, 128, 128, 0x000000, 0)) << "black corner";
  // The stage must let go of the texture before the release below can be expected to return 0.
  device->SetTexture(0, nullptr);
  EXPECT_EQ(0u, texture->Release());
}

TEST_F(TextureDeviceTest, DefaultPoolTexturesAreFilledThroughACopy) {
  const void* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(FindOwnResource(kTextureType, 119, &data, &size));
  IDirect3DTexture8* texture = nullptr;
  // Width and height are passed as 0 here, and the size still comes from the file, as the texel
  // comparison below shows. The 1 after them limits the texture to a single level.
  ASSERT_EQ(S_OK, D3DXCreateTextureFromFileInMemoryEx(device, data, size, 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                                      D3DPOOL_DEFAULT, D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0,
                                                      nullptr, nullptr, &texture));
  D3DSURFACE_DESC desc;
  ASSERT_EQ(S_OK, texture->GetLevelDesc(0, &desc));
  EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);
  EXPECT_EQ(1u, texture->GetLevelCount()) << "one level asked for";
  // A default-pool texture created without dynamic usage cannot be locked, so its content is
  // checked by drawing it and reading the back buffer.
  ASSERT_NO_FATAL_FAILURE(DrawOverBackBuffer(texture));
  const std::vector<std::uint32_t> file = FileTexels(data, size);
  // The vector holds rows of 128 texels: the point (64, 40) is entry 40 * 128 + 64 = 5184. The
  // points are not symmetric, so swapped axes or a flipped picture would be likely to show. The
  // tolerance of 2 leaves room for small differences in the drawn colour.
  for (UINT y : {8u, 40u, 100u})
    for (UINT x : {3u, 64u, 120u})
      EXPECT_TRUE(ColorsClose(file[y * 128 + x], Pixel(x, y), 2)) << "texel (" << x << ", " << y << ")";
  device->SetTexture(0, nullptr);
  EXPECT_EQ(0u, texture->Release());
}

TEST_F(TextureDeviceTest, PointMipFilterAndColourKey) {
  // A 2 x 2 A8R8G8B8 file: black, red / green, blue.
  std::vector<std::uint8_t> file(128 + 16, 0);
  std::memcpy(file.data(), "DDS ", 4);
  // Each pair is a byte offset in the file and the 32-bit value written there; fields not listed
  // stay zero from the vector's initialisation. The header ends at byte 128, and the four texels
  // take the 16 bytes after it.
  const std::uint32_t header[][2] = {{4, 124},        {8, 0x1007},     {12, 2},         {16, 2},
                                     {76, 32},        {80, 0x41},      {88, 32},        {92, 0x00FF0000},
                                     {96, 0x0000FF00}, {100, 0x000000FF}, {104, 0xFF000000}, {108, 0x1000}};
  for (const auto& field : header) std::memcpy(file.data() + field[0], &field[1], 4);
  const std::uint32_t texels[4] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  std::memcpy(file.data() + 128, texels, 16);
  IDirect3DTexture8* texture = nullptr;
  // The colour key 0xFF000000 includes alpha and matches only the first of the four texels. The
  // second filter is the one for the smaller levels.
  ASSERT_EQ(S_OK, D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()),
                                                      D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                      D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_POINT,
                                                      0xFF000000, nullptr, nullptr, &texture));
  // An edge of 2 gives a level of 2 x 2 and one of 1 x 1.
  ASSERT_EQ(2u, texture->GetLevelCount());
  D3DLOCKED_RECT locked;
  ASSERT_EQ(S_OK, texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
  EXPECT_EQ(0u, *static_cast<const std::uint32_t*>(locked.pBits)) << "the keyed black texel is transparent";
  texture->UnlockRect(0);
  ASSERT_EQ(S_OK, texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY));
  // Zero tells two things: the key was applied before this level was made, and one texel was
  // picked. An average of the four would have kept some red, green and blue.
  EXPECT_EQ(0u, *static_cast<const std::uint32_t*>(locked.pBits)) << "point filter: the top-left texel";
  texture->UnlockRect(1);
  EXPECT_EQ(0u, texture->Release());
}

TEST_F(TextureDeviceTest, BadFilesAndArgumentsAreRefusedWithoutATexture) {
  const void* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(FindOwnResource(kTextureType, 119, &data, &size));
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The resource's memory must not be written to, so the damaged files are made from copies.
  std::vector<std::uint8_t> badMagic(bytes, bytes + size);
  badMagic[0] = 'X';
  // Starts from the copy with the bad magic and repairs its first letter, so byte 80 is all that
  // differs from the good file.
  std::vector<std::uint8_t> compressed = badMagic;
  compressed[0] = 'D';
  compressed[80] = 0x04;  // four-character code
  // The rows point into the two vectors, which must stay alive and unchanged until the loop is
  // done.
  struct Case {
    const char* what;
    const void* data;
    UINT size;
    UINT width;
    HRESULT expected;
  } cases[] = {
      {"cut short", data, size - 1, D3DX_DEFAULT, D3DXERR_INVALIDDATA},
      {"bad magic", badMagic.data(), size, D3DX_DEFAULT, D3DXERR_INVALIDDATA},
      {"compressed", compressed.data(), size, D3DX_DEFAULT, D3DXERR_UNSUPPORTEDFORMAT},
      {"resize asked", data, size, 64, D3DERR_INVALIDCALL},
      {"no data", nullptr, size, D3DX_DEFAULT, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    // A non-null dummy, renewed for each case, so the null check below proves that this very call
    // cleared the pointer.
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
    EXPECT_EQ(c.expected, D3DXCreateTextureFromFileInMemoryEx(device, c.data, c.size, c.width, D3DX_DEFAULT,
                                                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                               D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, nullptr,
                                                               nullptr, &texture))
        << c.what;
    EXPECT_EQ(nullptr, texture) << c.what;
  }
}

}  // namespace
