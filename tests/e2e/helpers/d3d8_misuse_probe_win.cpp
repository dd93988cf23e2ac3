// e2e_d3d8_misuse_probe.exe: breaks, once each and on purpose, the rules the strict d3d8 stand-in watches, so that
// the end-to-end suite can see the stand-in notice them (tests/e2e/strict_device_cases.py). It creates a pure
// device and a plain one on a small window, calls every state Get on both, and prints one line a call:
//   get NAME pure=HRESULT plain=HRESULT
// then does each misuse of its table in order and prints "misuse NAME", and "done" at the end.
#include <windows.h>
#include <d3d8.h>

#include <cstdio>

namespace {

constexpr UINT kEdge = 128;  // the windows' client edge: the back buffers' size

// The second call registers a class name that is already taken, so RegisterClassA fails; its
// result is not looked at, because CreateWindowA then finds the class of the first call.
HWND MakeWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "LumiflareMisuseProbe";
  RegisterClassA(&windowClass);
  // AdjustWindowRect grows this client rectangle outwards, so left and top turn negative and the
  // outer size has to be taken as right - left and bottom - top. With borders of 8 and 31 above
  // the client area, 0,0,128,128 becomes -8,-31,136,136: a window of 144 x 167 around a client
  // area of 128 x 128.
  RECT rect{0, 0, static_cast<LONG>(kEdge), static_cast<LONG>(kEdge)};
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowA("LumiflareMisuseProbe", "probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                       rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, windowClass.hInstance,
                       nullptr);
}

// Serves CreateDevice and Reset alike. The back buffer's width and height stay zero, which in
// windowed mode makes Direct3D take the size of the window's client area.
D3DPRESENT_PARAMETERS Parameters(HWND window) {
  D3DPRESENT_PARAMETERS parameters{};
  parameters.Windowed = TRUE;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.BackBufferFormat = D3DFMT_UNKNOWN;
  parameters.hDeviceWindow = window;
  // Gives the device a depth surface of its own, which the smaller-depth-surface misuse reads and
  // puts back.
  parameters.EnableAutoDepthStencil = TRUE;
  parameters.AutoDepthStencilFormat = D3DFMT_D16;
  return parameters;
}

// The lambdas capture nothing, so they convert to plain function pointers and one entry can be
// called on both devices.
struct GetCall {
  const char* name;
  HRESULT (*call)(IDirect3DDevice8*);
};

