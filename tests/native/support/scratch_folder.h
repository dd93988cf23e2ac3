// ScratchFolder: a folder of one test's own under GoogleTest's temporary directory, with what it holds listed and
// read, removed whole (links not followed) when the test ends.
#pragma once

#include <string>
#include <vector>

class ScratchFolder {
 public:
  // prefix names the folder: TempDir()/<prefix>_XXXXXX. A folder that cannot be made fails the test.
  explicit ScratchFolder(const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's path, without a final slash.
  const std::string& Path() const { return path_; }
  // The names in the folder, sorted, without "." and "..".
  std::vector<std::string> Names() const;
  // The bytes of a file ("" where it cannot be read).
  static std::string Contents(const std::string& file);

 private:
  std::string path_;
};
