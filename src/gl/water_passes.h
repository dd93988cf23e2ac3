// The water effect's technique read for the OpenGL renderer: the passes of "T1" in their order, each with what it
// samples, through which matrix, and how it blends, taken from the embedded effect text itself. No GL call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/water_effect_names.h"

constexpr unsigned kMaxWaterPasses = 4;

// The two kinds of pass the renderer's programs draw.
enum class WaterPassKind {
  Floor,       // stage 0 selects the texture at the vertex's (u, v), unlit
  Reflection,  // stage 0 blends the texture, looked up with the camera-space reflection vector, by the lit diffuse
               // alpha; lit, with specular
};

struct WaterPass {
  WaterPassKind kind = WaterPassKind::Floor;
  std::string texture;    // the texture parameter's name (texFL, texBK)
  std::string transform;  // the texture transform's matrix parameter (matDD, matBK)
  bool blend = false;     // alpha blending, with the factors below (the device's D3DBLEND numbers)
  std::uint32_t sourceBlend = 0;
  std::uint32_t destinationBlend = 0;
};

struct WaterTechnique {
  unsigned passCount = 0;
  WaterPass passes[kMaxWaterPasses];
};

// Parses the effect text and reads technique "T1". The states a pass leaves unset keep the previous pass's value,
// starting from the scene's (blending off, factors One and One, lighting and specular off), as on the device. False
// with *error set when the text does not parse, has no "T1", or a pass asks for what neither program draws.
bool ReadWaterTechnique(const char* text, std::size_t size, WaterTechnique* technique, std::string* error);

// A blend factor as a constant plus a multiple of the source alpha (Zero 0 + 0a, One 1 + 0a, SrcAlpha 0 + 1a,
// InvSrcAlpha 1 - 1a).
struct AlphaBlendFactor {
  float constant = 0.0f;
  float perAlpha = 0.0f;
};

// The technique drawn as one pass: an opaque floor pass, then a reflection pass over it, unblended or blended with
// factors of the source alpha only. Its blend is then done in the program instead of the frame.
struct FusedWaterPasses {
  AlphaBlendFactor source;
  AlphaBlendFactor destination;
};

// True with *fused set when the technique has that shape; false when it must be drawn pass by pass.
bool FuseWaterPasses(const WaterTechnique& technique, FusedWaterPasses* fused);
