// The effect language's states and named constants. The numbers are the device's (render states, texture stage
// states and their value enumerations); the Windows tests compare them with the platform's definitions.
#include "d3dx/effect_state_table.h"

#include <cctype>

// Maps the names of states and constants in effect text to device numbers. The parser first finds
// a state here, which yields the kind of device call, the state number and a value domain. It then
// passes that domain back to FindEffectConstant for each named value, and to EffectDomainIsFlagSet
// before it accepts a second term. Both lookups scan their table from the top with SameName,
// ignoring case, and return a pointer into the constant table or null. The three entries with
// state number 0 are those whose kind alone selects the call.
const EffectStateName kEffectStates[] = {
    {"VertexShader", EFFECT_STATE_VERTEX_SHADER, 0, EFFECT_VALUES_VERTEX_FORMAT},
    {"Texture", EFFECT_STATE_TEXTURE, 0, EFFECT_VALUES_TEXTURE_PARAMETER},
    {"TextureTransform", EFFECT_STATE_TEXTURE_TRANSFORM, 0, EFFECT_VALUES_MATRIX_PARAMETER},
    // Render states.
    {"ZEnable", EFFECT_STATE_RENDER, 7, EFFECT_VALUES_BOOL},
    {"FillMode", EFFECT_STATE_RENDER, 8, EFFECT_VALUES_FILL},
    {"ShadeMode", EFFECT_STATE_RENDER, 9, EFFECT_VALUES_SHADE},
    {"ZWriteEnable", EFFECT_STATE_RENDER, 14, EFFECT_VALUES_BOOL},
    {"AlphaTestEnable", EFFECT_STATE_RENDER, 15, EFFECT_VALUES_BOOL},
    {"SrcBlend", EFFECT_STATE_RENDER, 19, EFFECT_VALUES_BLEND},
    {"DestBlend", EFFECT_STATE_RENDER, 20, EFFECT_VALUES_BLEND},
    {"CullMode", EFFECT_STATE_RENDER, 22, EFFECT_VALUES_CULL},
    {"ZFunc", EFFECT_STATE_RENDER, 23, EFFECT_VALUES_COMPARE},
    {"AlphaRef", EFFECT_STATE_RENDER, 24, EFFECT_VALUES_NUMBER},
    {"AlphaFunc", EFFECT_STATE_RENDER, 25, EFFECT_VALUES_COMPARE},
    {"DitherEnable", EFFECT_STATE_RENDER, 26, EFFECT_VALUES_BOOL},
    {"AlphaBlendEnable", EFFECT_STATE_RENDER, 27, EFFECT_VALUES_BOOL},
    {"FogEnable", EFFECT_STATE_RENDER, 28, EFFECT_VALUES_BOOL},
    {"SpecularEnable", EFFECT_STATE_RENDER, 29, EFFECT_VALUES_BOOL},
    {"FogColor", EFFECT_STATE_RENDER, 34, EFFECT_VALUES_NUMBER},
    {"TextureFactor", EFFECT_STATE_RENDER, 60, EFFECT_VALUES_NUMBER},
    {"Lighting", EFFECT_STATE_RENDER, 137, EFFECT_VALUES_BOOL},
    {"Ambient", EFFECT_STATE_RENDER, 139, EFFECT_VALUES_NUMBER},
    {"ColorVertex", EFFECT_STATE_RENDER, 141, EFFECT_VALUES_BOOL},
    {"LocalViewer", EFFECT_STATE_RENDER, 142, EFFECT_VALUES_BOOL},
    {"NormalizeNormals", EFFECT_STATE_RENDER, 143, EFFECT_VALUES_BOOL},
    {"DiffuseMaterialSource", EFFECT_STATE_RENDER, 145, EFFECT_VALUES_MATERIAL_SOURCE},
    {"SpecularMaterialSource", EFFECT_STATE_RENDER, 146, EFFECT_VALUES_MATERIAL_SOURCE},
    {"AmbientMaterialSource", EFFECT_STATE_RENDER, 147, EFFECT_VALUES_MATERIAL_SOURCE},
    {"EmissiveMaterialSource", EFFECT_STATE_RENDER, 148, EFFECT_VALUES_MATERIAL_SOURCE},
    {"PointSpriteEnable", EFFECT_STATE_RENDER, 156, EFFECT_VALUES_BOOL},
    {"PointScaleEnable", EFFECT_STATE_RENDER, 157, EFFECT_VALUES_BOOL},
    // Texture stage states.
    {"ColorOp", EFFECT_STATE_TEXTURE_STAGE, 1, EFFECT_VALUES_TEXTURE_OP},
    {"ColorArg1", EFFECT_STATE_TEXTURE_STAGE, 2, EFFECT_VALUES_TEXTURE_ARG},
    {"ColorArg2", EFFECT_STATE_TEXTURE_STAGE, 3, EFFECT_VALUES_TEXTURE_ARG},
    {"AlphaOp", EFFECT_STATE_TEXTURE_STAGE, 4, EFFECT_VALUES_TEXTURE_OP},
    {"AlphaArg1", EFFECT_STATE_TEXTURE_STAGE, 5, EFFECT_VALUES_TEXTURE_ARG},
    {"AlphaArg2", EFFECT_STATE_TEXTURE_STAGE, 6, EFFECT_VALUES_TEXTURE_ARG},
    {"TexCoordIndex", EFFECT_STATE_TEXTURE_STAGE, 11, EFFECT_VALUES_TEXCOORD_INDEX},
    {"AddressU", EFFECT_STATE_TEXTURE_STAGE, 13, EFFECT_VALUES_ADDRESS},
    {"AddressV", EFFECT_STATE_TEXTURE_STAGE, 14, EFFECT_VALUES_ADDRESS},
    {"BorderColor", EFFECT_STATE_TEXTURE_STAGE, 15, EFFECT_VALUES_NUMBER},
    {"MagFilter", EFFECT_STATE_TEXTURE_STAGE, 16, EFFECT_VALUES_FILTER},
    {"MinFilter", EFFECT_STATE_TEXTURE_STAGE, 17, EFFECT_VALUES_FILTER},
    {"MipFilter", EFFECT_STATE_TEXTURE_STAGE, 18, EFFECT_VALUES_FILTER},
    {"MaxMipLevel", EFFECT_STATE_TEXTURE_STAGE, 20, EFFECT_VALUES_NUMBER},
    {"MaxAnisotropy", EFFECT_STATE_TEXTURE_STAGE, 21, EFFECT_VALUES_NUMBER},
    {"TextureTransformFlags", EFFECT_STATE_TEXTURE_STAGE, 24, EFFECT_VALUES_TRANSFORM_FLAGS},
    {"AddressW", EFFECT_STATE_TEXTURE_STAGE, 25, EFFECT_VALUES_ADDRESS},
    {"ColorArg0", EFFECT_STATE_TEXTURE_STAGE, 26, EFFECT_VALUES_TEXTURE_ARG},
    {"AlphaArg0", EFFECT_STATE_TEXTURE_STAGE, 27, EFFECT_VALUES_TEXTURE_ARG},
    {"ResultArg", EFFECT_STATE_TEXTURE_STAGE, 28, EFFECT_VALUES_TEXTURE_ARG},
};
// Taken from the array itself, so a new row is searched without a count to update. This works only
// here, where the array's size is known.
const std::size_t kEffectStateCount = sizeof(kEffectStates) / sizeof(kEffectStates[0]);

