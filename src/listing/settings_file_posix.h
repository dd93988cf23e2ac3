// The current user's XScreenSaver settings file on disk: where it is, whose it is, reading it, keeping a backup that
// never replaces another, and replacing it whole only while it is still the version that was read.
#pragma once

#include <sys/types.h>

#include <string>

#include "posix_files/atomic_file_posix.h"

struct SettingsFile {
  std::string shownPath;  // ~/.xscreensaver as the user names it, for messages
  std::string path;       // the file written: ~/.xscreensaver, or what it links to
  bool exists = false;
  std::string text;  // the file's bytes when it exists
  mode_t mode = 0;   // its permission bits when it exists
  FileStamp stamp;   // the version read, when it exists
};

// Finds and reads $HOME/.xscreensaver (the file XScreenSaver reads; the password database's home without HOME).
// Refuses, with *error saying why: running as root, a file or home that belongs to another user, a file that is
// not a regular file, not writable, or unreadable.
bool OpenSettingsFile(SettingsFile* file, std::string* error);

// Reads a whole file of at most 16 MiB; *stamp (when given) is the version read.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error, FileStamp* stamp = nullptr);

// Writes `text` (the file as it was) to the first of "<path>.bak", "<path>.bak.1", "<path>.bak.2", ... that does not
// exist, with the file's mode; no file already there is ever replaced. *written is the backup's path.
bool WriteBackup(const SettingsFile& file, std::string* written, std::string* error);

// Replaces the file with `text`, keeping its mode, while it is still the version read (Changed otherwise); a missing
// file is created with the umask's mode while none is there (Exists otherwise).
WriteOutcome ReplaceSettings(const SettingsFile& file, const std::string& text, std::string* error);
