// The stand-in's misuse checks: the documented rules of the Direct3D 8 runtime that it can see broken on a device
// it watches (scene brackets, locks, pools, render targets, resets, state ranges), each noted with its call. It also
// counts the draws into cube faces and the draws with a cube texture bound: evidence that the reflection is drawn.
#include <initguid.h>  // IID_IDirect3DCubeTexture8 in this file

#include "d3d8_standin.h"
#include "support/device_state_ranges.h"  // the recording fake's table of documented state values

#include <string>

namespace standin {

namespace {

// Default-pool resources, explicit render targets and depth surfaces made on a watched device and not yet released
// to a count of zero: a Reset while one lives fails on Windows.
struct LiveResource {
  // Used as an address to compare. No reference is held, since one would keep the object's count
  // from ever reaching zero and so change what Reset sees.
  IUnknown* object;
  // Tells whose Reset the resource blocks: CheckReset counts only the entries of the device being
  // reset.
  const DeviceWatch* watch;
  // The pointer is stored, not the text, so it must outlive the entry; the callers pass string
  // literals.
  const char* kind;
};
// Once the list is full, further resources are not listed and do not appear in CheckReset's count.
constexpr unsigned kMaxLive = 256;
LiveResource live[kMaxLive];
// Entries 0 to liveCount - 1 are in use, without gaps and in no lasting order, because Untrack
// moves the last one into the hole.
unsigned liveCount;

void Track(const DeviceWatch* watch, void* object, const char* kind) {
  if (watch == nullptr || object == nullptr) return;
  for (unsigned i = 0; i < liveCount; ++i)
    if (live[i].object == object) {  // a new object where a released one was
      live[i] = LiveResource{static_cast<IUnknown*>(object), watch, kind};
      return;
    }
  if (liveCount < kMaxLive) live[liveCount++] = LiveResource{static_cast<IUnknown*>(object), watch, kind};
}

// Fills the hole with the last entry: with three entries, removing index 0 lowers liveCount to 2
// and copies live[2] to live[0]. An address that is not listed changes nothing, which is the usual
// case for managed objects, as their releases come through here too.
void Untrack(void* object) {
  for (unsigned i = 0; i < liveCount; ++i)
    if (live[i].object == object) {
      live[i] = live[--liveCount];
      return;
    }
}

// The system's methods, kept when their tables are patched.
struct {
  // The hooks must call the system through these members. Going through the device's own table
  // would lead back into the hook without end.
  HRESULT(STDMETHODCALLTYPE* BeginScene)(IDirect3DDevice8*);
  HRESULT(STDMETHODCALLTYPE* EndScene)(IDirect3DDevice8*);
  HRESULT(STDMETHODCALLTYPE* DrawPrimitive)(IDirect3DDevice8*, D3DPRIMITIVETYPE, UINT, UINT);
  HRESULT(STDMETHODCALLTYPE* DrawIndexedPrimitive)(IDirect3DDevice8*, D3DPRIMITIVETYPE, UINT, UINT, UINT, UINT);
  HRESULT(STDMETHODCALLTYPE* DrawPrimitiveUP)(IDirect3DDevice8*, D3DPRIMITIVETYPE, UINT, const void*, UINT);
  HRESULT(STDMETHODCALLTYPE* DrawIndexedPrimitiveUP)(IDirect3DDevice8*, D3DPRIMITIVETYPE, UINT, UINT, UINT,
                                                     const void*, D3DFORMAT, const void*, UINT);
  HRESULT(STDMETHODCALLTYPE* SetRenderState)(IDirect3DDevice8*, D3DRENDERSTATETYPE, DWORD);
  HRESULT(STDMETHODCALLTYPE* SetTextureStageState)(IDirect3DDevice8*, DWORD, D3DTEXTURESTAGESTATETYPE, DWORD);
  HRESULT(STDMETHODCALLTYPE* SetTexture)(IDirect3DDevice8*, DWORD, IDirect3DBaseTexture8*);
  HRESULT(STDMETHODCALLTYPE* SetRenderTarget)(IDirect3DDevice8*, IDirect3DSurface8*, IDirect3DSurface8*);
  HRESULT(STDMETHODCALLTYPE* GetRenderTarget)(IDirect3DDevice8*, IDirect3DSurface8**);
  HRESULT(STDMETHODCALLTYPE* CreateTexture)(IDirect3DDevice8*, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                            IDirect3DTexture8**);
  HRESULT(STDMETHODCALLTYPE* CreateCubeTexture)(IDirect3DDevice8*, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                                IDirect3DCubeTexture8**);
  HRESULT(STDMETHODCALLTYPE* CreateVertexBuffer)(IDirect3DDevice8*, UINT, DWORD, DWORD, D3DPOOL,
                                                 IDirect3DVertexBuffer8**);
  HRESULT(STDMETHODCALLTYPE* CreateIndexBuffer)(IDirect3DDevice8*, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                                IDirect3DIndexBuffer8**);
  HRESULT(STDMETHODCALLTYPE* CreateRenderTarget)(IDirect3DDevice8*, UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL,
                                                 IDirect3DSurface8**);
  HRESULT(STDMETHODCALLTYPE* CreateDepthStencilSurface)(IDirect3DDevice8*, UINT, UINT, D3DFORMAT,
                                                        D3DMULTISAMPLE_TYPE, IDirect3DSurface8**);
  // The two Lock entries are filled later than the rest, when the first buffer of their kind is
  // created, because a buffer's method table can only be reached through a buffer.
  HRESULT(STDMETHODCALLTYPE* VertexBufferLock)(IDirect3DVertexBuffer8*, UINT, UINT, BYTE**, DWORD);
  HRESULT(STDMETHODCALLTYPE* IndexBufferLock)(IDirect3DIndexBuffer8*, UINT, UINT, BYTE**, DWORD);
} real;
// The Release methods apart: each is a template argument of its hook.
ULONG(STDMETHODCALLTYPE* realTextureRelease)(IDirect3DTexture8*);
// HookRelease takes the address of such a variable, which is a constant, as its template argument.
// The value may therefore be filled in at run time by Patch, when the first object of the kind is
// made.
ULONG(STDMETHODCALLTYPE* realCubeTextureRelease)(IDirect3DCubeTexture8*);
ULONG(STDMETHODCALLTYPE* realSurfaceRelease)(IDirect3DSurface8*);
ULONG(STDMETHODCALLTYPE* realVertexBufferRelease)(IDirect3DVertexBuffer8*);
ULONG(STDMETHODCALLTYPE* realIndexBufferRelease)(IDirect3DIndexBuffer8*);

// Scenes and draws -------------------------------------------------------------------------------------------------
void CheckDraw(IDirect3DDevice8* device, const char* call) {
  // Runs before the draw is passed on, so the counts are of draws asked for, whether or not the
  // system accepts them. A draw outside a scene is noted and still counted.
  DeviceWatch* watch = Watch(device);
  if (watch == nullptr) return;
  if (!watch->inScene) NoteMisuse(watch, "%s outside BeginScene/EndScene", call);
  // The target decides first: a draw into a cube face with a cube texture bound counts as a face
  // draw only, so no draw lands in both counts.
  if (watch->targetIsCubeFace) {
    ++counts.cubeFaceDraws;
    return;
  }
  // One draw counts once, however many stages hold a cube texture.
  for (bool bound : watch->cubeBound)
    if (bound) {
      ++counts.cubeDraws;
      return;
    }
}

// The misuse is judged by the state before the call, while inScene follows the system's answer. A
// nested BeginScene that the system refuses is noted and leaves the flag true, so the one EndScene
// that follows is not taken for a stray one.
HRESULT STDMETHODCALLTYPE HookBeginScene(IDirect3DDevice8* device) {
  DeviceWatch* watch = Watch(device);
  if (watch != nullptr && watch->inScene) NoteMisuse(watch, "BeginScene inside a scene");
  const HRESULT result = real.BeginScene(device);
  if (watch != nullptr && SUCCEEDED(result)) watch->inScene = true;
  return result;
}

HRESULT STDMETHODCALLTYPE HookEndScene(IDirect3DDevice8* device) {
  DeviceWatch* watch = Watch(device);
  if (watch != nullptr && !watch->inScene) NoteMisuse(watch, "EndScene without BeginScene");
  const HRESULT result = real.EndScene(device);
  // A refused EndScene leaves the flag as it was, so the record of the scene changes only when the
  // system's does.
  if (watch != nullptr && SUCCEEDED(result)) watch->inScene = false;
  return result;
}

// The four draw hooks work alike: CheckDraw under the method's name, then the same arguments to
// the system, whose result is returned unchanged.
HRESULT STDMETHODCALLTYPE HookDrawPrimitive(IDirect3DDevice8* device, D3DPRIMITIVETYPE type, UINT start,
                                            UINT count) {
  CheckDraw(device, "DrawPrimitive");
  return real.DrawPrimitive(device, type, start, count);
}

HRESULT STDMETHODCALLTYPE HookDrawIndexedPrimitive(IDirect3DDevice8* device, D3DPRIMITIVETYPE type, UINT minIndex,
                                                   UINT vertices, UINT start, UINT count) {
  CheckDraw(device, "DrawIndexedPrimitive");
  return real.DrawIndexedPrimitive(device, type, minIndex, vertices, start, count);
}

HRESULT STDMETHODCALLTYPE HookDrawPrimitiveUP(IDirect3DDevice8* device, D3DPRIMITIVETYPE type, UINT count,
                                              const void* data, UINT stride) {
  CheckDraw(device, "DrawPrimitiveUP");
  return real.DrawPrimitiveUP(device, type, count, data, stride);
}

HRESULT STDMETHODCALLTYPE HookDrawIndexedPrimitiveUP(IDirect3DDevice8* device, D3DPRIMITIVETYPE type, UINT minIndex,
                                                     UINT vertices, UINT count, const void* indices,
                                                     D3DFORMAT format, const void* data, UINT stride) {
  CheckDraw(device, "DrawIndexedPrimitiveUP");
  return real.DrawIndexedPrimitiveUP(device, type, minIndex, vertices, count, indices, format, data, stride);
}

// States -------------------------------------------------------------------------------------------------------------
HRESULT STDMETHODCALLTYPE HookSetRenderState(IDirect3DDevice8* device, D3DRENDERSTATETYPE state, DWORD value) {
  const DeviceWatch* watch = Watch(device);
  if (watch != nullptr) {
    // An empty text means that nothing is wrong with the value. Otherwise it becomes part of the
    // note, and since notes are written once per distinct text, a bad value set every frame does
    // not fill the record.
    const std::string problem = fake::RenderStateProblem(state, value);
    if (!problem.empty()) NoteMisuse(watch, "SetRenderState: %s", problem.c_str());
  }
  // The value is passed on even when it was noted: the checks watch and do not correct.
  return real.SetRenderState(device, state, value);
}

HRESULT STDMETHODCALLTYPE HookSetTextureStageState(IDirect3DDevice8* device, DWORD stage,
                                                   D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  const DeviceWatch* watch = Watch(device);
  if (watch != nullptr) {
    // The stage is tested first, so for stage 8 and above the note is "no such stage" and the
    // state and value are not examined.
    const std::string problem = stage < kStages ? fake::StageStateProblem(state, value) : "no such stage";
    if (!problem.empty()) NoteMisuse(watch, "SetTextureStageState(%lu): %s", stage, problem.c_str());
  }
  return real.SetTextureStageState(device, stage, state, value);
}

HRESULT STDMETHODCALLTYPE HookSetTexture(IDirect3DDevice8* device, DWORD stage, IDirect3DBaseTexture8* texture) {
  // The system is called first because only a successful call changes what is bound.
  const HRESULT result = real.SetTexture(device, stage, texture);
  DeviceWatch* watch = Watch(device);
  // Stages from 8 up would write past the end of cubeBound. Null or a texture of another type
  // clears the stage's flag, so the flags tell what is bound now, not what once was.
  if (watch != nullptr && SUCCEEDED(result) && stage < kStages)
    watch->cubeBound[stage] = texture != nullptr && texture->lpVtbl->GetType(texture) == D3DRTYPE_CUBETEXTURE;
  return result;
}

// Render targets -----------------------------------------------------------------------------------------------------
bool IsCubeFace(IDirect3DSurface8* surface) {
  // Asks the surface for its container as a cube texture. Only a face's surface can answer that; a
  // level of a plain texture or a surface on its own fails the query and counts as no cube face.
  void* cube = nullptr;
  if (FAILED(surface->lpVtbl->GetContainer(surface, IID_IDirect3DCubeTexture8, &cube)) || cube == nullptr)
    return false;
  // GetContainer added a reference, which has to go again or the cube texture would never be
  // freed. Every COM method table begins with IUnknown's methods, so Release can be called through
  // that type.
  static_cast<IUnknown*>(cube)->lpVtbl->Release(static_cast<IUnknown*>(cube));
  return true;
}

HRESULT STDMETHODCALLTYPE HookSetRenderTarget(IDirect3DDevice8* device, IDirect3DSurface8* target,
                                              IDirect3DSurface8* depth) {
  // The checks come before the system's call, so that a combination it refuses is noted as well.
  DeviceWatch* watch = Watch(device);
  if (watch == nullptr) return real.SetRenderTarget(device, target, depth);
  D3DSURFACE_DESC targetDesc{};
  // True once targetDesc describes the target that will be in force. Without a description the
  // sizes are not compared.
  bool targetKnown = false;
  if (target != nullptr) {
    targetKnown = SUCCEEDED(target->lpVtbl->GetDesc(target, &targetDesc));
    if (targetKnown && !(targetDesc.Usage & D3DUSAGE_RENDERTARGET))
      NoteMisuse(watch, "SetRenderTarget with a surface without D3DUSAGE_RENDERTARGET (format %d)",
                 static_cast<int>(targetDesc.Format));
  } else {
    // A null target keeps the current one: the depth surface is measured against that.
    IDirect3DSurface8* current = nullptr;
    // The system's own method, which adds a reference to be released again. For a null target with
    // a 16 x 16 depth surface on a 128 x 128 back buffer, this is where the 128 x 128 comes from.
    if (SUCCEEDED(real.GetRenderTarget(device, &current)) && current != nullptr) {
      targetKnown = SUCCEEDED(current->lpVtbl->GetDesc(current, &targetDesc));
      current->lpVtbl->Release(current);
    }
  }
  // With a null depth surface there is nothing to measure.
  if (depth != nullptr) {
    D3DSURFACE_DESC depthDesc{};
    if (SUCCEEDED(depth->lpVtbl->GetDesc(depth, &depthDesc))) {
      if (!(depthDesc.Usage & D3DUSAGE_DEPTHSTENCIL))
        NoteMisuse(watch, "SetRenderTarget with a depth surface without D3DUSAGE_DEPTHSTENCIL");
      // One side too small is enough: a depth surface of 256 x 64 under a target of 128 x 128 is
      // noted because 64 < 128. An equal or larger surface passes.
      if (targetKnown && (depthDesc.Width < targetDesc.Width || depthDesc.Height < targetDesc.Height))
        NoteMisuse(watch, "SetRenderTarget with a depth surface of %u x %u under a target of %u x %u",
                   depthDesc.Width, depthDesc.Height, targetDesc.Width, targetDesc.Height);
    }
  }
  const HRESULT result = real.SetRenderTarget(device, target, depth);
  // A null target leaves the flag alone, because the target itself has not changed. CheckDraw
  // relies on this flag to tell the two kinds of draws apart.
  if (SUCCEEDED(result) && target != nullptr) watch->targetIsCubeFace = IsCubeFace(target);
  return result;
}

// Releases: a tracked object leaves the live list when its count reaches zero -------------------------------------
template <typename Object, ULONG(STDMETHODCALLTYPE* const* Real)(Object*)>
ULONG STDMETHODCALLTYPE HookRelease(Object* object) {
  // At zero the object may already be gone, so from here on its pointer serves only as the address
  // Untrack looks for.
  const ULONG left = (*Real)(object);
  if (left == 0) Untrack(object);
  return left;
}

// Locks ------------------------------------------------------------------------------------------------------------
template <typename Buffer, typename Desc>
void CheckLockFlags(Buffer* buffer, DWORD flags, const char* kind) {
  // Only these two flags need a dynamic buffer; any other lock returns here without the cost of
  // asking for a description.
  if (!(flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE))) return;
  Desc desc{};
  // A dynamic buffer may use both flags. If the description cannot be had, nothing is noted, as
  // there is no proof of a misuse.
  if (FAILED(buffer->lpVtbl->GetDesc(buffer, &desc)) || (desc.Usage & D3DUSAGE_DYNAMIC)) return;
  // Lock is not told the device, so the buffer is asked for it. GetDevice adds a reference, which
  // is given back at once; otherwise each checked lock would leave the device's count one higher.
  IDirect3DDevice8* device = nullptr;
  if (FAILED(buffer->lpVtbl->GetDevice(buffer, &device)) || device == nullptr) return;
  const DeviceWatch* watch = Watch(device);
  device->lpVtbl->Release(device);
  // With both flags set the note names D3DLOCK_DISCARD.
  if (watch != nullptr)
    NoteMisuse(watch, "%s on %s without D3DUSAGE_DYNAMIC",
               (flags & D3DLOCK_DISCARD) ? "D3DLOCK_DISCARD" : "D3DLOCK_NOOVERWRITE", kind);
}

HRESULT STDMETHODCALLTYPE HookVertexBufferLock(IDirect3DVertexBuffer8* buffer, UINT offset, UINT size, BYTE** data,
                                               DWORD flags) {
  // The check is made before the lock, while the buffer is still free to be asked for its
  // description, and its outcome does not affect the lock.
  CheckLockFlags<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>(buffer, flags, "a vertex buffer");
  return real.VertexBufferLock(buffer, offset, size, data, flags);
}

HRESULT STDMETHODCALLTYPE HookIndexBufferLock(IDirect3DIndexBuffer8* buffer, UINT offset, UINT size, BYTE** data,
                                              DWORD flags) {
  CheckLockFlags<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>(buffer, flags, "an index buffer");
  return real.IndexBufferLock(buffer, offset, size, data, flags);
}

// Creation: pools, and the live list ---------------------------------------------------------------------------------
void CheckTexturePool(const DeviceWatch* watch, DWORD usage, D3DPOOL pool, const char* kind) {
  // Render targets and depth surfaces may live only in the default pool. A texture with
  // D3DUSAGE_RENDERTARGET in D3DPOOL_MANAGED, whose value is 1, is noted as "a render-target
  // texture in pool 1, not D3DPOOL_DEFAULT".
  if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
    NoteMisuse(watch, "a %s %s in pool %d, not D3DPOOL_DEFAULT",
               (usage & D3DUSAGE_RENDERTARGET) ? "render-target" : "depth-stencil", kind, static_cast<int>(pool));
}

HRESULT STDMETHODCALLTYPE HookCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT levels,
                                            DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DTexture8** texture) {
  const DeviceWatch* watch = Watch(device);
  // Looks at the arguments alone and before the call, so the misuse is noted even when the system
  // then refuses to make the texture.
  if (watch != nullptr) CheckTexturePool(watch, usage, pool, "texture");
  const HRESULT result = real.CreateTexture(device, width, height, levels, usage, format, pool, texture);
  if (SUCCEEDED(result) && texture != nullptr && *texture != nullptr) {
    // Patched for a texture of any pool, as all share one table, and before the caller receives
    // the pointer, so that no release can slip past the list.
    Patch(&(*texture)->lpVtbl->Release, &HookRelease<IDirect3DTexture8, &realTextureRelease>,
          &realTextureRelease);
    // Managed and system-memory textures survive a Reset and are not listed.
    if (pool == D3DPOOL_DEFAULT) Track(watch, *texture, "texture");
  }
  return result;
}

