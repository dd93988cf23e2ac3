// The effect on the device: parameter values, Begin recording the states the technique sets, Pass applying one
// pass, End restoring what Begin recorded; and the text buffer that carries the compiler's message.
#include <cstring>
#include <memory>
#include <new>

#include "d3dx/com_object_win.h"
#include "d3dx/d3dx_effect.h"
#include "d3dx/effect_parser.h"

static_assert(kTextureTransformBase == D3DTS_TEXTURE0, "texture transforms are numbered from D3DTS_TEXTURE0");

namespace {

class TextBuffer final : public ID3DXBuffer {
 public:
  // Copies a NUL-terminated text; null when out of memory.
  static TextBuffer* Create(const char* text) {
    auto* buffer = new (std::nothrow) TextBuffer();
    if (buffer == nullptr) return nullptr;
    buffer->size_ = static_cast<DWORD>(std::strlen(text) + 1);
    buffer->bytes_.reset(new (std::nothrow) char[buffer->size_]);
    if (!buffer->bytes_) {
      delete buffer;
      return nullptr;
    }
    std::memcpy(buffer->bytes_.get(), text, buffer->size_);
    return buffer;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** result) override {
    return QueryUnknownOnly(this, riid, result);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  void* STDMETHODCALLTYPE GetBufferPointer() override { return bytes_.get(); }
  DWORD STDMETHODCALLTYPE GetBufferSize() override { return size_; }

 private:
  TextBuffer() = default;
  ~TextBuffer() = default;
  ULONG references_ = 1;
  std::unique_ptr<char[]> bytes_;
  DWORD size_ = 0;
};

// A device value recorded by Begin.
struct SavedState {
  EffectStateKind kind;
  std::uint32_t state;
  std::uint32_t stage;
  DWORD value;                     // render, texture stage, vertex shader
  D3DMATRIX matrix;                // texture transform
  IDirect3DBaseTexture8* texture;  // texture, one reference held
};

constexpr unsigned kMaxSavedStates = kMaxEffectPasses * kMaxEffectAssignments;

class Effect final : public ID3DXEffect {
 public:
  explicit Effect(IDirect3DDevice8* device) : device_(device) { device_->AddRef(); }

  EffectDescription& Description() { return description_; }

  void ResetParameters() {
    for (D3DXMATRIX& matrix : matrices_) D3DXMatrixIdentity(&matrix);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** result) override {
    return QueryUnknownOnly(this, riid, result);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      if (begun_) End();
      for (IDirect3DBaseTexture8*& texture : textures_) ReleaseAndClear(texture);
      ReleaseAndClear(device_);
      delete this;
    }
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** device) override { return HandOutReference(device_, device); }

  BOOL STDMETHODCALLTYPE IsParameterUsed(LPCSTR name) override {
    const int parameter = name != nullptr ? description_.FindParameter(name) : -1;
    if (parameter < 0) return FALSE;
    const EffectTechnique& technique = description_.techniques[technique_];
    for (std::uint32_t p = 0; p < technique.passCount; ++p) {
      const EffectPass& pass = technique.passes[p];
      for (std::uint32_t a = 0; a < pass.assignmentCount; ++a)
        if (UsesParameter(pass.assignments[a]) &&
            pass.assignments[a].parameter == static_cast<std::uint32_t>(parameter))
          return TRUE;
    }
    return FALSE;
  }

