// The renderer's GLSL programs.
#include "gl/shader_sources.h"

#include <cstdio>
#include <string>

#include "gl/flare_extent.h"
#include "gl/scene_renderer.h"

// Holds the GLSL text for drawing the sky, the water, the sparks and the overlay text. Sky, sparks
// and overlay text are ready pairs of vertex and fragment text under a label; the water's vertex
// text is joined from shared pieces at start-up, and its fragment text is built on request for
// given blend factors. The texts carry no #version line and use VERTEX_COLOUR without defining it,
// so both have to be put in front before compiling. The joined strings are initialised from top to
// bottom, so each piece must stay above its users.
const ShaderSource kSkyShader = {
    "sky",
    R"(layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
uniform mat4 viewProjection;
out vec2 texcoord;
void main() {
  gl_Position = viewProjection * vec4(position, 1.0);
  texcoord = uv;
}
)",
    R"(in vec2 texcoord;
uniform sampler2D faceTexture;
out vec4 colour;
void main() { colour = vec4(texture(faceTexture, texcoord).rgb, 1.0); }
)"};

namespace {

// The reflection pass's vertex stage: per-vertex lighting in camera space with a local viewer, the reflection
// vector through matBK.
const char kReflectionVertexDeclarations[] = R"(layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 diffuse;
uniform mat4 worldView;
uniform mat4 projection;
uniform mat4 reflectionLookup;  // matBK
uniform vec3 towardLight;       // camera space, unit
uniform vec3 lightDiffuse;
uniform vec3 lightSpecular;
uniform vec3 materialSpecular;
uniform float materialPower;
out vec3 reflection;
out vec4 litDiffuse;
out vec3 highlight;
invariant gl_Position;
)";
// Statements only: kWaterVertex supplies the opening of main and its closing brace, so more
// outputs can be written after them. The normal is not renormalised, so worldView must not scale,
// or both the lighting and the reflection vector go wrong. Since toVertex points away from the
// eye, towardLight - toVertex is the half vector's direction. The halfway test keeps pow off zero
// and negative bases, where GLSL leaves it undefined. A vertex facing away from the light gets
// black diffuse and no highlight but keeps its alpha, which later weighs the cube against the
// diffuse colour.
const char kReflectionVertexBody[] = R"(  vec4 eyePosition = worldView * vec4(position, 1.0);
  gl_Position = projection * eyePosition;
  vec3 n = mat3(worldView) * normal;
  vec3 toVertex = normalize(eyePosition.xyz);
  reflection = (reflectionLookup * vec4(reflect(toVertex, n), 1.0)).xyz;
  // The vertex colour is the material's diffuse source; no ambient light, no emissive material.
  vec3 diffuseSum = vec3(0.0);
  vec3 specularSum = vec3(0.0);
  float facing = dot(n, towardLight);
  if (facing > 0.0) {
    diffuseSum = facing * lightDiffuse * VERTEX_COLOUR(diffuse).rgb;
    float halfway = dot(n, normalize(towardLight - toVertex));
    if (halfway > 0.0) specularSum = pow(halfway, materialPower) * lightSpecular * materialSpecular;
  }
  litDiffuse = vec4(clamp(diffuseSum, 0.0, 1.0), VERTEX_COLOUR(diffuse).a);
  highlight = clamp(specularSum, 0.0, 1.0);
)";
// The reflection pass's colour: the cube blended with the lit diffuse colour by its alpha, plus specular.
const char kReflectionFragmentDeclarations[] = R"(in vec3 reflection;
in vec4 litDiffuse;
in vec3 highlight;
uniform samplerCube reflectionCube;
out vec4 colour;
vec4 ReflectionColour() {
  vec3 reflected = texture(reflectionCube, reflection).rgb;
  return vec4(min(mix(litDiffuse.rgb, reflected, litDiffuse.a) + highlight, 1.0), litDiffuse.a);
}
)";

// Joined behind kReflectionVertexDeclarations, whose attributes take locations 0 to 2, hence 3
// here. With (u, v, 1, 0) the matrix's third column acts as the translation and its fourth has no
// effect.
const char kWaterVertexDeclarations[] = R"(layout(location = 3) in vec2 uv;
uniform mat4 floorTransform;  // matDD; two coordinates enter as (u, v, 1, 0)
out vec2 floorCoord;
)";