HRESULT STDMETHODCALLTYPE HookCreateCubeTexture(IDirect3DDevice8* device, UINT edge, UINT levels, DWORD usage,
                                                D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture8** cube) {
  const DeviceWatch* watch = Watch(device);
  if (watch != nullptr) CheckTexturePool(watch, usage, pool, "cube texture");
  const HRESULT result = real.CreateCubeTexture(device, edge, levels, usage, format, pool, cube);
  // The result pointers are tested before use, because the caller's arguments were passed on
  // unexamined.
  if (SUCCEEDED(result) && cube != nullptr && *cube != nullptr) {
    Patch(&(*cube)->lpVtbl->Release, &HookRelease<IDirect3DCubeTexture8, &realCubeTextureRelease>,
          &realCubeTextureRelease);
    if (pool == D3DPOOL_DEFAULT) Track(watch, *cube, "cube texture");
  }
  return result;
}

HRESULT STDMETHODCALLTYPE HookCreateVertexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD format,
                                                 D3DPOOL pool, IDirect3DVertexBuffer8** buffer) {
  // There is no pool rule to check for buffers, so the system is called at once; the flags of
  // later locks are checked by the Lock hook installed below.
  const HRESULT result = real.CreateVertexBuffer(device, length, usage, format, pool, buffer);
  if (SUCCEEDED(result) && buffer != nullptr && *buffer != nullptr) {
    auto* table = (*buffer)->lpVtbl;
    Patch(&table->Release, &HookRelease<IDirect3DVertexBuffer8, &realVertexBufferRelease>,
          &realVertexBufferRelease);
    Patch(&table->Lock, HookVertexBufferLock, &real.VertexBufferLock);
    // The watch is looked up only here, since nothing before needs it. Track ignores a null one.
    if (pool == D3DPOOL_DEFAULT) Track(Watch(device), *buffer, "vertex buffer");
  }
  return result;
}

