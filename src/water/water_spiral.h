// The water mesh's index strip: one triangle strip that runs round the 64 x 64 grid's outer ring and spirals inward.
#pragma once

#include <cstdint>

// Writes the spiral (8192 indices for the 64 x 64 grid) to indices, never more than capacity entries; any index at
// or above vertexCount becomes 0. Returns the number of indices written.
std::uint32_t FillWaterSpiral(std::uint16_t* indices, std::uint32_t capacity, std::uint32_t vertexCount);
