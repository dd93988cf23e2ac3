// The recording fake IDirect3DDevice8 and its memory-backed buffers, textures and surfaces.
#include <initguid.h>  // first: defines the Direct3D 8 interface ids here, so no GUID library is needed

#include "support/recording_device.h"

#include "support/device_state_ranges.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace fake {
namespace {

// Storage of one pixel format: bytes per block of blockEdge x blockEdge pixels (1 for plain formats).
struct FormatStorage {
  D3DFORMAT format;
  // DXT1 stores a 4 x 4 block in 8 bytes and the other DXT formats use 16; for a plain format the
  // block is one pixel, so this is its pixel size.
  UINT bytesPerBlock;
  UINT blockEdge;
};

// Drives pitch, row count and lock offsets of the fake surfaces. UYVY and YUY2 are entered as 2
// bytes per single pixel, although two neighbouring pixels share their colour data. A format added
// here needs both its block size and its block edge right, because the byte storage is allocated
// from them.
const FormatStorage kFormatStorage[] = {
    {D3DFMT_R8G8B8, 3, 1},   {D3DFMT_A8R8G8B8, 4, 1},  {D3DFMT_X8R8G8B8, 4, 1},    {D3DFMT_R5G6B5, 2, 1},
    {D3DFMT_X1R5G5B5, 2, 1}, {D3DFMT_A1R5G5B5, 2, 1},  {D3DFMT_A4R4G4B4, 2, 1},    {D3DFMT_R3G3B2, 1, 1},
    {D3DFMT_A8, 1, 1},       {D3DFMT_A8R3G3B2, 2, 1},  {D3DFMT_X4R4G4B4, 2, 1},    {D3DFMT_A2B10G10R10, 4, 1},
    {D3DFMT_G16R16, 4, 1},   {D3DFMT_A8P8, 2, 1},      {D3DFMT_P8, 1, 1},          {D3DFMT_L8, 1, 1},
    {D3DFMT_A8L8, 2, 1},     {D3DFMT_A4L4, 1, 1},      {D3DFMT_V8U8, 2, 1},        {D3DFMT_L6V5U5, 2, 1},
    {D3DFMT_X8L8V8U8, 4, 1}, {D3DFMT_Q8W8V8U8, 4, 1},  {D3DFMT_V16U16, 4, 1},      {D3DFMT_W11V11U10, 4, 1},
    {D3DFMT_UYVY, 2, 1},     {D3DFMT_YUY2, 2, 1},      {D3DFMT_DXT1, 8, 4},        {D3DFMT_DXT2, 16, 4},
    {D3DFMT_DXT3, 16, 4},    {D3DFMT_DXT4, 16, 4},     {D3DFMT_DXT5, 16, 4},       {D3DFMT_D16_LOCKABLE, 2, 1},
    {D3DFMT_D32, 4, 1},      {D3DFMT_D15S1, 2, 1},     {D3DFMT_D24S8, 4, 1},       {D3DFMT_D16, 2, 1},
    {D3DFMT_D24X8, 4, 1},    {D3DFMT_D24X4S4, 4, 1},
};

// Returns a copy rather than a reference, since the fallback for an unlisted format is a temporary
// that no table row backs.
FormatStorage StorageOf(D3DFORMAT format) {
  for (const FormatStorage& entry : kFormatStorage) {
    if (entry.format == format) return entry;
  }
  return {format, 4, 1};  // unknown formats are treated as 32 bits per pixel
}

// Bytes per row, with a partly filled block rounded up to a full one: DXT1 at width 10 gives (10 +
// 3) / 4 = 3 blocks, so 24 bytes. Rows are packed without padding: R8G8B8 at width 5 gives 15.
UINT PitchOf(D3DFORMAT format, UINT width) {
  const FormatStorage storage = StorageOf(format);
  return (width + storage.blockEdge - 1) / storage.blockEdge * storage.bytesPerBlock;
}

// Counts rows of blocks, not of pixels, for the compressed formats: a DXT surface 2 pixels high
// still takes (2 + 3) / 4 = 1 row. Multiplied by PitchOf this is the storage size of a surface.
UINT RowsOf(D3DFORMAT format, UINT height) {
  const FormatStorage storage = StorageOf(format);
  return (height + storage.blockEdge - 1) / storage.blockEdge;
}

// Levels down to 1 x 1, driven by the longer edge. For 640 x 480 the edge is halved nine times
// (640, 320, 160, 80, 40, 20, 10, 5, 2, 1), so there are 10 levels.
UINT FullChainLevels(UINT width, UINT height) {
  UINT levels = 1;
  for (UINT edge = std::max(width, height); edge > 1; edge /= 2) ++levels;
  return levels;
}

// Tells the user-pointer draws how much client memory to copy; for an indexed draw the same number
// is the index count. Four triangles take 12 vertices as a list and 6 as a strip or fan. An
// unknown type gives 0, so nothing is copied for it.
UINT VerticesOf(D3DPRIMITIVETYPE type, UINT primitives) {
  switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
  }
}

// Uses the 16 raw bytes as the map key. The explicit length matters, because an id may contain
// zero bytes that would end a C string early.
std::string GuidKey(REFGUID guid) { return std::string(reinterpret_cast<const char*>(&guid), sizeof(GUID)); }

std::uintptr_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Addresses go into the log as numbers for comparison with a known pointer. They keep nothing
// alive, so the object behind one may be gone by the time the log is read.
std::uintptr_t Ptr(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// What the texels of a default-pool texture hold before anything is written into them (video memory is undefined).
constexpr BYTE kUndefinedByte = 0xCD;

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Plain row-by-column product. With Direct3D's row vectors the transformation a acts first and b
// second, so the argument order matters. The result is built in its own matrix, so either argument
// may be the one later overwritten with it.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[row][k] * b.m[k][col];
      r.m[row][col] = sum;
    }
  }
  return r;
}

// Replaces an earlier value under the same id. A null pointer is accepted with size 0, which
// stores an empty entry; GetPrivate then finds it rather than reporting D3DERR_NOTFOUND.
HRESULT SetPrivate(std::map<std::string, std::vector<BYTE>>& store, REFGUID guid, const void* data, DWORD size) {
  if (!data && size) return D3DERR_INVALIDCALL;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  store[GuidKey(guid)] = std::vector<BYTE>(bytes, bytes + size);
  return S_OK;
}

// An unknown id is reported before the size pointer is looked at. On success and on a buffer that
// is too small alike, the caller learns the stored size through that pointer.
HRESULT GetPrivate(const std::map<std::string, std::vector<BYTE>>& store, REFGUID guid, void* data, DWORD* size) {
  auto found = store.find(GuidKey(guid));
  if (found == store.end()) return D3DERR_NOTFOUND;
  if (!size) return D3DERR_INVALIDCALL;
  const DWORD needed = static_cast<DWORD>(found->second.size());
  // A null buffer is the way to ask for the size. With 16 bytes stored and room for 4, the size
  // becomes 16, D3DERR_MOREDATA comes back and the caller's buffer is left as it was.
  if (!data || *size < needed) {
    *size = needed;
    return D3DERR_MOREDATA;
  }
  std::memcpy(data, found->second.data(), needed);
  *size = needed;
  return S_OK;
}

// The general template has no body: a resource type without its own specialisation below fails to
// link instead of answering to a wrong interface id.
template <class Interface>
const GUID& InterfaceId();
template <>
const GUID& InterfaceId<IDirect3DVertexBuffer8>() { return IID_IDirect3DVertexBuffer8; }
template <>
const GUID& InterfaceId<IDirect3DIndexBuffer8>() { return IID_IDirect3DIndexBuffer8; }
template <>
const GUID& InterfaceId<IDirect3DTexture8>() { return IID_IDirect3DTexture8; }
template <>
const GUID& InterfaceId<IDirect3DCubeTexture8>() { return IID_IDirect3DCubeTexture8; }

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// RecordedCall, FakeObject

float RecordedCall::FloatArg(std::size_t i) const {
  // Reverses Bits: the low 32 bits of the stored argument are copied back into a float. It gives a
  // meaningful value just for arguments that were logged through Bits, such as the depth of Clear.
  const std::uint32_t bits = static_cast<std::uint32_t>(Arg(i));
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Arguments are printed as unsigned decimals without knowing their types, so a float shows its bit
// pattern (1.0f reads 1065353216) and a pointer its address. Unsigned long has 32 bits on Windows,
// so a wider argument is cut to its low half in the text while args keeps the full value.
std::string RecordedCall::Describe() const {
  std::string text = method + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    char number[24];
    std::snprintf(number, sizeof number, "%s%lu", i ? ", " : "", static_cast<unsigned long>(args[i]));
    text += number;
  }
  char tail[24];
  std::snprintf(tail, sizeof tail, ") -> 0x%08lx", static_cast<unsigned long>(result));
  return text + tail;
}

// A late AddRef is noted as misuse but still counted. Nothing here clears released again, so later
// checks on the object keep reporting.
ULONG FakeObject::AddReference() {
  CheckAlive("AddRef");
  return static_cast<ULONG>(++refs);
}

// Reaching zero frees no memory; it just sets the released mark. The device keeps owning the
// object, so a call through a stale pointer lands in valid memory and can be reported by name
// instead of crashing the test. A release too many leaves the count at 0.
ULONG FakeObject::DropReference() {
  if (refs <= 0) {
    device->NoteMisuse(std::string(kind) + " released below zero: " + description);
    return 0;
  }
  if (--refs == 0) released = true;
  return static_cast<ULONG>(refs);
}

// Notes the misuse but does not stop the caller. Methods that must refuse keep the returned value
// and turn it into D3DERR_INVALIDCALL themselves, whereas AddReference and PreLoad ignore it.
bool FakeObject::CheckAlive(const char* method) {
  if (!released) return true;
  device->NoteMisuse(std::string(kind) + "." + method + " after release: " + description);
  return false;
}

// ---------------------------------------------------------------------------------------------------------------
// FakeSurface

FakeSurface::FakeSurface(RecordingDevice* owner, const D3DSURFACE_DESC& surfaceDesc, IUnknown* owningContainer)
    : FakeObject(owner, "Surface"), desc(surfaceDesc), container(owningContainer) {
  // The stored size is computed here, whatever the passed description held, so that desc.Size and
  // the byte storage agree. A 640 x 480 D16 surface gets a pitch of 1280 and 614400 bytes.
  pitch = PitchOf(desc.Format, desc.Width);
  desc.Size = pitch * RowsOf(desc.Format, desc.Height);
  // Zeroes are the starting content; the texture constructors overwrite them for default-pool
  // levels.
  bytes.assign(desc.Size, 0);
  pool = desc.Pool;
  char text[96];
  std::snprintf(text, sizeof text, "Surface %ux%u format %lu pool %d", desc.Width, desc.Height,
                static_cast<unsigned long>(desc.Format), static_cast<int>(desc.Pool));
  description = text;
}

