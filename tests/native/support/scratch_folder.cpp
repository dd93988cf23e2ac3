// ScratchFolder: made with mkdtemp, removed depth first with lstat, so that a link inside is removed, not followed.
#include "support/scratch_folder.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// Makes a folder for one test, reads it, and removes it when the object goes. Listing and removal
// share one helper, which reads all names and closes the folder before anything is deleted.
// Removal empties each folder before its rmdir, which needs it empty; a folder that cannot be
// opened lists as empty.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveAll(const std::string& at) {
  for (const std::string& name : NamesIn(at)) {
    const std::string inside = at + "/" + name;
    struct stat status {};
    if (lstat(inside.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      RemoveAll(inside);
    } else {
      unlink(inside.c_str());
    }
  }
  rmdir(at.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& prefix) : path_(testing::TempDir() + prefix + "_XXXXXX") {
  // mkdtemp writes the chosen letters over the XXXXXX in path_ itself, so path_ is the real name
  // from here on.
  if (mkdtemp(path_.data()) == nullptr) ADD_FAILURE() << "no scratch folder " << path_ << " could be made";
}

ScratchFolder::~ScratchFolder() { RemoveAll(path_); }

std::vector<std::string> ScratchFolder::Names() const { return NamesIn(path_); }

std::string ScratchFolder::Contents(const std::string& file) {
  std::ifstream stream(file, std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}
