// The per-screen record of the mode a full-screen device needed after a fallback, in the user's registry.
#include "shell/saver_app.h"

static void SetDwordValue(HKEY key, const char* name, DWORD value) {
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void SaverApp::WriteScreenRecord(const ScreenUnit* unit, const AdapterRecord* adapter) {
  if (registryPath[0] == '\0') return;
  HKEY applicationKey = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, registryPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &applicationKey,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  char screenName[32];
  wsprintfA(screenName, "Screen %d", unit->monitorIndex + 1);
  HKEY screenKey = nullptr;
  if (RegCreateKeyExA(applicationKey, screenName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &screenKey, nullptr) ==
      ERROR_SUCCESS) {
    SetDwordValue(screenKey, "Width", unit->presentParams.BackBufferWidth);
    SetDwordValue(screenKey, "Height", unit->presentParams.BackBufferHeight);
    SetDwordValue(screenKey, "Format", static_cast<DWORD>(unit->presentParams.BackBufferFormat));
    // The GUID in its in-memory layout: 16 bytes, little-endian fields on this platform.
    RegSetValueExA(screenKey, "Adapter ID", 0, REG_BINARY,
                   reinterpret_cast<const BYTE*>(&adapter->identifier.DeviceIdentifier),
                   sizeof adapter->identifier.DeviceIdentifier);
    RegCloseKey(screenKey);
  }
  RegCloseKey(applicationKey);
}
