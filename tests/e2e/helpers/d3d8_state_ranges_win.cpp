// The documented values of Direct3D 8's render states and texture-stage states: one row per state, from the
// enumerations of d3d8types.h. Floats, colours, masks of free bits and counts take any value.
#include "d3d8_state_ranges.h"

#include <windows.h>
#include <d3d8.h>

#include <cstdio>

namespace standin {

namespace {

// Selects the test that Documented applies to a value. A new kind needs its own case there,
// because a kind without one falls through to the final return and has every value reported.
enum class Values {
  kAny,             // floats, colours, free masks
  kBool,            // TRUE or FALSE
  kRange,           // low to high
  kMask,            // bits within high
  kVertexBlend,     // D3DVBF_DISABLE to D3DVBF_3WEIGHTS, D3DVBF_TWEENING or D3DVBF_0WEIGHTS
  kArgument,        // a D3DTA_ selector (DIFFUSE to TEMP) with COMPLEMENT and ALPHAREPLICATE
  kResultArgument,  // D3DTA_CURRENT or D3DTA_TEMP
  kCoordIndex,      // a coordinate set 0 to 7 with a D3DTSS_TCI_ mode
  kTransformFlags,  // D3DTTFF_DISABLE to D3DTTFF_COUNT4, with D3DTTFF_PROJECTED
};

// One row of the tables below. Find looks it up by state, Documented reads the kind and bounds,
// and the two Problem functions print the name.
struct StateRange {
  // A D3DRS_ or a D3DTSS_ number, depending on the table. The two numberings overlap (14 is both
  // D3DRS_ZWRITEENABLE and D3DTSS_ADDRESSV), so the rows can't share one table.
  std::uint32_t state;
  const char* name;
  Values values;
  // Both bounds are inclusive and count for kRange. kMask reads only high, as the set of permitted
  // bits, and the other kinds ignore both, so their rows hold 0, 0.
  std::uint32_t low, high;
};

// Pastes prefix and name into the enumerator and joins their spellings into the string, so
// RS(ZBIAS, ...) yields D3DRS_ZBIAS and "D3DRS_ZBIAS" and the two can't drift apart.
#define ROW(prefix, name, values, low, high) {prefix##name, #prefix #name, Values::values, low, high}
#define RS(name, values, low, high) ROW(D3DRS_, name, values, low, high)
#define TSS(name, values, low, high) ROW(D3DTSS_, name, values, low, high)

// A state without a row is reported as unknown, so even states that take any value need a kAny
// row. Order doesn't matter, since the lookup compares each row's state.
const StateRange kRenderStates[] = {
    RS(ZENABLE, kRange, D3DZB_FALSE, D3DZB_USEW),
    RS(FILLMODE, kRange, D3DFILL_POINT, D3DFILL_SOLID),
    RS(SHADEMODE, kRange, D3DSHADE_FLAT, D3DSHADE_PHONG),
    RS(LINEPATTERN, kAny, 0, 0),
    RS(ZWRITEENABLE, kBool, 0, 0),
    RS(ALPHATESTENABLE, kBool, 0, 0),
    RS(LASTPIXEL, kBool, 0, 0),
    RS(SRCBLEND, kRange, D3DBLEND_ZERO, D3DBLEND_BOTHINVSRCALPHA),
    RS(DESTBLEND, kRange, D3DBLEND_ZERO, D3DBLEND_BOTHINVSRCALPHA),
    RS(CULLMODE, kRange, D3DCULL_NONE, D3DCULL_CCW),
    RS(ZFUNC, kRange, D3DCMP_NEVER, D3DCMP_ALWAYS),
    RS(ALPHAREF, kRange, 0, 0xFF),
    RS(ALPHAFUNC, kRange, D3DCMP_NEVER, D3DCMP_ALWAYS),
    RS(DITHERENABLE, kBool, 0, 0),
    RS(ALPHABLENDENABLE, kBool, 0, 0),
    RS(FOGENABLE, kBool, 0, 0),
    RS(SPECULARENABLE, kBool, 0, 0),
    RS(ZVISIBLE, kBool, 0, 0),
    RS(FOGCOLOR, kAny, 0, 0),
    RS(FOGTABLEMODE, kRange, D3DFOG_NONE, D3DFOG_LINEAR),
    RS(FOGSTART, kAny, 0, 0),
    RS(FOGEND, kAny, 0, 0),
    RS(FOGDENSITY, kAny, 0, 0),
    RS(EDGEANTIALIAS, kBool, 0, 0),
    RS(ZBIAS, kRange, 0, 16),
    RS(RANGEFOGENABLE, kBool, 0, 0),
    RS(STENCILENABLE, kBool, 0, 0),
    RS(STENCILFAIL, kRange, D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR),
    RS(STENCILZFAIL, kRange, D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR),
    RS(STENCILPASS, kRange, D3DSTENCILOP_KEEP, D3DSTENCILOP_DECR),
    RS(STENCILFUNC, kRange, D3DCMP_NEVER, D3DCMP_ALWAYS),
    RS(STENCILREF, kAny, 0, 0),
    RS(STENCILMASK, kAny, 0, 0),
    RS(STENCILWRITEMASK, kAny, 0, 0),
    RS(TEXTUREFACTOR, kAny, 0, 0),
    RS(WRAP0, kMask, 0, 0xF),
    RS(WRAP1, kMask, 0, 0xF),
    RS(WRAP2, kMask, 0, 0xF),
    RS(WRAP3, kMask, 0, 0xF),
    RS(WRAP4, kMask, 0, 0xF),
    RS(WRAP5, kMask, 0, 0xF),
    RS(WRAP6, kMask, 0, 0xF),
    RS(WRAP7, kMask, 0, 0xF),
    RS(CLIPPING, kBool, 0, 0),
    RS(LIGHTING, kBool, 0, 0),
    RS(AMBIENT, kAny, 0, 0),
    RS(FOGVERTEXMODE, kRange, D3DFOG_NONE, D3DFOG_LINEAR),
    RS(COLORVERTEX, kBool, 0, 0),
    RS(LOCALVIEWER, kBool, 0, 0),
    RS(NORMALIZENORMALS, kBool, 0, 0),
    RS(DIFFUSEMATERIALSOURCE, kRange, D3DMCS_MATERIAL, D3DMCS_COLOR2),
    RS(SPECULARMATERIALSOURCE, kRange, D3DMCS_MATERIAL, D3DMCS_COLOR2),
    RS(AMBIENTMATERIALSOURCE, kRange, D3DMCS_MATERIAL, D3DMCS_COLOR2),
    RS(EMISSIVEMATERIALSOURCE, kRange, D3DMCS_MATERIAL, D3DMCS_COLOR2),
    RS(VERTEXBLEND, kVertexBlend, 0, 0),
    RS(CLIPPLANEENABLE, kMask, 0, 0x3F),  // six user clip planes
    RS(SOFTWAREVERTEXPROCESSING, kBool, 0, 0),
    RS(POINTSIZE, kAny, 0, 0),
    RS(POINTSIZE_MIN, kAny, 0, 0),
    RS(POINTSPRITEENABLE, kBool, 0, 0),
    RS(POINTSCALEENABLE, kBool, 0, 0),
    RS(POINTSCALE_A, kAny, 0, 0),
    RS(POINTSCALE_B, kAny, 0, 0),
    RS(POINTSCALE_C, kAny, 0, 0),
    RS(MULTISAMPLEANTIALIAS, kBool, 0, 0),
    RS(MULTISAMPLEMASK, kAny, 0, 0),
    RS(PATCHEDGESTYLE, kRange, D3DPATCHEDGE_DISCRETE, D3DPATCHEDGE_CONTINUOUS),
    RS(PATCHSEGMENTS, kAny, 0, 0),
    RS(DEBUGMONITORTOKEN, kRange, D3DDMT_ENABLE, D3DDMT_DISABLE),
    RS(POINTSIZE_MAX, kAny, 0, 0),
    RS(INDEXEDVERTEXBLENDENABLE, kBool, 0, 0),
    RS(COLORWRITEENABLE, kMask, 0, 0xF),
    RS(TWEENFACTOR, kAny, 0, 0),
    RS(BLENDOP, kRange, D3DBLENDOP_ADD, D3DBLENDOP_MAX),
    RS(POSITIONORDER, kRange, D3DORDER_LINEAR, D3DORDER_QUINTIC),
    RS(NORMALORDER, kRange, D3DORDER_LINEAR, D3DORDER_QUINTIC),
};

// Keyed by D3DTSS_ state alone: the same row serves all eight stages, and the stage number is
// checked before the lookup.
const StateRange kStageStates[] = {
    TSS(COLOROP, kRange, D3DTOP_DISABLE, D3DTOP_LERP),
    TSS(COLORARG1, kArgument, 0, 0),
    TSS(COLORARG2, kArgument, 0, 0),
    TSS(ALPHAOP, kRange, D3DTOP_DISABLE, D3DTOP_LERP),
    TSS(ALPHAARG1, kArgument, 0, 0),
    TSS(ALPHAARG2, kArgument, 0, 0),
    TSS(BUMPENVMAT00, kAny, 0, 0),
    TSS(BUMPENVMAT01, kAny, 0, 0),
    TSS(BUMPENVMAT10, kAny, 0, 0),
    TSS(BUMPENVMAT11, kAny, 0, 0),
    TSS(TEXCOORDINDEX, kCoordIndex, 0, 0),
    TSS(ADDRESSU, kRange, D3DTADDRESS_WRAP, D3DTADDRESS_MIRRORONCE),
    TSS(ADDRESSV, kRange, D3DTADDRESS_WRAP, D3DTADDRESS_MIRRORONCE),
    TSS(BORDERCOLOR, kAny, 0, 0),
    TSS(MAGFILTER, kRange, D3DTEXF_NONE, D3DTEXF_GAUSSIANCUBIC),
    TSS(MINFILTER, kRange, D3DTEXF_NONE, D3DTEXF_GAUSSIANCUBIC),
    TSS(MIPFILTER, kRange, D3DTEXF_NONE, D3DTEXF_GAUSSIANCUBIC),
    TSS(MIPMAPLODBIAS, kAny, 0, 0),
    TSS(MAXMIPLEVEL, kAny, 0, 0),
    TSS(MAXANISOTROPY, kAny, 0, 0),
    TSS(BUMPENVLSCALE, kAny, 0, 0),
    TSS(BUMPENVLOFFSET, kAny, 0, 0),
    TSS(TEXTURETRANSFORMFLAGS, kTransformFlags, 0, 0),
    TSS(ADDRESSW, kRange, D3DTADDRESS_WRAP, D3DTADDRESS_MIRRORONCE),
    TSS(COLORARG0, kArgument, 0, 0),
    TSS(ALPHAARG0, kArgument, 0, 0),
    TSS(RESULTARG, kResultArgument, 0, 0),
};

#undef TSS
#undef RS
#undef ROW

// True when the value passes the test of the row's kind. Values are unsigned, so a negative number
// cast by a caller arrives as a large one and fails the upper bounds.
bool Documented(const StateRange& range, std::uint32_t value) {
  switch (range.values) {
    case Values::kAny:
      return true;
    case Values::kBool:
      return value == FALSE || value == TRUE;
    case Values::kRange:
      // The lower bound matters where an enumeration starts at 1: D3DBLEND_ZERO is 1, so a blend
      // factor of 0 is rejected.
      return value >= range.low && value <= range.high;
    case Values::kMask:
      // Any bit outside high fails: with 0x3F, 0x21 passes and 0x40 doesn't. Zero passes.
      return (value & ~range.high) == 0;
    case Values::kVertexBlend:
      // The weights run from 0 to 3, but D3DVBF_TWEENING (255) and D3DVBF_0WEIGHTS (256) lie apart
      // from them, so a single range would let the gap through.
      return value <= D3DVBF_3WEIGHTS || value == D3DVBF_TWEENING || value == D3DVBF_0WEIGHTS;
    case Values::kArgument:
      // The first test rejects stray bits, the second selectors past D3DTA_TEMP (5). 0x12, texture
      // with complement, passes; 0x40 fails the first test and 6 the second.
      return (value & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0 &&
             (value & D3DTA_SELECTMASK) <= D3DTA_TEMP;
    case Values::kResultArgument:
      return value == D3DTA_CURRENT || value == D3DTA_TEMP;
    case Values::kCoordIndex:
      // The low 16 bits hold the coordinate set and the high bits the mode. 0x20003 is set 3 with
      // mode 0x20000 and passes; 8 fails on the set, and 0x40000 on the mode.
      return (value & 0xFFFF) < 8 && (value & ~0xFFFFu) <= D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
    case Values::kTransformFlags:
      // The projected flag (256) is removed before the count is compared, so 0x103 is judged as 3
      // and passes, while 5 fails. The flag alone leaves 0 and passes too.
      return (value & ~static_cast<std::uint32_t>(D3DTTFF_PROJECTED)) <= D3DTTFF_COUNT4;
  }
  // Reached only if the row holds a kind that has no case above.
  return false;
}

// The table's length is deduced from the array, so rows can be added without updating a count. The
// returned pointer refers into the constant table and stays valid.
template <std::size_t N>
const StateRange* Find(const StateRange (&table)[N], std::uint32_t state) {
  for (const StateRange& range : table)
    if (range.state == state) return &range;
  return nullptr;
}

}  // namespace

// The returned message is the caller's own buffer, so it lasts only as long as that does. On
// success the buffer is left untouched, so the result must be tested, not the text.
const char* RenderStateProblem(std::uint32_t state, std::uint32_t value, char* text, std::size_t size) {
  const StateRange* range = Find(kRenderStates, state);
  if (range == nullptr) {
    std::snprintf(text, size, "SetRenderState of the unknown state %u", state);
    return text;
  }
  if (Documented(*range, value)) return nullptr;
  // For D3DRS_ZBIAS, limited to 0 to 16, the value 17 gives "SetRenderState(D3DRS_ZBIAS, 0x11)
  // outside its range". snprintf cuts the message to fit size.
  std::snprintf(text, size, "SetRenderState(%s, %#x) outside its range", range->name, value);
  return text;
}

const char* StageStateProblem(std::uint32_t stage, std::uint32_t state, std::uint32_t value, char* text,
                              std::size_t size) {
  // Checked first, so a bad stage is reported as such whatever the state and value are.
  if (stage >= 8) {
    std::snprintf(text, size, "SetTextureStageState on the stage %u", stage);
    return text;
  }
  const StateRange* range = Find(kStageStates, state);
  if (range == nullptr) {
    std::snprintf(text, size, "SetTextureStageState(%u) of the unknown state %u", stage, state);
    return text;
  }
  if (Documented(*range, value)) return nullptr;
  std::snprintf(text, size, "SetTextureStageState(%u, %s, %#x) outside its range", stage, range->name, value);
  return text;
}

}  // namespace standin
