// The settings file's place, owner and bytes, and its replacement through a temporary file renamed into place.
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

// 16 << 20 is 16,777,216 bytes; a file of exactly that size is still accepted.
constexpr off_t kLargestSettingsFile = 16 << 20;  // bytes; XScreenSaver's own file is about 10 KiB

// Reads errno, so it must be called before any other call that could change it.
std::string Failure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// HOME counts only when it is an absolute path; otherwise the password database is asked. An empty
// result means that neither gave a folder.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

std::string Folder(const std::string& path) {
  std::size_t slash = path.rfind('/');
  // "/home/u/.xscreensaver" gives "/home/u". A file directly under the root needs its own case, as
  // cutting at offset 0 would leave an empty string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    // write may take fewer bytes than asked, so the loop goes on from the first byte not yet
    // written. Empty text succeeds without a write.
    ssize_t count = write(fd, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // A count of 0 sets no errno, so one is supplied for the caller's message.
      if (count == 0) errno = EIO;
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = Failure("cannot read", path);
    return false;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || status.st_size > kLargestSettingsFile) {
    *error = path + " is too large to be a settings file";
    close(fd);
    return false;
  }
  text->clear();
  char buffer[65536];
  for (;;) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      *error = Failure("cannot read", path);
      close(fd);
      return false;
    }
    if (count == 0) break;
    text->append(buffer, static_cast<std::size_t>(count));
    // Checked again while reading, because a file can grow after fstat or report a size smaller
    // than what it delivers.
    if (text->size() > static_cast<std::size_t>(kLargestSettingsFile)) {
      *error = path + " is too large to be a settings file";
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

bool OpenSettingsFile(SettingsFile* file, std::string* error) {
  uid_t user = getuid();
  // Both the real and the effective user are tested, so a setuid-root run is refused too.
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
  // lstat looks at the link itself, where stat would follow it. If lstat fails, the stat below
  // deals with the error.
  if (lstat(file->path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    // A link (a dotfile manager's): the file it names is replaced, the link stays.
    char resolved[PATH_MAX];
    // realpath fails when the target does not exist, so a dangling link is an error here and is
    // not taken for a missing settings file.
    if (realpath(file->path.c_str(), resolved) == nullptr) {
      *error = Failure("cannot follow the link", file->path);
      return false;
    }
    file->path = resolved;
  }
  if (stat(file->path.c_str(), &status) != 0) {
    // Only ENOENT means that there is no file yet; any other error, such as a folder that may not
    // be searched, must not lead to a new file.
    if (errno != ENOENT) {
      *error = Failure("cannot look at", file->path);
      return false;
    }
    // With no file to tell the owner, the home folder's owner is checked instead.
    struct stat folder;
    if (stat(home.c_str(), &folder) != 0) {
      *error = Failure("cannot look at the home folder", home);
      return false;
    }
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
  // Renaming over a file needs write permission on its folder, not on the file, so without this
  // test a read-only file would be replaced.
  if (access(file->path.c_str(), W_OK) != 0) {
    *error = file->path + " is read-only (" + std::strerror(errno) + ")";
    return false;
  }
  file->exists = true;
  // Drops the file type and keeps the permission bits: 0100644 becomes 0644.
  file->mode = status.st_mode & 07777;
  return ReadWholeFile(file->path, &file->text, error);
}

bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode, std::string* error) {
  std::string folder = Folder(path);
  // Made in the target's own folder, because rename does not work across file systems. mkostemp
  // overwrites the six X characters with a unique ending.
  std::string temporary = path + ".new-XXXXXX";
  int fd = mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0) {
    *error = Failure("cannot create a file in", folder);
    return false;
  }
  // The order matters: the content is forced to disk before the rename, so that a crash cannot
  // leave the final name on a half-written file.
  bool written = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  int savedErrno = errno;
  // close can report a delayed write error (NFS); it counts as a failed write.
  if (close(fd) != 0 && written) {
    written = false;
    savedErrno = errno;
  }
  // rename swaps the file in one step, so a reader finds either the whole old text or the whole
  // new one.
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    savedErrno = written ? errno : savedErrno;
    unlink(temporary.c_str());
    // unlink may have changed errno, and Failure reports whatever it holds.
    errno = savedErrno;
    *error = Failure(written ? "cannot rename the new file onto" : "cannot write", path);
    return false;
  }
  // The rename itself reaches the disk with the folder.
  int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure from here on is ignored, as the new file is already in place.
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
  return true;
}
