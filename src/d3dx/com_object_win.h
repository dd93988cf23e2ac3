// The reference counting and IUnknown identity shared by the layer's objects (renderer, effect, buffer).
#pragma once

#include <windows.h>
#include <d3d8.h>  // D3DERR_INVALIDCALL

// {00000000-0000-0000-C000-000000000046}, written out so that the layer needs no GUID library.
inline bool IsUnknownInterface(REFIID riid) {
  static const GUID kUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  return InlineIsEqualGUID(riid, kUnknown) != 0;
}

// The layer's objects answer only IUnknown: every other interface is E_NOINTERFACE.
template <typename Object>
HRESULT QueryUnknownOnly(Object* object, REFIID riid, void** result) {
  if (result == nullptr) return E_POINTER;
  if (!IsUnknownInterface(riid)) {
    *result = nullptr;
    return E_NOINTERFACE;
  }
  object->AddRef();
  *result = static_cast<IUnknown*>(object);
  return S_OK;
}

// Releases a reference held in a member and clears it; a null member is skipped.
template <typename Interface>
void ReleaseAndClear(Interface*& member) {
  if (member != nullptr) {
    member->Release();
    member = nullptr;
  }
}

// Hands a caller a new reference to an object held in a member (the GetDevice of the layer's objects).
template <typename Interface>
HRESULT HandOutReference(Interface* held, Interface** result) {
  if (result == nullptr) return D3DERR_INVALIDCALL;
  held->AddRef();
  *result = held;
  return S_OK;
}
