// The particles' point-sprite size rule, as the pipeline's point scaling computes it.
#include "fireworks/sprite_size.h"

#include <cmath>

float SpritePixelSize(float viewportHeight, float eyeDistance, float maxPointSize) {
  const float scale = kSpriteScaleA + kSpriteScaleB * eyeDistance + kSpriteScaleC * eyeDistance * eyeDistance;
  float size = viewportHeight * kSpritePointSize * std::sqrt(1.0f / scale);
  if (!(size > kSpritePointSizeMin)) size = kSpritePointSizeMin;
  if (size > maxPointSize) size = maxPointSize;
  return size;
}
