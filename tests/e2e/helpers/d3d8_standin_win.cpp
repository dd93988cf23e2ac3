// A watching stand-in "d3d8.dll" for the end-to-end harness: Direct3DCreate8 loads the system's Direct3D 8 (a copy
// of it named realdx8.dll beside this file) and patches the method tables of its real objects, which stay the
// system's own. This file holds the entry, the devices it watches and the record file; the hooks are in
// d3d8_standin_frames_win.cpp (present counts, forced resets), d3d8_standin_refusals_win.cpp (Windows' refusals on
// pure devices) and d3d8_standin_misuse_win.cpp (broken rules of the runtime).
//
// The record (LUMIFLARE_E2E_RECORD), one line each:
//   created since_start=SECONDS            Direct3DCreate8's time after the process start
//   device n=N adapter=A type=T behavior=0xF pure=0|1 caps_pure=0|1 caps_hwtl=0|1
//   t=SECONDS presents=N resets=N failed_resets=N refused=N misuse=N cube_face_draws=N cube_draws=N
//   refused n=N CALL                       the first refusal of each call (strict)
//   misuse n=N WHAT                        the first time each broken rule is seen (strict)
#include "d3d8_standin.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/process_age_win.h"

namespace standin {

Settings settings;
Counts counts;

namespace {

constexpr unsigned kMaxDevices = 16;
DeviceWatch watches[kMaxDevices];
unsigned watchCount;
DWORD lastCountsTick;

// The distinct texts of refusals and misuse already written: each is written once, the counts keep the rest.
constexpr unsigned kMaxNotes = 128;
constexpr std::size_t kNoteLength = 160;
char notes[kMaxNotes][kNoteLength];
unsigned noteCount;

HRESULT(STDMETHODCALLTYPE* realCreateDevice)(IDirect3D8*, UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                                             IDirect3DDevice8**);

void Note(const char* kind, const DeviceWatch* watch, const char* text) {
  char line[kNoteLength];
  std::snprintf(line, sizeof line, "%s n=%u %s", kind, watch != nullptr ? watch->number : 0u, text);
  for (unsigned i = 0; i < noteCount; ++i)
    if (std::strcmp(notes[i], line) == 0) return;
  if (noteCount < kMaxNotes) std::strcpy(notes[noteCount++], line);
  RecordLine("%s", line);
  RecordCounts(true);  // at once, so that a watcher sees it when it happens
}

HRESULT STDMETHODCALLTYPE HookCreateDevice(IDirect3D8* direct3d, UINT adapter, D3DDEVTYPE type, HWND focus,
                                           DWORD behavior, D3DPRESENT_PARAMETERS* parameters,
                                           IDirect3DDevice8** device) {
  const HRESULT result = realCreateDevice(direct3d, adapter, type, focus, behavior, parameters, device);
  if (FAILED(result) || device == nullptr || *device == nullptr) return result;
  auto* table = reinterpret_cast<IDirect3DDevice8Vtbl*>((*device)->lpVtbl);
  InstallFrameHooks(table);
  if (settings.strict) {
    InstallRefusals(table);
    InstallMisuseChecks(table);
  }
  DeviceWatch* watch = AddWatch(*device, behavior);
  // What the system reports for this device type: the saver creates a pure device only where both bits are set.
  D3DCAPS8 caps{};
  direct3d->lpVtbl->GetDeviceCaps(direct3d, adapter, type, &caps);
  RecordLine("device n=%u adapter=%u type=%d behavior=%#lx pure=%d caps_pure=%d caps_hwtl=%d",
             watch != nullptr ? watch->number : 0u, adapter, static_cast<int>(type), behavior,
             (behavior & D3DCREATE_PUREDEVICE) ? 1 : 0, (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) ? 1 : 0,
             (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? 1 : 0);
  return result;
}

bool EnvironmentFlag(const char* name) {
  char value[8] = "";
  return GetEnvironmentVariableA(name, value, sizeof value) > 0 && std::strcmp(value, "1") == 0;
}

void ReadSettings() {
  char interval[32];
  if (GetEnvironmentVariableA("LUMIFLARE_E2E_RESET_MS", interval, sizeof interval) > 0)
    settings.resetIntervalMs = static_cast<DWORD>(std::strtoul(interval, nullptr, 10));
  settings.strict = EnvironmentFlag("LUMIFLARE_E2E_STRICT");
  GetEnvironmentVariableA("LUMIFLARE_E2E_RECORD", settings.recordPath, sizeof settings.recordPath);
  settings.startTick = lastCountsTick = GetTickCount();
}

HMODULE LoadSystemDirect3D() {
  char path[MAX_PATH];
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&LoadSystemDirect3D), &self);
  DWORD length = GetModuleFileNameA(self, path, sizeof path);
  while (length > 0 && path[length - 1] != '\\') --length;
  lstrcpynA(path + length, "realdx8.dll", static_cast<int>(sizeof path - length));
  return LoadLibraryA(path);
}

}  // namespace

