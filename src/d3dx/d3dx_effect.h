// The effect: a compiled text of parameters and techniques of passes of device states, run on one device.
// Windows only; the text's parser is portable (d3dx/effect_parser.h).
#pragma once

#include <windows.h>
#include <d3d8.h>

#include "d3dx/d3dx_errors.h"
#include "d3dx/d3dx_math.h"

// A block of bytes handed out by the layer (the compiler's messages, NUL-terminated text).
class ID3DXBuffer : public IUnknown {
 public:
  virtual void* STDMETHODCALLTYPE GetBufferPointer() = 0;
  virtual DWORD STDMETHODCALLTYPE GetBufferSize() = 0;
};

typedef ID3DXBuffer* LPD3DXBUFFER;

// Parameters are set by name at any time; the values reach the device at Pass. The effect holds a reference on
// every texture set and on its device.
class ID3DXEffect : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8** device) = 0;
  // TRUE when a pass of the current technique refers to the parameter.
  virtual BOOL STDMETHODCALLTYPE IsParameterUsed(LPCSTR name) = 0;
  // D3DXERR_NOTFOUND for an unknown name, D3DERR_INVALIDCALL for a parameter of another kind or a null value.
  virtual HRESULT STDMETHODCALLTYPE SetMatrix(LPCSTR name, const D3DXMATRIX* matrix) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMatrix(LPCSTR name, D3DXMATRIX* matrix) = 0;
  // texture may be null: the pass then leaves its stage without a texture.
  virtual HRESULT STDMETHODCALLTYPE SetTexture(LPCSTR name, IDirect3DBaseTexture8* texture) = 0;
  // The first technique is current after creation. D3DXERR_NOTFOUND for an unknown name.
  virtual HRESULT STDMETHODCALLTYPE SetTechnique(LPCSTR name) = 0;
  // Keeps the device's value of every state any pass of the current technique sets, and yields the number of
  // passes. It reads no state from the device (a pure device refuses such reads): the first Begin of a technique
  // records a state block of those states, and every Begin captures it. flags: 0 (nothing else is defined).
  // D3DXERR_BADCALLORDER when already begun; a failing device call's code (nothing is then begun).
  virtual HRESULT STDMETHODCALLTYPE Begin(UINT* passes, DWORD flags) = 0;
  // Applies pass `pass` with the current parameter values. D3DXERR_NOTFOUND beyond the last pass,
  // D3DXERR_BADCALLORDER outside Begin / End. The first failing device call's code is returned.
  virtual HRESULT STDMETHODCALLTYPE Pass(UINT pass) = 0;
  // Restores every state kept by Begin (applies the block). D3DXERR_BADCALLORDER without Begin.
  virtual HRESULT STDMETHODCALLTYPE End() = 0;
  // The effect holds no default-pool resource. OnLostDevice ends a Begin left open and deletes the state block
  // (recorded again at the next Begin); OnResetDevice does nothing.
  virtual HRESULT STDMETHODCALLTYPE OnLostDevice() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnResetDevice() = 0;
};

typedef ID3DXEffect* LPD3DXEFFECT;

// Compiles text (dataSize bytes, no terminator needed) for the device. Malformed text is D3DXERR_INVALIDDATA;
// when errors is not null it then receives the message "line N: ..." (else *errors is null).
HRESULT WINAPI D3DXCreateEffect(IDirect3DDevice8* device, const void* data, UINT dataSize, ID3DXEffect** effect,
                                ID3DXBuffer** errors);