// A name has a meaning only together with its domain, and several names occur in two: None is 1
// for culling but 0 for filters, Disable is 1 as a texture operation but 0 as a transform flag,
// and Diffuse is 0 as a texture argument but 0x040 in a vertex format. Within one domain a name
// must stay unique, because the search stops at the first match. EFFECT_VALUES_NUMBER has no rows,
// so states such as AlphaRef accept numbers only.
const EffectConstantName kEffectConstants[] = {
    {"False", EFFECT_VALUES_BOOL, 0},
    {"True", EFFECT_VALUES_BOOL, 1},
    {"Zero", EFFECT_VALUES_BLEND, 1},
    {"One", EFFECT_VALUES_BLEND, 2},
    {"SrcColor", EFFECT_VALUES_BLEND, 3},
    {"InvSrcColor", EFFECT_VALUES_BLEND, 4},
    {"SrcAlpha", EFFECT_VALUES_BLEND, 5},
    {"InvSrcAlpha", EFFECT_VALUES_BLEND, 6},
    {"DestAlpha", EFFECT_VALUES_BLEND, 7},
    {"InvDestAlpha", EFFECT_VALUES_BLEND, 8},
    {"DestColor", EFFECT_VALUES_BLEND, 9},
    {"InvDestColor", EFFECT_VALUES_BLEND, 10},
    {"SrcAlphaSat", EFFECT_VALUES_BLEND, 11},
    {"Never", EFFECT_VALUES_COMPARE, 1},
    {"Less", EFFECT_VALUES_COMPARE, 2},
    {"Equal", EFFECT_VALUES_COMPARE, 3},
    {"LessEqual", EFFECT_VALUES_COMPARE, 4},
    {"Greater", EFFECT_VALUES_COMPARE, 5},
    {"NotEqual", EFFECT_VALUES_COMPARE, 6},
    {"GreaterEqual", EFFECT_VALUES_COMPARE, 7},
    {"Always", EFFECT_VALUES_COMPARE, 8},
    {"None", EFFECT_VALUES_CULL, 1},
    {"CW", EFFECT_VALUES_CULL, 2},
    {"CCW", EFFECT_VALUES_CULL, 3},
    {"Flat", EFFECT_VALUES_SHADE, 1},
    {"Gouraud", EFFECT_VALUES_SHADE, 2},
    {"Point", EFFECT_VALUES_FILL, 1},
    {"Wireframe", EFFECT_VALUES_FILL, 2},
    {"Solid", EFFECT_VALUES_FILL, 3},
    {"Disable", EFFECT_VALUES_TEXTURE_OP, 1},
    {"SelectArg1", EFFECT_VALUES_TEXTURE_OP, 2},
    {"SelectArg2", EFFECT_VALUES_TEXTURE_OP, 3},
    {"Modulate", EFFECT_VALUES_TEXTURE_OP, 4},
    {"Modulate2x", EFFECT_VALUES_TEXTURE_OP, 5},
    {"Modulate4x", EFFECT_VALUES_TEXTURE_OP, 6},
    {"Add", EFFECT_VALUES_TEXTURE_OP, 7},
    {"AddSigned", EFFECT_VALUES_TEXTURE_OP, 8},
    {"AddSigned2x", EFFECT_VALUES_TEXTURE_OP, 9},
    {"Subtract", EFFECT_VALUES_TEXTURE_OP, 10},
    {"AddSmooth", EFFECT_VALUES_TEXTURE_OP, 11},
    {"BlendDiffuseAlpha", EFFECT_VALUES_TEXTURE_OP, 12},
    {"BlendTextureAlpha", EFFECT_VALUES_TEXTURE_OP, 13},
    {"BlendFactorAlpha", EFFECT_VALUES_TEXTURE_OP, 14},
    {"BlendTextureAlphaPM", EFFECT_VALUES_TEXTURE_OP, 15},
    {"BlendCurrentAlpha", EFFECT_VALUES_TEXTURE_OP, 16},
    {"PreModulate", EFFECT_VALUES_TEXTURE_OP, 17},
    {"DotProduct3", EFFECT_VALUES_TEXTURE_OP, 24},
    {"MultiplyAdd", EFFECT_VALUES_TEXTURE_OP, 25},
    {"Lerp", EFFECT_VALUES_TEXTURE_OP, 26},
    {"Diffuse", EFFECT_VALUES_TEXTURE_ARG, 0},
    {"Current", EFFECT_VALUES_TEXTURE_ARG, 1},
    {"Texture", EFFECT_VALUES_TEXTURE_ARG, 2},
    {"TFactor", EFFECT_VALUES_TEXTURE_ARG, 3},
    {"Specular", EFFECT_VALUES_TEXTURE_ARG, 4},
    {"Temp", EFFECT_VALUES_TEXTURE_ARG, 5},
    {"Complement", EFFECT_VALUES_TEXTURE_ARG, 0x10},
    {"AlphaReplicate", EFFECT_VALUES_TEXTURE_ARG, 0x20},
    {"None", EFFECT_VALUES_FILTER, 0},
    {"Point", EFFECT_VALUES_FILTER, 1},
    {"Linear", EFFECT_VALUES_FILTER, 2},
    {"Anisotropic", EFFECT_VALUES_FILTER, 3},
    {"Disable", EFFECT_VALUES_TRANSFORM_FLAGS, 0},
    {"Count1", EFFECT_VALUES_TRANSFORM_FLAGS, 1},
    {"Count2", EFFECT_VALUES_TRANSFORM_FLAGS, 2},
    {"Count3", EFFECT_VALUES_TRANSFORM_FLAGS, 3},
    {"Count4", EFFECT_VALUES_TRANSFORM_FLAGS, 4},
    {"Projected", EFFECT_VALUES_TRANSFORM_FLAGS, 256},
    {"PassThru", EFFECT_VALUES_TEXCOORD_INDEX, 0},
    {"CameraSpaceNormal", EFFECT_VALUES_TEXCOORD_INDEX, 0x10000},
    {"CameraSpacePosition", EFFECT_VALUES_TEXCOORD_INDEX, 0x20000},
    {"CameraSpaceReflectionVector", EFFECT_VALUES_TEXCOORD_INDEX, 0x30000},
    {"Wrap", EFFECT_VALUES_ADDRESS, 1},
    {"Mirror", EFFECT_VALUES_ADDRESS, 2},
    {"Clamp", EFFECT_VALUES_ADDRESS, 3},
    {"Border", EFFECT_VALUES_ADDRESS, 4},
    {"MirrorOnce", EFFECT_VALUES_ADDRESS, 5},
    {"XYZ", EFFECT_VALUES_VERTEX_FORMAT, 0x002},
    {"XYZRHW", EFFECT_VALUES_VERTEX_FORMAT, 0x004},
    {"Normal", EFFECT_VALUES_VERTEX_FORMAT, 0x010},
    {"PSize", EFFECT_VALUES_VERTEX_FORMAT, 0x020},
    {"Diffuse", EFFECT_VALUES_VERTEX_FORMAT, 0x040},
    {"Specular", EFFECT_VALUES_VERTEX_FORMAT, 0x080},
    {"Tex0", EFFECT_VALUES_VERTEX_FORMAT, 0x000},
    {"Tex1", EFFECT_VALUES_VERTEX_FORMAT, 0x100},
    {"Tex2", EFFECT_VALUES_VERTEX_FORMAT, 0x200},
    {"Tex3", EFFECT_VALUES_VERTEX_FORMAT, 0x300},
    {"Tex4", EFFECT_VALUES_VERTEX_FORMAT, 0x400},
    {"Tex5", EFFECT_VALUES_VERTEX_FORMAT, 0x500},
    {"Tex6", EFFECT_VALUES_VERTEX_FORMAT, 0x600},
    {"Tex7", EFFECT_VALUES_VERTEX_FORMAT, 0x700},
    {"Tex8", EFFECT_VALUES_VERTEX_FORMAT, 0x800},
    {"Material", EFFECT_VALUES_MATERIAL_SOURCE, 0},
    {"Color1", EFFECT_VALUES_MATERIAL_SOURCE, 1},
    {"Color2", EFFECT_VALUES_MATERIAL_SOURCE, 2},
};
// Counts rows over all domains together; FindEffectConstant filters by domain while it scans.
const std::size_t kEffectConstantCount = sizeof(kEffectConstants) / sizeof(kEffectConstants[0]);

