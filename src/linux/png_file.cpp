// Writing a picture as a PNG file with libpng's simplified interface, through a temporary file renamed into place
// (libpng's own write-to-file removes the path it was given when a write fails, a device node too).
#include "linux/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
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

std::string Failure(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// A new, empty temporary file beside path ("<path>.XXXXXX"), open for writing; -1 with errno set if none can be made.
int MakeTemporaryBeside(const std::string& path, std::string* temporary) {
  *temporary = path + ".XXXXXX";
  const int descriptor = mkostemp(temporary->data(), O_CLOEXEC);
  if (descriptor < 0) return -1;
  // mkostemp makes it 0600; a screenshot gets the permissions of any new file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(descriptor, 0666 & ~mask);
  return descriptor;
}

// Writes the PNG to an open stream and closes it; false with *error set.
bool WriteAndClose(std::FILE* file, const std::string& path, const std::uint8_t* rgb, std::uint32_t width,
                   std::uint32_t height, bool sync, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  errno = 0;
  bool written = png_image_write_to_stdio(&image, file, 0, rgb, static_cast<png_int_32>(width * 3), nullptr) != 0;
  int failure = errno;
  if (!written) {
    *error = path + ": " + image.message;
    if (failure != 0) *error += std::string(" (") + std::strerror(failure) + ")";
  }
  png_image_free(&image);
  if (written && (std::fflush(file) != 0 || std::ferror(file) != 0 || (sync && fsync(fileno(file)) != 0))) {
    written = false;
    *error = Failure(path, errno);
  }
  if (std::fclose(file) != 0 && written) {
    written = false;
    *error = Failure(path, errno);
  }
  return written;
}

}  // namespace

bool WritePngFile(const std::string& path, const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                  std::string* error) {
  const PathKind kind = KindOf(path);
  if (kind == PathKind::Folder) {
    *error = path + ": is a folder";
    return false;
  }
  if (kind == PathKind::Special) {
    std::FILE* file = std::fopen(path.c_str(), "wbe");
    if (file == nullptr) {
      *error = Failure(path, errno);
      return false;
    }
    return WriteAndClose(file, path, rgb, width, height, false, error);
  }
  std::string temporary;
  const int descriptor = MakeTemporaryBeside(path, &temporary);
  if (descriptor < 0) {
    *error = Failure(path, errno);
    return false;
  }
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    *error = Failure(path, errno);
    close(descriptor);
    unlink(temporary.c_str());
    return false;
  }
  if (!WriteAndClose(file, path, rgb, width, height, true, error)) {
    unlink(temporary.c_str());
    return false;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    *error = Failure(path, errno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool CheckPngFileWritable(const std::string& path, std::string* error) {
  switch (KindOf(path)) {
    case PathKind::Folder:
      *error = path + ": is a folder";
      return false;
    case PathKind::Special:
      if (access(path.c_str(), W_OK) != 0) {
        *error = Failure(path, errno);
        return false;
      }
      return true;
    case PathKind::Regular:
      if (access(path.c_str(), W_OK) != 0) {
        *error = Failure(path, errno);
        return false;
      }
      break;
    case PathKind::Missing:
      break;
  }
  std::string temporary;
  const int descriptor = MakeTemporaryBeside(path, &temporary);
  if (descriptor < 0) {
    *error = Failure(path, errno);
    return false;
  }
  close(descriptor);
  unlink(temporary.c_str());
  return true;
}
