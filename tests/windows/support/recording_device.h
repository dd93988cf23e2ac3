// A recording fake IDirect3DDevice8 for the Windows tests: logs every call, scripts failures, keeps state, counts refs.
//
// How to use it:
//
//   fake::RecordingDevice device;                       // reference count 1, owned by the test (stack or heap)
//   device.FailNext("CreateVertexBuffer", E_OUTOFMEMORY); // the next call of that method returns the code
//   device.FailCall("VertexBuffer.Lock", 2, D3DERR_INVALIDCALL);  // the 2nd Lock from now fails, the others work
//   device.FailAlways("TestCooperativeLevel", D3DERR_DEVICELOST);  // until ClearScript("TestCooperativeLevel")
//   HRESULT hr = CodeUnderTest(&device);                // it takes an IDirect3DDevice8*
//   const fake::RecordedCall* draw = device.Find("DrawIndexedPrimitive");
//   ASSERT_NE(draw, nullptr);  EXPECT_EQ(draw->Arg(4), 8190u);   // arguments in the method's own order
//   EXPECT_EQ(device.RenderState(D3DRS_LIGHTING), 0u);  // current state, as the calls left it
//   EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();  // every buffer/texture/surface released
//   EXPECT_EQ(device.RefCount(), 1u);  EXPECT_TRUE(device.Misuses().empty());
//
// Every object it hands out is one of the fake classes below, so a test may look inside:
//   static_cast<fake::FakeVertexBuffer*>(buffer)->bytes   (contents; also FakeIndexBuffer, FakeSurface::bytes)
//   static_cast<fake::FakeTexture*>(texture)->levels[0]->bytes, FakeCubeTexture::Face(face, level)
//   device.caps / device.displayMode / device.direct3d    (what GetDeviceCaps, GetDisplayMode, GetDirect3D report)
//
// What it records, by method name: every device method (name as in the interface, e.g. "SetRenderState"), and on
// the fake resources the calls that touch their contents, named "<Kind>.<Method>" with Kind one of VertexBuffer,
// IndexBuffer, Texture, CubeTexture, Surface ("VertexBuffer.Lock", "Texture.LockRect", "CubeTexture.GetCubeMapSurface").
// AddRef, Release and QueryInterface are counted, not logged. Arguments are kept as integers in declaration order
// (enums, flags, sizes, pointers; floats bit-copied: use FloatArg); SetTransform / MultiplyTransform keep the matrix;
// DrawPrimitiveUP / DrawIndexedPrimitiveUP keep a copy of the vertex (and index) bytes they were given.
//
// Scripting: a scripted result replaces what the method would return; a failing code also skips the method's
// effect (nothing is created, no state changes, a lock hands out no pointer). Scripts count calls per method name
// from the moment they are set. Methods that return no HRESULT cannot be scripted.
//
// Pure devices: a device whose creationParameters.BehaviorFlags hold D3DCREATE_PUREDEVICE (RecordingDevice
// device{fake::kPureBehavior}, or one FakeDirect3D created with that flag) refuses every Get call of state that a
// state block holds, with D3DERR_INVALIDCALL, as the Windows runtime does (Wine answers them): GetRenderState,
// GetTextureStageState, GetTransform, GetViewport, GetMaterial, GetLight, GetLightEnable, GetClipPlane, GetTexture,
// GetVertexShader, GetPixelShader, GetStreamSource, GetIndices, the shader-constant getters and
// GetCurrentTexturePalette. Refusals() names each refused call. GetRenderTarget, GetDepthStencilSurface and
// GetBackBuffer keep working.
//
// The runtime's documented rules, checked in every mode; each broken one is listed by Misuses():
// - Reset while a default-pool resource, an explicit render target or a depth surface of the device is alive
//   (refused with D3DERR_INVALIDCALL);
// - a D3DLOCK_DISCARD or D3DLOCK_NOOVERWRITE lock of a buffer created without D3DUSAGE_DYNAMIC;
// - a render-target texture or cube texture outside D3DPOOL_DEFAULT (refused);
// - SetRenderTarget with a surface without D3DUSAGE_RENDERTARGET, or a depth surface smaller than the target
//   (refused);
// - a draw outside BeginScene / EndScene, a nested BeginScene (refused), a Present inside a scene;
// - a render state or texture stage state set to a value outside its documented range, or an unknown state;
// - UpdateTexture from a texture outside D3DPOOL_SYSTEMMEM or into one outside D3DPOOL_DEFAULT (refused).
// RuleBreaks() joins both lists ("" when the code under test kept every rule): fixtures check it in TearDown.
//
// Deliberate simplifications (differences from a real device):
// - The device holds no references on what is bound to it (textures, streams, indices, render targets), so the
//   reference counts a test sees are the code under test's own.
// - Fake objects are never freed before the device: at count 0 they are marked released, and any later call on
//   them, or a Release below 0, is listed by Misuses().
// - Reset clears the state. State blocks of every type capture the whole tracked state; recorded blocks hold what
//   was set while recording (render and stage states, transforms, textures, shaders, the viewport).
// - Tracked state: render states, texture stage states, transforms, textures, vertex/pixel shader, streams,
//   indices, viewport, material, lights, clip planes, render target and depth surface. SetRenderTarget and Reset
//   set the viewport to the whole new target, as the runtime does.
// - Textures and cube textures in D3DPOOL_DEFAULT start filled with 0xCD bytes, standing for the undefined
//   contents of video memory; every other resource starts zeroed. UpdateTexture copies the levels.
#pragma once

