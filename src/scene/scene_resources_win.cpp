// FireworksScene's device resources: the embedded textures, cube map, renderer, effect, font, emitters and states.
#include <cstring>
#include <new>

#include "d3dx/d3dx.h"
#include "device/text_font.h"
#include "scene/fireworks_scene.h"
#include "scene/scene_lighting.h"
#include "scene/scene_resources.h"
#include "scene/show_setup.h"
#include "scene/water_effect_names.h"

namespace {

// Finds an embedded resource of the executable; false when it is missing, empty or cannot be locked.
bool FindEmbeddedBytes(const char* type, unsigned id, const void** data, DWORD* size) {
  const HMODULE module = GetModuleHandleA(nullptr);
  const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (found == nullptr) return false;
  const DWORD length = SizeofResource(module, found);
  const HGLOBAL loaded = LoadResource(module, found);
  // SizeofResource also returns 0 on failure, so one test covers an empty resource and a failed
  // query. The outputs are written only on success.
  if (length == 0 || loaded == nullptr) return false;
  const void* bytes = LockResource(loaded);
  if (bytes == nullptr) return false;
  *data = bytes;
  *size = length;
  return true;
}

// Setting the member to null makes a second call do nothing, which lets ReleaseDeviceResources run
// on a half-built or already released set.
template <class Object>
void ReleaseMember(Object*& member) {
  if (member != nullptr) {
    member->Release();
    member = nullptr;
  }
}

// A default-pool cube that is no render target is never drawn into, and its texels are undefined: it gets black
// faces once, copied from a system-memory cube whose faces are zeroed (black in every back-buffer format).
// Default-pool textures cannot be locked, hence the copy.
HRESULT FillCubeWithBlack(IDirect3DDevice8* device, IDirect3DCubeTexture8* cube, UINT edge, D3DFORMAT format) {
  IDirect3DCubeTexture8* black = nullptr;
  // One level, with the same edge and format as the target, because UpdateTexture needs matching
  // textures, a system-memory source and a default-pool destination.
  HRESULT result = D3DXCreateCubeTexture(device, edge, 1, 0, format, D3DPOOL_SYSTEMMEM, &black);
  if (FAILED(result)) return result;
  for (UINT face = D3DCUBEMAP_FACE_POSITIVE_X; face <= D3DCUBEMAP_FACE_NEGATIVE_Z && SUCCEEDED(result); ++face) {
    const auto cubeFace = static_cast<D3DCUBEMAP_FACES>(face);
    D3DLOCKED_RECT locked{};
    result = black->LockRect(cubeFace, 0, &locked, nullptr, 0);
    if (FAILED(result)) break;
    auto* rows = static_cast<BYTE*>(locked.pBits);
    // Rows are Pitch bytes apart, which can be more than the texels fill: 128 texels of 4 bytes
    // take 512 bytes, and any padding beyond them is cleared too.
    for (UINT y = 0; y < edge; ++y) std::memset(rows + static_cast<std::size_t>(y) * locked.Pitch, 0, locked.Pitch);
    result = black->UnlockRect(cubeFace, 0);
  }
  // UpdateTexture copies only dirty regions; locking each face with no flags has marked it dirty.
  if (SUCCEEDED(result)) result = device->UpdateTexture(black, cube);
  black->Release();
  return result;
}

}  // namespace

HRESULT FireworksScene::LoadEmbeddedTexture(unsigned resource, IDirect3DTexture8** texture) {
  const void* data = nullptr;
  DWORD size = 0;
  // A missing resource is not reported here: *texture stays null and the last line turns that into
  // E_FAIL. The caller must pass a null pointer, since a texture already there would count as
  // success.
  if (FindEmbeddedBytes(kTextureResourceType, resource, &data, &size)) {
    const HRESULT created = D3DXCreateTextureFromFileInMemoryEx(
        device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
        D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, nullptr, nullptr, texture);
    if (FAILED(created)) return created;
  }
  return *texture != nullptr ? S_OK : E_FAIL;
}

