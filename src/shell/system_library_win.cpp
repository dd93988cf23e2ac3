// Loading a system component from the system directory only.
#include "shell/system_library.h"

#include "shell/system_path.h"

HMODULE LoadSystemLibrary(const char* fileName) {
  char directory[MAX_PATH];
  const UINT length = GetSystemDirectoryA(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  char path[MAX_PATH];
  if (!JoinSystemPath(directory, fileName, path, sizeof(path))) return nullptr;
  return LoadLibraryA(path);
}
