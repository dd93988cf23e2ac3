// The candidate mode list of one adapter: usable display sizes and formats, their order, and the format list.
#pragma once

#include <cstdint>

constexpr unsigned kMaxCandidateModes = 99;
constexpr unsigned kMaxCandidateFormats = 20;
constexpr std::uint32_t kMinModeWidth = 640;
constexpr std::uint32_t kMinModeHeight = 400;

// One full-screen display mode without its refresh rate.
struct ModeKey {
  std::uint32_t width;
  std::uint32_t height;
  std::int32_t format;  // D3DFORMAT code
};

// The working lists built per adapter. Modes and formats beyond the capacities are ignored: the first 99 distinct
// sizes and 20 formats the adapter reports are plenty for a saver that picks the desktop size or a small mode.
struct CandidateModeList {
  ModeKey modes[kMaxCandidateModes];
  unsigned modeCount;
  std::int32_t formats[kMaxCandidateFormats];  // formats[0] is the desktop format
  unsigned formatCount;
};

// Empties the lists and puts the desktop format first in the format list.
void StartCandidateList(CandidateModeList* list, std::int32_t desktopFormat);

// Offers one mode as reported by the adapter. Returns true when it was appended: false for a mode below 640 x 400,
// one already listed (modes differing only in refresh rate collapse), and one that no longer fits.
bool AddCandidateMode(CandidateModeList* list, std::uint32_t width, std::uint32_t height, std::int32_t format);

// qsort order of ModeKey entries: width ascending, height ascending, then D3DFORMAT code descending.
int CompareModes(const void* a, const void* b);

// Sorts list->modes with CompareModes.
void SortCandidateModes(CandidateModeList* list);
