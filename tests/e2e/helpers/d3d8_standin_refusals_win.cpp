// The stand-in's refusals: on a device created with D3DCREATE_PUREDEVICE, Windows keeps no copy of the state that a
// state block can hold and answers every Get call for it with D3DERR_INVALIDCALL; Wine answers them all. Each hook
// refuses as Windows does and notes the call; on any other device it passes the call on.
#include "d3d8_standin.h"

namespace standin {

namespace {

template <typename Method, std::size_t Slot>
struct Refusal;

template <typename... Arguments, std::size_t Slot>
struct Refusal<HRESULT(STDMETHODCALLTYPE*)(IDirect3DDevice8*, Arguments...), Slot> {
  using Method = HRESULT(STDMETHODCALLTYPE*)(IDirect3DDevice8*, Arguments...);
  static inline Method real;
  static inline const char* name;

  static HRESULT STDMETHODCALLTYPE Hook(IDirect3DDevice8* device, Arguments... arguments) {
    const DeviceWatch* watch = Watch(device);
    if (watch != nullptr && watch->pure) {
      NoteRefused(watch, name);
      return D3DERR_INVALIDCALL;
    }
    return real(device, arguments...);
  }

  static void Install(IDirect3DDevice8Vtbl* table, const char* callName) {
    name = callName;
    auto* slot = reinterpret_cast<Method*>(reinterpret_cast<void**>(table) + Slot);
    Patch(slot, &Hook, &real);
  }
};

#define STANDIN_REFUSAL(call)                                                                               \
  {&Refusal<decltype(IDirect3DDevice8Vtbl::call), offsetof(IDirect3DDevice8Vtbl, call) / sizeof(void*)>::Install, \
   #call}

struct RefusedCall {
  void (*install)(IDirect3DDevice8Vtbl*, const char*);
  const char* name;
};

// Every Get call for state-block state that Windows refuses on a pure device.
const RefusedCall kRefusedCalls[] = {
    STANDIN_REFUSAL(GetRenderState),
    STANDIN_REFUSAL(GetTextureStageState),
    STANDIN_REFUSAL(GetTransform),
    STANDIN_REFUSAL(GetViewport),
    STANDIN_REFUSAL(GetMaterial),
    STANDIN_REFUSAL(GetLight),
    STANDIN_REFUSAL(GetLightEnable),
    STANDIN_REFUSAL(GetClipPlane),
    STANDIN_REFUSAL(GetTexture),
    STANDIN_REFUSAL(GetVertexShader),
    STANDIN_REFUSAL(GetPixelShader),
    STANDIN_REFUSAL(GetStreamSource),
    STANDIN_REFUSAL(GetIndices),
    STANDIN_REFUSAL(GetVertexShaderConstant),
    STANDIN_REFUSAL(GetPixelShaderConstant),
    STANDIN_REFUSAL(GetCurrentTexturePalette),
};

#undef STANDIN_REFUSAL

}  // namespace

void InstallRefusals(IDirect3DDevice8Vtbl* table) {
  for (const RefusedCall& call : kRefusedCalls) call.install(table, call.name);
}

}  // namespace standin
