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

// The IUnknown of the layer's objects: Object implements Interface over this, which answers IUnknown alone, counts
// the references (one at creation) and deletes the object at the last Release. What the object holds it gives back
// in its destructor, which it lets this class call (a friend: no one else deletes it).
template <typename Object, typename Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** result) override {
    return QueryUnknownOnly(this, riid, result);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete static_cast<Object*>(this);
    return left;
  }

 protected:
  ComObject() = default;
  ~ComObject() = default;

 private:
  ULONG references_ = 1;
};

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