HRESULT STDMETHODCALLTYPE FakeSurface::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualGUID(riid, __uuidof(IUnknown)) || IsEqualGUID(riid, IID_IDirect3DSurface8)) {
    // For a texture level this raises the texture's count, as AddRef is forwarded to the
    // container. The caller owes one Release either way.
    AddRef();
    *object = static_cast<IDirect3DSurface8*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// A surface of a texture shares its container's count, as on the real device.
ULONG STDMETHODCALLTYPE FakeSurface::AddRef() { return container ? container->AddRef() : AddReference(); }
// Forwarding means that the surface's own refs stay unused while it has a container. A level held
// by a test thus keeps its texture counted as live, and releasing the level can be what brings the
// texture to zero.
ULONG STDMETHODCALLTYPE FakeSurface::Release() { return container ? container->Release() : DropReference(); }

HRESULT STDMETHODCALLTYPE FakeSurface::GetDevice(IDirect3DDevice8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  // The reference belongs to the caller, who has to release the device again; otherwise the device
  // count stays one too high.
  device->AddRef();
  *out = device;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeSurface::SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD) {
  return SetPrivate(privateData, guid, data, size);
}
HRESULT STDMETHODCALLTYPE FakeSurface::GetPrivateData(REFGUID guid, void* data, DWORD* size) {
  return GetPrivate(privateData, guid, data, size);
}
HRESULT STDMETHODCALLTYPE FakeSurface::FreePrivateData(REFGUID guid) {
  return privateData.erase(GuidKey(guid)) ? S_OK : D3DERR_NOTFOUND;
}

// A level answers with its texture or cube texture, a standalone surface with the device that made
// it. Both go through QueryInterface, so the result carries a reference and an unsuitable id gives
// E_NOINTERFACE.
HRESULT STDMETHODCALLTYPE FakeSurface::GetContainer(REFIID riid, void** out) {
  if (!out) return D3DERR_INVALIDCALL;
  if (container) return container->QueryInterface(riid, out);
  return device->QueryInterface(riid, out);
}

HRESULT STDMETHODCALLTYPE FakeSurface::GetDesc(D3DSURFACE_DESC* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = desc;
  return S_OK;
}

// The lock proper, shared by the surface's own LockRect and by those of the two texture kinds. It
// neither counts nor logs, so that one application call leaves one log entry under the name that
// was used.
HRESULT FakeSurface::LockBits(D3DLOCKED_RECT* out, const RECT* rect) {
  if (!out) return D3DERR_INVALIDCALL;
  if (locked) return D3DERR_INVALIDCALL;  // a surface cannot be locked twice
  UINT left = 0, top = 0;
  // A rectangle has exclusive right and bottom edges, must lie inside the surface and may not be
  // empty. Null means the whole surface, with both offsets left at 0.
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(desc.Width) ||
        rect->bottom > static_cast<LONG>(desc.Height) || rect->left >= rect->right || rect->top >= rect->bottom) {
      return D3DERR_INVALIDCALL;
    }
    const FormatStorage storage = StorageOf(desc.Format);
    // Turns pixels into a byte offset and a storage row. In DXT1, left 8 and top 4 give 8 / 4 * 8
    // = 16 bytes and row 1; in A8R8G8B8, left 10 gives 40 bytes. A position inside a block is
    // rounded down to the block's start.
    left = static_cast<UINT>(rect->left) / storage.blockEdge * storage.bytesPerBlock;
    top = static_cast<UINT>(rect->top) / storage.blockEdge;
  }
  locked = true;
  out->Pitch = static_cast<INT>(pitch);
  // The pitch handed out is that of the full surface even for a part of it, so stepping by Pitch
  // reaches the next row of the same rectangle.
  out->pBits = bytes.data() + top * pitch + left;
  return S_OK;
}

HRESULT FakeSurface::UnlockBits() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeSurface::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
  // Liveness is checked before the script is asked, so use after release is noted even when this
  // call is scripted to fail. A scripted failure skips LockBits and leaves the surface unlocked.
  const bool alive = CheckAlive("LockRect");
  HRESULT hr = device->BeginCall("Surface.LockRect");
  if (SUCCEEDED(hr)) hr = alive ? LockBits(out, rect) : D3DERR_INVALIDCALL;
  device->Record("Surface.LockRect", {Ptr(rect), flags}, hr, this);
  return hr;
}

HRESULT STDMETHODCALLTYPE FakeSurface::UnlockRect() {
  HRESULT hr = device->BeginCall("Surface.UnlockRect");
  if (SUCCEEDED(hr)) hr = UnlockBits();
  device->Record("Surface.UnlockRect", {}, hr, this);
  return hr;
}

// ---------------------------------------------------------------------------------------------------------------
// FakeResource

template <class Interface>
HRESULT STDMETHODCALLTYPE FakeResource<Interface>::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  // The base-texture interface is granted to the two texture kinds alone; a buffer asked for it
  // answers E_NOINTERFACE. The other accepted ids are IUnknown, the resource interface and the
  // object's own interface.
  const bool isTexture = type == D3DRTYPE_TEXTURE || type == D3DRTYPE_CUBETEXTURE;
  if (IsEqualGUID(riid, __uuidof(IUnknown)) || IsEqualGUID(riid, IID_IDirect3DResource8) ||
      IsEqualGUID(riid, InterfaceId<Interface>()) || (isTexture && IsEqualGUID(riid, IID_IDirect3DBaseTexture8))) {
    AddRef();
    *object = static_cast<Interface*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

template <class Interface>
HRESULT STDMETHODCALLTYPE FakeResource<Interface>::GetDevice(IDirect3DDevice8** out) {
  if (!out) return D3DERR_INVALIDCALL;
  device->AddRef();
  *out = device;
  return S_OK;
}

template <class Interface>
HRESULT STDMETHODCALLTYPE FakeResource<Interface>::SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD) {
  return SetPrivate(privateData, guid, data, size);
}

template <class Interface>
HRESULT STDMETHODCALLTYPE FakeResource<Interface>::GetPrivateData(REFGUID guid, void* data, DWORD* size) {
  return GetPrivate(privateData, guid, data, size);
}

template <class Interface>
HRESULT STDMETHODCALLTYPE FakeResource<Interface>::FreePrivateData(REFGUID guid) {
  return privateData.erase(GuidKey(guid)) ? S_OK : D3DERR_NOTFOUND;
}

template <class Interface>
DWORD STDMETHODCALLTYPE FakeResource<Interface>::SetPriority(DWORD newPriority) {
  const DWORD old = priority;
  priority = newPriority;
  return old;
}

// Has no result to report, so it skips BeginCall: the call appears in the log but is neither
// counted for the script nor open to a scripted failure.
template <class Interface>
void STDMETHODCALLTYPE FakeResource<Interface>::PreLoad() {
  CheckAlive("PreLoad");
  device->Record(std::string(kind) + ".PreLoad", {}, S_OK, this);
}

template <class Interface>
DWORD STDMETHODCALLTYPE FakeBaseTexture<Interface>::SetLOD(DWORD newLod) {
  const DWORD old = lod;
  // Clamps to the smallest level: with 4 levels a request for 9 becomes 3. levelCount is at least
  // 1, since a request for 0 levels was replaced by the full chain, so the subtraction does not
  // wrap.
  lod = std::min(newLod, levelCount - 1);
  return old;
}

// The member functions of these templates are defined in this source file, so the instantiations
// needed elsewhere are spelled out. A new resource interface needs a line here and an InterfaceId
// specialisation.
template class FakeResource<IDirect3DVertexBuffer8>;
template class FakeResource<IDirect3DIndexBuffer8>;
template class FakeResource<IDirect3DTexture8>;
template class FakeResource<IDirect3DCubeTexture8>;
template class FakeBaseTexture<IDirect3DTexture8>;
template class FakeBaseTexture<IDirect3DCubeTexture8>;

// ---------------------------------------------------------------------------------------------------------------
// Buffers

namespace {

// Shared by both buffer kinds: size 0 locks the rest of the buffer from the offset.
template <class Buffer>
HRESULT LockBuffer(Buffer& buffer, const char* name, UINT offset, UINT size, BYTE** data, DWORD flags) {
  // The steps follow the same pattern as the surface locks: note use after release, count the call
  // and ask the script, then check the arguments, and log whatever came out. The log call is
  // reached on failure too.
  const bool alive = buffer.CheckAlive("Lock");
  HRESULT hr = buffer.device->BeginCall(name);
  if (SUCCEEDED(hr)) {
    const UINT length = static_cast<UINT>(buffer.bytes.size());
    // Comparing size with length - offset avoids the wrap that offset + size could have. With 100
    // bytes and offset 60, size 40 passes and 41 is refused. An offset equal to the length passes
    // with size 0.
    if (!alive || !data || offset > length || (size && size > length - offset)) {
      hr = D3DERR_INVALIDCALL;
    } else {
      *data = buffer.bytes.data() + offset;
      // Buffers count their locks, so nested Lock calls are accepted and need as many Unlocks; a
      // surface has a single locked flag and refuses the second lock.
      ++buffer.lockDepth;
    }
    // Windows ignores both flags on a static buffer (and may stall on it): a documented misuse.
    if ((flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)) != 0 && (buffer.desc.Usage & D3DUSAGE_DYNAMIC) == 0) {
      // The misuse goes on the list for the test to find, but the result of the lock is unchanged
      // and the caller still gets its pointer.
      buffer.device->NoteMisuse(std::string(name) + " with D3DLOCK_DISCARD or D3DLOCK_NOOVERWRITE on a buffer " +
                                "without D3DUSAGE_DYNAMIC: " + buffer.description);
    }
  }
  // Clears the caller's pointer on failure, scripted ones included, so that code ignoring the
  // result does not write through a leftover address.
  if (FAILED(hr) && data) *data = nullptr;
  buffer.device->Record(name, {offset, size, flags}, hr, &buffer);
  return hr;
}

template <class Buffer>
HRESULT UnlockBuffer(Buffer& buffer, const char* name) {
  HRESULT hr = buffer.device->BeginCall(name);
  if (SUCCEEDED(hr)) {
    // The depth is checked before it is lowered, so a stray Unlock is noted and refused without
    // taking the count below zero. A scripted failure skips this block and the buffer stays
    // locked.
    if (buffer.lockDepth == 0) {
      buffer.device->NoteMisuse(std::string(name) + " without a lock: " + buffer.description);
      hr = D3DERR_INVALIDCALL;
    } else {
      --buffer.lockDepth;
    }
  }
  buffer.device->Record(name, {}, hr, &buffer);
  return hr;
}

}  // namespace

// The storage starts zeroed. Usage is kept in desc because LockBuffer judges the lock flags by it,
// and the pool is copied to the common field because the device's Reset check looks there.
FakeVertexBuffer::FakeVertexBuffer(RecordingDevice* owner, UINT length, DWORD usage, DWORD fvf, D3DPOOL bufferPool)
    : FakeResource(owner, "VertexBuffer", D3DRTYPE_VERTEXBUFFER), bytes(length, 0) {
  desc.Format = D3DFMT_VERTEXDATA;
  desc.Type = D3DRTYPE_VERTEXBUFFER;
  desc.Usage = usage;
  desc.Pool = bufferPool;
  desc.Size = length;
  desc.FVF = fvf;
  pool = bufferPool;
  char text[112];
  std::snprintf(text, sizeof text, "VertexBuffer %u bytes usage 0x%lx fvf 0x%lx pool %d", length,
                static_cast<unsigned long>(usage), static_cast<unsigned long>(fvf), static_cast<int>(bufferPool));
  description = text;
}

HRESULT STDMETHODCALLTYPE FakeVertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  return LockBuffer(*this, "VertexBuffer.Lock", offset, size, data, flags);
}
HRESULT STDMETHODCALLTYPE FakeVertexBuffer::Unlock() { return UnlockBuffer(*this, "VertexBuffer.Unlock"); }
HRESULT STDMETHODCALLTYPE FakeVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = desc;
  return S_OK;
}

// Mirrors the vertex buffer, with an index format in place of the vertex format. The format is
// stored without a check, as CreateIndexBuffer has already limited it to 16 and 32 bits.
FakeIndexBuffer::FakeIndexBuffer(RecordingDevice* owner, UINT length, DWORD usage, D3DFORMAT format,
                                 D3DPOOL bufferPool)
    : FakeResource(owner, "IndexBuffer", D3DRTYPE_INDEXBUFFER), bytes(length, 0) {
  desc.Format = format;
  desc.Type = D3DRTYPE_INDEXBUFFER;
  desc.Usage = usage;
  desc.Pool = bufferPool;
  desc.Size = length;
  pool = bufferPool;
  char text[112];
  std::snprintf(text, sizeof text, "IndexBuffer %u bytes usage 0x%lx format %lu pool %d", length,
                static_cast<unsigned long>(usage), static_cast<unsigned long>(format), static_cast<int>(bufferPool));
  description = text;
}

