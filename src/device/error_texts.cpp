// The result codes that have a text of their own, with their string ids.
#include "device/error_texts.h"

namespace {
// Maps a result code to a string id by searching a table from the top. A code without a row gets
// the unspecified text.
struct ErrorTextRow {
  HRESULT code;
  unsigned stringId;
};

// E_FAIL shares its id with the fallback, so a caller comparing against kUnspecifiedErrorStringId
// sees it as having no specific text.
constexpr ErrorTextRow kErrorTextRows[] = {
    {E_FAIL, 2100},
    {SAVER_E_DIRECT3D_UNAVAILABLE, 2101},
    {SAVER_E_INIT_FAILED, 2102},
    {SAVER_E_DEVICE_CREATION_FAILED, 2103},
    {SAVER_E_NO_COMPATIBLE_DEVICE, 2104},
    {SAVER_E_NO_HARDWARE_DEVICE, 2105},
    {SAVER_E_HARDWARE_LACKS_FEATURES, 2106},
    {SAVER_E_DESKTOP_MODE_UNSUPPORTED, 2107},
    {SAVER_E_MEDIA_MISSING, 2108},
    {SAVER_E_RESET_FAILED, 2109},
    {E_OUTOFMEMORY, 2110},
    {D3DERR_OUTOFVIDEOMEMORY, 2111},
    {SAVER_E_NO_PREVIEW, 2112},
};
}  // namespace

unsigned ErrorStringId(HRESULT code) {
  for (const ErrorTextRow& row : kErrorTextRows) {
    if (row.code == code) return row.stringId;
  }
  return kUnspecifiedErrorStringId;
}