HRESULT STDMETHODCALLTYPE HookCreateIndexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format,
                                                D3DPOOL pool, IDirect3DIndexBuffer8** buffer) {
  const HRESULT result = real.CreateIndexBuffer(device, length, usage, format, pool, buffer);
  if (SUCCEEDED(result) && buffer != nullptr && *buffer != nullptr) {
    auto* table = (*buffer)->lpVtbl;
    Patch(&table->Release, &HookRelease<IDirect3DIndexBuffer8, &realIndexBufferRelease>, &realIndexBufferRelease);
    Patch(&table->Lock, HookIndexBufferLock, &real.IndexBufferLock);
    if (pool == D3DPOOL_DEFAULT) Track(Watch(device), *buffer, "index buffer");
  }
  return result;
}

// Asks for no pool, because Direct3D 8 puts the surfaces of both callers in the default pool. The
// callers have made sure that the surface is not null, which the patching needs.
void TrackSurface(IDirect3DDevice8* device, IDirect3DSurface8* surface, const char* kind) {
  Patch(&surface->lpVtbl->Release, &HookRelease<IDirect3DSurface8, &realSurfaceRelease>, &realSurfaceRelease);
  Track(Watch(device), surface, kind);
}

HRESULT STDMETHODCALLTYPE HookCreateRenderTarget(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format,
                                                 D3DMULTISAMPLE_TYPE samples, BOOL lockable,
                                                 IDirect3DSurface8** surface) {
  // The surface can be listed only once it exists; a failed creation leaves the list and the
  // method table as they were.
  const HRESULT result = real.CreateRenderTarget(device, width, height, format, samples, lockable, surface);
  if (SUCCEEDED(result) && surface != nullptr && *surface != nullptr)
    TrackSurface(device, *surface, "render target");
  return result;
}