HRESULT STDMETHODCALLTYPE FakeIndexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  return LockBuffer(*this, "IndexBuffer.Lock", offset, size, data, flags);
}
HRESULT STDMETHODCALLTYPE FakeIndexBuffer::Unlock() { return UnlockBuffer(*this, "IndexBuffer.Unlock"); }
HRESULT STDMETHODCALLTYPE FakeIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = desc;
  return S_OK;
}

// ---------------------------------------------------------------------------------------------------------------
// Textures

namespace {

// Size is left at 0 on purpose of the constructor of FakeSurface, which computes it from format
// and dimensions. The device also uses this helper with level 0 for surfaces that belong to no
// texture.
D3DSURFACE_DESC LevelDesc(UINT width, UINT height, UINT level, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
  D3DSURFACE_DESC desc{};
  desc.Format = format;
  desc.Type = D3DRTYPE_SURFACE;
  desc.Usage = usage;
  desc.Pool = pool;
  desc.MultiSampleType = D3DMULTISAMPLE_NONE;
  // An edge stops at 1 while the other goes on shrinking: level 6 of a 256 x 16 texture is 4 x 1,
  // where the shift alone would give a height of 0.
  desc.Width = std::max(1u, width >> level);
  desc.Height = std::max(1u, height >> level);
  return desc;
}

}  // namespace

// A request for 0 levels means the full chain down to 1 x 1; another number is taken as given. The
// levels are made right away and live as long as the texture object does.
FakeTexture::FakeTexture(RecordingDevice* owner, UINT width, UINT height, UINT levelsWanted, DWORD usage,
                         D3DFORMAT format, D3DPOOL texturePool)
    : FakeBaseTexture(owner, "Texture", D3DRTYPE_TEXTURE, levelsWanted ? levelsWanted : FullChainLevels(width, height)) {
  pool = texturePool;
  for (UINT level = 0; level < levelCount; ++level) {
    // Passing the texture as container is what ties the reference counts together. The container
    // is a plain pointer: the texture owns its levels, and a counted reference back would keep its
    // count from reaching zero.
    levels.push_back(std::make_unique<FakeSurface>(
        owner, LevelDesc(width, height, level, usage, format, texturePool), static_cast<IDirect3DTexture8*>(this)));
    // Replaces the zeroes by a recognisable pattern, so that a test reading texels nobody wrote
    // does not mistake them for black.
    if (texturePool == D3DPOOL_DEFAULT) levels.back()->bytes.assign(levels.back()->bytes.size(), kUndefinedByte);
  }
  char text[112];
  std::snprintf(text, sizeof text, "Texture %ux%u levels %lu usage 0x%lx format %lu pool %d", width, height,
                static_cast<unsigned long>(levelCount), static_cast<unsigned long>(usage),
                static_cast<unsigned long>(format), static_cast<int>(texturePool));
  description = text;
}

HRESULT STDMETHODCALLTYPE FakeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* out) {
  if (!out || level >= levelCount) return D3DERR_INVALIDCALL;
  *out = levels[level]->desc;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** out) {
  const bool alive = CheckAlive("GetSurfaceLevel");
  HRESULT hr = device->BeginCall("Texture.GetSurfaceLevel");
  if (SUCCEEDED(hr) && (!alive || !out || level >= levelCount)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    // The count that goes up is the texture's, since the level forwards AddRef to its container.
    // The level itself stays owned by the texture.
    levels[level]->AddRef();
    *out = levels[level].get();
  } else if (out) {
    *out = nullptr;
  }
  device->Record("Texture.GetSurfaceLevel", {level}, hr, this);
  return hr;
}

HRESULT STDMETHODCALLTYPE FakeTexture::LockRect(UINT level, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
  const bool alive = CheckAlive("LockRect");
  HRESULT hr = device->BeginCall("Texture.LockRect");
  // Lock state is kept per level, so two different levels may be locked together while the same
  // one may not be locked twice. The level's LockBits is used instead of its LockRect to keep a
  // second entry out of the log.
  if (SUCCEEDED(hr)) hr = (alive && level < levelCount) ? levels[level]->LockBits(out, rect) : D3DERR_INVALIDCALL;
  device->Record("Texture.LockRect", {level, Ptr(rect), flags}, hr, this);
  return hr;
}

HRESULT STDMETHODCALLTYPE FakeTexture::UnlockRect(UINT level) {
  HRESULT hr = device->BeginCall("Texture.UnlockRect");
  if (SUCCEEDED(hr)) hr = level < levelCount ? levels[level]->UnlockBits() : D3DERR_INVALIDCALL;
  device->Record("Texture.UnlockRect", {level}, hr, this);
  return hr;
}

// Records the request and has no further effect: UpdateTexture copies whole levels and does not
// look at dirty regions.
HRESULT STDMETHODCALLTYPE FakeTexture::AddDirtyRect(const RECT* rect) {
  HRESULT hr = device->BeginCall("Texture.AddDirtyRect");
  device->Record("Texture.AddDirtyRect", {Ptr(rect)}, hr, this);
  return hr;
}

FakeCubeTexture::FakeCubeTexture(RecordingDevice* owner, UINT edge, UINT levelsWanted, DWORD usage, D3DFORMAT format,
                                 D3DPOOL texturePool)
    : FakeBaseTexture(owner, "CubeTexture", D3DRTYPE_CUBETEXTURE,
                      levelsWanted ? levelsWanted : FullChainLevels(edge, edge)) {
  pool = texturePool;
  // Surfaces are stored face by face, with the full chain of one face before the next begins.
  // Face() depends on this order, and CopyTexture pairs up two cubes by it.
  for (UINT face = 0; face < 6; ++face) {
    for (UINT level = 0; level < levelCount; ++level) {
      surfaces.push_back(std::make_unique<FakeSurface>(owner, LevelDesc(edge, edge, level, usage, format, texturePool),
                                                       static_cast<IDirect3DCubeTexture8*>(this)));
      if (texturePool == D3DPOOL_DEFAULT) surfaces.back()->bytes.assign(surfaces.back()->bytes.size(), kUndefinedByte);
    }
  }
  char text[112];
  std::snprintf(text, sizeof text, "CubeTexture %u levels %lu usage 0x%lx format %lu pool %d", edge,
                static_cast<unsigned long>(levelCount), static_cast<unsigned long>(usage),
                static_cast<unsigned long>(format), static_cast<int>(texturePool));
  description = text;
}

FakeSurface* FakeCubeTexture::Face(UINT face, UINT level) const {
  if (face >= 6 || level >= levelCount) return nullptr;
  // With 3 levels per face, level 1 of face 2 is at 2 * 3 + 1 = 7. The range check above covers
  // both parts; without it a level that is too large would silently land on the next face.
  return surfaces[face * levelCount + level].get();
}

HRESULT STDMETHODCALLTYPE FakeCubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* out) {
  // The six faces of a level are made with the same description, so face 0 can answer for them.
  if (!out || level >= levelCount) return D3DERR_INVALIDCALL;
  *out = Face(0, level)->desc;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                                                             IDirect3DSurface8** out) {
  const bool alive = CheckAlive("GetCubeMapSurface");
  HRESULT hr = device->BeginCall("CubeTexture.GetCubeMapSurface");
  // Looked up before the result is known, which is harmless as Face gives null for a bad face or
  // level and the next line tests for it. A negative face value becomes a huge unsigned number and
  // fails the same way.
  FakeSurface* surface = Face(static_cast<UINT>(face), level);
  if (SUCCEEDED(hr) && (!alive || !out || !surface)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    surface->AddRef();
    *out = surface;
  } else if (out) {
    *out = nullptr;
  }
  device->Record("CubeTexture.GetCubeMapSurface", {static_cast<std::uintptr_t>(face), level}, hr, this);
  return hr;
}

HRESULT STDMETHODCALLTYPE FakeCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* out,
                                                    const RECT* rect, DWORD flags) {
  const bool alive = CheckAlive("LockRect");
  HRESULT hr = device->BeginCall("CubeTexture.LockRect");
  FakeSurface* surface = Face(static_cast<UINT>(face), level);
  if (SUCCEEDED(hr)) hr = (alive && surface) ? surface->LockBits(out, rect) : D3DERR_INVALIDCALL;
  device->Record("CubeTexture.LockRect", {static_cast<std::uintptr_t>(face), level, Ptr(rect), flags}, hr, this);
  return hr;
}

// Unlike the lock, unlocking does not check whether the cube was released; it fails for an unknown
// surface or one that is not locked.
HRESULT STDMETHODCALLTYPE FakeCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
  HRESULT hr = device->BeginCall("CubeTexture.UnlockRect");
  FakeSurface* surface = Face(static_cast<UINT>(face), level);
  if (SUCCEEDED(hr)) hr = surface ? surface->UnlockBits() : D3DERR_INVALIDCALL;
  device->Record("CubeTexture.UnlockRect", {static_cast<std::uintptr_t>(face), level}, hr, this);
  return hr;
}

HRESULT STDMETHODCALLTYPE FakeCubeTexture::AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect) {
  HRESULT hr = device->BeginCall("CubeTexture.AddDirtyRect");
  device->Record("CubeTexture.AddDirtyRect", {static_cast<std::uintptr_t>(face), Ptr(rect)}, hr, this);
  return hr;
}

// ---------------------------------------------------------------------------------------------------------------
// RecordingDevice: scripting, log, state queries

const DeviceMode kDeviceModes[2] = {{"Plain", kPlainBehavior}, {"Pure", kPureBehavior}};

// Fills in the answers to GetDeviceCaps and sets up a 640 x 480 frame. The caps are ordinary data
// that tests may lower after construction; SetStreamSource reads MaxStreams from them, so a lower
// value takes effect there.
RecordingDevice::RecordingDevice(DWORD behaviorFlags) {
  // A capable hardware device, enough for every check the saver makes; tests narrow it where they need to.
  caps.DeviceType = D3DDEVTYPE_HAL;
  caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_FULLSCREENGAMMA;
  caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE | D3DDEVCAPS_DRAWPRIMTLVERTEX;
  caps.PrimitiveMiscCaps = 0xFFFFFFFF;
  caps.RasterCaps = 0xFFFFFFFF;
  caps.ZCmpCaps = caps.AlphaCmpCaps = 0xFF;
  caps.SrcBlendCaps = caps.DestBlendCaps = 0x1FFF;
  caps.ShadeCaps = 0xFFFFFFFF;
  caps.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP |
                     D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_PROJECTED;
  caps.TextureFilterCaps = caps.CubeTextureFilterCaps = 0xFFFFFFFF;
  caps.TextureAddressCaps = 0x3F;
  caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
  caps.MaxTextureRepeat = 8192;
  caps.MaxTextureAspectRatio = 4096;
  caps.MaxAnisotropy = 16;
  caps.MaxVertexW = 1e10f;
  caps.FVFCaps = 8;
  caps.TextureOpCaps = 0xFFFFFFFF;
  caps.MaxTextureBlendStages = caps.MaxSimultaneousTextures = 8;
  caps.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                              D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  caps.MaxActiveLights = 8;
  caps.MaxUserClipPlanes = 6;
  caps.MaxPointSize = 255.0f;
  caps.MaxPrimitiveCount = 0xFFFFF;
  caps.MaxVertexIndex = 0xFFFFF;
  caps.MaxStreams = 16;
  caps.MaxStreamStride = 255;
  creationParameters.DeviceType = D3DDEVTYPE_HAL;
  creationParameters.BehaviorFlags = behaviorFlags;

  // The two frame surfaces are held by the device itself and not in objects. They are in the
  // default pool, and if they were listed there, a reference on one of them would count as a live
  // resource and make Reset fail.
  D3DSURFACE_DESC back = LevelDesc(640, 480, 0, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT);
  backBuffer = std::make_unique<FakeSurface>(this, back, nullptr);
  // Replaces the generated text, so that a misuse message names the surface by its role rather
  // than its size and format.
  backBuffer->description = "back buffer";
  D3DSURFACE_DESC depth = LevelDesc(640, 480, 0, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D16, D3DPOOL_DEFAULT);
  depthBuffer = std::make_unique<FakeSurface>(this, depth, nullptr);
  depthBuffer->description = "depth buffer";
  renderTarget = backBuffer.get();
  depthStencil = depthBuffer.get();
  // Has to follow the choice of the render target, whose size it copies: the device starts with a
  // viewport of 0, 0, 640, 480 and depth 0 to 1.
  ResetViewportTo(renderTarget);
}

