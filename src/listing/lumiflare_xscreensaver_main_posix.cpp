// lumiflare-xscreensaver: adds Lumiflare to (or, with --remove, takes it out of) the programs list of the current
// user's ~/.xscreensaver, keeping the earlier file as ~/.xscreensaver.bak. The editing rule is programs_list's.
#include <sys/stat.h>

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
    "Adds Lumiflare to the programs list of your ~/.xscreensaver (first in the list), so that\n"
    "xscreensaver-settings lists it; --remove takes it out again. A missing file is started from\n"
    "XScreenSaver's defaults. The earlier file is kept as ~/.xscreensaver.bak.\n"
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

// umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of 022
// the result is 0644. The mask has to be applied here because ReplaceFile sets the mode with
// fchmod, which ignores it.
mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

int StartFromDefaults(const SettingsFile& file) {
  std::string defaults, error, tried;
  const char* found = nullptr;
  // The first file that can be read wins; the paths that failed are gathered for the error
  // message.
  for (const char* path : kAppDefaults) {
    if (ReadWholeFile(path, &defaults, &error)) {
      found = path;
      break;
    }
    tried += (tried.empty() ? "" : ", ") + std::string(path);
  }
  if (found == nullptr) {
    return Fail(file.shownPath + " does not exist and XScreenSaver's defaults cannot be read (" + tried +
                "): is XScreenSaver installed? Nothing was written");
  }
  ListEdit start = SettingsFromDefaults(defaults);
  // A refused start is passed on as it is, so the single check below covers both steps and its
  // message names the one that failed.
  ListEdit added = start.outcome == ListEditOutcome::Changed ? AddLumiflareEntry(start.text) : start;
  if (added.outcome == ListEditOutcome::Refused) {
    return Fail(std::string(found) + ": " + added.message + "; nothing was written");
  }
  // No backup is made on this path, since there is no earlier file to keep.
  if (!ReplaceFile(file.path, added.text, NewFileMode(), &error)) return Fail(error + "; nothing was written");
  std::printf("%s: started from XScreenSaver's defaults (%s), with every screen saver they list and Lumiflare "
              "first (line %d).\n%s",
              file.shownPath.c_str(), found, added.line, kRereads);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool remove = false;
  // The arguments are all read before any file is touched. Help and version end the run as soon as
  // they are met, even after --remove.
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

  SettingsFile file;
  std::string error;
  if (!OpenSettingsFile(&file, &error)) return Fail(error + "; nothing was changed");
  // Without a file, adding starts a new one, while removing has nothing to do and counts as
  // success.
  if (!file.exists) {
    if (!remove) return StartFromDefaults(file);
    std::printf("%s does not exist, so Lumiflare is not listed; nothing was changed.\n", file.shownPath.c_str());
    return 0;
  }

  // Both edits work on the text in memory, so a refusal or an unchanged result leaves the disk as
  // it was.
  ListEdit edit = remove ? RemoveLumiflareEntry(file.text) : AddLumiflareEntry(file.text);
  if (edit.outcome == ListEditOutcome::Refused) {
    return Fail(file.shownPath + " is not understood: " + edit.message + "; nothing was changed");
  }
  if (edit.outcome == ListEditOutcome::Unchanged) {
    std::printf("%s: %s", file.shownPath.c_str(), edit.message.c_str());
    if (edit.line > 0) std::printf(" (line %d)", edit.line);
    std::printf("; nothing was changed.\n");
    return 0;
  }
  // The backup first: once the new file is in place, the earlier one is already kept whole.
  std::string backup = file.path + ".bak";
  // Writes the text as it was read, with the same mode, over any backup from an earlier run. For a
  // linked settings file, path is the resolved target, so the backup lies beside that target and
  // not beside the link.
  if (!ReplaceFile(backup, file.text, file.mode, &error)) {
    return Fail(error + "; " + file.shownPath + " was not changed");
  }
  // If this fails, the backup just written stays, and the settings file still has its earlier
  // content.
  if (!ReplaceFile(file.path, edit.text, file.mode, &error)) {
    return Fail(error + "; " + file.shownPath + " was not changed");
  }
  std::printf("%s: %s (line %d). The earlier file is kept as %s.\n%s", file.shownPath.c_str(), edit.message.c_str(),
              edit.line, backup.c_str(), kRereads);
  return 0;
}
