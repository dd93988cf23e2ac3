// The saver password of Windows 95/98/Me: its preparation, the check before the saver ends, and the change
// dialog. The system components hold the password; the saver never sees it.
#include "shell/saver_app.h"
#include "shell/system_library.h"

namespace {

// "PwdChangePasswordA" of "MPR.DLL": the change-password dialog of the named password provider.
typedef DWORD(WINAPI* ChangePasswordFunction)(LPCSTR provider, HWND owner, DWORD reserved1, DWORD reserved2);

template <typename Function>
Function ProcAs(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

void SaverApp::PreparePassword() {
  HKEY desktopKey;
  if (RegOpenKeyA(HKEY_CURRENT_USER, "Control Panel\\Desktop", &desktopKey) != ERROR_SUCCESS) return;
  // Up to 4 bytes of whatever type the value has; non-zero means a password is required.
  DWORD usePassword = 0;
  DWORD size = sizeof(usePassword);
  const LONG read = RegQueryValueExA(desktopKey, "ScreenSaveUsePassword", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&usePassword), &size);
  if (read == ERROR_SUCCESS && usePassword != 0) {
    passwordModule = LoadSystemLibrary("PASSWORD.CPL");
    if (passwordModule != nullptr) {
      verifyPassword = ProcAs<VerifyPasswordFunction>(passwordModule, "VerifyScreenSavePwd");
    }
  }
  RegCloseKey(desktopKey);
}

BOOL SaverApp::CheckPassword() {
  // Give the desktop back to the system: no device may hold the screen while the dialog is up.
  ReleaseUnitDevices();
  for (DWORD i = 0; i < adapterCount; ++i) {
    if (adapters[i] == nullptr || adapters[i]->window == nullptr) continue;
    ShowWindow(adapters[i]->window, SW_RESTORE);
    ShowWindow(adapters[i]->window, SW_SHOWMAXIMIZED);
  }

  checkingPassword = TRUE;
  const BOOL passed = verifyPassword(mainWindow);
  checkingPassword = FALSE;

  if (passed) {
    unitCount = 0;  // the devices are already gone; the shutdown must not touch them again
    return TRUE;
  }

  // Wrong password or cancelled: the saver resumes. Moves made in the dialog do not count.
  SetCursor(nullptr);
  mouseMoveCount = 0;
  for (DWORD i = 0; i < unitCount; ++i) {
    ScreenUnit& unit = units[i];
    const HRESULT created =
        direct3d == nullptr ? E_FAIL
                            : direct3d->CreateDevice(unit.adapterIndex, unit.deviceType, mainWindow,
                                                     unit.behaviorFlags, &unit.presentParams, &unit.device);
    if (FAILED(created)) {
      unit.device = nullptr;
      inErrorState = TRUE;
      errorCode = SAVER_E_DEVICE_CREATION_FAILED;
      continue;
    }
    SelectUnit(i);
    if (FAILED(CreateDeviceResources())) {
      inErrorState = TRUE;
      errorCode = SAVER_E_DEVICE_RESOURCES_FAILED;
      continue;
    }
    unit.resourcesCreated = TRUE;
    if (FAILED(RestoreDeviceResources())) {
      inErrorState = TRUE;
      errorCode = SAVER_E_DEVICE_RESOURCES_FAILED;
      continue;
    }
    unit.resourcesRestored = TRUE;
  }
  return FALSE;
}

void SaverApp::RunPasswordChange() {
  HMODULE mpr = LoadSystemLibrary("MPR.DLL");
  if (mpr == nullptr) return;
  const ChangePasswordFunction changePassword = ProcAs<ChangePasswordFunction>(mpr, "PwdChangePasswordA");
  if (changePassword != nullptr) changePassword("SCRSAVE", parentWindow, 0, 0);
  FreeLibrary(mpr);
}