// Every Get of state-block state. What a call hands out is released; the values are not looked at.
const GetCall kGetCalls[] = {
    {"GetRenderState", [](IDirect3DDevice8* d) { DWORD v; return d->GetRenderState(D3DRS_ZENABLE, &v); }},
    {"GetTextureStageState",
     [](IDirect3DDevice8* d) { DWORD v; return d->GetTextureStageState(0, D3DTSS_COLOROP, &v); }},
    {"GetTransform", [](IDirect3DDevice8* d) { D3DMATRIX m; return d->GetTransform(D3DTS_VIEW, &m); }},
    {"GetViewport", [](IDirect3DDevice8* d) { D3DVIEWPORT8 v; return d->GetViewport(&v); }},
    {"GetMaterial", [](IDirect3DDevice8* d) { D3DMATERIAL8 m; return d->GetMaterial(&m); }},
    {"GetLight", [](IDirect3DDevice8* d) {
       // The light is set first because reading an index that was never set fails on a plain
       // device too, which would hide what the pure device answers. GetLightEnable, next in the
       // table, also needs light 0 to exist.
       D3DLIGHT8 light{};
       light.Type = D3DLIGHT_DIRECTIONAL;
       light.Direction.z = 1.0f;
       d->SetLight(0, &light);
       return d->GetLight(0, &light);
     }},
    {"GetLightEnable", [](IDirect3DDevice8* d) { BOOL on; return d->GetLightEnable(0, &on); }},
    {"GetClipPlane", [](IDirect3DDevice8* d) { float plane[4]; return d->GetClipPlane(0, plane); }},
    {"GetTexture", [](IDirect3DDevice8* d) {
       IDirect3DBaseTexture8* texture = nullptr;
       const HRESULT result = d->GetTexture(0, &texture);
       // A successful Get adds a reference to what it hands out, but it also succeeds with null
       // when nothing is bound, hence both tests.
       if (SUCCEEDED(result) && texture != nullptr) texture->Release();
       return result;
     }},
    {"GetVertexShader", [](IDirect3DDevice8* d) { DWORD v; return d->GetVertexShader(&v); }},
    {"GetPixelShader", [](IDirect3DDevice8* d) { DWORD v; return d->GetPixelShader(&v); }},
    {"GetStreamSource", [](IDirect3DDevice8* d) {
       IDirect3DVertexBuffer8* buffer = nullptr;
       UINT stride = 0;
       const HRESULT result = d->GetStreamSource(0, &buffer, &stride);
       if (SUCCEEDED(result) && buffer != nullptr) buffer->Release();
       return result;
     }},
    {"GetIndices", [](IDirect3DDevice8* d) {
       IDirect3DIndexBuffer8* buffer = nullptr;
       UINT base = 0;
       const HRESULT result = d->GetIndices(&buffer, &base);
       if (SUCCEEDED(result) && buffer != nullptr) buffer->Release();
       return result;
     }},
    {"GetVertexShaderConstant", [](IDirect3DDevice8* d) { float c[4]; return d->GetVertexShaderConstant(0, c, 1); }},
    {"GetPixelShaderConstant", [](IDirect3DDevice8* d) { float c[4]; return d->GetPixelShaderConstant(0, c, 1); }},
    {"GetCurrentTexturePalette", [](IDirect3DDevice8* d) { UINT p; return d->GetCurrentTexturePalette(&p); }},
    // Allowed on a pure device: never refused.
    {"GetRenderTarget", [](IDirect3DDevice8* d) {
       IDirect3DSurface8* surface = nullptr;
       const HRESULT result = d->GetRenderTarget(&surface);
       // A reference kept on the back buffer would by itself make the Reset at the end of the
       // misuses fail.
       if (SUCCEEDED(result) && surface != nullptr) surface->Release();
       return result;
     }},
};

// The results of the misused calls are dropped. The window is there for the Reset entry, which has
// to build its parameters again.
struct Misuse {
  const char* name;
  void (*commit)(IDirect3DDevice8*, HWND);
};

// Laid out as D3DFVF_XYZRHW demands: four floats, 16 bytes, which is also the stride given to the
// draw.
struct Vertex {
  float x, y, z, rhw;
};
const Vertex kTriangle[3] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}};

