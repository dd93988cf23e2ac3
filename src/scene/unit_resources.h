// The device resources of one screen unit, kept while another unit's device is current.
#pragma once

struct IDirect3DDevice8;
struct IDirect3DTexture8;
struct IDirect3DCubeTexture8;
struct IDirect3DIndexBuffer8;
struct IDirect3DVertexBuffer8;
class ID3DXEffect;
class ID3DXRenderToEnvMap;
class Emitter;
class TextFont;

constexpr unsigned kSkyFaceCount = 6;

// Every member the scene creates in RestoreDeviceResources for the current device, and the water's and sky's
// borrowed pointers into them. A unit whose device was never restored holds nulls only.
struct UnitResources {
  Emitter* emitters;  // array of kEmitterCount
  IDirect3DTexture8* waterTexture;
  IDirect3DTexture8* skyFaceTextures[kSkyFaceCount];
  IDirect3DCubeTexture8* reflectionCube;
  IDirect3DTexture8* particleTexture;
  ID3DXEffect* waterEffect;
  ID3DXRenderToEnvMap* reflectionRenderer;
  TextFont* font;
  // The water surface's device half: its device and the two buffers in the default pool.
  IDirect3DDevice8* waterDevice;
  IDirect3DIndexBuffer8* waterIndexBuffer;
  IDirect3DVertexBuffer8* waterVertexBuffer;
  // The sky's borrowed device.
  IDirect3DDevice8* skyDevice;
};
