// The current user's XScreenSaver settings file on disk: where it is, whose it is, reading it, and replacing it
// whole so that a crash or a full disk leaves either the old file or the new one, never a part.
#pragma once

#include <sys/types.h>

#include <string>

struct SettingsFile {
  std::string shownPath;  // ~/.xscreensaver as the user names it, for messages
  std::string path;       // the file written: ~/.xscreensaver, or what it links to
  bool exists = false;
  std::string text;  // the file's bytes when it exists
  mode_t mode = 0;   // its permission bits when it exists
};

// Finds and reads $HOME/.xscreensaver (the file XScreenSaver reads; the password database's home without HOME).
// Refuses, with *error saying why: running as root, a file or home that belongs to another user, a file that is
// not a regular file, not writable, or unreadable.
bool OpenSettingsFile(SettingsFile* file, std::string* error);

// Reads a whole file of at most 16 MiB.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error);

// Writes `text` to a new file beside `path` (same folder, so the rename stays on one file system), flushes it to
// the disk, and renames it over `path`. On any failure the temporary file is removed and `path` is as it was.
bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode, std::string* error);
