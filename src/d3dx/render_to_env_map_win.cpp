// Rendering into the faces of a cube texture: keeps and restores the device's target, depth surface and viewport
// without reading any state a pure device refuses to give (the viewport is kept in a state block).
#include <new>

#include "d3dx/com_object_win.h"
#include "d3dx/d3dx_env_map.h"
#include "d3dx/state_block_win.h"

namespace {

class RenderToEnvMap final : public ComObject<RenderToEnvMap, ID3DXRenderToEnvMap> {
 public:
  RenderToEnvMap(IDirect3DDevice8* device, const D3DXRTE_DESC& desc) : device_(device), desc_(desc) {
    device_->AddRef();
  }

  HRESULT CreateDepthSurface() {
    if (!desc_.DepthStencil || depth_ != nullptr) return S_OK;
    return device_->CreateDepthStencilSurface(desc_.Size, desc_.Size, desc_.DepthStencilFormat, D3DMULTISAMPLE_NONE,
                                              &depth_);
  }

  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** device) override { return HandOutReference(device_, device); }

  HRESULT STDMETHODCALLTYPE GetDesc(D3DXRTE_DESC* desc) override {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE BeginCube(IDirect3DCubeTexture8* cube) override {
    if (inCube_ || cube == nullptr) return D3DERR_INVALIDCALL;
    if (desc_.DepthStencil && depth_ == nullptr) return D3DERR_INVALIDCALL;  // lost and not reset
    D3DSURFACE_DESC face;
    if (FAILED(cube->GetLevelDesc(0, &face)) || face.Width != desc_.Size || face.Format != desc_.Format ||
        !(face.Usage & D3DUSAGE_RENDERTARGET))
      return D3DERR_INVALIDCALL;
    HRESULT result = RecordViewportBlock();
    if (FAILED(result)) return result;
    // The target and the depth surface are not state-block state: even a pure device hands them out.
    result = device_->GetRenderTarget(&savedTarget_);
    if (FAILED(result)) return result;
    // A device without a depth surface answers D3DERR_NOTFOUND; End then restores "none".
    if (FAILED(device_->GetDepthStencilSurface(&savedDepth_))) savedDepth_ = nullptr;
    result = device_->CaptureStateBlock(viewportBlock_);
    if (SUCCEEDED(result)) result = device_->BeginScene();
    if (FAILED(result)) {
      ReleaseAndClear(savedTarget_);
      ReleaseAndClear(savedDepth_);
      return result;
    }
    cube_ = cube;
    cube_->AddRef();
    inCube_ = true;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Face(D3DCUBEMAP_FACES face) override {
    if (!inCube_ || face < D3DCUBEMAP_FACE_POSITIVE_X || face > D3DCUBEMAP_FACE_NEGATIVE_Z)
      return D3DERR_INVALIDCALL;
    IDirect3DSurface8* surface = nullptr;
    HRESULT result = cube_->GetCubeMapSurface(face, 0, &surface);
    if (FAILED(result)) return result;
    result = device_->SetRenderTarget(surface, depth_);
    surface->Release();
    if (FAILED(result)) return result;
    D3DVIEWPORT8 viewport = {0, 0, desc_.Size, desc_.Size, 0.0f, 1.0f};
    return device_->SetViewport(&viewport);
  }

  HRESULT STDMETHODCALLTYPE End() override {
    if (!inCube_) return D3DERR_INVALIDCALL;
    HRESULT result = device_->EndScene();
    // SetRenderTarget sets the viewport to the whole target; the block then puts back the caller's own.
    const HRESULT targetResult = device_->SetRenderTarget(savedTarget_, savedDepth_);
    if (SUCCEEDED(result)) result = targetResult;
    const HRESULT viewportResult = device_->ApplyStateBlock(viewportBlock_);
    if (SUCCEEDED(result)) result = viewportResult;
    ReleaseAndClear(savedTarget_);
    ReleaseAndClear(savedDepth_);
    ReleaseAndClear(cube_);
    inCube_ = false;
    return result;
  }

  HRESULT STDMETHODCALLTYPE OnLostDevice() override {
    if (inCube_) End();
    DeleteViewportBlock();
    ReleaseAndClear(depth_);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE OnResetDevice() override { return CreateDepthSurface(); }

 private:
  friend class ComObject<RenderToEnvMap, ID3DXRenderToEnvMap>;
  // At the last reference: a cube still being drawn is ended, and the viewport block, the depth surface and the
  // device go.
  ~RenderToEnvMap() {
    if (inCube_) End();
    DeleteViewportBlock();
    ReleaseAndClear(depth_);
    ReleaseAndClear(device_);
  }

  // A state block holding only the viewport, recorded once per device set-up; BeginCube captures the caller's.
  HRESULT RecordViewportBlock() {
    if (viewportBlock_ != 0) return S_OK;
    const HRESULT begun = device_->BeginStateBlock();
    if (FAILED(begun)) return begun;
    const D3DVIEWPORT8 whole = {0, 0, desc_.Size, desc_.Size, 0.0f, 1.0f};  // any value: captured over
    return FinishStateBlock(device_, device_->SetViewport(&whole), &viewportBlock_);
  }

  void DeleteViewportBlock() { DeleteStateBlockOf(device_, viewportBlock_); }

  IDirect3DDevice8* device_;
  D3DXRTE_DESC desc_;
  IDirect3DSurface8* depth_ = nullptr;  // default pool: released at OnLostDevice
  DWORD viewportBlock_ = 0;             // 0 until the first BeginCube, and after OnLostDevice
  // Between BeginCube and End:
  bool inCube_ = false;
  IDirect3DCubeTexture8* cube_ = nullptr;
  IDirect3DSurface8* savedTarget_ = nullptr;
  IDirect3DSurface8* savedDepth_ = nullptr;
};

}  // namespace

HRESULT WINAPI D3DXCreateRenderToEnvMap(IDirect3DDevice8* device, UINT size, D3DFORMAT format, BOOL depthStencil,
                                        D3DFORMAT depthStencilFormat, ID3DXRenderToEnvMap** renderer) {
  if (renderer == nullptr) return D3DERR_INVALIDCALL;
  *renderer = nullptr;
  if (device == nullptr || size == 0) return D3DERR_INVALIDCALL;
  const D3DXRTE_DESC desc = {size, format, depthStencil, depthStencilFormat};
  auto* created = new (std::nothrow) RenderToEnvMap(device, desc);
  if (created == nullptr) return E_OUTOFMEMORY;
  const HRESULT result = created->CreateDepthSurface();
  if (FAILED(result)) {
    created->Release();
    return result;
  }
  *renderer = created;
  return S_OK;
}