RecordingDevice::~RecordingDevice() = default;

// Notes the refusal as a side effect, so its place in the callers' conditions matters. They test
// the script's result first, so a scripted failure leaves no refusal, and they call this before
// the pointer check, so a null pointer does not hide one.
bool RecordingDevice::RefusedWhenPure(const char* method) {
  if (!IsPure()) return false;
  refusals.push_back(std::string(method) + " on a pure device");
  return true;
}

// One line per entry and an empty string when nothing was noted, so a test can compare with the
// empty string and gets the full list in its failure message.
std::string RecordingDevice::RuleBreaks() const {
  std::string text;
  for (const std::string& misuse : misuses) text += "misuse: " + misuse + "\n";
  for (const std::string& refusal : refusals) text += "refused: " + refusal + "\n";
  return text;
}

// Points into the stored light instead of copying it. Null means that SetLight did not store one
// for this index; LightEnable alone does not create a light.
const D3DLIGHT8* RecordingDevice::Light(DWORD index) const {
  auto found = lights.find(index);
  return found == lights.end() ? nullptr : &found->second;
}

// An index that LightEnable has not seen counts as off. The value is compared with FALSE because a
// Windows BOOL may be true with numbers other than 1.
bool RecordingDevice::LightEnabled(DWORD index) const {
  auto found = lightEnabled.find(index);
  return found != lightEnabled.end() && found->second != FALSE;
}

// A bad value is noted without failing the call: the state is still stored and the caller sees
// success, so the fault surfaces through RuleBreaks and not through a changed code path.
void RecordingDevice::CheckRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  const std::string problem = RenderStateProblem(state, value);
  if (!problem.empty()) NoteMisuse("SetRenderState: " + problem);
}

void RecordingDevice::CheckStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  const std::string problem = StageStateProblem(type, value);
  if (!problem.empty()) NoteMisuse("SetTextureStageState stage " + std::to_string(stage) + ": " + problem);
}

// Noted even when the script makes the same draw fail, since the draw methods call this without
// looking at the result.
void RecordingDevice::CheckInScene(const char* method) {
  if (!inScene) NoteMisuse(std::string(method) + " outside BeginScene / EndScene");
}

// Expects one of the fake's own surfaces, as the cast is unchecked. It writes to current directly
// and not through Target(), because this change comes from the device and not from a SetViewport
// call.
void RecordingDevice::ResetViewportTo(const IDirect3DSurface8* target) {
  const auto* surface = static_cast<const FakeSurface*>(target);
  current.viewport = D3DVIEWPORT8{0, 0, surface->desc.Width, surface->desc.Height, 0.0f, 1.0f};
}

// Turns a relative request into absolute call numbers. After 3 calls, count 2 gives the range 4 to
// 5, and call 6 succeeds again. The lookup with [] also creates a zero counter for a method not
// called so far.
void RecordingDevice::FailNext(const std::string& method, HRESULT result, int count) {
  const int done = callCounts[method];
  script[method].push_back({done + 1, done + count, result});
}

// nthFromNow starts at 1 for the very next call: after 3 calls, 2 makes call 5 fail and lets call
// 4 through.
void RecordingDevice::FailCall(const std::string& method, int nthFromNow, HRESULT result) {
  const int done = callCounts[method];
  script[method].push_back({done + nthFromNow, done + nthFromNow, result});
}

// The range starts at the next call and runs to the largest int, so it lasts until ClearScript
// removes it.
void RecordingDevice::FailAlways(const std::string& method, HRESULT result) {
  script[method].push_back({callCounts[method] + 1, 0x7FFFFFFF, result});
}

// Removes the rules but keeps the call counters, so rules added later still count from the calls
// made so far.
void RecordingDevice::ClearScript(const std::string& method) { script.erase(method); }
void RecordingDevice::ClearScript() { script.clear(); }

// Opens nearly all the fake methods: it counts the call and returns the scripted result or S_OK.
// It has to run exactly once per call, or the numbers in the script shift. Calls that later fail
// their argument checks have been counted too.
HRESULT RecordingDevice::BeginCall(const std::string& method) {
  const int number = ++callCounts[method];
  auto rules = script.find(method);
  if (rules == script.end()) return S_OK;
  // Rules are tried in the order they were added and the first match wins. A FailCall added after
  // a FailAlways for the same method therefore has no effect until the script is cleared.
  for (const ScriptRule& rule : rules->second) {
    if (number >= rule.firstCall && number <= rule.lastCall) return rule.result;
  }
  return S_OK;
}

// Appends the entry and returns it so that the caller can attach a matrix or copied vertices. The
// reference is meant for use at once, before another entry is recorded. As methods log at their
// end, the entry holds the final result and not just the scripted one.
RecordedCall& RecordingDevice::Record(const std::string& method, std::initializer_list<std::uintptr_t> args,
                                      HRESULT result, const void* object) {
  RecordedCall call;
  call.method = method;
  call.args = args;
  call.object = object;
  call.result = result;
  calls.push_back(std::move(call));
  return calls.back();
}

const RecordedCall* RecordingDevice::Find(const std::string& method, int nth) const {
  for (const RecordedCall& call : calls) {
    // nth counts from 0. The name is compared first, so the counter goes down on matching entries
    // alone: nth 1 skips one match and returns the second.
    if (call.method == method && nth-- == 0) return &call;
  }
  return nullptr;
}

// The pointers refer to entries inside the log, not to copies, so they are good for as long as
// those entries stay in place.
std::vector<const RecordedCall*> RecordingDevice::CallsNamed(const std::string& method) const {
  std::vector<const RecordedCall*> found;
  for (const RecordedCall& call : calls) {
    if (call.method == method) found.push_back(&call);
  }
  return found;
}

// Counts log entries, while the script works with callCounts. The two are separate: PreLoad, for
// example, adds to the log without raising the other counter.
int RecordingDevice::CountOf(const std::string& method) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const RecordedCall& call) { return call.method == method; }));
}

std::vector<std::string> RecordingDevice::Names() const {
  std::vector<std::string> names;
  for (const RecordedCall& call : calls) names.push_back(call.method);
  return names;
}

std::string RecordingDevice::Log() const {
  std::string text;
  for (const RecordedCall& call : calls) text += call.Describe() + "\n";
  return text;
}

// A state that was not set reads as 0, not as Direct3D's documented default. A test that depends
// on a default has to set it first.
DWORD RecordingDevice::RenderState(D3DRENDERSTATETYPE state) const {
  auto found = current.renderStates.find(state);
  return found == current.renderStates.end() ? 0 : found->second;
}

DWORD RecordingDevice::StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const {
  // The key is the pair of stage and state type, so the same type has an independent value on each
  // stage.
  auto found = current.stageStates.find({stage, static_cast<DWORD>(type)});
  return found == current.stageStates.end() ? 0 : found->second;
}

// Identity stands for a matrix that was not set. MultiplyTransform builds on this: its first use
// on a fresh state stores the given matrix unchanged.
D3DMATRIX RecordingDevice::Transform(D3DTRANSFORMSTATETYPE state) const {
  auto found = current.transforms.find(state);
  return found == current.transforms.end() ? Identity() : found->second;
}

// Hands out the pointer without adding a reference, unlike GetTexture, so a test that looks at the
// binding does not disturb the counts it checks.
IDirect3DBaseTexture8* RecordingDevice::BoundTexture(DWORD stage) const {
  auto found = current.textures.find(stage);
  return found == current.textures.end() ? nullptr : found->second;
}

IDirect3DVertexBuffer8* RecordingDevice::BoundStream(UINT stream, UINT* stride) const {
  auto found = streams.find(stream);
  // The stride is written in both cases, so an unbound stream gives 0 and not whatever the
  // caller's variable held. Null skips it. No reference is added to the buffer returned.
  if (stride) *stride = found == streams.end() ? 0 : found->second.stride;
  return found == streams.end() ? nullptr : found->second.buffer;
}

IDirect3DIndexBuffer8* RecordingDevice::BoundIndices(UINT* baseVertex) const {
  if (baseVertex) *baseVertex = baseVertexIndex;
  return indexBuffer;
}

// Released objects stay in the list, so the count goes by references and not by list size. A
// texture counts as one however many levels it has, because the levels belong to it and are not
// listed.
std::size_t RecordingDevice::LiveObjectCount() const {
  return static_cast<std::size_t>(
      std::count_if(objects.begin(), objects.end(), [](const auto& object) { return object->refs > 0; }));
}

std::string RecordingDevice::LiveObjects() const {
  std::string text;
  for (const auto& object : objects) {
    if (object->refs > 0) text += object->description + " refs " + std::to_string(object->refs) + "\n";
  }
  return text;
}

// The pool filter picks the resources that have to be gone before Reset; managed and system-memory
// ones survive it and are left out.
std::size_t RecordingDevice::LiveDefaultPoolObjects() const {
  return static_cast<std::size_t>(std::count_if(objects.begin(), objects.end(), [](const auto& object) {
    return object->refs > 0 && object->pool == D3DPOOL_DEFAULT;
  }));
}

// Moves ownership to the device and returns the plain pointer for the application. The memory then
// lasts as long as the device's list, whatever Release calls do, which is what makes use after
// release detectable.
template <class Object>
Object* RecordingDevice::Adopt(std::unique_ptr<Object> object) {
  Object* raw = object.get();
  objects.push_back(std::move(object));
  return raw;
}

void RecordingDevice::CaptureInto(StateBlock& block) const {
  // A whole block copies the complete state, with the three flags raised because its shader and
  // viewport values count as captured whether or not they were set.
  if (block.whole) {
    block.saved = current;
    block.saved.hasVertexShader = block.saved.hasPixelShader = block.saved.hasViewport = true;
    return;
  }
  StateSet& saved = block.saved;
  // A recorded block keeps its set of keys and refreshes just their values. If it was recorded
  // with one render state, a later capture reads that one again and ignores the rest. Going
  // through the query methods gives 0, identity or null for entries that current lacks.
  for (auto& entry : saved.renderStates) entry.second = RenderState(static_cast<D3DRENDERSTATETYPE>(entry.first));
  for (auto& entry : saved.stageStates) {
    entry.second = StageState(entry.first.first, static_cast<D3DTEXTURESTAGESTATETYPE>(entry.first.second));
  }
  for (auto& entry : saved.transforms) entry.second = Transform(static_cast<D3DTRANSFORMSTATETYPE>(entry.first));
  for (auto& entry : saved.textures) entry.second = BoundTexture(entry.first);
  if (saved.hasVertexShader) saved.vertexShader = current.vertexShader;
  if (saved.hasPixelShader) saved.pixelShader = current.pixelShader;
  if (saved.hasViewport) saved.viewport = current.viewport;
}

void RecordingDevice::ApplyFrom(const StateBlock& block) {
  // A whole block replaces the state outright, so an entry first set after the capture disappears
  // again. Lights, material, streams and indices are held outside the state set and stay as they
  // are.
  if (block.whole) {
    current = block.saved;
    return;
  }
  const StateSet& saved = block.saved;
  // A recorded block is laid over the current state: its entries win and the others are kept. The
  // flags stop a block recorded without a shader or viewport from overwriting these with its
  // default values.
  for (const auto& entry : saved.renderStates) current.renderStates[entry.first] = entry.second;
  for (const auto& entry : saved.stageStates) current.stageStates[entry.first] = entry.second;
  for (const auto& entry : saved.transforms) current.transforms[entry.first] = entry.second;
  for (const auto& entry : saved.textures) current.textures[entry.first] = entry.second;
  if (saved.hasVertexShader) current.vertexShader = saved.vertexShader;
  if (saved.hasPixelShader) current.pixelShader = saved.pixelShader;
  if (saved.hasViewport) current.viewport = saved.viewport;
}