HRESULT FireworksScene::RestoreDeviceResources() {
  // What a failed earlier restore left behind would otherwise be overwritten and leak (default-pool leftovers
  // would also make the next device reset fail).
  ReleaseDeviceResources();

  // The nothrow form returns null instead of throwing, so running out of memory reaches the caller
  // as a result code like the other failures.
  font = new (std::nothrow) TextFont(kOverlayFontFace, kOverlayFontPoints, kFontFlagBold);
  if (font == nullptr) return E_OUTOFMEMORY;
  font->CreateGlyphTexture(device);
  font->CreateDrawResources();

  emitters = new (std::nothrow) Emitter[kEmitterCount];
  if (emitters == nullptr) return E_OUTOFMEMORY;

  HRESULT result = LoadEmbeddedTexture(kWaterTextureResource, &waterTexture);
  // An early return leaves what was already created in the fields. ReleaseDeviceResources frees
  // it, at the latest when the next restore begins.
  if (FAILED(result)) return result;
  result = LoadEmbeddedTexture(kParticleTextureResource, &particleTexture);
  if (FAILED(result)) return result;
  // The same resource is loaded once per face, so every entry owns a texture of its own and can be
  // released separately.
  for (IDirect3DTexture8*& face : skyFaceTextures) {
    result = LoadEmbeddedTexture(kSkyTextureResource, &face);
    if (FAILED(result)) return result;
  }

  if (FAILED(D3DXCreateRenderToEnvMap(device, kReflectionCubeEdge, backBufferDesc.Format, TRUE, D3DFMT_D16,
                                      &reflectionRenderer))) {
    return E_FAIL;
  }
  // A device that cannot render into the cube gets a plain one, which reflects a black sky (the renderer refuses
  // it); without either the water shows no reflection.
  if (FAILED(D3DXCreateCubeTexture(device, kReflectionCubeEdge, 1, D3DUSAGE_RENDERTARGET, backBufferDesc.Format,
                                   D3DPOOL_DEFAULT, &reflectionCube))) {
    reflectionCube = nullptr;
    if (FAILED(D3DXCreateCubeTexture(device, kReflectionCubeEdge, 1, 0, backBufferDesc.Format, D3DPOOL_DEFAULT,
                                     &reflectionCube))) {
      reflectionCube = nullptr;
    } else if (FAILED(FillCubeWithBlack(device, reflectionCube, kReflectionCubeEdge, backBufferDesc.Format))) {
      ReleaseMember(reflectionCube);  // no cube rather than one of undefined texels
    }
  }

  // The devices are handed out before CreateBuffers and CreateSceneEmitters run below.
  water.SetDevice(device);
  sky.SetDevice(device);
  for (unsigned i = 0; i < kEmitterCount; ++i) emitters[i].SetDevice(device);

  SetDeviceStates();

  const void* effectText = nullptr;
  DWORD effectSize = 0;
  if (!FindEmbeddedBytes(kEffectResourceType, kWaterEffectResource, &effectText, &effectSize)) return E_FAIL;
  result = D3DXCreateEffect(device, effectText, effectSize, &waterEffect, nullptr);
  if (FAILED(result)) return result;
  // Both transforms start as the identity. DrawScene replaces the reflection one in each frame
  // that draws the water, if the effect uses it.
  waterEffect->SetMatrix(kFloorTransformParameter, &worldMatrix);
  waterEffect->SetMatrix(kReflectionTransformParameter, &worldMatrix);
  waterEffect->SetTexture(kFloorTextureParameter, waterTexture);
  // The cube may be null here, when neither kind could be made; that is not treated as an error.
  waterEffect->SetTexture(kReflectionTextureParameter, reflectionCube);
  waterEffect->SetTechnique(kWaterTechnique);

  LendSkyFaces();
  result = water.CreateBuffers();
  if (FAILED(result)) return result;
  result = CreateSceneEmitters(emitters);
  if (FAILED(result)) return result;
  // All the emitters share the scene's one particle texture, which ReleaseDeviceResources releases
  // once through particleTexture.
  for (unsigned i = 0; i < kEmitterCount; ++i) emitters[i].SetTexture(particleTexture);
  return S_OK;
}