DeviceWatch* Watch(IDirect3DDevice8* device) {
  for (unsigned i = 0; i < watchCount; ++i)
    if (watches[i].device == device) return &watches[i];
  return nullptr;
}

DeviceWatch* AddWatch(IDirect3DDevice8* device, DWORD behavior) {
  static unsigned created = 0;
  DeviceWatch* watch = Watch(device);  // a new device where a released one was
  if (watch == nullptr) {
    if (watchCount == kMaxDevices) return nullptr;
    watch = &watches[watchCount++];
  }
  *watch = DeviceWatch{};
  watch->device = device;
  watch->number = ++created;
  watch->behavior = behavior;
  watch->pure = (behavior & D3DCREATE_PUREDEVICE) != 0;
  watch->lastResetTick = GetTickCount();
  return watch;
}

void RecordLine(const char* format, ...) {
  if (settings.recordPath[0] == '\0') return;
  FILE* record = std::fopen(settings.recordPath, "a");
  if (record == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(record, format, arguments);
  va_end(arguments);
  std::fputc('\n', record);
  std::fclose(record);
}

void RecordCounts(bool force) {
  const DWORD now = GetTickCount();
  if (!force && now - lastCountsTick < 1000) return;
  lastCountsTick = now;
  RecordLine("t=%.1f presents=%ld resets=%ld failed_resets=%ld refused=%ld misuse=%ld cube_face_draws=%ld "
             "cube_draws=%ld",
             (now - settings.startTick) / 1000.0, counts.presents, counts.resets, counts.failedResets,
             counts.refused, counts.misuse, counts.cubeFaceDraws, counts.cubeDraws);
}

void NoteRefused(const DeviceWatch* watch, const char* call) {
  ++counts.refused;
  Note("refused", watch, call);
}

void NoteMisuse(const DeviceWatch* watch, const char* format, ...) {
  ++counts.misuse;
  char text[kNoteLength];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  Note("misuse", watch, text);
}

}  // namespace standin

using namespace standin;

typedef IDirect3D8*(WINAPI* CreateFunction)(UINT);

extern "C" IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) {
  ReadSettings();
  RecordLine("created since_start=%.3f", ProcessAgeSeconds());
  HMODULE real = LoadSystemDirect3D();
  if (real == nullptr) return nullptr;
  auto create = reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(GetProcAddress(real, "Direct3DCreate8")));
  if (create == nullptr) return nullptr;
  IDirect3D8* direct3d = create(sdkVersion);
  if (direct3d != nullptr) {
    auto* table = reinterpret_cast<IDirect3D8Vtbl*>(direct3d->lpVtbl);
    Patch(&table->CreateDevice, HookCreateDevice, &realCreateDevice);
  }
  return direct3d;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) RecordCounts(true);
  return TRUE;
}
