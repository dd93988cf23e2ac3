// Stands in for one platform function inside the test executable by rewriting its import-table entries.
#include "support/import_patch.h"

namespace {

void WriteEntry(void** entry, void* value) {
  DWORD oldProtection = 0;
  VirtualProtect(entry, sizeof(*entry), PAGE_READWRITE, &oldProtection);
  *entry = value;
  VirtualProtect(entry, sizeof(*entry), oldProtection, &oldProtection);
}

}  // namespace

ImportPatch::ImportPatch(const char* dll, const char* function, void* replacement) {
  HMODULE library = GetModuleHandleA(dll);
  if (library == nullptr) return;
  original_ = reinterpret_cast<void*>(GetProcAddress(library, function));
  if (original_ == nullptr) return;

  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) return;
  auto* descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
  for (; descriptor->Name != 0; ++descriptor) {
    const char* name = reinterpret_cast<const char*>(base + descriptor->Name);
    if (lstrcmpiA(name, dll) != 0) continue;
    // The bound table holds the resolved addresses; an entry equal to the function's address is an import of it.
    auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; thunk->u1.Function != 0; ++thunk) {
      void** entry = reinterpret_cast<void**>(&thunk->u1.Function);
      if (*entry != original_ || patchedCount_ == kMaxEntries) continue;
      WriteEntry(entry, replacement);
      entries_[patchedCount_++] = entry;
    }
  }
}

ImportPatch::~ImportPatch() {
  for (int i = 0; i < patchedCount_; ++i) WriteEntry(entries_[i], original_);
}
