// Writing a picture as a PNG file (libpng).
#pragma once

#include <cstdint>
#include <string>

// Writes width x height RGB pixels (3 bytes each, rows top first, no padding) to path. False with *error set when
// the file cannot be written.
bool WritePngFile(const std::string& path, const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                  std::string* error);
