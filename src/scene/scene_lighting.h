// The display's one light and the water's material: the values the water's lit reflection pass works with.
#pragma once

// A directional light (direction not normalised here; the pipeline normalises it), colours as r, g, b, a.
constexpr float kLightDirection[3] = {2.2f, -1.0f, 2.0f};
constexpr float kLightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kLightSpecular[4] = {1.0f, 1.0f, 1.0f, 0.0f};
// No ambient light and no emissive material: the lit colour of a water vertex is black but for its highlight, and
// its alpha is the vertex's own (the vertex colour is the material's diffuse source).
constexpr float kMaterialDiffuse[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kMaterialSpecular[4] = {0.5f, 0.5f, 0.5f, 0.0f};
constexpr float kMaterialPower = 20.0f;
