// Writing a picture as a PNG file with libpng's simplified interface.
#include "gl/png_file.h"

#include <png.h>

#include <cstring>

// Describes the caller's pixels in a png_image and lets one libpng call encode them; error is
// written only on failure.
bool WritePngFile(const std::string& path, const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                  std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  // The row stride counts components, not pixels: 640 RGB pixels give 1920, with no padding
  // between rows.
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb, static_cast<png_int_32>(width * 3), nullptr) == 0) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}