// The reflection pass's blend factors come before this text as constants (see WaterFragmentSource), so that the
// compiler folds them.
const char kWaterFragment[] = R"(in vec2 floorCoord;
uniform sampler2D floorTexture;
void main() {
  // The floor pass's colour as the 8-bit frame holds it, then the reflection pass blended over it in 8-bit levels:
  // each product a x b / 255 (levels) rounded, the sum clamped at 255. A floor texel reads as its level / 255, so
  // its product is texel x factor; the source's is its levels x (factor / 255). Both are whole levels over 255,
  // never within 1/510 of a half, far beyond the float error: they round as the levels' products do.
  vec3 floorShare = texture(floorTexture, floorCoord).rgb;
  vec4 reflected = ReflectionColour();
  vec3 sourceLevels = floor(reflected.rgb * 255.0 + 0.5);
  float alphaLevels = floor(reflected.a * 255.0 + 0.5);
  float sourceShare = kBlendFactors.x + kBlendFactors.y * alphaLevels / 255.0;
  float destinationFactor = kBlendFactors.z * 255.0 + kBlendFactors.w * alphaLevels;
  vec3 levels = min(floor(sourceLevels * sourceShare + 0.5) + floor(floorShare * destinationFactor + 0.5), 255.0);
  colour = vec4(levels / 255.0, 1.0);
}
)";

// Assembled once, at start-up, from the pieces above (in this file's order of initialisation).
const std::string kWaterVertex = std::string(kReflectionVertexDeclarations) + kWaterVertexDeclarations +
                                 "void main() {\n" + kReflectionVertexBody +
                                 "  floorCoord = (floorTransform * vec4(uv, 1.0, 0.0)).xy;\n}\n";

}  // namespace

// Points into kWaterVertex's own buffer, which stays valid because that string is const and lives
// as long as the program. It is set during start-up, so another file's static initialiser may
// still find it null.
const char* const kWaterVertexSource = kWaterVertex.c_str();

std::string WaterFragmentSource(float sourceConstant, float sourcePerAlpha, float destinationConstant,
                                float destinationPerAlpha) {
  // Nine significant digits give back every float exactly; a whole number prints without a point, which a vec4
  // constructor takes in both GLSL dialects.
  char factors[160];
  // The fixed text takes 41 characters and a finite float at most 15 in this format, so the
  // longest line is 101 and fits. The factors must be finite: an infinity or NaN would print as a
  // word that GLSL does not read as a number.
  std::snprintf(factors, sizeof factors, "const vec4 kBlendFactors = vec4(%.9g, %.9g, %.9g, %.9g);\n",
                static_cast<double>(sourceConstant), static_cast<double>(sourcePerAlpha),
                static_cast<double>(destinationConstant), static_cast<double>(destinationPerAlpha));
  // The order matters: main in kWaterFragment uses kBlendFactors and calls ReflectionColour, and
  // GLSL wants both declared first.
  return std::string(factors) + kReflectionFragmentDeclarations + kWaterFragment;
}

