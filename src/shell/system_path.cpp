// The full path of a component in the system directory, so that a file of that name beside the saver is never
// the one loaded.
#include "shell/system_path.h"

#include <cstring>

bool JoinSystemPath(const char* directory, const char* fileName, char* out, std::size_t outSize) {
  if (outSize == 0) return false;
  out[0] = '\0';
  if (directory == nullptr || fileName == nullptr) return false;
  const std::size_t directoryLength = std::strlen(directory);
  const std::size_t nameLength = std::strlen(fileName);
  if (directoryLength == 0 || nameLength == 0) return false;
  const bool hasSeparator = directory[directoryLength - 1] == '\\' || directory[directoryLength - 1] == '/';
  const std::size_t needed = directoryLength + (hasSeparator ? 0 : 1) + nameLength + 1;
  if (needed > outSize) return false;
  std::memcpy(out, directory, directoryLength);
  std::size_t at = directoryLength;
  if (!hasSeparator) out[at++] = '\\';
  std::memcpy(out + at, fileName, nameLength + 1);
  return true;
}
