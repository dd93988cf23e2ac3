// The water effect's technique read for the OpenGL renderer, with the effect layer's own parser and state names.
#include "gl/water_passes.h"

#include <cstring>
#include <memory>

#include "d3dx/effect_parser.h"
#include "d3dx/effect_state_table.h"

namespace {

// The device number of a state, or of a named constant, as the effect layer's tables give them.
std::uint32_t StateNumber(const char* name) {
  // A name the table does not hold gives 0, and the caller gets no other sign of it.
  const EffectStateName* state = FindEffectState(name, std::strlen(name));
  return state != nullptr ? state->state : 0;
}

// The domain picks the set of names to search, so "One" is looked up among blend values and
// "Texture" among texture arguments.
std::uint32_t ConstantNumber(EffectValueDomain domain, const char* name) {
  const EffectConstantName* constant = FindEffectConstant(domain, name, std::strlen(name));
  return constant != nullptr ? constant->value : 0;
}

// What the device holds while the passes run, as far as the programs depend on it.
struct PassState {
  bool blend = false;
  // Left without a value here, as are destinationBlend and colorArg1: their start values are
  // numbers from the effect layer's tables, which ReadWaterTechnique fills in before the first
  // pass.
  std::uint32_t sourceBlend;
  std::uint32_t destinationBlend;
  bool lighting = false;
  bool specular = false;
  std::uint32_t colorOp = 0;
  std::uint32_t colorArg1;
  std::uint32_t texcoordIndex = 0;
  // Empty until a pass assigns a texture to stage 0. A pass that ends with this or the transform
  // still empty is refused.
  std::string texture;
  std::string transform;
};

}  // namespace

bool ReadWaterTechnique(const char* text, std::size_t size, WaterTechnique* technique, std::string* error) {
  auto description = std::make_unique<EffectDescription>();
  // Starts as an empty string, so the error text built below is well formed even if the parser
  // writes nothing into it.
  char message[kEffectMessageLength] = "";
  if (FAILED(ParseEffect(text, size, description.get(), message))) {
    *error = std::string("the water effect does not parse: ") + message;
    return false;
  }
  const int found = description->FindTechnique(kWaterTechnique);
  if (found < 0) {
    *error = "the water effect has no technique T1";
    return false;
  }
  const EffectTechnique& source = description->techniques[found];
  // The passes go into a fixed array of kMaxWaterPasses entries, so this check must come before
  // the loop that fills it: four passes fit, five are refused.
  if (source.passCount == 0 || source.passCount > kMaxWaterPasses) {
    *error = "the water effect's technique T1 has " + std::to_string(source.passCount) + " passes";
    return false;
  }

  // The names are turned into numbers once, before the loop, because the parsed assignments carry
  // states and values as numbers.
  const std::uint32_t one = ConstantNumber(EFFECT_VALUES_BLEND, "One");
  const std::uint32_t selectArg1 = ConstantNumber(EFFECT_VALUES_TEXTURE_OP, "SelectArg1");
  const std::uint32_t blendDiffuseAlpha = ConstantNumber(EFFECT_VALUES_TEXTURE_OP, "BlendDiffuseAlpha");
  const std::uint32_t textureArgument = ConstantNumber(EFFECT_VALUES_TEXTURE_ARG, "Texture");
  const std::uint32_t reflectionVector = ConstantNumber(EFFECT_VALUES_TEXCOORD_INDEX, "CameraSpaceReflectionVector");
  const std::uint32_t alphaBlendEnable = StateNumber("AlphaBlendEnable");
  const std::uint32_t srcBlend = StateNumber("SrcBlend");
  const std::uint32_t destBlend = StateNumber("DestBlend");
  const std::uint32_t lighting = StateNumber("Lighting");
  const std::uint32_t specularEnable = StateNumber("SpecularEnable");
  const std::uint32_t colorOp = StateNumber("ColorOp");
  const std::uint32_t colorArg1 = StateNumber("ColorArg1");
  const std::uint32_t texCoordIndex = StateNumber("TexCoordIndex");

  // The scene's states when the effect begins: blending off with factors One and One, lighting and specular off,
  // stage 0's first argument the texture.
  PassState state;
  state.sourceBlend = one;
  state.destinationBlend = one;
  state.colorArg1 = textureArgument;
  // Written before the passes are checked, so after a false return the technique may be partly
  // filled and must not be used.
  technique->passCount = source.passCount;
  // The state lives outside this loop and is not reset between passes. If pass 0 assigns the stage
  // 0 texture and pass 1 does not, pass 1 is recorded with the texture of pass 0.
  for (unsigned p = 0; p < source.passCount; ++p) {
    const EffectPass& pass = source.passes[p];
    for (unsigned a = 0; a < pass.assignmentCount; ++a) {
      const EffectAssignment& assignment = pass.assignments[a];
      const bool stage0 = assignment.stage == 0;
      switch (assignment.kind) {
        // Assignments are applied in order, so the last one to a state within a pass wins. A
        // render state that matches none of these names is passed over without an error.
        case EFFECT_STATE_RENDER:
          if (assignment.state == alphaBlendEnable) state.blend = assignment.value != 0;
          if (assignment.state == srcBlend) state.sourceBlend = assignment.value;
          if (assignment.state == destBlend) state.destinationBlend = assignment.value;
          if (assignment.state == lighting) state.lighting = assignment.value != 0;
          if (assignment.state == specularEnable) state.specular = assignment.value != 0;
          break;
        case EFFECT_STATE_TEXTURE_STAGE:
          // Only stage 0 is followed; what a pass assigns to other stages is skipped and does not
          // make it fail.
          if (stage0 && assignment.state == colorOp) state.colorOp = assignment.value;
          if (stage0 && assignment.state == colorArg1) state.colorArg1 = assignment.value;
          if (stage0 && assignment.state == texCoordIndex) state.texcoordIndex = assignment.value;
          break;
        case EFFECT_STATE_TEXTURE:
          // The assignment holds an index into the description's parameters. The name is copied,
          // so the technique stays valid after the description is freed on return.
          if (stage0) state.texture = description->parameters[assignment.parameter].name;
          break;
        case EFFECT_STATE_TEXTURE_TRANSFORM:
          if (stage0) state.transform = description->parameters[assignment.parameter].name;
          break;
        // A vertex shader assignment is accepted but changes nothing that is recorded.
        case EFFECT_STATE_VERTEX_SHADER:
          break;
      }
    }
    WaterPass& out = technique->passes[p];
    // Tests the state as it stands after all of the pass's assignments, inherited values included.
    // Specular and blending play no part here, so a floor pass may have either on.
    const bool floorPass = state.colorOp == selectArg1 && state.colorArg1 == textureArgument &&
                           state.texcoordIndex == 0 && !state.lighting;
    const bool reflectionPass = state.colorOp == blendDiffuseAlpha && state.colorArg1 == textureArgument &&
                                state.texcoordIndex == reflectionVector && state.lighting && state.specular;
    // For example, SelectArg1 on the texture with lighting on is neither kind: the floor needs
    // lighting off and the reflection needs BlendDiffuseAlpha.
    if ((!floorPass && !reflectionPass) || state.texture.empty() || state.transform.empty()) {
      *error = "pass " + std::to_string(p) + " of the water effect's T1 asks for states the renderer does not draw";
      return false;
    }
    // One of the two kinds is certain by now, so not being a floor pass means being a reflection
    // pass.
    out.kind = floorPass ? WaterPassKind::Floor : WaterPassKind::Reflection;
    out.texture = state.texture;
    out.transform = state.transform;
    out.blend = state.blend;
    // The factors are copied even when blending is off; they count only where blend is true.
    out.sourceBlend = state.sourceBlend;
    out.destinationBlend = state.destinationBlend;
  }
  return true;
}