#include <windows.h>
#include <d3d8.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fake {

class RecordingDevice;

// One logged call.
struct RecordedCall {
  std::string method;
  std::vector<std::uintptr_t> args;
  const void* object = nullptr;  // the fake resource the call went to; null for device methods
  bool hasMatrix = false;
  D3DMATRIX matrix{};
  std::vector<BYTE> data;     // vertex bytes of the UP draws
  std::vector<BYTE> indices;  // index bytes of DrawIndexedPrimitiveUP
  HRESULT result = S_OK;

  std::uintptr_t Arg(std::size_t i) const { return i < args.size() ? args[i] : 0; }
  float FloatArg(std::size_t i) const;
  std::string Describe() const;  // "SetRenderState(137, 0) -> 0x00000000"
};

// Bookkeeping shared by every fake COM object the device hands out.
class FakeObject {
 public:
  FakeObject(RecordingDevice* owner, const char* kind) : device(owner), kind(kind) {}
  virtual ~FakeObject() = default;
  ULONG AddReference();
  ULONG DropReference();
  // True (and a misuse noted) when the object is used after its count reached 0.
  bool CheckAlive(const char* method);

  RecordingDevice* device;
  const char* kind;
  LONG refs = 1;
  bool released = false;
  D3DPOOL pool = D3DPOOL_DEFAULT;
  std::string description;  // "VertexBuffer 147456 bytes usage 0x200 fvf 0x152 pool 0"
};

// Memory-backed surface: a level of a texture or cube face (counting references on its container), or standalone.
class FakeSurface : public IDirect3DSurface8, public FakeObject {
 public:
  FakeSurface(RecordingDevice* owner, const D3DSURFACE_DESC& desc, IUnknown* container);
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** device) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, void* data, DWORD* size) override;
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID guid) override;
  HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** container) override;
  HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect() override;

  // Used by the containers' LockRect so that a texture lock is logged once, under the texture's name.
  HRESULT LockBits(D3DLOCKED_RECT* locked, const RECT* rect);
  HRESULT UnlockBits();

  D3DSURFACE_DESC desc;
  IUnknown* container;  // null for a standalone surface
  std::vector<BYTE> bytes;
  UINT pitch;
  bool locked = false;
  std::map<std::string, std::vector<BYTE>> privateData;
};

