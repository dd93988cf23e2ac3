/* A stand-in "d3d8.dll" for the end-to-end harness: passes everything to the system's Direct3D 8 (a copy of it
   named realdx8.dll beside this file) and, on the devices it creates, asks for a device reset every
   LUMIFLARE_E2E_RESET_MS milliseconds (0 or unset: never) by answering TestCooperativeLevel with
   D3DERR_DEVICENOTRESET until the next Reset. It counts Present and Reset calls and writes them once a second
   and after every Reset, as "t=SECONDS presents=N resets=N failed_resets=N", to the file named by
   LUMIFLARE_E2E_RECORD, after a first line "created since_start=SECONDS" (Direct3DCreate8's time after the
   process start). The interfaces' method tables are patched in place: the objects stay the system's own. */
#define CINTERFACE
#include <windows.h>
#include <d3d8.h>

#include <stdio.h>
#include <stdlib.h>

typedef IDirect3D8*(WINAPI* CreateFunction)(UINT);

static HRESULT(STDMETHODCALLTYPE* realCreateDevice)(IDirect3D8*, UINT, D3DDEVTYPE, HWND, DWORD,
                                                     D3DPRESENT_PARAMETERS*, IDirect3DDevice8**);
static HRESULT(STDMETHODCALLTYPE* realTestCooperativeLevel)(IDirect3DDevice8*);
static HRESULT(STDMETHODCALLTYPE* realReset)(IDirect3DDevice8*, D3DPRESENT_PARAMETERS*);
static HRESULT(STDMETHODCALLTYPE* realPresent)(IDirect3DDevice8*, const RECT*, const RECT*, HWND, const RGNDATA*);

static DWORD resetIntervalMs;
static DWORD startTick;
static DWORD lastResetTick;
static DWORD lastRecordTick;
static LONG presents, resets, failedResets;
static char recordPath[MAX_PATH];

static void WriteRecord(DWORD now) {
  if (recordPath[0] == '\0') return;
  FILE* record = fopen(recordPath, "a");
  if (record == NULL) return;
  fprintf(record, "t=%.1f presents=%ld resets=%ld failed_resets=%ld\n", (now - startTick) / 1000.0, presents,
          resets, failedResets);
  fclose(record);
}

static HRESULT STDMETHODCALLTYPE HookTestCooperativeLevel(IDirect3DDevice8* device) {
  const HRESULT real = realTestCooperativeLevel(device);
  if (real == D3D_OK && resetIntervalMs != 0 && GetTickCount() - lastResetTick >= resetIntervalMs)
    return D3DERR_DEVICENOTRESET;
  return real;
}

static HRESULT STDMETHODCALLTYPE HookReset(IDirect3DDevice8* device, D3DPRESENT_PARAMETERS* parameters) {
  const HRESULT result = realReset(device, parameters);
  lastResetTick = GetTickCount();
  if (SUCCEEDED(result))
    ++resets;
  else
    ++failedResets;
  WriteRecord(lastResetTick);  // at once, so that a watcher sees the reset when it happens
  return result;
}

static HRESULT STDMETHODCALLTYPE HookPresent(IDirect3DDevice8* device, const RECT* source, const RECT* target,
                                             HWND window, const RGNDATA* dirty) {
  const DWORD now = GetTickCount();
  ++presents;
  if (now - lastRecordTick >= 1000) {
    lastRecordTick = now;
    WriteRecord(now);
  }
  return realPresent(device, source, target, window, dirty);
}

static void Patch(void** slot, void* hook) {
  DWORD old;
  VirtualProtect(slot, sizeof *slot, PAGE_EXECUTE_READWRITE, &old);
  *slot = hook;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

static HRESULT STDMETHODCALLTYPE HookCreateDevice(IDirect3D8* direct3d, UINT adapter, D3DDEVTYPE type, HWND focus,
                                                  DWORD behavior, D3DPRESENT_PARAMETERS* parameters,
                                                  IDirect3DDevice8** device) {
  const HRESULT result = realCreateDevice(direct3d, adapter, type, focus, behavior, parameters, device);
  if (SUCCEEDED(result) && *device != NULL && realTestCooperativeLevel == NULL) {
    IDirect3DDevice8Vtbl* table = (IDirect3DDevice8Vtbl*)(*device)->lpVtbl;
    realTestCooperativeLevel = table->TestCooperativeLevel;
    realReset = table->Reset;
    realPresent = table->Present;
    Patch((void**)&table->TestCooperativeLevel, (void*)HookTestCooperativeLevel);
    Patch((void**)&table->Reset, (void*)HookReset);
    Patch((void**)&table->Present, (void*)HookPresent);
  }
  lastResetTick = GetTickCount();
  return result;
}

IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) {
  char interval[32];
  if (GetEnvironmentVariableA("LUMIFLARE_E2E_RESET_MS", interval, sizeof interval) > 0)
    resetIntervalMs = (DWORD)strtoul(interval, NULL, 10);
  GetEnvironmentVariableA("LUMIFLARE_E2E_RECORD", recordPath, sizeof recordPath);
  startTick = lastResetTick = lastRecordTick = GetTickCount();
  if (recordPath[0] != '\0') {
    /* How long after the process started Direct3D was asked for (the preview waits about half a second). */
    FILETIME creation, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &creation, &exited, &kernel, &user);
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER from, to;
    from.LowPart = creation.dwLowDateTime;
    from.HighPart = creation.dwHighDateTime;
    to.LowPart = now.dwLowDateTime;
    to.HighPart = now.dwHighDateTime;
    FILE* record = fopen(recordPath, "a");
    if (record != NULL) {
      fprintf(record, "created since_start=%.3f\n", (double)(to.QuadPart - from.QuadPart) / 1e7);
      fclose(record);
    }
  }

  char path[MAX_PATH];
  HMODULE self = NULL;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     (LPCSTR)Direct3DCreate8, &self);
  DWORD length = GetModuleFileNameA(self, path, sizeof path);
  while (length > 0 && path[length - 1] != '\\') --length;
  lstrcpyA(path + length, "realdx8.dll");
  HMODULE real = LoadLibraryA(path);
  if (real == NULL) return NULL;
  CreateFunction create = (CreateFunction)(void*)GetProcAddress(real, "Direct3DCreate8");
  if (create == NULL) return NULL;
  IDirect3D8* direct3d = create(sdkVersion);
  if (direct3d != NULL && realCreateDevice == NULL) {
    IDirect3D8Vtbl* table = (IDirect3D8Vtbl*)direct3d->lpVtbl;
    realCreateDevice = table->CreateDevice;
    Patch((void**)&table->CreateDevice, (void*)HookCreateDevice);
  }
  return direct3d;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_DETACH) WriteRecord(GetTickCount());
  return TRUE;
}
