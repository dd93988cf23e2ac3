// Reading the committed resource files of the source tree (LUMIFLARE_SOURCE_DIR, set by ctest) in the d3dx tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string SourceDirectory() {
  const char* directory = std::getenv("LUMIFLARE_SOURCE_DIR");
  return directory != nullptr ? directory : ".";
}

// The file's bytes, or an empty vector when it cannot be read.
inline std::vector<std::uint8_t> ReadResourceFile(const std::string& name) {
  std::ifstream file(SourceDirectory() + "/resources/" + name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
