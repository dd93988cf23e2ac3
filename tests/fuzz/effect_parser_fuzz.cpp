// Fuzz driver of the effect parser: any text either parses into a description whose indices and counts are in
// range, or is refused with a message.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "d3dx/effect_parser.h"

// Feeds the input to the effect parser and checks whichever outcome it reports: a refusal must
// carry a message, and an accepted text must give counts and indices that fit the description. A
// broken rule traps, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> text(data, data + size);  // exactly size bytes, no terminator
  // Static, so it still holds the previous input's results when the next parse begins.
  static EffectDescription description;
  char message[kEffectMessageLength];
  const HRESULT result = ParseEffect(text.data(), text.size(), &description, message);
  if (result != 0) {
    if (std::strlen(message) == 0 || std::strlen(message) >= kEffectMessageLength) __builtin_trap();
    return 0;
  }
  // Counts may equal their maximum, and having no parameters is fine, but at least one technique
  // is required.
  if (description.parameterCount > kMaxEffectParameters || description.techniqueCount == 0 ||
      description.techniqueCount > kMaxEffectTechniques)
    __builtin_trap();
  for (std::uint32_t t = 0; t < description.techniqueCount; ++t) {
    const EffectTechnique& technique = description.techniques[t];
    if (technique.passCount > kMaxEffectPasses) __builtin_trap();
    for (std::uint32_t p = 0; p < technique.passCount; ++p) {
      const EffectPass& pass = technique.passes[p];
      if (pass.assignmentCount > kMaxEffectAssignments) __builtin_trap();
      for (std::uint32_t a = 0; a < pass.assignmentCount; ++a) {
        const EffectAssignment& assignment = pass.assignments[a];
        if (assignment.stage >= kMaxEffectTextureStages) __builtin_trap();
        // The parameter index is checked for these two kinds only; with no parameters, either kind
        // traps.
        const bool usesParameter =
            assignment.kind == EFFECT_STATE_TEXTURE || assignment.kind == EFFECT_STATE_TEXTURE_TRANSFORM;
        if (usesParameter && assignment.parameter >= description.parameterCount) __builtin_trap();
      }
    }
  }
  return 0;
}