namespace {

// The factors that are a constant plus a multiple of the source alpha; false for any other.
bool AlphaFactor(std::uint32_t blend, AlphaBlendFactor* factor) {
  // With a source alpha of 0.25, InvSrcAlpha {1, -1} gives 1 - 0.25 = 0.75 and SrcAlpha {0, 1}
  // gives 0.25.
  static const struct {
    const char* name;
    AlphaBlendFactor factor;
  } kFactors[] = {{"Zero", {0.0f, 0.0f}}, {"One", {1.0f, 0.0f}}, {"SrcAlpha", {0.0f, 1.0f}},
                  {"InvSrcAlpha", {1.0f, -1.0f}}};
  for (const auto& known : kFactors) {
    if (ConstantNumber(EFFECT_VALUES_BLEND, known.name) == blend) {
      *factor = known.factor;
      return true;
    }
  }
  // Any other factor, such as one that reads the destination color, cannot be written in this
  // form; *factor is left untouched.
  return false;
}

}  // namespace

bool FuseWaterPasses(const WaterTechnique& technique, FusedWaterPasses* fused) {
  if (technique.passCount != 2) return false;
  const WaterPass& floor = technique.passes[0];
  const WaterPass& reflection = technique.passes[1];
  // The floor must be opaque because a blended one would depend on what the frame already holds,
  // which the two fused factors cannot express.
  if (floor.kind != WaterPassKind::Floor || floor.blend || reflection.kind != WaterPassKind::Reflection) return false;
  if (!reflection.blend) {
    *fused = FusedWaterPasses{{1.0f, 0.0f}, {0.0f, 0.0f}};  // the reflection replaces the floor
    return true;
  }
  // Filled locally first, so *fused keeps its old value when the second factor turns out to be
  // unusable.
  FusedWaterPasses factors;
  // SrcAlpha with InvSrcAlpha becomes source {0, 1} and destination {1, -1}: at alpha 0.25 the
  // result is 0.25 of the reflection plus 0.75 of the floor.
  if (!AlphaFactor(reflection.sourceBlend, &factors.source) ||
      !AlphaFactor(reflection.destinationBlend, &factors.destination)) {
    return false;
  }
  *fused = factors;
  return true;
}
