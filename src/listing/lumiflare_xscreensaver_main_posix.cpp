// lumiflare-xscreensaver: adds Lumiflare to (or, with --remove, takes it out of) the programs list of the current
// user's ~/.xscreensaver, keeping the earlier file as ~/.xscreensaver.bak (or .bak.1, .bak.2, ... where that exists).
// The editing rule is programs_list's; a file changed by another program while this runs is read again.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "listing/programs_list.h"
#include "listing/settings_file_posix.h"
#include "lumiflare_version.h"

namespace {

// Where Debian's XScreenSaver keeps its defaults (the first), and X's other place for app-defaults.
constexpr const char* kAppDefaults[] = {"/etc/X11/app-defaults/XScreenSaver",
                                        "/usr/share/X11/app-defaults/XScreenSaver"};

constexpr char kUsage[] =
    "usage: lumiflare-xscreensaver [--remove]\n"
    "Adds Lumiflare to the programs list of your ~/.xscreensaver (last in the list), so that\n"
    "xscreensaver-settings lists it; --remove takes it out again. A missing file is started from\n"
    "XScreenSaver's defaults. The earlier file is kept as ~/.xscreensaver.bak, or as .bak.1,\n"
    ".bak.2, ... where that exists; no file is replaced but ~/.xscreensaver.\n"
    "  --remove    take Lumiflare out of the list\n"
    "  --help      this text\n"
    "  --version   the version\n";

// Printed only after the settings file has been replaced, at the end of both the new-file and the
// edit path.
constexpr char kRereads[] =
    "XScreenSaver reads the changed file by itself, also while it runs; xscreensaver-settings shows it when opened "
    "again.\n";

// Returns the exit status 1, so that callers can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "lumiflare-xscreensaver: %s\n", message.c_str());
  return 1;
}

// How often the file is read again when another program changed it between the reading and the renaming.
constexpr int kAttempts = 5;

enum class Run { Done, Failed, Again };  // Again: the file changed meanwhile; read it again

Run StartFromDefaults(const SettingsFile& file, int* status) {
  std::string defaults, error, tried;
  const char* found = nullptr;
  for (const char* path : kAppDefaults) {
    if (ReadWholeFile(path, &defaults, &error)) {
      found = path;
      break;
    }
    tried += (tried.empty() ? "" : ", ") + std::string(path);
  }
  if (found == nullptr) {
    *status = Fail(file.shownPath + " does not exist and XScreenSaver's defaults cannot be read (" + tried +
                   "): is XScreenSaver installed? Nothing was written");
    return Run::Failed;
  }
  ListEdit start = SettingsFromDefaults(defaults);
  ListEdit added = start.outcome == ListEditOutcome::Changed ? AddLumiflareEntry(start.text) : start;
  if (added.outcome == ListEditOutcome::Refused) {
    *status = Fail(std::string(found) + ": " + added.message + "; nothing was written");
    return Run::Failed;
  }
  WriteOutcome written = ReplaceSettings(file, added.text, &error);
  if (written == WriteOutcome::Exists) return Run::Again;  // made by another program meanwhile: edited as it is
  if (written != WriteOutcome::Written) {
    *status = Fail(error + "; nothing was written");
    return Run::Failed;
  }
  std::printf("%s: started from XScreenSaver's defaults (%s), with every screen saver they list and Lumiflare "
              "last (line %d). No other file was written.\n%s",
              file.shownPath.c_str(), found, added.line, kRereads);
  *status = 0;
  return Run::Done;
}

// One reading, edit and writing of the file; *status is the exit status when it is not Again.
Run EditOnce(bool remove, int* status) {
  SettingsFile file;
  std::string error;
  *status = 1;
  if (!OpenSettingsFile(&file, &error)) {
    Fail(error + "; nothing was changed");
    return Run::Failed;
  }
  if (!file.exists) {
    if (!remove) return StartFromDefaults(file, status);
    std::printf("%s does not exist, so Lumiflare is not listed; nothing was changed.\n", file.shownPath.c_str());
    *status = 0;
    return Run::Done;
  }

  ListEdit edit = remove ? RemoveLumiflareEntry(file.text) : AddLumiflareEntry(file.text);
  if (edit.outcome == ListEditOutcome::Refused) {
    Fail(file.shownPath + " is not understood: " + edit.message + "; nothing was changed");
    return Run::Failed;
  }
  if (edit.outcome == ListEditOutcome::Unchanged) {
    std::printf("%s: %s", file.shownPath.c_str(), edit.message.c_str());
    if (edit.line > 0) std::printf(" (line %d)", edit.line);
    std::printf("; nothing was changed.\n%s", edit.notes.c_str());
    *status = 0;
    return Run::Done;
  }
  // The backup first: once the new file is in place, the earlier one is already kept whole. It is a new file, so
  // it is taken away again when the file itself cannot be replaced: a run that changes nothing leaves nothing.
  std::string backup;
  if (!WriteBackup(file, &backup, &error)) {
    Fail(error + "; " + file.shownPath + " was not changed and no file was written");
    return Run::Failed;
  }
  WriteOutcome written = ReplaceSettings(file, edit.text, &error);
  if (written != WriteOutcome::Written) {
    unlink(backup.c_str());
    if (written == WriteOutcome::Changed) return Run::Again;
    Fail(error + "; " + file.shownPath + " was not changed and no file was written");
    return Run::Failed;
  }
  std::printf("%s: %s (line %d). The earlier file is kept as %s; no other file was written.\n%s%s",
              file.shownPath.c_str(), edit.message.c_str(), edit.line, backup.c_str(), edit.notes.c_str(), kRereads);
  *status = 0;
  return Run::Done;
}

}  // namespace

int main(int argc, char** argv) {
  bool remove = false;
  for (int index = 1; index < argc; ++index) {
    const char* argument = argv[index];
    if (std::strcmp(argument, "--remove") == 0 || std::strcmp(argument, "-remove") == 0) {
      remove = true;
    } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (std::strcmp(argument, "--version") == 0) {
      std::printf("lumiflare-xscreensaver %s\n", LUMIFLARE_VERSION);
      return 0;
    } else {
      std::fprintf(stderr, "lumiflare-xscreensaver: unknown option %s\n%s", argument, kUsage);
      return 1;
    }
  }

  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int status = 1;
    if (EditOnce(remove, &status) != Run::Again) return status;
  }
  return Fail("~/.xscreensaver changed " + std::to_string(kAttempts) +
              " times while it was being edited (another program is writing it); nothing was changed: run it again "
              "when that program is done");
}
