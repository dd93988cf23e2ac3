// The effect on the device: parameter values, Begin capturing the states the technique sets in a state block, Pass
// applying one pass, End applying the block again; and the text buffer that carries the compiler's message.
#include <cstring>
#include <memory>
#include <new>

#include "d3dx/com_object_win.h"
#include "d3dx/d3dx_effect.h"
#include "d3dx/effect_parser.h"
#include "d3dx/state_block_win.h"

// D3DXCreateEffect parses the source straight into a new object's description, and callers then
// reach parameters and techniques by name. A name resolves to an index in that description, and
// the same index picks the slot in the matrix or texture array. Setters only store: values reach
// the device when Pass walks the assignments through Apply, which also serves to record the state
// block. Begin must come before Pass and End, and the technique cannot change between Begin and
// End. The block is remembered with its technique, so repeated Begins of one technique capture
// again without recording again.
static_assert(kTextureTransformBase == D3DTS_TEXTURE0, "texture transforms are numbered from D3DTS_TEXTURE0");

namespace {

class TextBuffer final : public ComObject<TextBuffer, ID3DXBuffer> {
 public:
  // Copies a NUL-terminated text; null when out of memory.
  static TextBuffer* Create(const char* text) {
    auto* buffer = new (std::nothrow) TextBuffer();
    if (buffer == nullptr) return nullptr;
    // The size counts the terminating NUL, so "abc" gives 4 bytes and the buffer can be read as a
    // C string.
    buffer->size_ = static_cast<DWORD>(std::strlen(text) + 1);
    buffer->bytes_.reset(new (std::nothrow) char[buffer->size_]);
    if (!buffer->bytes_) {
      delete buffer;
      return nullptr;
    }
    std::memcpy(buffer->bytes_.get(), text, buffer->size_);
    return buffer;
  }

  void* STDMETHODCALLTYPE GetBufferPointer() override { return bytes_.get(); }
  DWORD STDMETHODCALLTYPE GetBufferSize() override { return size_; }

 private:
  friend class ComObject<TextBuffer, ID3DXBuffer>;
  TextBuffer() = default;
  ~TextBuffer() = default;
  std::unique_ptr<char[]> bytes_;
  DWORD size_ = 0;
};

class Effect final : public ComObject<Effect, ID3DXEffect> {
 public:
  // Holds a device reference for the object's whole life. The matrices are not set here, so
  // ResetParameters has to run before the effect is handed out.
  explicit Effect(IDirect3DDevice8* device) : device_(device) { device_->AddRef(); }

  EffectDescription& Description() { return description_; }

  // A matrix parameter the caller never sets is applied as identity. Texture slots need no such
  // step, as their initialiser makes them null.
  void ResetParameters() {
    for (D3DXMATRIX& matrix : matrices_) D3DXMatrixIdentity(&matrix);
  }

  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** device) override { return HandOutReference(device_, device); }

  // Looks only at the current technique, so the answer can change after SetTechnique. A null or
  // unknown name gives FALSE rather than an error.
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
    // The kind check keeps a texture parameter's name from reaching the matrix array, although
    // both arrays accept the same index.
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
    // The new reference is taken before the old one is dropped: when the same texture is set again
    // and the effect held its last reference, the reverse order would destroy it. Null empties the
    // slot.
    if (texture != nullptr) texture->AddRef();
    ReleaseAndClear(textures_[parameter]);
    textures_[parameter] = texture;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetTechnique(LPCSTR name) override {
    if (name == nullptr) return D3DERR_INVALIDCALL;
    const int technique = description_.FindTechnique(name);
    if (technique < 0) return D3DXERR_NOTFOUND;
    // The name is checked first, so an unknown name gives D3DXERR_NOTFOUND even between Begin and
    // End. Refusing the change there keeps Pass within the states the block has captured.
    if (begun_) return D3DXERR_BADCALLORDER;
    technique_ = static_cast<std::uint32_t>(technique);
    return S_OK;
  }