  HRESULT STDMETHODCALLTYPE SetMatrix(LPCSTR name, const D3DXMATRIX* matrix) override {
    int parameter;
    const HRESULT found = FindParameter(name, EFFECT_PARAMETER_MATRIX, &parameter);
    if (FAILED(found)) return found;
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    matrices_[parameter] = *matrix;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetMatrix(LPCSTR name, D3DXMATRIX* matrix) override {
    int parameter;
    const HRESULT found = FindParameter(name, EFFECT_PARAMETER_MATRIX, &parameter);
    if (FAILED(found)) return found;
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    *matrix = matrices_[parameter];
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetTexture(LPCSTR name, IDirect3DBaseTexture8* texture) override {
    int parameter;
    const HRESULT found = FindParameter(name, EFFECT_PARAMETER_TEXTURE, &parameter);
    if (FAILED(found)) return found;
    if (texture != nullptr) texture->AddRef();
    ReleaseAndClear(textures_[parameter]);
    textures_[parameter] = texture;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetTechnique(LPCSTR name) override {
    if (name == nullptr) return D3DERR_INVALIDCALL;
    const int technique = description_.FindTechnique(name);
    if (technique < 0) return D3DXERR_NOTFOUND;
    if (begun_) return D3DXERR_BADCALLORDER;
    technique_ = static_cast<std::uint32_t>(technique);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Begin(UINT* passes, DWORD flags) override {
    (void)flags;
    if (begun_) return D3DXERR_BADCALLORDER;
    const EffectTechnique& technique = description_.techniques[technique_];
    savedCount_ = 0;
    for (std::uint32_t p = 0; p < technique.passCount; ++p) {
      const EffectPass& pass = technique.passes[p];
      for (std::uint32_t a = 0; a < pass.assignmentCount; ++a) {
        const HRESULT result = Record(pass.assignments[a]);
        if (FAILED(result)) {
          DropSaved();
          return result;
        }
      }
    }
    if (passes != nullptr) *passes = technique.passCount;
    begun_ = true;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Pass(UINT passIndex) override {
    if (!begun_) return D3DXERR_BADCALLORDER;
    const EffectTechnique& technique = description_.techniques[technique_];
    if (passIndex >= technique.passCount) return D3DXERR_NOTFOUND;
    const EffectPass& pass = technique.passes[passIndex];
    HRESULT first = S_OK;
    for (std::uint32_t a = 0; a < pass.assignmentCount; ++a) {
      const HRESULT result = Apply(pass.assignments[a]);
      if (SUCCEEDED(first)) first = result;
    }
    return first;
  }

  HRESULT STDMETHODCALLTYPE End() override {
    if (!begun_) return D3DXERR_BADCALLORDER;
    HRESULT first = S_OK;
    for (unsigned i = savedCount_; i-- > 0;) {
      const SavedState& saved = saved_[i];
      HRESULT result = S_OK;
      switch (saved.kind) {
        case EFFECT_STATE_RENDER:
          result = device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(saved.state), saved.value);
          break;
        case EFFECT_STATE_TEXTURE_STAGE:
          result = device_->SetTextureStageState(saved.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(saved.state),
                                                 saved.value);
          break;
        case EFFECT_STATE_VERTEX_SHADER:
          result = device_->SetVertexShader(saved.value);
          break;
        case EFFECT_STATE_TEXTURE:
          result = device_->SetTexture(saved.stage, saved.texture);
          break;
        case EFFECT_STATE_TEXTURE_TRANSFORM:
          result = device_->SetTransform(TextureTransform(saved.stage), &saved.matrix);
          break;
      }
      if (SUCCEEDED(first)) first = result;
    }
    DropSaved();
    begun_ = false;
    return first;
  }

  // The effect keeps nothing in the default pool.
  HRESULT STDMETHODCALLTYPE OnLostDevice() override {
    if (begun_) End();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnResetDevice() override { return S_OK; }

 private:
  ~Effect() = default;

  static bool UsesParameter(const EffectAssignment& assignment) {
    return assignment.kind == EFFECT_STATE_TEXTURE || assignment.kind == EFFECT_STATE_TEXTURE_TRANSFORM;
  }

  static D3DTRANSFORMSTATETYPE TextureTransform(std::uint32_t stage) {
    return static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage);
  }

  HRESULT FindParameter(LPCSTR name, EffectParameterKind kind, int* parameter) const {
    if (name == nullptr) return D3DERR_INVALIDCALL;
    *parameter = description_.FindParameter(name);
    if (*parameter < 0) return D3DXERR_NOTFOUND;
    return description_.parameters[*parameter].kind == kind ? S_OK : D3DERR_INVALIDCALL;
  }

  // Reads the device's value of what the assignment sets, once per state.
  HRESULT Record(const EffectAssignment& assignment) {
    for (unsigned i = 0; i < savedCount_; ++i)
      if (saved_[i].kind == assignment.kind && saved_[i].state == assignment.state &&
          saved_[i].stage == assignment.stage)
        return S_OK;
    SavedState& saved = saved_[savedCount_];
    saved = SavedState{assignment.kind, assignment.state, assignment.stage, 0, {}, nullptr};
    HRESULT result = S_OK;
    switch (assignment.kind) {
      case EFFECT_STATE_RENDER:
        result = device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(assignment.state), &saved.value);
        break;
      case EFFECT_STATE_TEXTURE_STAGE:
        result = device_->GetTextureStageState(assignment.stage,
                                               static_cast<D3DTEXTURESTAGESTATETYPE>(assignment.state), &saved.value);
        break;
      case EFFECT_STATE_VERTEX_SHADER:
        result = device_->GetVertexShader(&saved.value);
        break;
      case EFFECT_STATE_TEXTURE:
        result = device_->GetTexture(assignment.stage, &saved.texture);
        break;
      case EFFECT_STATE_TEXTURE_TRANSFORM:
        result = device_->GetTransform(TextureTransform(assignment.stage), &saved.matrix);
        break;
    }
    if (FAILED(result)) return result;
    ++savedCount_;
    return S_OK;
  }

  HRESULT Apply(const EffectAssignment& assignment) {
    switch (assignment.kind) {
      case EFFECT_STATE_RENDER:
        return device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(assignment.state), assignment.value);
      case EFFECT_STATE_TEXTURE_STAGE:
        return device_->SetTextureStageState(assignment.stage,
                                             static_cast<D3DTEXTURESTAGESTATETYPE>(assignment.state),
                                             assignment.value);
      case EFFECT_STATE_VERTEX_SHADER:
        return device_->SetVertexShader(assignment.value);
      case EFFECT_STATE_TEXTURE:
        return device_->SetTexture(assignment.stage, textures_[assignment.parameter]);
      case EFFECT_STATE_TEXTURE_TRANSFORM:
        return device_->SetTransform(TextureTransform(assignment.stage), &matrices_[assignment.parameter]);
    }
    return D3DERR_INVALIDCALL;
  }

  void DropSaved() {
    for (unsigned i = 0; i < savedCount_; ++i) ReleaseAndClear(saved_[i].texture);
    savedCount_ = 0;
  }

  ULONG references_ = 1;
  IDirect3DDevice8* device_;
  EffectDescription description_;
  D3DXMATRIX matrices_[kMaxEffectParameters];
  IDirect3DBaseTexture8* textures_[kMaxEffectParameters] = {};
  std::uint32_t technique_ = 0;  // the first technique until SetTechnique
  bool begun_ = false;
  unsigned savedCount_ = 0;
  SavedState saved_[kMaxSavedStates];
};

}  // namespace

HRESULT WINAPI D3DXCreateEffect(IDirect3DDevice8* device, const void* data, UINT dataSize, ID3DXEffect** effect,
                                ID3DXBuffer** errors) {
  if (errors != nullptr) *errors = nullptr;
  if (effect == nullptr) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  if (device == nullptr || (data == nullptr && dataSize != 0)) return D3DERR_INVALIDCALL;
  auto* created = new (std::nothrow) Effect(device);
  if (created == nullptr) return E_OUTOFMEMORY;
  created->ResetParameters();
  char message[kEffectMessageLength];
  const HRESULT result =
      ParseEffect(static_cast<const char*>(data), dataSize, &created->Description(), message);
  if (FAILED(result)) {
    created->Release();
    if (errors != nullptr) *errors = TextBuffer::Create(message);
    return result;
  }
  *effect = created;
  return S_OK;
}
