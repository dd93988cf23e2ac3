// The process-wide refraction table of the water optics, indexed by 256 x the cosine between eye ray and normal.
#pragma once

#include <cstdint>

constexpr int kRefractionEntryCount = 256;

struct RefractionEntry {
  float normalWeight;   // n cos(theta_t) - cos(theta_i): weight of the normal in the refracted ray
  float rayScale;       // -1/n for water (-0.7501876): overall scale of the refracted ray
  std::uint32_t alpha;  // ARGB, only alpha set: reflection weight floor((255 - i)^3 / 65536), 253 down to 0
};

// Fills the table on the first call (later calls do nothing) and returns entry 0. Negative indices down to -256
// are valid and yield entry 0, so an eye below a vertex's tangent plane needs no branch.
const RefractionEntry* SharedRefractionTable();
