// The full path of a component in the system directory, so that a file of that name beside the saver is never
// the one loaded.
#pragma once

#include <cstddef>

// Writes directory + "\" + fileName into out (NUL-terminated), adding no second backslash when the directory
// already ends in one (a root such as "C:\"). Returns false, leaving out empty, when the directory is empty, the
// file name is empty or the result does not fit in outSize bytes.
bool JoinSystemPath(const char* directory, const char* fileName, char* out, std::size_t outSize);