// Sets the states that drawing starts from. A device reset returns them to their defaults, so this
// must run on every restore. The light and material are set although lighting is switched off
// below, because the water's lit pass uses them.
void FireworksScene::SetDeviceStates() {
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {lightColor[0], lightColor[1], lightColor[2], lightColor[3]};
  light.Specular = {kLightSpecular[0], kLightSpecular[1], kLightSpecular[2], kLightSpecular[3]};
  light.Direction = {lightDirection[0], lightDirection[1], lightDirection[2]};
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);

  D3DMATERIAL8 material{};
  material.Diffuse = {kMaterialDiffuse[0], kMaterialDiffuse[1], kMaterialDiffuse[2], kMaterialDiffuse[3]};
  material.Specular = {kMaterialSpecular[0], kMaterialSpecular[1], kMaterialSpecular[2], kMaterialSpecular[3]};
  material.Power = kMaterialPower;
  device->SetMaterial(&material);

  device->SetVertexShader(D3DFVF_XYZ);
  device->SetTransform(D3DTS_VIEW, &viewMatrix);
  device->SetTransform(D3DTS_WORLD, &worldMatrix);

  // Blending stays off: the sky draws opaque; the sprites and the water's second pass switch it on themselves.
  static const struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } kRenderStates[] = {
      {D3DRS_LIGHTING, FALSE},          {D3DRS_SPECULARENABLE, FALSE},   {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_CULLMODE, D3DCULL_CW},     {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ONE},
  };
  // DrawScene changes the depth function for the sky and afterwards puts back the LESSEQUAL set
  // here; the two must agree.
  for (const auto& entry : kRenderStates) device->SetRenderState(entry.state, entry.value);

  static const struct {
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
  } kStageStates[] = {
      {D3DTSS_COLOROP, D3DTOP_DISABLE},    {D3DTSS_COLORARG1, D3DTA_TEXTURE},   {D3DTSS_COLORARG2, D3DTA_CURRENT},
      {D3DTSS_ALPHAOP, D3DTOP_DISABLE},    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},   {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
      {D3DTSS_MINFILTER, D3DTEXF_LINEAR},  {D3DTSS_MAGFILTER, D3DTEXF_LINEAR},  {D3DTSS_MIPFILTER, D3DTEXF_POINT},
      {D3DTSS_TEXCOORDINDEX, 0},
  };
  // Both stages start disabled, and DrawScene enables stage 0 just for the sky. Coordinate index 0
  // makes stage 1 read the first texture coordinate set instead of its default, the second.
  for (DWORD stage = 0; stage < 2; ++stage) {
    for (const auto& entry : kStageStates) device->SetTextureStageState(stage, entry.state, entry.value);
  }
}

// Frees the current unit's set only; another unit's objects stay in its slot until that unit is
// selected. Members that are null are skipped, so it can follow a failed restore or an earlier
// release.
HRESULT FireworksScene::ReleaseDeviceResources() {
  water.ReleaseBuffers();
  water.ClearDevice();
  if (waterEffect != nullptr) {
    // The effect goes before the textures it was given, while they still exist.
    waterEffect->OnLostDevice();
    ReleaseMember(waterEffect);
  }
  ReleaseMember(reflectionCube);
  ReleaseMember(reflectionRenderer);
  for (IDirect3DTexture8*& face : skyFaceTextures) ReleaseMember(face);
  ReleaseMember(particleTexture);
  ReleaseMember(waterTexture);
  if (emitters != nullptr) {
    // The vertex buffers and particles are given up explicitly, emitter by emitter, while the
    // array still exists.
    for (unsigned i = 0; i < kEmitterCount; ++i) emitters[i].ReleaseVertexBuffer();
    for (unsigned i = 0; i < kEmitterCount; ++i) emitters[i].FreeParticles();
    delete[] emitters;
    // AdvanceSimulation and DrawScene test this pointer and skip the emitters while it is null.
    emitters = nullptr;
  }
  if (font != nullptr) {
    font->ReleaseDrawResources();
    font->ReleaseGlyphTexture();
    delete font;
    // DrawFrame tests for null before it draws the statistics lines.
    font = nullptr;
  }
  return S_OK;
}
