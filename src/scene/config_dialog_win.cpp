// The configuration dialog: RunConfigDialog, the dialog procedure, and the scene's handling of the dialog's messages.
#include "scene/fireworks_scene.h"

namespace {

constexpr WORD kConfigDialogResource = 106;
constexpr WORD kConfigPictureResource = 105;
constexpr int kPictureControl = 1012;

// Reaches the scene through the process-wide pointer; the messages before the scene exists (none in practice) get
// the default dialog handling.
INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (fireworksScene == nullptr) return FALSE;
  return fireworksScene->HandleConfigDialogMessage(dialog, message, wParam, lParam);
}

}  // namespace

// 1 after OK, 2 after Cancel, Escape or the close button, -1 when the dialog cannot be created. Nothing is stored.
INT_PTR FireworksScene::RunConfigDialog() {
  return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kConfigDialogResource), parentWindow, ConfigDialogProc, 0);
}

INT_PTR FireworksScene::HandleConfigDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      // Without the bitmap the picture control stays empty; the dialog works the same.
      HBITMAP picture = LoadBitmapA(instance, MAKEINTRESOURCEA(kConfigPictureResource));
      SendMessageA(GetDlgItem(dialog, kPictureControl), STM_SETIMAGE, IMAGE_BITMAP,
                   reinterpret_cast<LPARAM>(picture));
      return TRUE;
    }
    case WM_COMMAND:
      // Enter arrives as IDOK (the default button); Escape and the title bar's close button as IDCANCEL.
      switch (LOWORD(wParam)) {
        case IDOK:
          EndDialog(dialog, IDOK);
          break;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          break;
        default:
          break;
      }
      return TRUE;
    default:
      return FALSE;
  }
}