HRESULT STDMETHODCALLTYPE HookCreateDepthStencilSurface(IDirect3DDevice8* device, UINT width, UINT height,
                                                        D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                                        IDirect3DSurface8** surface) {
  const HRESULT result = real.CreateDepthStencilSurface(device, width, height, format, samples, surface);
  if (SUCCEEDED(result) && surface != nullptr && *surface != nullptr)
    TrackSurface(device, *surface, "depth surface");
  return result;
}

}  // namespace

// Only notes. The scene stays open in the watch, so the EndScene that follows is still matched
// with its BeginScene.
void CheckPresent(DeviceWatch* watch) {
  if (watch->inScene) NoteMisuse(watch, "Present inside a scene");
}

// Must run before the system's Reset, while the list still shows what was alive when the
// application asked for it.
void CheckReset(DeviceWatch* watch) {
  unsigned alive = 0;
  const char* first = nullptr;
  for (unsigned i = 0; i < liveCount; ++i)
    if (live[i].watch == watch) {
      // The first in the list's present order, which need not be the oldest resource, since
      // Untrack moves entries.
      if (first == nullptr) first = live[i].kind;
      ++alive;
    }
  // The number is part of the text, so a Reset with 2 live resources and one with 3 give two
  // different lines, while a repeat with the same number and kind is written once.
  if (alive > 0) NoteMisuse(watch, "Reset while %u default-pool resources live (first a %s)", alive, first);
}

