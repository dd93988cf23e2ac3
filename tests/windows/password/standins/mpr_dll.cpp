// Test stand-in for the system's "MPR.DLL": its "PwdChangePasswordA" records its arguments in the process
// environment, where the test reads them after the library was freed.
//
//   LUMIFLARE_MPR_CALL      "provider|owner|reserved1|reserved2" of the last call (written)
//   LUMIFLARE_MPR_LOADED    "1" while the library is loaded, "0" once it was unloaded (written)
//   LUMIFLARE_MPR_FROM      "system" or "planted": which copy was called (written)
#include <windows.h>

#include <cstdio>

#ifndef LUMIFLARE_PLANTED_COPY
#define LUMIFLARE_PLANTED_COPY 0
#endif

extern "C" DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND owner, DWORD reserved1, DWORD reserved2) {
  char text[256];
  std::snprintf(text, sizeof(text), "%s|%lu|%lu|%lu", provider != nullptr ? provider : "(null)",
                static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(owner)), static_cast<unsigned long>(reserved1),
                static_cast<unsigned long>(reserved2));
  SetEnvironmentVariableA("LUMIFLARE_MPR_CALL", text);
  SetEnvironmentVariableA("LUMIFLARE_MPR_FROM", LUMIFLARE_PLANTED_COPY ? "planted" : "system");
  return 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableA("LUMIFLARE_MPR_LOADED", "1");
  if (reason == DLL_PROCESS_DETACH) SetEnvironmentVariableA("LUMIFLARE_MPR_LOADED", "0");
  return TRUE;
}
