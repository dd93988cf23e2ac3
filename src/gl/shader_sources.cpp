// The renderer's GLSL programs.
#include "gl/shader_sources.h"

#include <string>

const ShaderSource kSkyShader = {
    "sky",
    R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
uniform mat4 viewProjection;
out vec2 texcoord;
void main() {
  gl_Position = viewProjection * vec4(position, 1.0);
  texcoord = uv;
}
)",
    R"(#version 330 core
in vec2 texcoord;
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
    diffuseSum = facing * lightDiffuse * diffuse.rgb;
    float halfway = dot(n, normalize(towardLight - toVertex));
    if (halfway > 0.0) specularSum = pow(halfway, materialPower) * lightSpecular * materialSpecular;
  }
  litDiffuse = vec4(clamp(diffuseSum, 0.0, 1.0), diffuse.a);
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

const char kVersion[] = "#version 330 core\n";

const char kWaterVertexDeclarations[] = R"(layout(location = 3) in vec2 uv;
uniform mat4 floorTransform;  // matDD; two coordinates enter as (u, v, 1, 0)
out vec2 floorCoord;
)";

const char kWaterFragment[] = R"(in vec2 floorCoord;
uniform sampler2D floorTexture;
// The reflection pass's blend factors, each a constant plus a multiple of its alpha: source, then destination.
uniform vec4 blendFactors;
// An 8-bit blend unit's product: the levels a x b / 255, rounded.
vec3 Scaled(vec3 levels, float factorLevels) { return floor(levels * factorLevels / 255.0 + 0.5); }
void main() {
  // The floor pass's colour as the 8-bit frame holds it, then the reflection pass blended over it in 8-bit levels.
  vec3 floorLevels = floor(texture(floorTexture, floorCoord).rgb * 255.0 + 0.5);
  vec4 reflected = ReflectionColour();
  vec3 sourceLevels = floor(reflected.rgb * 255.0 + 0.5);
  float alphaLevels = floor(reflected.a * 255.0 + 0.5);
  float sourceFactor = blendFactors.x * 255.0 + blendFactors.y * alphaLevels;
  float destinationFactor = blendFactors.z * 255.0 + blendFactors.w * alphaLevels;
  vec3 levels = min(Scaled(sourceLevels, sourceFactor) + Scaled(floorLevels, destinationFactor), 255.0);
  colour = vec4(levels / 255.0, 1.0);
}
)";

// Assembled once, at start-up, from the pieces above (in this file's order of initialisation).
const std::string kWaterVertex = std::string(kVersion) + kReflectionVertexDeclarations + kWaterVertexDeclarations +
                                 "void main() {\n" + kReflectionVertexBody +
                                 "  floorCoord = (floorTransform * vec4(uv, 1.0, 0.0)).xy;\n}\n";
const std::string kWaterFragmentSource = std::string(kVersion) + kReflectionFragmentDeclarations + kWaterFragment;

}  // namespace

const ShaderSource kWaterShader = {"water", kWaterVertex.c_str(), kWaterFragmentSource.c_str()};

const ShaderSource kSpriteShader = {
    "sparks",
    R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 diffuse;
uniform mat4 worldView;
uniform mat4 projection;
uniform float viewportHeight;  // pixels
uniform vec4 pointScale;       // point size, A, B, C
uniform vec2 pointSizeRange;   // pixels
uniform float flareEdge;        // texels
out vec4 particleColour;
flat out float flareLod;
void main() {
  vec4 eyePosition = worldView * vec4(position, 1.0);
  // A spark adds (texel x colour) x alpha, each channel blended in 8 bits: with the flare's brightest texel (1.0) a
  // product of levels below 127.5 rounds to nothing (alpha 0 among them). Such a spark is left outside the view
  // instead of being filled.
  vec4 levels = floor(diffuse * 255.0 + 0.5);
  bool visible = max(max(levels.r, levels.g), levels.b) * levels.a >= 127.5;
  gl_Position = visible ? projection * eyePosition : vec4(2.0, 2.0, 2.0, 1.0);
  float eyeDistance = length(eyePosition.xyz);
  float size = viewportHeight * pointScale.x *
               sqrt(1.0 / (pointScale.y + pointScale.z * eyeDistance + pointScale.w * eyeDistance * eyeDistance));
  gl_PointSize = clamp(size, pointSizeRange.x, pointSizeRange.y);
  particleColour = diffuse;
  // The sprite's texels per pixel are the same all over it: its level of detail, once per point.
  flareLod = log2(flareEdge / max(gl_PointSize, 1.0));
}
)",
    R"(#version 330 core
