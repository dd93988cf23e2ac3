// Writing a picture as a PNG file (libpng), never leaving the path given removed or half written.
#pragma once

#include <cstdint>
#include <string>

// Writes width x height RGB pixels (3 bytes each, rows top first, no padding) to path. A regular file (or none yet)
// is written to a temporary file beside it and renamed into place only once whole; a device or pipe is written in
// place and never removed. False with *error set (naming the path) when it cannot be written: the path keeps
// what it held, and no temporary file stays.
bool WritePngFile(const std::string& path, const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                  std::string* error);

// Whether WritePngFile could write path: not a folder, its folder there and open to a new file (one is made and
// removed), or a device or pipe that may be written. False with *error set (naming the path) otherwise.
bool CheckPngFileWritable(const std::string& path, std::string* error);
