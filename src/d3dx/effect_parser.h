// The effect language's parser. The language:
//   effect     := { ("matrix" | "texture") name ";" | "technique" name "{" { pass } "}" }
//   pass       := "pass" name "{" { assignment } "}"
//   assignment := State [ "[" stage "]" ] "=" value ";"
//   value      := "<" parameter ">" | term { "|" term }      term := Constant | decimal | 0xhex
// Keywords, states and constants are matched without regard to case; names of parameters, techniques and passes
// with regard to it. "//" and "/* */" comments and any white space separate tokens. Portable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/result_codes.h"
#include "d3dx/effect_description.h"

constexpr unsigned kEffectMessageLength = 160;

// Parses size bytes of text into description (which may be large: keep it off small stacks). Returns S_OK, or
// D3DXERR_INVALIDDATA with message "line N: what is wrong" (NUL-terminated, at most kEffectMessageLength bytes);
// message may be null. At least one technique is required; text after a NUL byte is an error.
HRESULT ParseEffect(const char* text, std::size_t size, EffectDescription* description, char* message);