// Compares a terminated table name with a name given by pointer and length, without regard to
// case. The second one lies inside the effect text and has no terminator, so functions that expect
// a C string cannot be used on it. Both sides are folded, which lets the tables keep their
// mixed-case spelling.
static bool SameName(const char* tableName, const char* name, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    // The table name is the shorter one: Tex1 against Tex10 stops here at index 4. Without this
    // test the loop could go on reading past the table name's terminator.
    if (tableName[i] == '\0') return false;
    // The casts keep bytes from 0x80 up from reaching tolower as negative values, for which it is
    // not defined.
    if (std::tolower(static_cast<unsigned char>(tableName[i])) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  }
  // All length characters matched, so the table name must end here too. Otherwise a mere beginning
  // would do: Texture would also match TextureTransform. The index is in range, because the loop
  // has found no terminator before it.
  return tableName[length] == '\0';
}

// The result points into kEffectStates, so it stays valid for the whole run and the caller must
// not free it. The parser keeps using it through the rest of the assignment, for the value domain
// and for the state's name in messages.
const EffectStateName* FindEffectState(const char* name, std::size_t length) {
  for (std::size_t i = 0; i < kEffectStateCount; ++i)
    if (SameName(kEffectStates[i].name, name, length)) return &kEffectStates[i];
  // Reached for an unknown name; the parser turns the null into its "unknown state" error.
  return nullptr;
}

