// The states an effect may assign and the named constants of their values, with the device's numbers. Portable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "d3dx/effect_description.h"

// The set of values a state takes; each set has its own named constants. Every set but the two parameter sets
// also takes decimal and hexadecimal numbers.
enum EffectValueDomain : std::uint32_t {
  EFFECT_VALUES_NUMBER,          // numbers only
  EFFECT_VALUES_BOOL,            // True, False
  EFFECT_VALUES_BLEND,           // D3DBLEND
  EFFECT_VALUES_COMPARE,         // D3DCMPFUNC
  EFFECT_VALUES_CULL,            // D3DCULL
  EFFECT_VALUES_SHADE,           // D3DSHADEMODE
  EFFECT_VALUES_FILL,            // D3DFILLMODE
  EFFECT_VALUES_TEXTURE_OP,      // D3DTEXTUREOP
  EFFECT_VALUES_TEXTURE_ARG,     // D3DTA_ flags
  EFFECT_VALUES_FILTER,          // D3DTEXTUREFILTERTYPE
  EFFECT_VALUES_TRANSFORM_FLAGS,  // D3DTTFF_ flags
  EFFECT_VALUES_TEXCOORD_INDEX,  // a coordinate set number joined with a D3DTSS_TCI_ generation mode
  EFFECT_VALUES_ADDRESS,         // D3DTEXTUREADDRESS
  EFFECT_VALUES_VERTEX_FORMAT,   // D3DFVF_ flags
  EFFECT_VALUES_MATERIAL_SOURCE,  // D3DMATERIALCOLORSOURCE
  EFFECT_VALUES_TEXTURE_PARAMETER,  // <texture parameter>
  EFFECT_VALUES_MATRIX_PARAMETER,   // <matrix parameter>
};

struct EffectStateName {
  const char* name;
  EffectStateKind kind;
  std::uint32_t state;  // device number (render or texture stage state), 0 for the other kinds
  EffectValueDomain domain;
};

struct EffectConstantName {
  const char* name;
  EffectValueDomain domain;
  std::uint32_t value;
};

extern const EffectStateName kEffectStates[];
extern const std::size_t kEffectStateCount;
extern const EffectConstantName kEffectConstants[];
extern const std::size_t kEffectConstantCount;

// Case-insensitive look-ups of length characters of name (not NUL-terminated); null when unknown.
const EffectStateName* FindEffectState(const char* name, std::size_t length);
const EffectConstantName* FindEffectConstant(EffectValueDomain domain, const char* name, std::size_t length);
// Whether values of the domain may be joined with "|" (flag sets).
bool EffectDomainIsFlagSet(EffectValueDomain domain);