in vec4 particleColour;
flat in float flareLod;
uniform sampler2D flareTexture;
uniform float flipRows;  // 1 where the picture is drawn upside down
out vec4 colour;
void main() {
  vec2 coord = vec2(gl_PointCoord.x, mix(gl_PointCoord.y, 1.0 - gl_PointCoord.y, flipRows));
  colour = vec4(textureLod(flareTexture, coord, flareLod).rgb * particleColour.rgb, particleColour.a);
}
)"};

const ShaderSource kFlareShader = {
    "spark fans",
    R"(#version 330 core
layout(location = 0) in vec3 position;  // per spark
layout(location = 1) in vec4 diffuse;   // per spark
uniform mat4 worldView;
uniform mat4 projection;
uniform vec2 viewportSize;     // pixels
uniform vec4 pointScale;       // point size, A, B, C
uniform vec2 pointSizeRange;   // pixels: the range the point sprites are clamped to
uniform float flareEdge;       // texels
uniform int flareLevels;       // levels of the flare's chain, at most 8
// Each level's fan (gl/flare_footprint.h): 32 ring vertices as texture coordinates, two to an entry.
uniform vec4 footprint[8 * 16];
out vec2 flareCoord;
out vec4 particleColour;
flat out float flareLod;
void main() {
  // The point sprite's rules (the sparks shader), then the fan in place of its square: the same centre, size, level
  // of detail and texture coordinates (from the top-left corner), over only the pixels the level can light.
  vec4 eyePosition = worldView * vec4(position, 1.0);
  vec4 levels = floor(diffuse * 255.0 + 0.5);
  bool visible = max(max(levels.r, levels.g), levels.b) * levels.a >= 127.5;
  vec4 centre = projection * eyePosition;
  // A point whose centre lies outside the clip volume is not drawn at all; nor is its fan.
  bool inside = all(lessThanEqual(abs(centre.xyz), vec3(centre.w)));
  float eyeDistance = length(eyePosition.xyz);
  float size = viewportSize.y * pointScale.x *
               sqrt(1.0 / (pointScale.y + pointScale.z * eyeDistance + pointScale.w * eyeDistance * eyeDistance));
  size = clamp(size, pointSizeRange.x, pointSizeRange.y);
  flareLod = log2(flareEdge / max(size, 1.0));
  // The level the sampler reads: the nearest (level 0 where the flare is magnified).
  int level = clamp(int(floor(flareLod + 0.5)), 0, flareLevels - 1);
  vec2 coord = vec2(0.5);
  if (gl_VertexID > 0) {
    vec4 pair = footprint[level * 16 + (gl_VertexID - 1) / 2];
    coord = (gl_VertexID - 1) % 2 == 0 ? pair.xy : pair.zw;
  }
  vec2 pixels = (coord - 0.5) * size;  // from the centre, x right, y down
  vec2 clipOffset = vec2(pixels.x * 2.0 / viewportSize.x, -pixels.y * 2.0 / viewportSize.y) * centre.w;
  gl_Position = visible && inside ? centre + vec4(clipOffset, 0.0, 0.0) : vec4(2.0, 2.0, 2.0, 1.0);
  flareCoord = coord;
  particleColour = diffuse;
}
)",
    R"(#version 330 core
in vec2 flareCoord;
in vec4 particleColour;
flat in float flareLod;
uniform sampler2D flareTexture;
out vec4 colour;
void main() { colour = vec4(textureLod(flareTexture, flareCoord, flareLod).rgb * particleColour.rgb, particleColour.a); }
)"};

const ShaderSource kTextShader = {
    "overlay text",
    R"(#version 330 core
layout(location = 0) in vec2 position;  // pixels from the top-left corner, shifted half a pixel as the font lays out
layout(location = 1) in vec4 diffuse;
layout(location = 2) in vec2 uv;
uniform vec2 viewportSize;
out vec4 textColour;
out vec2 texcoord;
void main() {
  vec2 pixel = position + vec2(0.5);
  gl_Position = vec4(pixel.x / viewportSize.x * 2.0 - 1.0, 1.0 - pixel.y / viewportSize.y * 2.0, 0.0, 1.0);
  textColour = diffuse;
  texcoord = uv;
}
)",
    R"(#version 330 core
in vec4 textColour;
in vec2 texcoord;
uniform sampler2D glyphTexture;
out vec4 colour;
void main() { colour = texture(glyphTexture, texcoord) * textColour; }
)"};
