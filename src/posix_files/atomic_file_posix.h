// posix_files: a file written whole or not at all, through a temporary file beside it that is renamed into place,
// so that a crash or a full disk leaves either the earlier file or the new one, never a part.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

// One version of a file on disk: another file at the same path, or the same file written since, has another stamp.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

FileStamp StampOf(const struct stat& status);
bool SameStamp(const FileStamp& a, const FileStamp& b);

// The permission bits of a new file under the process's umask: 0666 without the umask's bits.
mode_t NewFileMode();

enum class ExistingFile {
  Replace,  // a file at the path is replaced
  Keep,     // a file at the path is kept, and the write ends with WriteOutcome::Exists
};

struct WriteRules {
  mode_t mode = 0600;                         // the new file's permission bits
  ExistingFile existing = ExistingFile::Replace;
  bool writeSpecialInPlace = false;           // a device, pipe or socket at the path is written in place, never
                                              // replaced or removed (else the write is refused)
  bool syncFolder = false;                    // the rename itself made durable (the folder flushed after it)
  const FileStamp* unchangedSince = nullptr;  // with Replace: the path must still hold this version of the file just
                                              // before the rename, or the write ends with WriteOutcome::Changed
};

enum class WriteOutcome {
  Written,
  Exists,   // ExistingFile::Keep and a file is there
  Changed,  // the file is no longer the version given in unchangedSince
  Failed,   // *error says why
};

// Writes bytes to the path under the rules. Whatever the outcome but Written, the path holds what it held before and
// no temporary file stays. *error names the path for Failed, Exists and Changed.
WriteOutcome WriteFileWhole(const std::string& path, std::string_view bytes, const WriteRules& rules,
                            std::string* error);

// Whether WriteFileWhole could write the path under the rules: not a folder, a special file only where it is written
// in place and writable, else a folder where a file can be made (one is made and removed). False with *error set.
bool CanWriteFileWhole(const std::string& path, const WriteRules& rules, std::string* error);
