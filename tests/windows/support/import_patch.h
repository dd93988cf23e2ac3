// Stands in for one platform function inside the test executable: its import-table entry is pointed at a test
// function for the lifetime of the patch, so production code calling it reaches the stand-in unchanged.
//
//   ImportPatch patch("user32.dll", "DefWindowProcA", reinterpret_cast<void*>(&RecordingDefWindowProc));
//   auto real = patch.Original<decltype(&DefWindowProcA)>();
#pragma once

#include <windows.h>

class ImportPatch {
 public:
  // Patches every import of `function` from `dll` (case-insensitive) in the executable's import table.
  ImportPatch(const char* dll, const char* function, void* replacement);
  ~ImportPatch();
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  // True when at least one import-table entry was replaced.
  bool active() const { return patchedCount_ > 0; }

  template <typename Function>
  Function Original() const {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(original_));
  }

 private:
  static constexpr int kMaxEntries = 8;
  void** entries_[kMaxEntries] = {};
  int patchedCount_ = 0;
  void* original_ = nullptr;
};