// Called after every Reset, failed ones included. A Reset ends the scene, unbinds the textures and
// makes the back buffer the target again, so the watch starts over. The live list is left alone:
// its entries go only when their objects are released.
void AfterReset(DeviceWatch* watch) {
  watch->inScene = false;
  watch->targetIsCubeFace = false;
  for (bool& bound : watch->cubeBound) bound = false;
}

// Patches the device's table only. The tables of textures, surfaces and buffers are patched by the
// creation hooks installed here, so an object made before this call is not in the live list.
void InstallMisuseChecks(IDirect3DDevice8Vtbl* table) {
  Patch(&table->BeginScene, HookBeginScene, &real.BeginScene);
  Patch(&table->EndScene, HookEndScene, &real.EndScene);
  Patch(&table->DrawPrimitive, HookDrawPrimitive, &real.DrawPrimitive);
  Patch(&table->DrawIndexedPrimitive, HookDrawIndexedPrimitive, &real.DrawIndexedPrimitive);
  Patch(&table->DrawPrimitiveUP, HookDrawPrimitiveUP, &real.DrawPrimitiveUP);
  Patch(&table->DrawIndexedPrimitiveUP, HookDrawIndexedPrimitiveUP, &real.DrawIndexedPrimitiveUP);
  Patch(&table->SetRenderState, HookSetRenderState, &real.SetRenderState);
  Patch(&table->SetTextureStageState, HookSetTextureStageState, &real.SetTextureStageState);
  Patch(&table->SetTexture, HookSetTexture, &real.SetTexture);
  Patch(&table->SetRenderTarget, HookSetRenderTarget, &real.SetRenderTarget);
  // HookSetRenderTarget needs this entry to find the current target, so it must be filled although
  // no hook stands in front of it.
  real.GetRenderTarget = table->GetRenderTarget;  // allowed on pure devices: not patched
  Patch(&table->CreateTexture, HookCreateTexture, &real.CreateTexture);
  Patch(&table->CreateCubeTexture, HookCreateCubeTexture, &real.CreateCubeTexture);
  Patch(&table->CreateVertexBuffer, HookCreateVertexBuffer, &real.CreateVertexBuffer);
  Patch(&table->CreateIndexBuffer, HookCreateIndexBuffer, &real.CreateIndexBuffer);
  Patch(&table->CreateRenderTarget, HookCreateRenderTarget, &real.CreateRenderTarget);
  Patch(&table->CreateDepthStencilSurface, HookCreateDepthStencilSurface, &real.CreateDepthStencilSurface);
}

}  // namespace standin
