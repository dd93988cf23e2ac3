// Loading a system component from the system directory only. Windows only.
#pragma once

#include <windows.h>

// Loads fileName from the system directory (GetSystemDirectoryA), never from the saver's own folder or the
// current directory, where a planted file of the same name would otherwise run inside the saver. Null when the
// directory cannot be read, the path does not fit MAX_PATH, or the library does not load.
HMODULE LoadSystemLibrary(const char* fileName);