// The domain comes from the state being assigned, so the same word resolves differently by
// context: Specular gives 4 after ColorArg1 but 0x080 after VertexShader.
const EffectConstantName* FindEffectConstant(EffectValueDomain domain, const char* name, std::size_t length) {
  // The domain is compared first, a cheap test that spares the string comparison for rows of other
  // domains.
  for (std::size_t i = 0; i < kEffectConstantCount; ++i)
    if (kEffectConstants[i].domain == domain && SameName(kEffectConstants[i].name, name, length))
      return &kEffectConstants[i];
  // Also the answer for a name that exists only in another domain, such as Linear given to
  // CullMode.
  return nullptr;
}

// Tells whether values of the domain may be joined with OR. The other domains are plain
// enumerations or numbers, where OR would produce an unrelated value: One | Zero for a blend state
// would be 2 | 1 = 3, which is SrcColor. A domain added later counts as not joinable until it is
// listed here.
bool EffectDomainIsFlagSet(EffectValueDomain domain) {
  // In these four a base value combines with further bits: Texture | Complement is 2 | 0x10 =
  // 0x12, and Count2 | Projected is 2 | 256 = 258.
  return domain == EFFECT_VALUES_TEXTURE_ARG || domain == EFFECT_VALUES_TRANSFORM_FLAGS ||
         domain == EFFECT_VALUES_TEXCOORD_INDEX || domain == EFFECT_VALUES_VERTEX_FORMAT;
}
