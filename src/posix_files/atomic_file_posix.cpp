// posix_files: writing a file whole through a temporary file beside it (mkostemp, fsync, rename or link).
#include "posix_files/atomic_file_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

enum class PathKind { Missing, Regular, Folder, Special };  // Special: a device, pipe or socket

PathKind KindOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return PathKind::Missing;
  if (S_ISREG(status.st_mode)) return PathKind::Regular;
  if (S_ISDIR(status.st_mode)) return PathKind::Folder;
  return PathKind::Special;
}

std::string Folder(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

WriteOutcome Fail(std::string* error, const std::string& what, const std::string& path, int failure) {
  *error = what + " " + path + ": " + std::strerror(failure);
  return WriteOutcome::Failed;
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      if (count == 0) errno = EIO;
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return true;
}

// A new, empty file "<path>.new-XXXXXX" beside the path (the same folder, so the rename stays on one file system),
// with the given mode; -1 with errno set when none can be made.
int MakeTemporaryBeside(const std::string& path, mode_t mode, std::string* temporary) {
  *temporary = path + ".new-XXXXXX";
  int fd = mkostemp(temporary->data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (fchmod(fd, mode) != 0) {  // mkostemp makes it 0600
    int failure = errno;
    close(fd);
    unlink(temporary->c_str());
    errno = failure;
    return -1;
  }
  return fd;
}

WriteOutcome WriteInPlace(const std::string& path, std::string_view bytes, std::string* error) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Fail(error, "cannot write", path, errno);
  bool written = WriteAll(fd, bytes);
  int failure = errno;
  if (close(fd) != 0 && written) {
    written = false;
    failure = errno;
  }
  return written ? WriteOutcome::Written : Fail(error, "cannot write", path, failure);
}

// Puts the whole temporary file in place under the rules; the temporary file is gone afterwards either way.
WriteOutcome PutInPlace(const std::string& temporary, const std::string& path, const WriteRules& rules,
                        std::string* error) {
  WriteOutcome outcome = WriteOutcome::Written;
  if (rules.existing == ExistingFile::Keep) {
    // link fails where a file is, where rename would replace it; the temporary name then goes.
    if (link(temporary.c_str(), path.c_str()) != 0) {
      int failure = errno;
      if (failure == EEXIST) {
        *error = path + " exists";
        outcome = WriteOutcome::Exists;
      } else {
        outcome = Fail(error, "cannot put the new file in place as", path, failure);
      }
    }
    unlink(temporary.c_str());
    return outcome;
  }
  if (rules.unchangedSince != nullptr) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !SameStamp(StampOf(status), *rules.unchangedSince)) {
      unlink(temporary.c_str());
      *error = path + " changed while it was being edited";
      return WriteOutcome::Changed;
    }
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    int failure = errno;
    unlink(temporary.c_str());
    return Fail(error, "cannot rename the new file onto", path, failure);
  }
  return outcome;
}

}  // namespace

FileStamp StampOf(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  auto same = [](const timespec& x, const timespec& y) { return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec; };
  return a.device == b.device && a.inode == b.inode && a.size == b.size && same(a.modified, b.modified) &&
         same(a.changed, b.changed);
}

mode_t NewFileMode() {
  // umask can only be read by setting it: set and restored at once (the process has one thread when this runs).
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

WriteOutcome WriteFileWhole(const std::string& path, std::string_view bytes, const WriteRules& rules,
                            std::string* error) {
  const PathKind kind = KindOf(path);
  if (kind == PathKind::Folder) {
    *error = path + ": is a folder";
    return WriteOutcome::Failed;
  }
  if (kind == PathKind::Special) {
    if (rules.writeSpecialInPlace) return WriteInPlace(path, bytes, error);
    *error = path + ": is not a regular file";
    return WriteOutcome::Failed;
  }
  std::string temporary;
  int fd = MakeTemporaryBeside(path, rules.mode, &temporary);
  if (fd < 0) return Fail(error, "cannot create a file beside", path, errno);
  bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
  int failure = errno;
  // close can report a delayed write error (NFS); it counts as a failed write.
  if (close(fd) != 0 && written) {
    written = false;
    failure = errno;
  }
  if (!written) {
    unlink(temporary.c_str());
    return Fail(error, "cannot write", path, failure);
  }
  WriteOutcome outcome = PutInPlace(temporary, path, rules, error);
  if (outcome == WriteOutcome::Written && rules.syncFolder) {
    int folderFd = open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
      fsync(folderFd);
      close(folderFd);
    }
  }
  return outcome;
}

bool CanWriteFileWhole(const std::string& path, const WriteRules& rules, std::string* error) {
  const PathKind kind = KindOf(path);
  if (kind == PathKind::Folder || (kind == PathKind::Special && !rules.writeSpecialInPlace)) {
    *error = path + (kind == PathKind::Folder ? ": is a folder" : ": is not a regular file");
    return false;
  }
  if (kind != PathKind::Missing && access(path.c_str(), W_OK) != 0) {
    Fail(error, "cannot write", path, errno);
    return false;
  }
  if (kind == PathKind::Special) return true;
  std::string temporary;
  int fd = MakeTemporaryBeside(path, rules.mode, &temporary);
  if (fd < 0) {
    Fail(error, "cannot create a file beside", path, errno);
    return false;
  }
  close(fd);
  unlink(temporary.c_str());
  return true;
}
