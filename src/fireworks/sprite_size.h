// The particles' point-sprite size rule: the point size and the distance scaling the sprites are drawn with.
#pragma once

// Point size in units of the viewport height, its minimum, and the distance-scaling factors A, B and C.
constexpr float kSpritePointSize = 0.8f;
constexpr float kSpritePointSizeMin = 0.0f;
constexpr float kSpriteScaleA = 1.0f;
constexpr float kSpriteScaleB = 0.0f;
constexpr float kSpriteScaleC = 0.1f;

// Screen size in pixels of a sprite eyeDistance world units from the eye in a viewport viewportHeight pixels high:
// Vh x 0.8 x sqrt(1 / (A + B x De + C x De^2)), clamped to [minimum point size, maxPointSize]. A sprite 40 units
// away is 0.8 / sqrt(161) of the viewport high, about one sixteenth.
float SpritePixelSize(float viewportHeight, float eyeDistance, float maxPointSize);
