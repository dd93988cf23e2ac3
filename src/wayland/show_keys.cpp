// What a key does in each role, as a table of keysyms.
#include "wayland/show_keys.h"

namespace {

// X keysyms (xkbcommon-keysyms.h), spelled here so that this file needs no library.
constexpr std::uint32_t kKeyQ = 0x0071, kKeyShiftQ = 0x0051, kKeyEscape = 0xff1b;
constexpr std::uint32_t kKeyF = 0x0066, kKeyShiftF = 0x0046, kKeyF12 = 0xffc9;

constexpr struct {
  std::uint32_t keysym;
  WindowKeyAction action;
} kWindowKeys[] = {
    {kKeyQ, WindowKeyAction::End},
    {kKeyShiftQ, WindowKeyAction::End},
    {kKeyEscape, WindowKeyAction::End},
    {kKeyF, WindowKeyAction::ToggleFullScreen},
    {kKeyShiftF, WindowKeyAction::ToggleFullScreen},
};

}  // namespace

WindowKeyAction WindowKeyActionFor(std::uint32_t keysym) {
  for (const auto& row : kWindowKeys) {
    if (row.keysym == keysym) return row.action;
  }
  return WindowKeyAction::None;
}

bool IsStatsKey(std::uint32_t keysym) { return keysym == kKeyF12; }