// The IUnknown and IDirect3DResource8 part of buffers and textures.
template <class Interface>
class FakeResource : public Interface, public FakeObject {
 public:
  FakeResource(RecordingDevice* owner, const char* kind, D3DRESOURCETYPE type) : FakeObject(owner, kind), type(type) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddReference(); }
  ULONG STDMETHODCALLTYPE Release() override { return DropReference(); }
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** device) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, void* data, DWORD* size) override;
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID guid) override;
  DWORD STDMETHODCALLTYPE SetPriority(DWORD priority) override;
  DWORD STDMETHODCALLTYPE GetPriority() override { return priority; }
  void STDMETHODCALLTYPE PreLoad() override;
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return type; }

  D3DRESOURCETYPE type;
  DWORD priority = 0;
  std::map<std::string, std::vector<BYTE>> privateData;
};

class FakeVertexBuffer : public FakeResource<IDirect3DVertexBuffer8> {
 public:
  FakeVertexBuffer(RecordingDevice* owner, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Unlock() override;
  HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

  D3DVERTEXBUFFER_DESC desc{};
  std::vector<BYTE> bytes;
  int lockDepth = 0;
};

class FakeIndexBuffer : public FakeResource<IDirect3DIndexBuffer8> {
 public:
  FakeIndexBuffer(RecordingDevice* owner, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Unlock() override;
  HRESULT STDMETHODCALLTYPE GetDesc(D3DINDEXBUFFER_DESC* desc) override;

  D3DINDEXBUFFER_DESC desc{};
  std::vector<BYTE> bytes;
  int lockDepth = 0;
};

// The IDirect3DBaseTexture8 part of the two texture kinds.
template <class Interface>
class FakeBaseTexture : public FakeResource<Interface> {
 public:
  FakeBaseTexture(RecordingDevice* owner, const char* kind, D3DRESOURCETYPE type, DWORD levels)
      : FakeResource<Interface>(owner, kind, type), levelCount(levels) {}
  DWORD STDMETHODCALLTYPE SetLOD(DWORD lod) override;
  DWORD STDMETHODCALLTYPE GetLOD() override { return lod; }
  DWORD STDMETHODCALLTYPE GetLevelCount() override { return levelCount; }

  DWORD levelCount;
  DWORD lod = 0;
};

class FakeTexture : public FakeBaseTexture<IDirect3DTexture8> {
 public:
  FakeTexture(RecordingDevice* owner, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
              D3DPOOL pool);
  HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect(UINT level) override;
  HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT* rect) override;

  std::vector<std::unique_ptr<FakeSurface>> levels;  // level 0 first
};

class FakeCubeTexture : public FakeBaseTexture<IDirect3DCubeTexture8> {
 public:
  FakeCubeTexture(RecordingDevice* owner, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT STDMETHODCALLTYPE GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) override;
  HRESULT STDMETHODCALLTYPE LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                     DWORD flags) override;
  HRESULT STDMETHODCALLTYPE UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
  HRESULT STDMETHODCALLTYPE AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect) override;

  FakeSurface* Face(UINT face, UINT level) const;  // null when out of range
  std::vector<std::unique_ptr<FakeSurface>> surfaces;  // face * levelCount + level
};

// The part of the device state that state blocks save and restore; a missing key means the default
// (0 for states, identity for transforms, null for textures).
struct StateSet {
  bool hasViewport = false;
  D3DVIEWPORT8 viewport{0, 0, 640, 480, 0.0f, 1.0f};
  std::map<DWORD, DWORD> renderStates;
  std::map<std::pair<DWORD, DWORD>, DWORD> stageStates;  // (stage, type)
  std::map<DWORD, D3DMATRIX> transforms;
  std::map<DWORD, IDirect3DBaseTexture8*> textures;
  bool hasVertexShader = false;
  DWORD vertexShader = 0;
  bool hasPixelShader = false;
  DWORD pixelShader = 0;
};

