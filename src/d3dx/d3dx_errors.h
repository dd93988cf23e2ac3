// Constants and result codes of the utility layer, shared by its portable parsers and its Windows side.
#pragma once

#include <cstdint>

#include "base/result_codes.h"

// "Take it from the source" for sizes, mip levels and formats; for mip levels it means the full chain to 1 x 1.
#define D3DX_DEFAULT (static_cast<std::uint32_t>(-1))

// Image filters. Without resizing only the mip filter matters: POINT takes the top-left texel of each 2 x 2 block,
// every other filter averages the block (box filter).
#define D3DX_FILTER_NONE 1u
#define D3DX_FILTER_POINT 2u
#define D3DX_FILTER_LINEAR 3u
#define D3DX_FILTER_TRIANGLE 4u
#define D3DX_FILTER_BOX 5u

// Codes of facility 0x876 (the device's) in a range of their own (2900-2909).
// Malformed input: a DDS file whose header disagrees with itself or with its length, effect text that does not parse.
#define D3DXERR_INVALIDDATA ((HRESULT)0x88760B54)
// A well-formed DDS file of a pixel format the layer does not load (compressed, palettised, 16-bit, ...).
#define D3DXERR_UNSUPPORTEDFORMAT ((HRESULT)0x88760B55)
// An effect call naming a parameter or technique the effect does not have, or a pass number beyond the technique.
#define D3DXERR_NOTFOUND ((HRESULT)0x88760B56)
// An effect call of the wrong order (Pass or End without Begin, Begin twice).
#define D3DXERR_BADCALLORDER ((HRESULT)0x88760B57)
