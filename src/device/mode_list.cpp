// The candidate mode list of one adapter: filtering, de-duplication, format collection and sorting.
#include "device/mode_list.h"

#include <cstdlib>

void StartCandidateList(CandidateModeList* list, std::int32_t desktopFormat) {
  list->modeCount = 0;
  list->formats[0] = desktopFormat;
  list->formatCount = 1;
}

static bool HasFormat(const CandidateModeList* list, std::int32_t format) {
  for (unsigned i = 0; i < list->formatCount; ++i) {
    if (list->formats[i] == format) return true;
  }
  return false;
}

bool AddCandidateMode(CandidateModeList* list, std::uint32_t width, std::uint32_t height, std::int32_t format) {
  if (width < kMinModeWidth || height < kMinModeHeight) return false;
  for (unsigned i = 0; i < list->modeCount; ++i) {
    const ModeKey& listed = list->modes[i];
    if (listed.width == width && listed.height == height && listed.format == format) return false;
  }
  // A mode whose format would not fit in the format list could never be marked usable, so it is not taken either.
  const bool formatListed = HasFormat(list, format);
  if (list->modeCount >= kMaxCandidateModes) return false;
  if (!formatListed && list->formatCount >= kMaxCandidateFormats) return false;
  list->modes[list->modeCount++] = ModeKey{width, height, format};
  if (!formatListed) list->formats[list->formatCount++] = format;
  return true;
}

int CompareModes(const void* a, const void* b) {
  const ModeKey* left = static_cast<const ModeKey*>(a);
  const ModeKey* right = static_cast<const ModeKey*>(b);
  if (left->width != right->width) return left->width < right->width ? -1 : 1;
  if (left->height != right->height) return left->height < right->height ? -1 : 1;
  if (left->format != right->format) return left->format > right->format ? -1 : 1;
  return 0;
}

void SortCandidateModes(CandidateModeList* list) {
  std::qsort(list->modes, list->modeCount, sizeof(ModeKey), CompareModes);
}