// The behaviour flags of a pure hardware device, and the two ways the value-parameterised fixtures create fakes.
constexpr DWORD kPlainBehavior = D3DCREATE_HARDWARE_VERTEXPROCESSING;
constexpr DWORD kPureBehavior = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;

struct DeviceMode {
  const char* name;  // "Plain" or "Pure", the test name's suffix
  DWORD behaviorFlags;
};
extern const DeviceMode kDeviceModes[2];
// For INSTANTIATE_TEST_SUITE_P(Devices, Suite, ::testing::ValuesIn(fake::kDeviceModes), fake::DeviceModeName()).
struct DeviceModeName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return info.param.name;
  }
};

class RecordingDevice : public IDirect3DDevice8 {
 public:
  explicit RecordingDevice(DWORD behaviorFlags = kPlainBehavior);
  virtual ~RecordingDevice();
  RecordingDevice(const RecordingDevice&) = delete;
  RecordingDevice& operator=(const RecordingDevice&) = delete;

  // --- Scripting results (method names as logged) ---
  void FailNext(const std::string& method, HRESULT result, int count = 1);
  void FailCall(const std::string& method, int nthFromNow, HRESULT result);
  void FailAlways(const std::string& method, HRESULT result);
  void ClearScript(const std::string& method);
  void ClearScript();

  // --- The log ---
  const std::vector<RecordedCall>& Calls() const { return calls; }
  const RecordedCall* Find(const std::string& method, int nth = 0) const;  // nth (0-based) call of that name
  std::vector<const RecordedCall*> CallsNamed(const std::string& method) const;
  int CountOf(const std::string& method) const;
  std::vector<std::string> Names() const;  // method names in call order
  std::string Log() const;                 // one Describe() line per call
  void ClearLog() { calls.clear(); }

  // --- Current state ---
  DWORD RenderState(D3DRENDERSTATETYPE state) const;
  DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const;
  D3DMATRIX Transform(D3DTRANSFORMSTATETYPE state) const;
  IDirect3DBaseTexture8* BoundTexture(DWORD stage) const;
  DWORD CurrentVertexShader() const { return current.vertexShader; }
  IDirect3DVertexBuffer8* BoundStream(UINT stream, UINT* stride = nullptr) const;
  IDirect3DIndexBuffer8* BoundIndices(UINT* baseVertex = nullptr) const;
  IDirect3DSurface8* CurrentRenderTarget() const { return renderTarget; }
  IDirect3DSurface8* CurrentDepthStencil() const { return depthStencil; }
  const D3DVIEWPORT8& Viewport() const { return current.viewport; }
  const D3DMATERIAL8& Material() const { return material; }
  const D3DLIGHT8* Light(DWORD index) const;  // null when never set
  bool LightEnabled(DWORD index) const;
  bool InScene() const { return inScene; }
  bool IsPure() const { return (creationParameters.BehaviorFlags & D3DCREATE_PUREDEVICE) != 0; }

  // --- References ---
  ULONG RefCount() const { return static_cast<ULONG>(refs); }
  std::size_t LiveObjectCount() const;    // fake objects created by this device whose count is above 0
  std::string LiveObjects() const;        // their descriptions, one a line (for failure messages)
  const std::vector<std::string>& Misuses() const { return misuses; }
  const std::vector<std::string>& Refusals() const { return refusals; }  // Get calls a pure device refused
  std::string RuleBreaks() const;  // "misuse: ..." and "refused: ..." lines; "" when none
  FakeSurface* BackBuffer() { return backBuffer.get(); }  // owned by the device, never counts as live

  // What the device reports; tests may change them before the code under test runs.
  D3DCAPS8 caps{};
  D3DDISPLAYMODE displayMode{640, 480, 60, D3DFMT_X8R8G8B8};
  D3DDEVICE_CREATION_PARAMETERS creationParameters{};
  IDirect3D8* direct3d = nullptr;  // handed out (with AddRef) by GetDirect3D when set
  UINT availableTextureMemory = 64u << 20;
  D3DPRESENT_PARAMETERS lastPresentParameters{};  // from the latest successful Reset

