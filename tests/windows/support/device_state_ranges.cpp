// The documented value ranges of every Direct3D 8 render state and texture stage state, as tables.
#include "support/device_state_ranges.h"

#include <d3d8.h>

#include <cstdio>

namespace fake {
namespace {

// What values a state takes.
enum class Domain {
  Any,          // colours, masks, references, floats as bits, counts
  Bool,         // FALSE or TRUE
  Range,        // low..high
  Flags,        // any combination of the bits in high
  TextureArg,   // a D3DTA_ selector (0..5) with the complement and alpha-replicate modifiers
  CoordIndex,   // a coordinate set 0..7 joined with a D3DTSS_TCI_ generation mode (0..3 in the upper word)
  TransformFlags,  // D3DTTFF_DISABLE..D3DTTFF_COUNT4, optionally with D3DTTFF_PROJECTED
};

// One table row. The tables fill it by position through STATE, so a change in field order must be
// matched in that macro.
struct StateRange {
  DWORD state;
  const char* name;
  Domain domain;
  // Read only for Range, as the inclusive lower bound; the other domains ignore what the row puts
  // here.
  DWORD low;
  // The inclusive upper bound for Range and the mask of permitted bits for Flags. The remaining
  // domains ignore it, which is why their rows can hold plain zeros.
  DWORD high;
};

// Stringizes the constant so that the number and the name in a message come from the same token
// and cannot drift apart. The domain is given without its Domain:: prefix, which the macro adds.
#define STATE(name, domain, low, high) {name, #name, Domain::domain, low, high}

// Searched from the top by state number, so the order of rows carries no meaning, but a second row
// for the same state would never be reached. A state without a row is reported as unknown,
// whatever its value.
const StateRange kRenderStates[] = {
    STATE(D3DRS_ZENABLE, Range, 0, 2),  // D3DZB_FALSE, TRUE, USEW
    STATE(D3DRS_FILLMODE, Range, 1, 3),
    STATE(D3DRS_SHADEMODE, Range, 1, 3),
    STATE(D3DRS_LINEPATTERN, Any, 0, 0),
    STATE(D3DRS_ZWRITEENABLE, Bool, 0, 1),
    STATE(D3DRS_ALPHATESTENABLE, Bool, 0, 1),
    STATE(D3DRS_LASTPIXEL, Bool, 0, 1),
    STATE(D3DRS_SRCBLEND, Range, 1, 13),
    STATE(D3DRS_DESTBLEND, Range, 1, 13),
    STATE(D3DRS_CULLMODE, Range, 1, 3),
    STATE(D3DRS_ZFUNC, Range, 1, 8),
    STATE(D3DRS_ALPHAREF, Range, 0, 255),
    STATE(D3DRS_ALPHAFUNC, Range, 1, 8),
    STATE(D3DRS_DITHERENABLE, Bool, 0, 1),
    STATE(D3DRS_ALPHABLENDENABLE, Bool, 0, 1),
    STATE(D3DRS_FOGENABLE, Bool, 0, 1),
    STATE(D3DRS_SPECULARENABLE, Bool, 0, 1),
    STATE(D3DRS_ZVISIBLE, Bool, 0, 1),
    STATE(D3DRS_FOGCOLOR, Any, 0, 0),
    STATE(D3DRS_FOGTABLEMODE, Range, 0, 3),
    STATE(D3DRS_FOGSTART, Any, 0, 0),
    STATE(D3DRS_FOGEND, Any, 0, 0),
    STATE(D3DRS_FOGDENSITY, Any, 0, 0),
    STATE(D3DRS_EDGEANTIALIAS, Bool, 0, 1),
    STATE(D3DRS_ZBIAS, Range, 0, 16),
    STATE(D3DRS_RANGEFOGENABLE, Bool, 0, 1),
    STATE(D3DRS_STENCILENABLE, Bool, 0, 1),
    STATE(D3DRS_STENCILFAIL, Range, 1, 8),
    STATE(D3DRS_STENCILZFAIL, Range, 1, 8),
    STATE(D3DRS_STENCILPASS, Range, 1, 8),
    STATE(D3DRS_STENCILFUNC, Range, 1, 8),
    STATE(D3DRS_STENCILREF, Any, 0, 0),
    STATE(D3DRS_STENCILMASK, Any, 0, 0),
    STATE(D3DRS_STENCILWRITEMASK, Any, 0, 0),
    STATE(D3DRS_TEXTUREFACTOR, Any, 0, 0),
    STATE(D3DRS_WRAP0, Flags, 0, 0xF),
    STATE(D3DRS_WRAP1, Flags, 0, 0xF),
    STATE(D3DRS_WRAP2, Flags, 0, 0xF),
    STATE(D3DRS_WRAP3, Flags, 0, 0xF),
    STATE(D3DRS_WRAP4, Flags, 0, 0xF),
    STATE(D3DRS_WRAP5, Flags, 0, 0xF),
    STATE(D3DRS_WRAP6, Flags, 0, 0xF),
    STATE(D3DRS_WRAP7, Flags, 0, 0xF),
    STATE(D3DRS_CLIPPING, Bool, 0, 1),
    STATE(D3DRS_LIGHTING, Bool, 0, 1),
    STATE(D3DRS_AMBIENT, Any, 0, 0),
    STATE(D3DRS_FOGVERTEXMODE, Range, 0, 3),
    STATE(D3DRS_COLORVERTEX, Bool, 0, 1),
    STATE(D3DRS_LOCALVIEWER, Bool, 0, 1),
    STATE(D3DRS_NORMALIZENORMALS, Bool, 0, 1),
    STATE(D3DRS_DIFFUSEMATERIALSOURCE, Range, 0, 2),
    STATE(D3DRS_SPECULARMATERIALSOURCE, Range, 0, 2),
    STATE(D3DRS_AMBIENTMATERIALSOURCE, Range, 0, 2),
    STATE(D3DRS_EMISSIVEMATERIALSOURCE, Range, 0, 2),
    STATE(D3DRS_VERTEXBLEND, Range, 0, 255),  // D3DVBF_DISABLE..3WEIGHTS, 255 tweening; checked loosely
    STATE(D3DRS_CLIPPLANEENABLE, Flags, 0, 0x3F),
    STATE(D3DRS_SOFTWAREVERTEXPROCESSING, Bool, 0, 1),
    STATE(D3DRS_POINTSIZE, Any, 0, 0),
    STATE(D3DRS_POINTSIZE_MIN, Any, 0, 0),
    STATE(D3DRS_POINTSPRITEENABLE, Bool, 0, 1),
    STATE(D3DRS_POINTSCALEENABLE, Bool, 0, 1),
    STATE(D3DRS_POINTSCALE_A, Any, 0, 0),
    STATE(D3DRS_POINTSCALE_B, Any, 0, 0),
    STATE(D3DRS_POINTSCALE_C, Any, 0, 0),
    STATE(D3DRS_MULTISAMPLEANTIALIAS, Bool, 0, 1),
    STATE(D3DRS_MULTISAMPLEMASK, Any, 0, 0),
    STATE(D3DRS_PATCHEDGESTYLE, Range, 0, 1),
    STATE(D3DRS_PATCHSEGMENTS, Any, 0, 0),
    STATE(D3DRS_DEBUGMONITORTOKEN, Range, 0, 1),
    STATE(D3DRS_POINTSIZE_MAX, Any, 0, 0),
    STATE(D3DRS_INDEXEDVERTEXBLENDENABLE, Bool, 0, 1),
    STATE(D3DRS_COLORWRITEENABLE, Flags, 0, 0xF),
    STATE(D3DRS_TWEENFACTOR, Any, 0, 0),
    STATE(D3DRS_BLENDOP, Range, 1, 5),
    STATE(D3DRS_POSITIONORDER, Range, 1, 5),  // D3DORDER_LINEAR..QUINTIC
    STATE(D3DRS_NORMALORDER, Range, 1, 5),
};

// Kept apart from the render states because the two numberings overlap: 7 is D3DRS_ZENABLE there
// and D3DTSS_BUMPENVMAT00 here.
const StateRange kStageStates[] = {
    STATE(D3DTSS_COLOROP, Range, 1, 26),  // D3DTOP_DISABLE..D3DTOP_LERP
    STATE(D3DTSS_COLORARG1, TextureArg, 0, 0),
    STATE(D3DTSS_COLORARG2, TextureArg, 0, 0),
    STATE(D3DTSS_ALPHAOP, Range, 1, 26),
    STATE(D3DTSS_ALPHAARG1, TextureArg, 0, 0),
    STATE(D3DTSS_ALPHAARG2, TextureArg, 0, 0),
    STATE(D3DTSS_BUMPENVMAT00, Any, 0, 0),
    STATE(D3DTSS_BUMPENVMAT01, Any, 0, 0),
    STATE(D3DTSS_BUMPENVMAT10, Any, 0, 0),
    STATE(D3DTSS_BUMPENVMAT11, Any, 0, 0),
    STATE(D3DTSS_TEXCOORDINDEX, CoordIndex, 0, 0),
    STATE(D3DTSS_ADDRESSU, Range, 1, 5),
    STATE(D3DTSS_ADDRESSV, Range, 1, 5),
    STATE(D3DTSS_BORDERCOLOR, Any, 0, 0),
    STATE(D3DTSS_MAGFILTER, Range, 1, 5),  // D3DTEXF_POINT..GAUSSIANCUBIC
    STATE(D3DTSS_MINFILTER, Range, 1, 5),
    STATE(D3DTSS_MIPFILTER, Range, 0, 2),  // D3DTEXF_NONE..LINEAR
    STATE(D3DTSS_MIPMAPLODBIAS, Any, 0, 0),
    STATE(D3DTSS_MAXMIPLEVEL, Any, 0, 0),
    STATE(D3DTSS_MAXANISOTROPY, Any, 0, 0),
    STATE(D3DTSS_BUMPENVLSCALE, Any, 0, 0),
    STATE(D3DTSS_BUMPENVLOFFSET, Any, 0, 0),
    STATE(D3DTSS_TEXTURETRANSFORMFLAGS, TransformFlags, 0, 0),
    STATE(D3DTSS_ADDRESSW, Range, 1, 5),
    STATE(D3DTSS_COLORARG0, TextureArg, 0, 0),
    STATE(D3DTSS_ALPHAARG0, TextureArg, 0, 0),
    STATE(D3DTSS_RESULTARG, TextureArg, 0, 0),
};

#undef STATE

// Decides from the row's domain alone whether the value is acceptable. DWORD is unsigned, so a
// negative number passed by a caller arrives as a huge value and fails the bounded domains.
bool InDomain(const StateRange& range, DWORD value) {
  switch (range.domain) {
    case Domain::Any: return true;
    case Domain::Bool: return value <= 1;
    case Domain::Range: return value >= range.low && value <= range.high;
    // Any bit outside the mask fails, and zero passes. With high = 0xF, 0x5 is accepted and 0x10
    // is refused.
    case Domain::Flags: return (value & ~range.high) == 0;
    case Domain::TextureArg:
      // Two tests are needed because the selector mask covers four bits while the selectors end at
      // D3DTA_TEMP (5). 0x12, selector 2 with the complement bit, passes both; 6 passes the mask
      // test but fails the selector test; 0x40 fails the mask test.
      return (value & ~static_cast<DWORD>(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0 &&
             (value & D3DTA_SELECTMASK) <= D3DTA_TEMP;
    // The lower word is the coordinate set and the upper word the generation mode. 0x20003 is set
    // 3 with mode 2 and passes; 8 fails on the set and 0x40000 on the mode.
    case Domain::CoordIndex: return (value & 0xFFFF) < 8 && (value >> 16) <= 3;
    // The projected bit is removed before the comparison, so 259 (256 + 3) is judged as 3 and
    // passes. Any other high bit stays in and makes the result too large: 512 is refused.
    case Domain::TransformFlags: return (value & ~static_cast<DWORD>(D3DTTFF_PROJECTED)) <= D3DTTFF_COUNT4;
  }
  // Each enumerator returns inside the switch, so this is reached only by a Domain value that is
  // none of them.
  return false;
}

// Shared lookup behind both public functions. Count is deduced from the array argument, so a table
// can grow without a size being kept up to date. The kind is used only in the message for a state
// that has no row.
template <std::size_t Count>
std::string Problem(const StateRange (&table)[Count], const char* kind, DWORD state, DWORD value) {
  // Large enough for the longest state name in the tables with ten-digit values; snprintf would
  // cut a longer text rather than overrun the buffer.
  char text[128];
  for (const StateRange& range : table) {
    if (range.state != state) continue;
    // The first row with this state settles the answer, and an empty string means there is nothing
    // to report.
    if (InDomain(range, value)) return "";
    // D3DRS_ZFUNC with value 9 gives "D3DRS_ZFUNC (23) = 9 (0x9), outside its documented values".
    // The hexadecimal form helps with flags and packed values.
    std::snprintf(text, sizeof text, "%s (%lu) = %lu (0x%lx), outside its documented values", range.name,
                  static_cast<unsigned long>(state), static_cast<unsigned long>(value),
                  static_cast<unsigned long>(value));
    // The return type is std::string, so the characters are copied out before the local buffer
    // goes away.
    return text;
  }
  std::snprintf(text, sizeof text, "unknown %s %lu", kind, static_cast<unsigned long>(state));
  return text;
}

}  // namespace

std::string RenderStateProblem(DWORD state, DWORD value) {
  return Problem(kRenderStates, "render state", state, value);
}

std::string StageStateProblem(DWORD type, DWORD value) {
  return Problem(kStageStates, "texture stage state", type, value);
}

}  // namespace fake