// ---------------------------------------------------------------------------------------------------------------
// RecordingDevice: IUnknown

HRESULT STDMETHODCALLTYPE RecordingDevice::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualGUID(riid, __uuidof(IUnknown)) || IsEqualGUID(riid, IID_IDirect3DDevice8)) {
    AddRef();
    *object = static_cast<IDirect3DDevice8*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE RecordingDevice::AddRef() { return static_cast<ULONG>(++refs); }

// The count is bookkeeping for tests; at zero the device does not delete itself, since the code
// that created it still owns it and wants to read the log. One release too many is noted and
// leaves the count at 0.
ULONG STDMETHODCALLTYPE RecordingDevice::Release() {
  if (refs <= 0) {
    NoteMisuse("device released below zero");
    return 0;
  }
  return static_cast<ULONG>(--refs);
}

// ---------------------------------------------------------------------------------------------------------------
// RecordingDevice: device and presentation

HRESULT STDMETHODCALLTYPE RecordingDevice::TestCooperativeLevel() {
  // With no rule set this answers S_OK, a working device. Tests play a lost device by scripting
  // the method, for instance with D3DERR_DEVICELOST for some calls and D3DERR_DEVICENOTRESET for
  // the next.
  HRESULT hr = BeginCall("TestCooperativeLevel");
  Record("TestCooperativeLevel", {}, hr);
  return hr;
}

UINT STDMETHODCALLTYPE RecordingDevice::GetAvailableTextureMem() {
  // The method returns a size and not an HRESULT, so there is no failure to script and the call is
  // logged without BeginCall.
  Record("GetAvailableTextureMem", {}, S_OK);
  return availableTextureMemory;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::ResourceManagerDiscardBytes(DWORD bytes) {
  HRESULT hr = BeginCall("ResourceManagerDiscardBytes");
  Record("ResourceManagerDiscardBytes", {bytes}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetDirect3D(IDirect3D8** out) {
  HRESULT hr = BeginCall("GetDirect3D");
  // Without a Direct3D object attached to the fake the call fails. When it succeeds, the caller
  // owns one reference on that object.
  if (SUCCEEDED(hr) && (!out || !direct3d)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    direct3d->AddRef();
    *out = direct3d;
  } else if (out) {
    *out = nullptr;
  }
  Record("GetDirect3D", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetDeviceCaps(D3DCAPS8* out) {
  HRESULT hr = BeginCall("GetDeviceCaps");
  if (SUCCEEDED(hr) && !out) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) *out = caps;
  Record("GetDeviceCaps", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetDisplayMode(D3DDISPLAYMODE* out) {
  HRESULT hr = BeginCall("GetDisplayMode");
  if (SUCCEEDED(hr) && !out) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) *out = displayMode;
  Record("GetDisplayMode", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* out) {
  HRESULT hr = BeginCall("GetCreationParameters");
  if (SUCCEEDED(hr) && !out) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) *out = creationParameters;
  Record("GetCreationParameters", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetCursorProperties(UINT x, UINT y, IDirect3DSurface8* bitmap) {
  HRESULT hr = BeginCall("SetCursorProperties");
  Record("SetCursorProperties", {x, y, Ptr(bitmap)}, hr);
  return hr;
}

void STDMETHODCALLTYPE RecordingDevice::SetCursorPosition(UINT x, UINT y, DWORD flags) {
  Record("SetCursorPosition", {x, y, flags}, S_OK);
}

WINBOOL STDMETHODCALLTYPE RecordingDevice::ShowCursor(WINBOOL show) {
  Record("ShowCursor", {static_cast<std::uintptr_t>(show)}, S_OK);
  // The return value is the cursor's previous visibility. The fake does not track it and reports
  // hidden, whatever earlier calls asked for.
  return FALSE;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*,
                                                                     IDirect3DSwapChain8** swapChain) {
  // Called for its counting alone; the scripted result is dropped because the answer is fixed.
  BeginCall("CreateAdditionalSwapChain");
  if (swapChain) *swapChain = nullptr;
  Record("CreateAdditionalSwapChain", {}, D3DERR_NOTAVAILABLE);  // the saver uses one device per monitor instead
  return D3DERR_NOTAVAILABLE;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
  HRESULT hr = BeginCall("Reset");
  // The real device refuses to reset while default-pool resources (render targets and depth surfaces included) live.
  if (SUCCEEDED(hr) && LiveDefaultPoolObjects() > 0) {
    // The objects are named as well as counted, so that the misuse message shows which resource
    // the caller failed to release. The conditions match those of LiveDefaultPoolObjects.
    std::string alive;
    for (const auto& object : objects) {
      if (object->refs <= 0 || object->pool != D3DPOOL_DEFAULT) continue;
      alive += (alive.empty() ? "" : "; ") + object->description;
    }
    NoteMisuse("Reset while default-pool resources are alive: " + alive);
    hr = D3DERR_INVALIDCALL;
  }
  if (SUCCEEDED(hr) && !parameters) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    lastPresentParameters = *parameters;
    // A successful Reset forgets states, bindings and scene, so the application has to set them
    // again as on a real device. A failed one changes nothing here.
    current = StateSet();
    streams.clear();
    indexBuffer = nullptr;
    baseVertexIndex = 0;
    // Old tokens become invalid, and because nextStateBlock is not set back, a stale token does
    // not match a block made later.
    stateBlocks.clear();
    recording = false;
    inScene = false;
    renderTarget = backBuffer.get();
    depthStencil = depthBuffer.get();
    // The viewport follows the fake's own back buffer, which keeps its size. The requested
    // dimensions are to be read from lastPresentParameters or from the log entry.
    ResetViewportTo(renderTarget);
  }
  // The log keeps width, height, format and the windowed flag in this order. Null parameters are
  // logged as zeroes, since the entry is written for a refused call too.
  Record("Reset",
         {parameters ? parameters->BackBufferWidth : 0u, parameters ? parameters->BackBufferHeight : 0u,
          parameters ? static_cast<std::uintptr_t>(parameters->BackBufferFormat) : 0u,
          parameters ? static_cast<std::uintptr_t>(parameters->Windowed) : 0u},
         hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::Present(const RECT* source, const RECT* dest, HWND window,
                                                   const RGNDATA* dirty) {
  HRESULT hr = BeginCall("Present");
  // Presenting inside a scene is noted but does not change the result. The scene flag stays set,
  // so a following BeginScene is refused.
  if (inScene) NoteMisuse("Present inside BeginScene / EndScene");
  Record("Present", {Ptr(source), Ptr(dest), Ptr(window), Ptr(dirty)}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                                                         IDirect3DSurface8** out) {
  HRESULT hr = BeginCall("GetBackBuffer");
  // There is a single back buffer, so index 0 is the one accepted.
  if (SUCCEEDED(hr) && (!out || index != 0)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    backBuffer->AddRef();
    *out = backBuffer.get();
  } else if (out) {
    *out = nullptr;
  }
  Record("GetBackBuffer", {index, static_cast<std::uintptr_t>(type)}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetRasterStatus(D3DRASTER_STATUS* status) {
  HRESULT hr = BeginCall("GetRasterStatus");
  if (SUCCEEDED(hr) && !status) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) *status = D3DRASTER_STATUS{FALSE, 0};
  Record("GetRasterStatus", {}, hr);
  return hr;
}

void STDMETHODCALLTYPE RecordingDevice::SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) {
  if (ramp) gammaRamp = *ramp;
  Record("SetGammaRamp", {flags}, S_OK);
}

void STDMETHODCALLTYPE RecordingDevice::GetGammaRamp(D3DGAMMARAMP* ramp) {
  if (ramp) *ramp = gammaRamp;
  Record("GetGammaRamp", {}, S_OK);
}

// ---------------------------------------------------------------------------------------------------------------
// RecordingDevice: resource creation

HRESULT STDMETHODCALLTYPE RecordingDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                                         D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** out) {
  HRESULT hr = BeginCall("CreateTexture");
  if (SUCCEEDED(hr) && (!out || width == 0 || height == 0)) hr = D3DERR_INVALIDCALL;
  // A render target belongs in the default pool. This one is both noted and refused, unlike bad
  // state values, which are noted and let through.
  if (SUCCEEDED(hr) && (usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) {
    NoteMisuse("CreateTexture: a render target outside D3DPOOL_DEFAULT (pool " + std::to_string(pool) + ")");
    hr = D3DERR_INVALIDCALL;
  }
  if (SUCCEEDED(hr)) {
    *out = Adopt(std::make_unique<FakeTexture>(this, width, height, levels, usage, format, pool));
  } else if (out) {
    *out = nullptr;
  }
  // The new texture is logged as the object of the call, so a test can get from the creation entry
  // to the texture. The test of hr also guards the read through out, which may be null when the
  // call was refused.
  Record("CreateTexture", {width, height, levels, usage, static_cast<std::uintptr_t>(format),
                           static_cast<std::uintptr_t>(pool)}, hr, SUCCEEDED(hr) ? *out : nullptr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels,
                                                               DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                               IDirect3DVolumeTexture8** out) {
  // Counts the call; the scripted result has no influence, as the answer is the same either way.
  BeginCall("CreateVolumeTexture");
  if (out) *out = nullptr;
  // Nothing in the saver uses volume textures; the fake offers none.
  Record("CreateVolumeTexture", {width, height, depth, levels, usage, static_cast<std::uintptr_t>(format),
                                 static_cast<std::uintptr_t>(pool)}, D3DERR_NOTAVAILABLE);
  return D3DERR_NOTAVAILABLE;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                                             D3DPOOL pool, IDirect3DCubeTexture8** out) {
  HRESULT hr = BeginCall("CreateCubeTexture");
  if (SUCCEEDED(hr) && (!out || edge == 0)) hr = D3DERR_INVALIDCALL;
  // The same pool rule as for plain textures. It is tested after the pointer and the edge, so a
  // request wrong in both ways is refused without a misuse note.
  if (SUCCEEDED(hr) && (usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) {
    NoteMisuse("CreateCubeTexture: a render target outside D3DPOOL_DEFAULT (pool " + std::to_string(pool) + ")");
    hr = D3DERR_INVALIDCALL;
  }
  if (SUCCEEDED(hr)) {
    *out = Adopt(std::make_unique<FakeCubeTexture>(this, edge, levels, usage, format, pool));
  } else if (out) {
    *out = nullptr;
  }
  Record("CreateCubeTexture", {edge, levels, usage, static_cast<std::uintptr_t>(format),
                               static_cast<std::uintptr_t>(pool)}, hr, SUCCEEDED(hr) ? *out : nullptr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                              IDirect3DVertexBuffer8** out) {
  HRESULT hr = BeginCall("CreateVertexBuffer");
  // Usage, vertex format and pool are accepted in whatever combination is given; an empty length
  // or a missing output pointer is refused. The unsuitable use of a static buffer comes to light
  // later, in Lock.
  if (SUCCEEDED(hr) && (!out || length == 0)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    *out = Adopt(std::make_unique<FakeVertexBuffer>(this, length, usage, fvf, pool));
  } else if (out) {
    *out = nullptr;
  }
  Record("CreateVertexBuffer", {length, usage, fvf, static_cast<std::uintptr_t>(pool)}, hr,
         SUCCEEDED(hr) ? *out : nullptr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                             IDirect3DIndexBuffer8** out) {
  HRESULT hr = BeginCall("CreateIndexBuffer");
  // The index size has to be 16 or 32 bits. Direct3D uses the format type for this, so another
  // valid-looking format such as a pixel format is refused here.
  if (SUCCEEDED(hr) && (!out || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))) {
    hr = D3DERR_INVALIDCALL;
  }
  if (SUCCEEDED(hr)) {
    *out = Adopt(std::make_unique<FakeIndexBuffer>(this, length, usage, format, pool));
  } else if (out) {
    *out = nullptr;
  }
  Record("CreateIndexBuffer", {length, usage, static_cast<std::uintptr_t>(format), static_cast<std::uintptr_t>(pool)},
         hr, SUCCEEDED(hr) ? *out : nullptr);
  return hr;
}

namespace {

// Common body of the three surface creators, which differ in name, usage and pool. It is a free
// function, so the device passes its object list in for the new surface to be owned there. Usage
// and pool are not part of the log entry.
HRESULT MakeSurface(RecordingDevice* device, const char* method, UINT width, UINT height, D3DFORMAT format,
                    DWORD usage, D3DPOOL pool, IDirect3DSurface8** out,
                    std::vector<std::unique_ptr<FakeObject>>& objects) {
  HRESULT hr = device->BeginCall(method);
  if (SUCCEEDED(hr) && (!out || width == 0 || height == 0)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    // No container is given, so the surface counts its own references and answers GetContainer
    // with the device.
    auto surface = std::make_unique<FakeSurface>(device, LevelDesc(width, height, 0, usage, format, pool), nullptr);
    *out = surface.get();
    objects.push_back(std::move(surface));
  } else if (out) {
    *out = nullptr;
  }
  device->Record(method, {width, height, static_cast<std::uintptr_t>(format)}, hr, SUCCEEDED(hr) ? *out : nullptr);
  return hr;
}

}  // namespace

HRESULT STDMETHODCALLTYPE RecordingDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                                              D3DMULTISAMPLE_TYPE, WINBOOL,
                                                              IDirect3DSurface8** out) {
  // The multisample type and the lockable flag are ignored, and the surface can be locked
  // regardless. Being in the default pool, it has to be released before Reset.
  return MakeSurface(this, "CreateRenderTarget", width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, out,
                     objects);
}

HRESULT STDMETHODCALLTYPE RecordingDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                                     D3DMULTISAMPLE_TYPE, IDirect3DSurface8** out) {
  // The depth-stencil usage keeps the surface from being accepted as a colour target, because
  // SetRenderTarget asks for the render-target bit.
  return MakeSurface(this, "CreateDepthStencilSurface", width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                     out, objects);
}

HRESULT STDMETHODCALLTYPE RecordingDevice::CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                                                              IDirect3DSurface8** out) {
  // An image surface is in system memory, so it may stay alive across a Reset.
  return MakeSurface(this, "CreateImageSurface", width, height, format, 0, D3DPOOL_SYSTEMMEM, out, objects);
}

HRESULT STDMETHODCALLTYPE RecordingDevice::CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count,
                                                     IDirect3DSurface8* dest, const POINT* points) {
  HRESULT hr = BeginCall("CopyRects");
  if (SUCCEEDED(hr) && (!source || !dest)) hr = D3DERR_INVALIDCALL;
  // The copy is logged with its arguments, but no pixels move; the destination keeps its content
  // and the rectangles are not checked.
  Record("CopyRects", {Ptr(source), Ptr(rects), count, Ptr(dest), Ptr(points)}, hr);
  return hr;
}

namespace {

// Every surface of a fake texture or cube texture, in level order (faces one after the other for a cube).
std::vector<FakeSurface*> SurfacesOf(IDirect3DBaseTexture8* texture, D3DPOOL* pool) {
  std::vector<FakeSurface*> surfaces;
  if (texture->GetType() == D3DRTYPE_TEXTURE) {
    // The cast goes by way of the interface type that GetType has just confirmed. The fake derives
    // from that interface, so a direct cast from the base texture would skip the check that makes
    // it valid.
    auto* plain = static_cast<FakeTexture*>(static_cast<IDirect3DTexture8*>(texture));
    for (const auto& level : plain->levels) surfaces.push_back(level.get());
    *pool = plain->pool;
  } else if (texture->GetType() == D3DRTYPE_CUBETEXTURE) {
    auto* cube = static_cast<FakeCubeTexture*>(static_cast<IDirect3DCubeTexture8*>(texture));
    for (const auto& face : cube->surfaces) surfaces.push_back(face.get());
    *pool = cube->pool;
  }
  return surfaces;
}

}  // namespace

// UpdateTexture's rules: a system-memory source, a default-pool destination of the same kind, format and levels.
HRESULT RecordingDevice::CopyTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* dest) {
  // The starting values are the wrong pool for each side. If SurfacesOf does not recognise a
  // texture it leaves them alone, and the pool check below refuses the copy.
  D3DPOOL sourcePool = D3DPOOL_DEFAULT, destPool = D3DPOOL_SYSTEMMEM;
  const std::vector<FakeSurface*> from = SurfacesOf(source, &sourcePool);
  const std::vector<FakeSurface*> to = SurfacesOf(dest, &destPool);
  if (sourcePool != D3DPOOL_SYSTEMMEM || destPool != D3DPOOL_DEFAULT) {
    NoteMisuse("UpdateTexture from pool " + std::to_string(sourcePool) + " into pool " + std::to_string(destPool) +
               " (documented: D3DPOOL_SYSTEMMEM into D3DPOOL_DEFAULT)");
    return D3DERR_INVALIDCALL;
  }
  // The kinds must be compared as well as the counts: a plain texture with 6 levels and a cube
  // texture with 1 level both have 6 surfaces.
  if (from.empty() || source->GetType() != dest->GetType() || from.size() != to.size()) return D3DERR_INVALIDCALL;
  // The surfaces are compared in a loop of their own before copying starts, so that a mismatch in
  // a later level leaves the destination untouched instead of half updated.
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (from[i]->desc.Format != to[i]->desc.Format || from[i]->bytes.size() != to[i]->bytes.size())
      return D3DERR_INVALIDCALL;
  }
  // Copies texel bytes and nothing else. Locks are not looked at, and the whole chain is copied
  // whether or not a region was marked dirty.
  for (std::size_t i = 0; i < from.size(); ++i) to[i]->bytes = from[i]->bytes;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* dest) {
  HRESULT hr = BeginCall("UpdateTexture");
  // Both pointers have to be tested before CopyTexture, which calls GetType on them at once.
  if (SUCCEEDED(hr) && (!source || !dest)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) hr = CopyTexture(source, dest);
  Record("UpdateTexture", {Ptr(source), Ptr(dest)}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetFrontBuffer(IDirect3DSurface8* dest) {
  HRESULT hr = BeginCall("GetFrontBuffer");
  if (SUCCEEDED(hr) && !dest) hr = D3DERR_INVALIDCALL;
  // The destination is checked for null and otherwise left as it is; no screen content is written
  // into it.
  Record("GetFrontBuffer", {Ptr(dest)}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
  HRESULT hr = BeginCall("SetRenderTarget");
  // Worked out before the result is tested, because the checks below need the surface that will be
  // the target after the call, be it the new one or the one kept.
  const auto* newTarget = static_cast<const FakeSurface*>(target ? target : renderTarget);  // null keeps the current
  if (SUCCEEDED(hr) && !(newTarget->desc.Usage & D3DUSAGE_RENDERTARGET)) {
    NoteMisuse("SetRenderTarget with a surface without D3DUSAGE_RENDERTARGET: " + newTarget->description);
    hr = D3DERR_INVALIDCALL;
  }
  if (SUCCEEDED(hr) && depth) {
    const auto* newDepth = static_cast<const FakeSurface*>(depth);
    // Compares with the effective target, so attaching a small depth surface while keeping a large
    // target is refused too. A larger depth surface is fine: 1024 x 1024 goes with a 640 x 480
    // target.
    if (newDepth->desc.Width < newTarget->desc.Width || newDepth->desc.Height < newTarget->desc.Height) {
      NoteMisuse("SetRenderTarget with a depth surface smaller than the target: " + newDepth->description +
                 " for " + newTarget->description);
      hr = D3DERR_INVALIDCALL;
    }
  }
  if (SUCCEEDED(hr)) {
    if (target) renderTarget = target;
    // Null means different things for the two arguments: a null target keeps the current one, a
    // null depth surface detaches depth. Neither surface gets a reference, so the application has
    // to keep them alive while they are set.
    depthStencil = depth;
    ResetViewportTo(renderTarget);  // the runtime sets the viewport to the whole new target
  }
  Record("SetRenderTarget", {Ptr(target), Ptr(depth)}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetRenderTarget(IDirect3DSurface8** out) {
  HRESULT hr = BeginCall("GetRenderTarget");
  if (SUCCEEDED(hr) && !out) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    // The caller has to release the surface. When it is a texture level, the reference is counted
    // on the texture and blocks Reset while it is held.
    renderTarget->AddRef();
    *out = renderTarget;
  } else if (out) {
    *out = nullptr;
  }
  Record("GetRenderTarget", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetDepthStencilSurface(IDirect3DSurface8** out) {
  HRESULT hr = BeginCall("GetDepthStencilSurface");
  // Two failures are told apart: no depth surface attached gives D3DERR_NOTFOUND, a null output
  // pointer D3DERR_INVALIDCALL.
  if (SUCCEEDED(hr) && (!out || !depthStencil)) hr = out ? D3DERR_NOTFOUND : D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    depthStencil->AddRef();
    *out = depthStencil;
  } else if (out) {
    *out = nullptr;
  }
  Record("GetDepthStencilSurface", {}, hr);
  return hr;
}

// ---------------------------------------------------------------------------------------------------------------
// RecordingDevice: scene, transforms, lights, states

HRESULT STDMETHODCALLTYPE RecordingDevice::BeginScene() {
  HRESULT hr = BeginCall("BeginScene");
  // Scenes do not nest. A scripted failure leaves inScene unset, so draws issued after a failed
  // BeginScene are noted as outside a scene.
  if (SUCCEEDED(hr) && inScene) {
    NoteMisuse("BeginScene inside BeginScene / EndScene");
    hr = D3DERR_INVALIDCALL;
  }
  if (SUCCEEDED(hr)) inScene = true;
  Record("BeginScene", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::EndScene() {
  HRESULT hr = BeginCall("EndScene");
  // An EndScene without a scene is refused by its result alone, with no misuse note. A scripted
  // failure leaves the scene open.
  if (SUCCEEDED(hr) && !inScene) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) inScene = false;
  Record("EndScene", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                                                 float z, DWORD stencil) {
  HRESULT hr = BeginCall("Clear");
  // Clearing is allowed outside a scene, so there is no scene check. No surface content changes; a
  // test reads colour and depth from the log, the latter through FloatArg(4).
  Record("Clear", {count, Ptr(rects), flags, color, Bits(z), stencil}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  HRESULT hr = BeginCall("SetTransform");
  if (SUCCEEDED(hr) && !matrix) hr = D3DERR_INVALIDCALL;
  // Setters write through Target(), while the query methods read current; this separation is what
  // lets a state block be recorded.
  if (SUCCEEDED(hr)) Target().transforms[state] = *matrix;
  RecordedCall& call = Record("SetTransform", {static_cast<std::uintptr_t>(state)}, hr);
  // The matrix is copied into the log entry because the caller may reuse its variable. This
  // happens for a failed call as well, so the entry shows what was asked for.
  if (matrix) {
    call.hasMatrix = true;
    call.matrix = *matrix;
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  HRESULT hr = BeginCall("GetTransform");
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetTransform") || !matrix)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) *matrix = Transform(state);
  Record("GetTransform", {static_cast<std::uintptr_t>(state)}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  HRESULT hr = BeginCall("MultiplyTransform");
  if (SUCCEEDED(hr) && !matrix) hr = D3DERR_INVALIDCALL;
  // Writes to current directly instead of through Target(), so the product is not made part of a
  // block being recorded. The logged matrix is the factor given, not the product.
  if (SUCCEEDED(hr)) current.transforms[state] = Multiply(*matrix, Transform(state));  // new = given x current
  RecordedCall& call = Record("MultiplyTransform", {static_cast<std::uintptr_t>(state)}, hr);
  if (matrix) {
    call.hasMatrix = true;
    call.matrix = *matrix;
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetViewport(const D3DVIEWPORT8* newViewport) {
  HRESULT hr = BeginCall("SetViewport");
  if (SUCCEEDED(hr) && !newViewport) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    Target().viewport = *newViewport;
    // The flag tells the state-block code that a viewport is present, since a plain struct has no
    // value that means unset.
    Target().hasViewport = true;
  }
  Record("SetViewport", {newViewport ? newViewport->X : 0u, newViewport ? newViewport->Y : 0u,
                         newViewport ? newViewport->Width : 0u, newViewport ? newViewport->Height : 0u}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetViewport(D3DVIEWPORT8* out) {
  HRESULT hr = BeginCall("GetViewport");
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetViewport") || !out)) hr = D3DERR_INVALIDCALL;
  // After SetRenderTarget or Reset this is the viewport derived from the surface, even if the
  // application set none itself.
  if (SUCCEEDED(hr)) *out = current.viewport;
  Record("GetViewport", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetMaterial(const D3DMATERIAL8* newMaterial) {
  HRESULT hr = BeginCall("SetMaterial");
  if (SUCCEEDED(hr) && !newMaterial) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) material = *newMaterial;
  Record("SetMaterial", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetMaterial(D3DMATERIAL8* out) {
  HRESULT hr = BeginCall("GetMaterial");
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetMaterial") || !out)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) *out = material;
  Record("GetMaterial", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
  HRESULT hr = BeginCall("SetLight");
  if (SUCCEEDED(hr) && !light) hr = D3DERR_INVALIDCALL;
  // Stores the values without enabling the light; LightEnable keeps that in a separate map. The
  // log holds the light's type, and the full values are available through Light().
  if (SUCCEEDED(hr)) lights[index] = *light;
  Record("SetLight", {index, light ? static_cast<std::uintptr_t>(light->Type) : 0u}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetLight(DWORD index, D3DLIGHT8* out) {
  HRESULT hr = BeginCall("GetLight");
  auto found = lights.find(index);
  // A light that was not set is an error, whereas an unset transform or render state has a
  // default. The search result is tested last and is read in the next line on success alone.
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetLight") || !out || found == lights.end())) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) *out = found->second;
  Record("GetLight", {index}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::LightEnable(DWORD index, WINBOOL enable) {
  HRESULT hr = BeginCall("LightEnable");
  // The index is accepted without a light stored for it, so the two calls may come in either
  // order. No light is created by this.
  if (SUCCEEDED(hr)) lightEnabled[index] = enable;
  Record("LightEnable", {index, static_cast<std::uintptr_t>(enable)}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetLightEnable(DWORD index, WINBOOL* enable) {
  HRESULT hr = BeginCall("GetLightEnable");
  auto found = lightEnabled.find(index);
  // An index that LightEnable has not seen is an error here, while LightEnabled() calls it off.
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetLightEnable") || !enable || found == lightEnabled.end())) {
    hr = D3DERR_INVALIDCALL;
  }
  if (SUCCEEDED(hr)) *enable = found->second;
  Record("GetLightEnable", {index}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetClipPlane(DWORD index, const float* plane) {
  HRESULT hr = BeginCall("SetClipPlane");
  if (SUCCEEDED(hr) && !plane) hr = D3DERR_INVALIDCALL;
  // Reads exactly four floats, the coefficients of the plane, and keeps a copy. The log entry
  // shows the index alone.
  if (SUCCEEDED(hr)) clipPlanes[index] = std::vector<float>(plane, plane + 4);
  Record("SetClipPlane", {index}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetClipPlane(DWORD index, float* plane) {
  HRESULT hr = BeginCall("GetClipPlane");
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetClipPlane") || !plane)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    auto found = clipPlanes.find(index);
    // A plane that was not set reads as four zeroes and the call succeeds, unlike GetLight for a
    // missing light.
    for (int i = 0; i < 4; ++i) plane[i] = found == clipPlanes.end() ? 0.0f : found->second[i];
  }
  Record("GetClipPlane", {index}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  HRESULT hr = BeginCall("SetRenderState");
  // Stands outside the result test, so a bad value is noted even if the script makes the call
  // fail. Storing does depend on the result.
  CheckRenderState(state, value);
  if (SUCCEEDED(hr)) Target().renderStates[state] = value;
  Record("SetRenderState", {static_cast<std::uintptr_t>(state), value}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  HRESULT hr = BeginCall("GetRenderState");
  // Reading state back is not possible on a pure device; the refusal is noted so that a test
  // running in pure mode catches code that relies on it.
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetRenderState") || !value)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) *value = RenderState(state);
  Record("GetRenderState", {static_cast<std::uintptr_t>(state)}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::BeginStateBlock() {
  HRESULT hr = BeginCall("BeginStateBlock");
  // Recordings do not nest: a second start is refused and the one in progress goes on.
  if (SUCCEEDED(hr) && recording) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    recording = true;
    // Starts from an empty block, so the values of an earlier recording do not leak into this one.
    recordingBlock = StateBlock();
  }
  Record("BeginStateBlock", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::EndStateBlock(DWORD* token) {
  HRESULT hr = BeginCall("EndStateBlock");
  if (SUCCEEDED(hr) && (!token || !recording)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    recording = false;
    *token = nextStateBlock++;
    // The recorded block is copied under its token. The token counter is shared with
    // CreateStateBlock, so the two kinds do not collide.
    stateBlocks[*token] = recordingBlock;
  }
  // The token is logged for a successful call. The condition also prevents a read through a null
  // pointer, and a failed call is logged with 0.
  Record("EndStateBlock", {SUCCEEDED(hr) ? *token : 0u}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::ApplyStateBlock(DWORD token) {
  HRESULT hr = BeginCall("ApplyStateBlock");
  auto found = stateBlocks.find(token);
  if (SUCCEEDED(hr) && found == stateBlocks.end()) hr = D3DERR_INVALIDCALL;
  // The effect depends on how the block was made: one from CreateStateBlock replaces the state,
  // one from BeginStateBlock is merged into it.
  if (SUCCEEDED(hr)) ApplyFrom(found->second);
  Record("ApplyStateBlock", {token}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::CaptureStateBlock(DWORD token) {
  HRESULT hr = BeginCall("CaptureStateBlock");
  auto found = stateBlocks.find(token);
  if (SUCCEEDED(hr) && found == stateBlocks.end()) hr = D3DERR_INVALIDCALL;
  // Overwrites the values held in the block with the present ones; a recorded block keeps its
  // selection of states.
  if (SUCCEEDED(hr)) CaptureInto(found->second);
  Record("CaptureStateBlock", {token}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::DeleteStateBlock(DWORD token) {
  HRESULT hr = BeginCall("DeleteStateBlock");
  // The erase is both the test and the action, and it runs only after the script has let the call
  // through. Deleting a token twice fails the second time.
  if (SUCCEEDED(hr) && stateBlocks.erase(token) == 0) hr = D3DERR_INVALIDCALL;
  Record("DeleteStateBlock", {token}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) {
  HRESULT hr = BeginCall("CreateStateBlock");
  if (SUCCEEDED(hr) && !token) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    StateBlock block;
    // Must be set before the capture, which would otherwise find an empty selection and save
    // nothing. The requested type is logged but not used to narrow the block: each type captures
    // the full state set.
    block.whole = true;
    CaptureInto(block);
    *token = nextStateBlock++;
    stateBlocks[*token] = block;
  }
  Record("CreateStateBlock", {static_cast<std::uintptr_t>(type), SUCCEEDED(hr) ? *token : 0u}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetClipStatus(const D3DCLIPSTATUS8* status) {
  HRESULT hr = BeginCall("SetClipStatus");
  if (SUCCEEDED(hr) && !status) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) clipStatus = *status;
  Record("SetClipStatus", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetClipStatus(D3DCLIPSTATUS8* status) {
  HRESULT hr = BeginCall("GetClipStatus");
  if (SUCCEEDED(hr) && !status) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) *status = clipStatus;
  Record("GetClipStatus", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** out) {
  HRESULT hr = BeginCall("GetTexture");
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetTexture") || !out)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    *out = BoundTexture(stage);
    // The caller gets a reference of its own and has to release it. A stage without a texture
    // gives null and still succeeds.
    if (*out) (*out)->AddRef();
  }
  Record("GetTexture", {stage}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  HRESULT hr = BeginCall("SetTexture");
  if (SUCCEEDED(hr) && stage >= 8) hr = D3DERR_INVALIDCALL;
  // Binding adds no reference, so a texture released while bound counts as dead at once and is not
  // kept alive by the stage. Null is stored as an entry of its own, which lets a recorded block
  // carry an unbinding.
  if (SUCCEEDED(hr)) Target().textures[stage] = texture;
  Record("SetTexture", {stage, Ptr(texture)}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                                DWORD* value) {
  HRESULT hr = BeginCall("GetTextureStageState");
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetTextureStageState") || !value)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) *value = StageState(stage, type);
  Record("GetTextureStageState", {stage, static_cast<std::uintptr_t>(type)}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                                DWORD value) {
  HRESULT hr = BeginCall("SetTextureStageState");
  if (SUCCEEDED(hr) && stage >= 8) hr = D3DERR_INVALIDCALL;
  // Checks the value whatever the result so far, which includes a stage number of 8 or more; the
  // write below happens just for a successful call.
  CheckStageState(stage, type, value);
  if (SUCCEEDED(hr)) Target().stageStates[{stage, static_cast<DWORD>(type)}] = value;
  Record("SetTextureStageState", {stage, static_cast<std::uintptr_t>(type), value}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::ValidateDevice(DWORD* passes) {
  HRESULT hr = BeginCall("ValidateDevice");
  if (SUCCEEDED(hr) && !passes) hr = D3DERR_INVALIDCALL;
  // Every combination of states is reported as possible in a single pass; a test for the opposite
  // case scripts a failure.
  if (SUCCEEDED(hr)) *passes = 1;
  Record("ValidateDevice", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetInfo(DWORD id, void*, DWORD size) {
  BeginCall("GetInfo");
  Record("GetInfo", {id, size}, S_FALSE);  // no device information queries, as on a retail runtime
  return S_FALSE;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) {
  HRESULT hr = BeginCall("SetPaletteEntries");
  if (SUCCEEDED(hr) && !entries) hr = D3DERR_INVALIDCALL;
  // A palette has 256 entries, and the caller's array must be that long. The entries are copied,
  // so the array may be reused afterwards.
  if (SUCCEEDED(hr)) palettes[palette] = std::vector<PALETTEENTRY>(entries, entries + 256);
  Record("SetPaletteEntries", {palette}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetPaletteEntries(UINT palette, PALETTEENTRY* entries) {
  HRESULT hr = BeginCall("GetPaletteEntries");
  auto found = palettes.find(palette);
  if (SUCCEEDED(hr) && (!entries || found == palettes.end())) hr = D3DERR_INVALIDCALL;
  // Writes the full 256 entries, so the caller's array needs that much room. A palette that was
  // not set is an error.
  if (SUCCEEDED(hr)) std::copy(found->second.begin(), found->second.end(), entries);
  Record("GetPaletteEntries", {palette}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetCurrentTexturePalette(UINT palette) {
  HRESULT hr = BeginCall("SetCurrentTexturePalette");
  // The number is stored without checking that such a palette exists.
  if (SUCCEEDED(hr)) currentPalette = palette;
  Record("SetCurrentTexturePalette", {palette}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetCurrentTexturePalette(UINT* palette) {
  HRESULT hr = BeginCall("GetCurrentTexturePalette");
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetCurrentTexturePalette") || !palette)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) *palette = currentPalette;
  Record("GetCurrentTexturePalette", {}, hr);
  return hr;
}

// ---------------------------------------------------------------------------------------------------------------
// RecordingDevice: drawing

HRESULT STDMETHODCALLTYPE RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
  HRESULT hr = BeginCall("DrawPrimitive");
  // A draw outside a scene is noted, but its result stays what the script says. Bound buffers and
  // index ranges are not checked; the log holds the numbers for the test to judge.
  CheckInScene("DrawPrimitive");
  Record("DrawPrimitive", {static_cast<std::uintptr_t>(type), start, count}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex,
                                                                UINT vertexCount, UINT startIndex, UINT count) {
  HRESULT hr = BeginCall("DrawIndexedPrimitive");
  CheckInScene("DrawIndexedPrimitive");
  // Argument order in the log follows the call. The base vertex is not among the arguments, as it
  // was given to SetIndices and has to be looked up in that entry or with BoundIndices.
  Record("DrawIndexedPrimitive", {static_cast<std::uintptr_t>(type), minIndex, vertexCount, startIndex, count}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data,
                                                           UINT stride) {
  HRESULT hr = BeginCall("DrawPrimitiveUP");
  CheckInScene("DrawPrimitiveUP");
  if (SUCCEEDED(hr) && !data) hr = D3DERR_INVALIDCALL;
  RecordedCall& call = Record("DrawPrimitiveUP", {static_cast<std::uintptr_t>(type), count, Ptr(data), stride}, hr);
  // The vertices are copied because user-pointer data often lives in a temporary that is gone when
  // the test looks. Two triangles as a strip with stride 20 give 4 * 20 = 80 bytes. A call the
  // script fails is copied too.
  if (data) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    call.data.assign(bytes, bytes + VerticesOf(type, count) * stride);
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex,
                                                                  UINT vertexCount, UINT count, const void* indexData,
                                                                  D3DFORMAT indexFormat, const void* data,
                                                                  UINT stride) {
  HRESULT hr = BeginCall("DrawIndexedPrimitiveUP");
  CheckInScene("DrawIndexedPrimitiveUP");
  if (SUCCEEDED(hr) && (!data || !indexData)) hr = D3DERR_INVALIDCALL;
  RecordedCall& call =
      Record("DrawIndexedPrimitiveUP", {static_cast<std::uintptr_t>(type), minIndex, vertexCount, count,
                                        Ptr(indexData), static_cast<std::uintptr_t>(indexFormat), Ptr(data), stride},
             hr);
  if (data && indexData) {
    const BYTE* vertices = static_cast<const BYTE*>(data);
    // Copies from the start of the array, not from minIndex, so that the recorded indices address
    // the copy directly. With minIndex 4, 8 vertices and stride 16 this is 12 * 16 = 192 bytes.
    call.data.assign(vertices, vertices + (minIndex + vertexCount) * stride);
    const BYTE* indices = static_cast<const BYTE*>(indexData);
    const UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    // For indexed draws VerticesOf gives the number of indices: two triangles as a list use 6, so
    // 12 bytes at 16 bits each and 24 at 32 bits.
    call.indices.assign(indices, indices + VerticesOf(type, count) * indexSize);
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::ProcessVertices(UINT sourceStart, UINT destIndex, UINT vertexCount,
                                                           IDirect3DVertexBuffer8* dest, DWORD flags) {
  HRESULT hr = BeginCall("ProcessVertices");
  // Nothing is transformed and the destination buffer keeps its content.
  Record("ProcessVertices", {sourceStart, destIndex, vertexCount, Ptr(dest), flags}, hr);
  return hr;
}

// ---------------------------------------------------------------------------------------------------------------
// RecordingDevice: shaders (a fixed-function vertex format is set through SetVertexShader as well)

HRESULT STDMETHODCALLTYPE RecordingDevice::CreateVertexShader(const DWORD* declaration, const DWORD*, DWORD* shader,
                                                              DWORD usage) {
  HRESULT hr = BeginCall("CreateVertexShader");
  // The declaration has to be there but is not read, and the function code is ignored. Vertex and
  // pixel shaders share one counter, so their handles differ: counter 1 gives handle 3, counter 2
  // gives 5.
  if (SUCCEEDED(hr) && (!declaration || !shader)) hr = D3DERR_INVALIDCALL;
  // Handles have bit 0 set, so that they never look like a vertex format.
  if (SUCCEEDED(hr)) *shader = (nextShader++ << 1) | 1;
  Record("CreateVertexShader", {usage, SUCCEEDED(hr) ? *shader : 0u}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetVertexShader(DWORD handle) {
  HRESULT hr = BeginCall("SetVertexShader");
  if (SUCCEEDED(hr)) {
    // The flag marks the handle as part of the state set, so that a recorded block touches the
    // shader just when one was set in it. The handle is not checked against those created, as it
    // may equally be a vertex format.
    Target().hasVertexShader = true;
    Target().vertexShader = handle;
  }
  Record("SetVertexShader", {handle}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetVertexShader(DWORD* handle) {
  HRESULT hr = BeginCall("GetVertexShader");
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetVertexShader") || !handle)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) *handle = current.vertexShader;
  Record("GetVertexShader", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::DeleteVertexShader(DWORD handle) {
  HRESULT hr = BeginCall("DeleteVertexShader");
  // The handle stays current if it was set; deleting is logged and changes no state.
  Record("DeleteVertexShader", {handle}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) {
  HRESULT hr = BeginCall("SetVertexShaderConstant");
  if (SUCCEEDED(hr) && !data) hr = D3DERR_INVALIDCALL;
  // Logs the register range without the values, and nothing is stored.
  Record("SetVertexShaderConstant", {reg, count}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetVertexShaderConstant(DWORD reg, void* data, DWORD count) {
  HRESULT hr = BeginCall("GetVertexShaderConstant");
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetVertexShaderConstant") || !data)) hr = D3DERR_INVALIDCALL;
  // As constants are not kept, the caller reads zeroes. A register holds four floats, so a count
  // of 2 writes 32 bytes.
  if (SUCCEEDED(hr)) std::memset(data, 0, count * 4 * sizeof(float));
  Record("GetVertexShaderConstant", {reg, count}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetVertexShaderDeclaration(DWORD handle, void*, DWORD* size) {
  BeginCall("GetVertexShaderDeclaration");
  // A size of 0 goes with the fixed failure, so a caller that asks for the size first does not
  // allocate from a leftover value.
  if (size) *size = 0;
  Record("GetVertexShaderDeclaration", {handle}, D3DERR_INVALIDCALL);  // the fake keeps no shader code
  return D3DERR_INVALIDCALL;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetVertexShaderFunction(DWORD handle, void*, DWORD* size) {
  BeginCall("GetVertexShaderFunction");
  if (size) *size = 0;
  Record("GetVertexShaderFunction", {handle}, D3DERR_INVALIDCALL);
  return D3DERR_INVALIDCALL;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  HRESULT hr = BeginCall("SetStreamSource");
  // The limit comes from the caps, so a test that lowers MaxStreams makes higher streams fail
  // without scripting anything.
  if (SUCCEEDED(hr) && stream >= caps.MaxStreams) hr = D3DERR_INVALIDCALL;
  // The buffer is remembered without a reference, and outside the state set, so state blocks
  // neither save nor restore it. Reset clears it.
  if (SUCCEEDED(hr)) streams[stream] = Stream{buffer, stride};
  Record("SetStreamSource", {stream, Ptr(buffer), stride}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer,
                                                           UINT* stride) {
  HRESULT hr = BeginCall("GetStreamSource");
  // Both output pointers are required; BoundStream then fills in the stride while it returns the
  // buffer.
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetStreamSource") || !buffer || !stride)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    *buffer = BoundStream(stream, stride);
    if (*buffer) (*buffer)->AddRef();
  }
  Record("GetStreamSource", {stream}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertex) {
  HRESULT hr = BeginCall("SetIndices");
  if (SUCCEEDED(hr)) {
    // The pair replaces the earlier one. A null buffer unbinds, and like a stream source the
    // buffer gets no reference from this.
    indexBuffer = buffer;
    baseVertexIndex = baseVertex;
  }
  Record("SetIndices", {Ptr(buffer), baseVertex}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertex) {
  HRESULT hr = BeginCall("GetIndices");
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetIndices") || !buffer || !baseVertex)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    *buffer = BoundIndices(baseVertex);
    // The reference is added here because BoundIndices returns a borrowed pointer. With no buffer
    // bound the caller gets null and owes nothing.
    if (*buffer) (*buffer)->AddRef();
  }
  Record("GetIndices", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::CreatePixelShader(const DWORD* byteCode, DWORD* shader) {
  HRESULT hr = BeginCall("CreatePixelShader");
  if (SUCCEEDED(hr) && (!byteCode || !shader)) hr = D3DERR_INVALIDCALL;
  // Takes its number from the counter that vertex shaders use as well; the low bit is set in the
  // same way.
  if (SUCCEEDED(hr)) *shader = (nextShader++ << 1) | 1;
  Record("CreatePixelShader", {SUCCEEDED(hr) ? *shader : 0u}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetPixelShader(DWORD handle) {
  HRESULT hr = BeginCall("SetPixelShader");
  if (SUCCEEDED(hr)) {
    // Handle 0 means no pixel shader in Direct3D 8, so the number cannot say whether one was set;
    // the flag does.
    Target().hasPixelShader = true;
    Target().pixelShader = handle;
  }
  Record("SetPixelShader", {handle}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetPixelShader(DWORD* handle) {
  HRESULT hr = BeginCall("GetPixelShader");
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetPixelShader") || !handle)) hr = D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) *handle = current.pixelShader;
  Record("GetPixelShader", {}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::DeletePixelShader(DWORD handle) {
  HRESULT hr = BeginCall("DeletePixelShader");
  Record("DeletePixelShader", {handle}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) {
  HRESULT hr = BeginCall("SetPixelShaderConstant");
  if (SUCCEEDED(hr) && !data) hr = D3DERR_INVALIDCALL;
  // The values themselves are not recorded, so a test can check which registers were written but
  // not what went into them.
  Record("SetPixelShaderConstant", {reg, count}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetPixelShaderConstant(DWORD reg, void* data, DWORD count) {
  HRESULT hr = BeginCall("GetPixelShaderConstant");
  if (SUCCEEDED(hr) && (RefusedWhenPure("GetPixelShaderConstant") || !data)) hr = D3DERR_INVALIDCALL;
  // Gives zeroes, whatever was set before, over count registers of 16 bytes each.
  if (SUCCEEDED(hr)) std::memset(data, 0, count * 4 * sizeof(float));
  Record("GetPixelShaderConstant", {reg, count}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::GetPixelShaderFunction(DWORD handle, void*, DWORD* size) {
  BeginCall("GetPixelShaderFunction");
  if (size) *size = 0;
  Record("GetPixelShaderFunction", {handle}, D3DERR_INVALIDCALL);
  return D3DERR_INVALIDCALL;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::DrawRectPatch(UINT handle, const float*, const D3DRECTPATCH_INFO* info) {
  HRESULT hr = BeginCall("DrawRectPatch");
  CheckInScene("DrawRectPatch");
  // The patch is logged by handle and by the address of its description; the segment counts are
  // left out and no contents are copied.
  Record("DrawRectPatch", {handle, Ptr(info)}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::DrawTriPatch(UINT handle, const float*, const D3DTRIPATCH_INFO* info) {
  HRESULT hr = BeginCall("DrawTriPatch");
  CheckInScene("DrawTriPatch");
  Record("DrawTriPatch", {handle, Ptr(info)}, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE RecordingDevice::DeletePatch(UINT handle) {
  // No patches are kept, so an unknown handle is accepted.
  HRESULT hr = BeginCall("DeletePatch");
  Record("DeletePatch", {handle}, hr);
  return hr;
}

}  // namespace fake