const Misuse kMisuses[] = {
    {"draw-outside-scene",
     [](IDirect3DDevice8* d, HWND) {
       // In Direct3D 8 a vertex format code is passed as the shader handle. No BeginScene comes
       // before the draw, which is the misuse; the 1 counts triangles, not vertices.
       d->SetVertexShader(D3DFVF_XYZRHW);
       d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, kTriangle, sizeof(Vertex));
     }},
    {"scene-brackets",
     [](IDirect3DDevice8* d, HWND) {
       // Three misuses in five calls: the second BeginScene finds the scene open, Present comes
       // before it is closed, and the second EndScene has nothing left to close. The device ends
       // outside a scene, as the later entries expect.
       d->BeginScene();
       d->BeginScene();
       d->Present(nullptr, nullptr, nullptr, nullptr);
       d->EndScene();
       d->EndScene();
     }},
    {"discard-lock-on-static-buffers",
     [](IDirect3DDevice8* d, HWND) {
       IDirect3DVertexBuffer8* vertices = nullptr;
       BYTE* data = nullptr;
       // Usage 0 makes the buffer static, and offset 0 with size 0 locks all of it.
       if (SUCCEEDED(d->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vertices))) {
         if (SUCCEEDED(vertices->Lock(0, 0, &data, D3DLOCK_DISCARD))) vertices->Unlock();
         vertices->Release();
       }
       IDirect3DIndexBuffer8* indices = nullptr;
       // The index buffer takes the other flag, so that D3DLOCK_DISCARD and D3DLOCK_NOOVERWRITE
       // are each tried once.
       if (SUCCEEDED(d->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices))) {
         if (SUCCEEDED(indices->Lock(0, 0, &data, D3DLOCK_NOOVERWRITE))) indices->Unlock();
         indices->Release();
       }
     }},
    {"render-targets-outside-the-default-pool",
     [](IDirect3DDevice8* d, HWND) {
       IDirect3DTexture8* texture = nullptr;
       // The runtime may refuse these creations. The misuse lies in the arguments, so only a
       // texture that was really made needs a release.
       if (SUCCEEDED(d->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture)))
         texture->Release();
       IDirect3DCubeTexture8* cube = nullptr;
       if (SUCCEEDED(d->CreateCubeTexture(16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &cube)))
         cube->Release();
     }},
    {"target-without-render-target-usage",
     [](IDirect3DDevice8* d, HWND) {
       IDirect3DTexture8* texture = nullptr;
       if (FAILED(d->CreateTexture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture))) return;
       IDirect3DSurface8* surface = nullptr;
       if (SUCCEEDED(texture->GetSurfaceLevel(0, &surface))) {
         d->SetRenderTarget(surface, nullptr);
         surface->Release();
       }
       texture->Release();
     }},
    {"smaller-depth-surface",
     [](IDirect3DDevice8* d, HWND) {
       IDirect3DSurface8* target = nullptr;
       IDirect3DSurface8* depth = nullptr;
       IDirect3DSurface8* small = nullptr;
       // Both surfaces are fetched before anything changes, so that the device's own pair can be
       // restored.
       d->GetRenderTarget(&target);
       d->GetDepthStencilSurface(&depth);
       if (SUCCEEDED(d->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, &small))) {
         // A null target keeps the current one, so a 16 x 16 depth surface meets the 128 x 128
         // back buffer.
         d->SetRenderTarget(nullptr, small);
         // Needed in case the call above was accepted: the small surface must not stay bound for
         // the entries that follow, above all the Reset.
         d->SetRenderTarget(target, depth);
         small->Release();
       }
       if (target != nullptr) target->Release();
       if (depth != nullptr) depth->Release();
     }},
    {"states-outside-their-range",
     [](IDirect3DDevice8* d, HWND) {
       // Comparison functions run from 1 to 8, so 0 is none of them; 200 lies past the last render
       // state and 99 past the last texture operation.
       d->SetRenderState(D3DRS_ZFUNC, 0);
       d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(200), 1);
       d->SetTextureStageState(0, D3DTSS_COLOROP, 99);
     }},
    {"reset-with-a-live-default-pool-buffer",
     [](IDirect3DDevice8* d, HWND window) {
       // Last in the table, since after a failed Reset a device refuses nearly everything until a
       // Reset succeeds. The buffer is released only afterwards, so that it is alive during the
       // call.
       IDirect3DVertexBuffer8* buffer = nullptr;
       if (FAILED(d->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer)))
         return;
       D3DPRESENT_PARAMETERS parameters = Parameters(window);
       d->Reset(&parameters);
       buffer->Release();
     }},
};

}  // namespace

int main() {
  const HWND pureWindow = MakeWindow();
  const HWND plainWindow = MakeWindow();
  IDirect3D8* direct3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (direct3d == nullptr) {
    std::printf("error no Direct3D\n");
    return 1;
  }
  D3DPRESENT_PARAMETERS parameters = Parameters(pureWindow);
  IDirect3DDevice8* pure = nullptr;
  // D3DCREATE_PUREDEVICE is valid only together with hardware vertex processing.
  HRESULT result = direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, pureWindow,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, &parameters,
                                          &pure);
  if (FAILED(result)) {
    std::printf("error pure device %#lx\n", result);
    return 1;
  }
  // Filled again because CreateDevice writes the back buffer values it settled on into the
  // structure, and those belong to the first window.
  parameters = Parameters(plainWindow);
  IDirect3DDevice8* plain = nullptr;
  result = direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, plainWindow,
                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &plain);
  if (FAILED(result)) {
    std::printf("error plain device %#lx\n", result);
    return 1;
  }
  // The Gets come before the misuses, so that their answers come from devices nothing has
  // disturbed yet.
  for (const GetCall& get : kGetCalls)
    std::printf("get %s pure=%#lx plain=%#lx\n", get.name, get.call(pure), get.call(plain));
  // Only the pure device is misused. The name is printed after the call, so a line shows that the
  // misuse returned.
  for (const Misuse& misuse : kMisuses) {
    misuse.commit(pure, pureWindow);
    std::printf("misuse %s\n", misuse.name);
  }
  plain->Release();
  pure->Release();
  direct3d->Release();
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}
