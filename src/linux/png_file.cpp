// Writing a picture as a PNG file: encoded in memory with libpng's simplified interface, then written whole by
// posix_files (libpng's own write-to-file removes the path it was given when a write fails, a device node too).
#include "linux/png_file.h"

#include <png.h>

#include <cstring>

#include "posix_files/atomic_file_posix.h"

namespace {

// A screenshot gets the permissions of any new file; a device or pipe (/dev/stdout, a FIFO) is written in place.
WriteRules ScreenshotRules() {
  WriteRules rules;
  rules.mode = NewFileMode();
  rules.writeSpecialInPlace = true;
  return rules;
}

// The PNG file's bytes; false with *error set.
bool EncodePng(const std::string& path, const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
               std::string* bytes, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  const auto stride = static_cast<png_int_32>(width * 3);
  png_alloc_size_t size = 0;
  bool encoded = png_image_write_to_memory(&image, nullptr, &size, 0, rgb, stride, nullptr) != 0;
  if (encoded) {
    bytes->resize(size);
    encoded = png_image_write_to_memory(&image, bytes->data(), &size, 0, rgb, stride, nullptr) != 0;
    bytes->resize(size);
  }
  if (!encoded) *error = path + ": " + image.message;
  png_image_free(&image);
  return encoded;
}

}  // namespace

bool WritePngFile(const std::string& path, const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                  std::string* error) {
  std::string bytes;
  if (!EncodePng(path, rgb, width, height, &bytes, error)) return false;
  return WriteFileWhole(path, bytes, ScreenshotRules(), error) == WriteOutcome::Written;
}

bool CheckPngFileWritable(const std::string& path, std::string* error) {
  return CanWriteFileWhole(path, ScreenshotRules(), error);
}
