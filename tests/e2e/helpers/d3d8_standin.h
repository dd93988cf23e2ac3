// The watching stand-in d3d8.dll's shared pieces: its settings, the devices it watches, the record file it writes
// and the patching of the method tables of the system's own objects.
#pragma once

#define CINTERFACE
#include <windows.h>
#include <d3d8.h>

#include <cstddef>

namespace standin {

// Read once, in Direct3DCreate8, from the environment the end-to-end case gives the saver.
struct Settings {
  DWORD resetIntervalMs;  // LUMIFLARE_E2E_RESET_MS: ask for a reset this often (0: never)
  bool strict;            // LUMIFLARE_E2E_STRICT=1: Windows' refusals on pure devices, and the misuse checks
  DWORD startTick;        // GetTickCount() at Direct3DCreate8
  char recordPath[MAX_PATH];  // LUMIFLARE_E2E_RECORD: the file the case reads (empty: none)
};
extern Settings settings;

constexpr unsigned kStages = 8;  // texture stages of Direct3D 8

// One device made through the stand-in's CreateDevice. The system's method tables are shared by all its devices,
// so every hook first finds the device it was called for here.
struct DeviceWatch {
  IDirect3DDevice8* device;
  unsigned number;  // 1, 2, ... in creation order (the record's n=)
  DWORD behavior;   // the D3DCREATE_ flags it was created with
  bool pure;        // D3DCREATE_PUREDEVICE
  DWORD lastResetTick;
  bool inScene;           // between a successful BeginScene and EndScene
  bool targetIsCubeFace;  // the render target is a face of a cube texture
  bool cubeBound[kStages];
};

// Counts over all devices, written with every periodic line.
struct Counts {
  long presents, resets, failedResets;
  long refused, misuse;
  long cubeFaceDraws;  // draws into a face of a cube texture (the reflection being rendered)
  long cubeDraws;      // draws into any other target with a cube texture bound (the reflection being shown)
};
extern Counts counts;

// The watch of a device made through the stand-in, or null.
DeviceWatch* Watch(IDirect3DDevice8* device);
DeviceWatch* AddWatch(IDirect3DDevice8* device, DWORD behavior);

// Appends one line to the record file (printf format); nothing without a record path.
void RecordLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "t=SECONDS presents=N ...": the counts, at most once a second unless forced.
void RecordCounts(bool force);
// A refused call or a misuse on a device: counted, and written once per distinct text ("refused n=1 GetViewport").
void NoteRefused(const DeviceWatch* watch, const char* call);
void NoteMisuse(const DeviceWatch* watch, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Replaces one entry of a method table in place and keeps the system's entry in *real. The system has one table
// per interface, so the first object of a kind patches them all; a table already patched is left as it is.
template <typename Method>
void Patch(Method* slot, Method hook, Method* real) {
  if (*slot == hook) return;
  *real = *slot;
  DWORD old;
  VirtualProtect(slot, sizeof *slot, PAGE_EXECUTE_READWRITE, &old);
  *slot = hook;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

// Installed on the first device: the frame hooks (Present, Reset, TestCooperativeLevel) always; with the strict
// setting also the refusals and the misuse checks.
void InstallFrameHooks(IDirect3DDevice8Vtbl* table);
void InstallRefusals(IDirect3DDevice8Vtbl* table);
void InstallMisuseChecks(IDirect3DDevice8Vtbl* table);

// From the frame hooks into the misuse checks (strict setting only).
void CheckPresent(DeviceWatch* watch);
void CheckReset(DeviceWatch* watch);
void AfterReset(DeviceWatch* watch);

}  // namespace standin
