// What an effect text compiles to: its parameters and its techniques of passes of state assignments, with every
// state and value already resolved to the device's numbers. Fixed capacities; portable.
#pragma once

#include <cstdint>

constexpr unsigned kEffectNameLength = 32;  // names of parameters, techniques and passes, with the terminator
constexpr unsigned kMaxEffectParameters = 16;
constexpr unsigned kMaxEffectTechniques = 8;
constexpr unsigned kMaxEffectPasses = 8;            // per technique
constexpr unsigned kMaxEffectAssignments = 32;      // per pass
constexpr unsigned kMaxEffectTextureStages = 8;     // stages 0-7
constexpr std::uint32_t kTextureTransformBase = 16;  // D3DTS_TEXTURE0: the transform of stage s is 16 + s

enum EffectParameterKind : std::uint32_t {
  EFFECT_PARAMETER_MATRIX,
  EFFECT_PARAMETER_TEXTURE,
};

// What an assignment sets, and so which device call applies it.
enum EffectStateKind : std::uint32_t {
  EFFECT_STATE_RENDER,             // SetRenderState(state, value)
  EFFECT_STATE_TEXTURE_STAGE,      // SetTextureStageState(stage, state, value)
  EFFECT_STATE_VERTEX_SHADER,      // SetVertexShader(value): a vertex format
  EFFECT_STATE_TEXTURE,            // SetTexture(stage, texture parameter)
  EFFECT_STATE_TEXTURE_TRANSFORM,  // SetTransform(16 + stage, matrix parameter)
};

struct EffectParameter {
  char name[kEffectNameLength];
  EffectParameterKind kind;
};

struct EffectAssignment {
  EffectStateKind kind;
  std::uint32_t state;      // D3DRENDERSTATETYPE or D3DTEXTURESTAGESTATETYPE number; 0 for the other kinds
  std::uint32_t stage;      // texture stage, 0 for render states and the vertex shader
  std::uint32_t value;      // the value, for kinds that take a constant
  std::uint32_t parameter;  // index into the parameters, for EFFECT_STATE_TEXTURE and _TEXTURE_TRANSFORM
  std::uint32_t line;       // line of the text, from 1
};

struct EffectPass {
  char name[kEffectNameLength];
  std::uint32_t assignmentCount;
  EffectAssignment assignments[kMaxEffectAssignments];
};

struct EffectTechnique {
  char name[kEffectNameLength];
  std::uint32_t passCount;
  EffectPass passes[kMaxEffectPasses];
};

struct EffectDescription {
  std::uint32_t parameterCount;
  EffectParameter parameters[kMaxEffectParameters];
  std::uint32_t techniqueCount;
  EffectTechnique techniques[kMaxEffectTechniques];

  // Index of the parameter or technique of that exact name, or -1.
  int FindParameter(const char* name) const;
  int FindTechnique(const char* name) const;
};
