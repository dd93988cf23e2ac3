// Which run modes let user input end the saver, and which system commands the full-screen saver swallows.
#include "core/input_rules.h"

namespace {

const std::uint32_t kSwallowedCommands[] = {
    kSystemCommandClose,
    kSystemCommandNextWindow,
    kSystemCommandPrevWindow,
    kSystemCommandScreenSave,
};

}  // namespace

bool InputEndsSaver(RunMode mode) { return mode != RunMode::Test; }

bool ExitRequestHonoured(RunMode mode, bool checkingPassword) {
  return mode == RunMode::Test || (mode == RunMode::FullScreen && !checkingPassword);
}

bool IsSwallowedSystemCommand(RunMode mode, std::uintptr_t command) {
  if (mode != RunMode::FullScreen) return false;
  const std::uintptr_t named = command & kSystemCommandMask;
  for (std::uint32_t swallowed : kSwallowedCommands) {
    if (named == swallowed) return true;
  }
  return false;
}