  // A pure device answers no Get call for state (Windows refuses them all), so the caller's values are kept by
  // capturing a state block that holds exactly the technique's states.
  HRESULT STDMETHODCALLTYPE Begin(UINT* passes, DWORD flags) override {
    (void)flags;
    if (begun_) return D3DXERR_BADCALLORDER;
    HRESULT result = RecordStateBlock();
    // Captured at every Begin, even when the block was recorded earlier, because the caller's
    // states may have changed since. On failure begun_ stays false and Pass and End remain
    // refused.
    if (SUCCEEDED(result)) result = device_->CaptureStateBlock(stateBlock_);
    if (FAILED(result)) return result;
    if (passes != nullptr) *passes = description_.techniques[technique_].passCount;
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
      // A failing assignment does not stop the pass: the rest are still applied and the first
      // failure is returned. With results ok, fail A, ok, fail B the caller gets A.
      if (SUCCEEDED(first)) first = result;
    }
    return first;
  }

  HRESULT STDMETHODCALLTYPE End() override {
    if (!begun_) return D3DXERR_BADCALLORDER;
    // Cleared before the block is applied, so the effect counts as ended even when the device
    // reports a failure, and a new Begin is accepted.
    begun_ = false;
    return device_->ApplyStateBlock(stateBlock_);
  }

  // The effect keeps nothing in the default pool; its state block goes with the device set-up and is recorded
  // again at the next Begin.
  HRESULT STDMETHODCALLTYPE OnLostDevice() override {
    // End has to run while the block exists. Parameter values and the chosen technique survive the
    // loss; only the block is dropped.
    if (begun_) End();
    DeleteStateBlock();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnResetDevice() override { return S_OK; }

 private:
  friend class ComObject<Effect, ID3DXEffect>;
  // At the last reference: a pass still begun is ended, and the state block, the textures and the device go.
  ~Effect() {
    if (begun_) End();
    DeleteStateBlock();
    for (IDirect3DBaseTexture8*& texture : textures_) ReleaseAndClear(texture);
    ReleaseAndClear(device_);
  }

  // Only these two kinds read the assignment's parameter index, so it must not be compared for the
  // others.
  static bool UsesParameter(const EffectAssignment& assignment) {
    return assignment.kind == EFFECT_STATE_TEXTURE || assignment.kind == EFFECT_STATE_TEXTURE_TRANSFORM;
  }

  // Transform numbers of the stages are consecutive: stage 2 gives D3DTS_TEXTURE0 + 2, which is
  // D3DTS_TEXTURE2.
  static D3DTRANSFORMSTATETYPE TextureTransform(std::uint32_t stage) {
    return static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage);
  }

  // Turns a name into an array index and checks its kind. On failure *parameter may be unset or
  // negative, so callers test the result before indexing.
  HRESULT FindParameter(LPCSTR name, EffectParameterKind kind, int* parameter) const {
    if (name == nullptr) return D3DERR_INVALIDCALL;
    *parameter = description_.FindParameter(name);
    if (*parameter < 0) return D3DXERR_NOTFOUND;
    return description_.parameters[*parameter].kind == kind ? S_OK : D3DERR_INVALIDCALL;
  }

  // Records, once per technique and device set-up, a state block of every state any pass of the current technique
  // sets. The recorded values do not matter (Begin captures the device's own over them); textures are recorded as
  // none, so that the block holds no reference until its first capture.
  HRESULT RecordStateBlock() {
    if (stateBlock_ != 0 && blockTechnique_ == technique_) return S_OK;
    DeleteStateBlock();
    HRESULT result = device_->BeginStateBlock();
    if (FAILED(result)) return result;
    const EffectTechnique& technique = description_.techniques[technique_];
    for (std::uint32_t p = 0; p < technique.passCount && SUCCEEDED(result); ++p) {
      const EffectPass& pass = technique.passes[p];
      for (std::uint32_t a = 0; a < pass.assignmentCount && SUCCEEDED(result); ++a) {
        const EffectAssignment& assignment = pass.assignments[a];
        result = assignment.kind == EFFECT_STATE_TEXTURE ? device_->SetTexture(assignment.stage, nullptr)
                                                          : Apply(assignment);
      }
    }
    result = FinishStateBlock(device_, result, &stateBlock_);
    if (SUCCEEDED(result)) blockTechnique_ = technique_;
    return result;
  }

  void DeleteStateBlock() { DeleteStateBlockOf(device_, stateBlock_); }

  // Sends one assignment to the device. Parameter values are read at this moment, so a SetMatrix
  // or SetTexture call between two passes shows in the later pass.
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

  IDirect3DDevice8* device_;
  EffectDescription description_;
  // One slot per parameter index, whatever the parameter's kind; the slot in the array of the
  // other kind simply goes unused.
  D3DXMATRIX matrices_[kMaxEffectParameters];
  IDirect3DBaseTexture8* textures_[kMaxEffectParameters] = {};
  std::uint32_t technique_ = 0;  // the first technique until SetTechnique
  bool begun_ = false;
  DWORD stateBlock_ = 0;           // 0 until the first Begin, and after OnLostDevice
  std::uint32_t blockTechnique_ = 0;  // the technique whose states stateBlock_ holds
};

}  // namespace

HRESULT WINAPI D3DXCreateEffect(IDirect3DDevice8* device, const void* data, UINT dataSize, ID3DXEffect** effect,
                                ID3DXBuffer** errors) {
  // Outputs are cleared before the other checks, so a caller that ignores the result finds null
  // instead of a stale pointer.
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
    // Releasing the only reference destroys the partly filled object and returns its device
    // reference. The message lives in a local array, so it can still be copied afterwards; if that
    // copy runs out of memory, *errors stays null and the parse result is returned all the same.
    created->Release();
    if (errors != nullptr) *errors = TextBuffer::Create(message);
    return result;
  }
  *effect = created;
  return S_OK;
}
