/* A stand-in "MPR.DLL" for the end-to-end harness: PwdChangePasswordA records its arguments instead of showing the
   change-password dialog. The record goes to the file named by the environment variable LUMIFLARE_E2E_RECORD, one
   line "PwdChangePasswordA provider=\"...\" owner=N reserved=N,N" per call. */
#include <windows.h>

#include <stdio.h>

DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND owner, DWORD reserved1,
                                                      DWORD reserved2) {
  char path[MAX_PATH];
  if (GetEnvironmentVariableA("LUMIFLARE_E2E_RECORD", path, sizeof path) == 0) return 0;
  FILE* record = fopen(path, "a");
  if (record == NULL) return 0;
  fprintf(record, "PwdChangePasswordA provider=\"%s\" owner=%lu reserved=%lu,%lu\n", provider ? provider : "(null)",
          (unsigned long)(UINT_PTR)owner, (unsigned long)reserved1, (unsigned long)reserved2);
  fclose(record);
  return 0;
}
