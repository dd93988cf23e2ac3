// Names of the scene's embedded resources and of its overlay font.
#pragma once

// The three textures are complete DDS files of this resource type: 119 the pool floor, 120 the black sky face,
// 122 the particle flare.
constexpr char kTextureResourceType[] = "DDATA";
// The water effect's source text.
constexpr char kEffectResourceType[] = "EFFECT";
constexpr unsigned kWaterEffectResource = 130;

// "Arial" resolves to Liberation Sans under Wine (package fonts-liberation); without a face the glyphs are empty.
constexpr char kOverlayFontFace[] = "Arial";
constexpr unsigned kOverlayFontPoints = 12;
