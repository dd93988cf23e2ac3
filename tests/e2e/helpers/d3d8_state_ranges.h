// The documented values of Direct3D 8's render states and texture-stage states, for the stand-in's misuse checks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {

// Null when `value` is documented for the render state `state`; otherwise writes what is wrong into `text`
// (an unknown state, or a value outside the state's range) and returns it.
const char* RenderStateProblem(std::uint32_t state, std::uint32_t value, char* text, std::size_t size);
// The same for texture-stage state `state` of stage `stage` (0 to 7).
const char* StageStateProblem(std::uint32_t stage, std::uint32_t state, std::uint32_t value, char* text,
                              std::size_t size);

}  // namespace standin
