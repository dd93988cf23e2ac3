// The settings file's place, owner and bytes, its backups, and its replacement through posix_files.
#include "listing/settings_file_posix.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr off_t kLargestSettingsFile = 16 << 20;  // bytes; XScreenSaver's own file is about 10 KiB

// Reads errno, so it has to be called before close() or another call that can overwrite it.
std::string Failure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// A relative HOME is passed over like a missing one, and the password database answers instead;
// empty when that has no folder either.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

constexpr int kMostBackups = 1000;  // "<path>.bak" and "<path>.bak.1" to ".bak.999"

}  // namespace

// On failure *text may hold part of the file, so it counts only when this returns true.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error, FileStamp* stamp) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = Failure("cannot read", path);
    return false;
  }
  struct stat status;
  // Turns an oversized file away before reading; the loop checks again, since the file can grow
  // meanwhile.
  if (fstat(fd, &status) != 0 || status.st_size > kLargestSettingsFile) {
    *error = path + " is too large to be a settings file";
    close(fd);
    return false;
  }
  text->clear();
  char buffer[65536];
  for (;;) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    // A signal that came before any byte was read is no failure: read again.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      *error = Failure("cannot read", path);
      close(fd);
      return false;
    }
    if (count == 0) break;
    text->append(buffer, static_cast<std::size_t>(count));
    // Tested after each append, so the text passes the limit by one buffer at the most.
    if (text->size() > static_cast<std::size_t>(kLargestSettingsFile)) {
      *error = path + " is too large to be a settings file";
      close(fd);
      return false;
    }
  }
  // The version read: what the file is once the whole of it has been read.
  if (stamp != nullptr && fstat(fd, &status) == 0) *stamp = StampOf(status);
  close(fd);
  return true;
}

// A missing file is a success with exists false, which the caller has to test before using the
// text, mode or stamp. shownPath stays the name in the home folder, while path is the file really
// read and replaced.
bool OpenSettingsFile(SettingsFile* file, std::string* error) {
  uid_t user = getuid();
  if (user == 0 || geteuid() == 0) {
    *error = "run it as the user whose screen saver it is, not as root (XScreenSaver runs no hacks as root)";
    return false;
  }
  std::string home = HomeFolder();
  if (home.empty()) {
    *error = "no home folder: HOME is not set and the password database names none";
    return false;
  }
  file->shownPath = home + (home.back() == '/' ? "" : "/") + ".xscreensaver";
  file->path = file->shownPath;
  struct stat status;
  if (lstat(file->path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    // A link (a dotfile manager's): the file it names is replaced, the link stays.
    char resolved[PATH_MAX];
    // realpath needs the target to exist, so a dangling link ends here and is not taken for a
    // missing settings file.
    if (realpath(file->path.c_str(), resolved) == nullptr) {
      *error = Failure("cannot follow the link", file->path);
      return false;
    }
    file->path = resolved;
  }
  if (stat(file->path.c_str(), &status) != 0) {
    // Only ENOENT means that there is no file; after another error, such as a folder that may not
    // be searched, one could still be there.
    if (errno != ENOENT) {
      *error = Failure("cannot look at", file->path);
      return false;
    }
    struct stat folder;
    if (stat(home.c_str(), &folder) != 0) {
      *error = Failure("cannot look at the home folder", home);
      return false;
    }
    // With no file to own yet, the folder's owner is compared, which catches a HOME carried over
    // from another user's session.
    if (folder.st_uid != user) {
      *error = "the home folder " + home + " belongs to another user: run it as that user";
      return false;
    }
    file->exists = false;
    return true;
  }
  if (!S_ISREG(status.st_mode)) {
    *error = file->path + " is not a regular file";
    return false;
  }
  if (status.st_uid != user) {
    *error = file->path + " belongs to another user: run it as that user";
    return false;
  }
  // Renaming a new file over this one would need write permission on the folder only, so the
  // file's own permission is asked for here.
  if (access(file->path.c_str(), W_OK) != 0) {
    *error = file->path + " is read-only (" + std::strerror(errno) + ")";
    return false;
  }
  file->exists = true;
  // Drops the file type and keeps the permission bits: 0100600 becomes 0600.
  file->mode = status.st_mode & 07777;
  return ReadWholeFile(file->path, &file->text, error, &file->stamp);
}

// Writes the text held in memory, not a fresh copy of the file, so the backup is the very version
// the edit began from. It lies beside file.path, for a link in the target's folder.
bool WriteBackup(const SettingsFile& file, std::string* written, std::string* error) {
  WriteRules rules;
  rules.mode = file.mode;
  rules.existing = ExistingFile::Keep;
  rules.syncFolder = true;
  for (int number = 0; number < kMostBackups; ++number) {
    std::string path = file.path + ".bak" + (number == 0 ? "" : "." + std::to_string(number));
    struct stat status;
    // lstat also finds a dangling link, so its name counts as taken.
    if (lstat(path.c_str(), &status) == 0) continue;  // a backup kept earlier, or a file of the user's
    WriteOutcome outcome = WriteFileWhole(path, file.text, rules, error);
    if (outcome == WriteOutcome::Written) {
      *written = path;
      return true;
    }
    // Another name would not cure other failures, so the search stops with the error from the
    // write.
    if (outcome != WriteOutcome::Exists) return false;  // Exists: made meanwhile by another run; the next name
  }
  *error = "there are " + std::to_string(kMostBackups) + " backups of " + file.path + " already (" + file.path +
           ".bak to .bak." + std::to_string(kMostBackups - 1) + "): remove the ones no longer wanted";
  return false;
}

// An existing file is replaced only while it still matches the stamp taken at reading; a missing
// one is created only if none has appeared since. The outcomes Changed and Exists let the caller
// start again from a new reading.
WriteOutcome ReplaceSettings(const SettingsFile& file, const std::string& text, std::string* error) {
  WriteRules rules;
  rules.syncFolder = true;
  if (file.exists) {
    rules.mode = file.mode;
    rules.unchangedSince = &file.stamp;
  } else {
    rules.mode = NewFileMode();
    rules.existing = ExistingFile::Keep;
  }
  return WriteFileWhole(file.path, text, rules, error);
}