namespace {

// The spark program's table of extents as the renderer lays it out and uploads it: the levels it holds
// (gl/scene_renderer.h), the steps per level and the texel levels per step (gl/flare_extent.h), written into the
// program's text from those constants. The table goes up four steps to a vec4.
static_assert(kFlareExtentSteps % 4 == 0, "the spark program reads the extents four to a vec4");
// Step s starts at texel level s x kFlareExtentLevelStep, so the last step has to end at 255. The
// shader relies on this when it divides a texel level by the step and clamps to the last index.
static_assert(kFlareExtentSteps * kFlareExtentLevelStep == 256, "the steps cover the texel levels 0 to 255");

// The counts are written as int because they size an array and enter integer arithmetic; the level
// step gets a ".0" because it divides a float, and GLSL ES does not convert int to float
// implicitly. %u needs the three constants to be unsigned int.
std::string SpriteTableConstants() {
  char constants[160];
  std::snprintf(constants, sizeof constants,
                "const int kFlareLevels = %u;\n"
                "const int kFlareExtentSteps = %u;\n"
                "const float kFlareLevelStep = %u.0;\n",
                kMaxFlareLevels, kFlareExtentSteps, kFlareExtentLevelStep);
  // The return builds a std::string from the local array, so the text outlives it.
  return constants;
}

// Example with 32 steps of 8 levels: brightest 100 and alpha 10 give leastOutput = ceil(12.75) =
// 13 and darkestTexel = 12.5 x 255 / 100 = 31.9, so step 3. At level 1 that is entry 35, read as
// flareExtents[8][3]. A half-edge of 0.2 on a 40-pixel sprite gives a share of 0.4 + 0.05, so 18
// pixels are drawn. The factor 0.98 and the added pixel per side err towards a larger square. A
// square below the smallest point size is drawn whole, since a clamped size would no longer match
// spriteShare. flareLevels must be at least 1.
const std::string kSpriteVertex = SpriteTableConstants() + R"(layout(location = 0) in vec3 position;
layout(location = 1) in vec4 diffuse;
uniform mat4 worldView;
uniform mat4 projection;
uniform float viewportHeight;  // pixels
uniform vec4 pointScale;       // point size, A, B, C
uniform vec2 pointSizeRange;   // pixels
uniform float flareEdge;        // texels
uniform int flareLevels;        // levels of the flare's chain, at most kFlareLevels
// Per level, kFlareExtentSteps half-edges of the square around the centre that holds every sample reading a texel
// of at least kFlareLevelStep x step levels (gl/flare_extent.h), four to an entry.
uniform vec4 flareExtents[kFlareLevels * kFlareExtentSteps / 4];
out vec4 particleColour;
flat out float flareLod;
flat out float spriteShare;  // the drawn square's edge over the sprite's
void main() {
  vec4 eyePosition = worldView * vec4(position, 1.0);
  // A spark adds (texel x colour) x alpha, each channel blended in 8 bits: with the flare's brightest texel (1.0) a
  // product of levels below 127.5 rounds to nothing (alpha 0 among them). Such a spark is left outside the view
  // instead of being filled.
  vec4 levels = floor(VERTEX_COLOUR(diffuse) * 255.0 + 0.5);
  float brightest = max(max(levels.r, levels.g), levels.b);
  bool visible = brightest * levels.a >= 127.5;
  gl_Position = visible ? projection * eyePosition : vec4(2.0, 2.0, 2.0, 1.0);
  float eyeDistance = length(eyePosition.xyz);
  float size = viewportHeight * pointScale.x *
               sqrt(1.0 / (pointScale.y + pointScale.z * eyeDistance + pointScale.w * eyeDistance * eyeDistance));
  size = clamp(size, pointSizeRange.x, pointSizeRange.y);
  particleColour = VERTEX_COLOUR(diffuse);
  // The sprite's texels per pixel are the same all over it: its level of detail, once per point.
  flareLod = log2(flareEdge / max(size, 1.0));
  // Only the middle of the sprite can add a level to the frame: a texel t (levels) gives the output level
  // round(t x brightest / 255), which adds round(output x alpha / 255), nothing below a product of 127.5. The
  // darkest texel that counts, a step of kFlareLevelStep levels at or below it, and that step's square at the level
  // sampled (the nearest, level 0 where the flare is magnified) is the point drawn, at the same centre; the texture
  // coordinates are scaled to it in the fragment stage. A point of a pixel or less is drawn whole.
  float leastOutput = ceil(127.5 / max(levels.a, 1.0));
  float darkestTexel = (leastOutput - 0.5) * 255.0 / max(brightest, 1.0);
  int step = clamp(int(floor(darkestTexel * 0.98 / kFlareLevelStep)), 0, kFlareExtentSteps - 1);
  int level = clamp(int(floor(flareLod + 0.5)), 0, flareLevels - 1);
  int entry = level * kFlareExtentSteps + step;
  float share = min(2.0 * flareExtents[entry / 4][entry % 4] + 2.0 / max(size, 1.0), 1.0);
  spriteShare = size * share >= max(pointSizeRange.x, 1.0) ? share : 1.0;
  gl_PointSize = size * spriteShare;
}
)";

}  // namespace

// Must stay below kSpriteVertex, whose buffer it points to. In the fragment stage a spriteShare of
// 0.45 maps gl_PointCoord's 0 to 1 onto 0.275 to 0.725, so the flare keeps its scale while fewer
// pixels are filled. The output alpha is the particle's alone; the texture's is not read.
const ShaderSource kSpriteShader = {
    "sparks", kSpriteVertex.c_str(),
    R"(in vec4 particleColour;
flat in float flareLod;
flat in float spriteShare;
uniform sampler2D flareTexture;
uniform float flipRows;  // 1 where the picture is drawn upside down
out vec4 colour;
void main() {
  // The sprite's own coordinates: the drawn square is its middle part, spriteShare of its edge.
  vec2 point = (gl_PointCoord - 0.5) * spriteShare + 0.5;
  vec2 coord = vec2(point.x, mix(point.y, 1.0 - point.y, flipRows));
  colour = vec4(textureLod(flareTexture, coord, flareLod).rgb * particleColour.rgb, particleColour.a);
}
)"};

// Adding 0.5 undoes the font's shift, and y is negated because pixel rows run downwards while clip
// space runs up. In an 800 x 600 viewport, position (-0.5, -0.5) becomes pixel (0, 0) and lands on
// (-1, 1), the top-left corner; (399.5, 299.5) lands on the centre. The glyph's alpha is
// multiplied by the vertex alpha as well, so fading the vertices fades the text.
const ShaderSource kTextShader = {
    "overlay text",
    R"(layout(location = 0) in vec2 position;  // pixels from the top-left corner, shifted half a pixel as the font lays out
layout(location = 1) in vec4 diffuse;
layout(location = 2) in vec2 uv;
uniform vec2 viewportSize;
out vec4 textColour;
out vec2 texcoord;
void main() {
  vec2 pixel = position + vec2(0.5);
  gl_Position = vec4(pixel.x / viewportSize.x * 2.0 - 1.0, 1.0 - pixel.y / viewportSize.y * 2.0, 0.0, 1.0);
  textColour = VERTEX_COLOUR(diffuse);
  texcoord = uv;
}
)",
    R"(in vec4 textColour;
in vec2 texcoord;
uniform sampler2D glyphTexture;
out vec4 colour;
void main() { colour = texture(glyphTexture, texcoord) * textColour; }
)"};
