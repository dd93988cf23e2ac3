// The process-wide refraction table: Snell's law for water, per 1/256 of the cosine between eye ray and normal.
#include "water/refraction_table.h"

#include <cmath>

namespace {

constexpr float kInverseIndex = 0.7501876f;  // 1/n: sine of the refracted angle per sine of the incident angle

// 256 copies of entry 0, then entries 0..255: a look-up below the tangent plane (negative index) lands on entry 0.
RefractionEntry gRefractionTable[2 * kRefractionEntryCount];
bool gRefractionTableFilled = false;

}  // namespace

const RefractionEntry* SharedRefractionTable() {
  RefractionEntry* entries = gRefractionTable + kRefractionEntryCount;
  if (!gRefractionTableFilled) {
    for (int i = 0; i < kRefractionEntryCount; ++i) {
      // All in single precision: t = cos(theta_i), s1 = sin(theta_i), s2 = sin(theta_t).
      const float t = static_cast<float>(i) * 0.00390625f;
      const float s1 = std::sin(std::acos(t));
      const float s2 = s1 * kInverseIndex;
      entries[i].normalWeight = std::cos(std::asin(s2)) * (s1 / s2) - t;
      entries[i].rayScale = -(s2 / s1);
      const std::uint32_t cube = static_cast<std::uint32_t>((255 - i) * (255 - i) * (255 - i));
      entries[i].alpha = ((cube >> 16) & 0xFFu) << 24;  // floor(cube / 65536) as the alpha byte
    }
    for (int i = 0; i < kRefractionEntryCount; ++i) gRefractionTable[i] = entries[0];
    gRefractionTableFilled = true;
  }
  return entries;
}