  // --- Used by the fake objects ---
  HRESULT BeginCall(const std::string& method);  // counts the call; the scripted result or S_OK
  RecordedCall& Record(const std::string& method, std::initializer_list<std::uintptr_t> args, HRESULT result,
                       const void* object = nullptr);
  void NoteMisuse(const std::string& what) { misuses.push_back(what); }
  // True, with the call noted, when the device is pure: the caller then answers D3DERR_INVALIDCALL.
  bool RefusedWhenPure(const char* method);

  // --- IUnknown ---
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // --- IDirect3DDevice8 ---
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
  UINT STDMETHODCALLTYPE GetAvailableTextureMem() override;
  HRESULT STDMETHODCALLTYPE ResourceManagerDiscardBytes(DWORD bytes) override;
  HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D8** d3d) override;
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
  HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT x, UINT y, IDirect3DSurface8* bitmap) override;
  void STDMETHODCALLTYPE SetCursorPosition(UINT x, UINT y, DWORD flags) override;
  WINBOOL STDMETHODCALLTYPE ShowCursor(WINBOOL show) override;
  HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                                      IDirect3DSwapChain8** swapChain) override;
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT STDMETHODCALLTYPE Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) override;
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
  HRESULT STDMETHODCALLTYPE GetRasterStatus(D3DRASTER_STATUS* status) override;
  void STDMETHODCALLTYPE SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
  void STDMETHODCALLTYPE GetGammaRamp(D3DGAMMARAMP* ramp) override;
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                          D3DPOOL pool, IDirect3DTexture8** texture) override;
  HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                                D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DVolumeTexture8** texture) override;
  HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DCubeTexture8** texture) override;
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                               IDirect3DVertexBuffer8** buffer) override;
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DIndexBuffer8** buffer) override;
  HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                               D3DMULTISAMPLE_TYPE multiSample, WINBOOL lockable,
                                               IDirect3DSurface8** surface) override;
  HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                      D3DMULTISAMPLE_TYPE multiSample,
                                                      IDirect3DSurface8** surface) override;
  HRESULT STDMETHODCALLTYPE CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                                               IDirect3DSurface8** surface) override;
  HRESULT STDMETHODCALLTYPE CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count,
                                      IDirect3DSurface8* dest, const POINT* points) override;
  HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* dest) override;
  HRESULT STDMETHODCALLTYPE GetFrontBuffer(IDirect3DSurface8* dest) override;
  HRESULT STDMETHODCALLTYPE SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override;
  HRESULT STDMETHODCALLTYPE GetRenderTarget(IDirect3DSurface8** target) override;
  HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface8** depth) override;
  HRESULT STDMETHODCALLTYPE BeginScene() override;
  HRESULT STDMETHODCALLTYPE EndScene() override;
  HRESULT STDMETHODCALLTYPE Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                  DWORD stencil) override;
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL8* material) override;
  HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT STDMETHODCALLTYPE GetLight(DWORD index, D3DLIGHT8* light) override;
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD index, WINBOOL enable) override;
  HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD index, WINBOOL* enable) override;
  HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD index, const float* plane) override;
  HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD index, float* plane) override;
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT STDMETHODCALLTYPE BeginStateBlock() override;
  HRESULT STDMETHODCALLTYPE EndStateBlock(DWORD* token) override;
  HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD token) override;
  HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD token) override;
  HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD token) override;
  HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) override;
  HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS8* status) override;
  HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS8* status) override;
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* passes) override;
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD id, void* info, DWORD size) override;
  HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) override;
  HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT palette, PALETTEENTRY* entries) override;
  HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT palette) override;
  HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* palette) override;
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override;
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                                 UINT startIndex, UINT count) override;
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override;
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                                   UINT count, const void* indexData, D3DFORMAT indexFormat,
                                                   const void* data, UINT stride) override;
  HRESULT STDMETHODCALLTYPE ProcessVertices(UINT sourceStart, UINT destIndex, UINT vertexCount,
                                            IDirect3DVertexBuffer8* dest, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* declaration, const DWORD* byteCode, DWORD* shader,
                                               DWORD usage) override;
  HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD handle) override;
  HRESULT STDMETHODCALLTYPE GetVertexShader(DWORD* handle) override;
  HRESULT STDMETHODCALLTYPE DeleteVertexShader(DWORD handle) override;
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstant(DWORD reg, void* data, DWORD count) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* size) override;
  HRESULT STDMETHODCALLTYPE GetVertexShaderFunction(DWORD handle, void* data, DWORD* size) override;
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT STDMETHODCALLTYPE GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) override;
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex) override;
  HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertex) override;
  HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* byteCode, DWORD* shader) override;
  HRESULT STDMETHODCALLTYPE SetPixelShader(DWORD handle) override;
  HRESULT STDMETHODCALLTYPE GetPixelShader(DWORD* handle) override;
  HRESULT STDMETHODCALLTYPE DeletePixelShader(DWORD handle) override;
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) override;
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstant(DWORD reg, void* data, DWORD count) override;
  HRESULT STDMETHODCALLTYPE GetPixelShaderFunction(DWORD handle, void* data, DWORD* size) override;
  HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT handle, const float* segments, const D3DRECTPATCH_INFO* info) override;
  HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT handle, const float* segments, const D3DTRIPATCH_INFO* info) override;
  HRESULT STDMETHODCALLTYPE DeletePatch(UINT handle) override;

 private:
  struct ScriptRule {
    int firstCall;  // per-method call numbers, 1-based, inclusive
    int lastCall;
    HRESULT result;
  };
  struct StateBlock {
    bool whole = false;  // created by CreateStateBlock: saves and restores everything tracked
    StateSet saved;
  };

  template <class Object>
  Object* Adopt(std::unique_ptr<Object> object);
  StateSet& Target() { return recording ? recordingBlock.saved : current; }
  void CaptureInto(StateBlock& block) const;
  void ApplyFrom(const StateBlock& block);
  std::size_t LiveDefaultPoolObjects() const;
  void CheckRenderState(D3DRENDERSTATETYPE state, DWORD value);
  void CheckStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
  void CheckInScene(const char* method);
  void ResetViewportTo(const IDirect3DSurface8* target);
  HRESULT CopyTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* dest);

  LONG refs = 1;
  std::vector<RecordedCall> calls;
  std::map<std::string, int> callCounts;
  std::map<std::string, std::vector<ScriptRule>> script;
  std::vector<std::string> misuses;
  std::vector<std::string> refusals;
  std::vector<std::unique_ptr<FakeObject>> objects;

  StateSet current;
  bool recording = false;
  StateBlock recordingBlock;
  std::map<DWORD, StateBlock> stateBlocks;
  DWORD nextStateBlock = 1;
  DWORD nextShader = 1;

  struct Stream {
    IDirect3DVertexBuffer8* buffer = nullptr;
    UINT stride = 0;
  };
  std::map<UINT, Stream> streams;
  IDirect3DIndexBuffer8* indexBuffer = nullptr;
  UINT baseVertexIndex = 0;
  D3DMATERIAL8 material{};
  std::map<DWORD, D3DLIGHT8> lights;
  std::map<DWORD, WINBOOL> lightEnabled;
  std::map<DWORD, std::vector<float>> clipPlanes;
  D3DCLIPSTATUS8 clipStatus{};
  D3DGAMMARAMP gammaRamp{};
  std::map<UINT, std::vector<PALETTEENTRY>> palettes;
  UINT currentPalette = 0;
  bool inScene = false;
  std::unique_ptr<FakeSurface> backBuffer;
  std::unique_ptr<FakeSurface> depthBuffer;
  IDirect3DSurface8* renderTarget = nullptr;
  IDirect3DSurface8* depthStencil = nullptr;
};

}  // namespace fake
