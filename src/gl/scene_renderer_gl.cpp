// Draws the show with OpenGL 3.3 core or WebGL 2 (gl_api.h), pass by pass as the Windows scene draws it with
// Direct3D's fixed function.
#include "gl/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "fireworks/particle_vertex.h"
#include "fireworks/sprite_size.h"
#include "gl/embedded_files.h"
#include "gl/flare_extent.h"
#include "gl/gl_api.h"
#include "gl/gl_conventions.h"
#include "gl/overlay_glyphs.h"
#include "gl/shader_sources.h"
#include "gl/texture_levels.h"
#include "scene/overlay_layout.h"
#include "scene/scene_camera.h"
#include "scene/scene_lighting.h"
#include "scene/scene_resources.h"
#include "scene/show_scene.h"
#include "water/sky_cube.h"
#include "water/water_spiral.h"
#include "water/water_surface.h"

namespace {

constexpr std::size_t kMaxOverlayCharacters = 128;  // per line; the lines hold 90 and 42 characters
constexpr GLint kFloorTextureUnit = 1;  // the one-pass water's floor; everything else samples unit 0

// Whether a shader compiled or a program linked; if not, *error gets `failure` and the object's log.
bool Succeeded(GLuint object, GLenum status, PFNGLGETSHADERIVPROC getParameter, PFNGLGETSHADERINFOLOGPROC getLog,
               const std::string& failure, std::string* error) {
  GLint result = GL_FALSE;
  getParameter(object, status, &result);
  if (result == GL_TRUE) return true;
  char log[1024] = {};
  getLog(object, sizeof log, nullptr, log);
  *error = failure + ": " + log;
  return false;
}

GLuint CompileShader(GLenum kind, const char* text, const char* name, std::string* error) {
  const GLuint shader = glCreateShader(kind);
  const char* const parts[] = {kGlslPreamble, text};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  if (!Succeeded(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog,
                 std::string("the ") + name + " shader does not compile", error)) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint LinkProgram(const ShaderSource& source, std::string* error) {
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, source.vertex, source.name, error);
  if (vertex == 0) return 0;
  const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, source.fragment, source.name, error);
  if (fragment == 0) {
    glDeleteShader(vertex);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  if (!Succeeded(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog,
                 std::string("the ") + source.name + " program does not link", error)) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// An embedded DDS file as a 2D texture with its full mip chain, filtered linearly with the nearest mip level
// (minify and magnify linear, mip point), wrapping.
struct EmbeddedTexture {
  GLuint id = 0;
  std::uint32_t width = 0;
  bool flat = false;           // every texel of the top level is flatTexel
  std::uint32_t flatTexel = 0;  // ARGB
};

// keptLevels, where given, receives the decoded chain.
EmbeddedTexture CreateEmbeddedTexture(const unsigned char* data, std::size_t size, const char* name,
                                      std::string* error, std::vector<TextureLevel>* keptLevels = nullptr) {
  EmbeddedTexture texture;
  std::vector<TextureLevel> levels;
  std::string why;
  if (!DecodeTextureLevels(data, size, &levels, &why)) {
    *error = std::string("the embedded texture ") + name + " is refused: " + why;
    return texture;
  }
  texture.width = levels.front().width;
  texture.flat = IsFlatLevel(levels.front(), &texture.flatTexel);
  glGenTextures(1, &texture.id);
  glBindTexture(GL_TEXTURE_2D, texture.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (std::size_t level = 0; level < levels.size(); ++level) {
    UploadArgbImage(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLsizei>(levels[level].width),
                    static_cast<GLsizei>(levels[level].height), levels[level].texels.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size() - 1));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (keptLevels != nullptr) *keptLevels = std::move(levels);
  return texture;
}

void SetMatrix(GLint location, const D3DXMATRIX& matrix) { glUniformMatrix4fv(location, 1, GL_FALSE, &matrix._11); }

D3DXMATRIX Multiply(const D3DXMATRIX& first, const D3DXMATRIX& second) {
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, &first, &second);
  return product;
}

// The matrix a water pass's texture transform names: matBK the camera's reflection look-up, matDD the world.
D3DXMATRIX PassTransform(const WaterPass& pass, const ShowScene& scene) {
  return pass.transform == kReflectionTransformParameter ? ReflectionLookup(scene.cameraMatrix) : scene.worldMatrix;
}

// The light's direction in camera space, reversed and normalised: the direction toward the light.
D3DXVECTOR3 TowardLight(const D3DXMATRIX& worldView) {
  D3DXVECTOR3 direction(kLightDirection[0], kLightDirection[1], kLightDirection[2]);
  D3DXVECTOR3 inCamera;
  D3DXVec3TransformNormal(&inCamera, &direction, &worldView);
  D3DXVec3Normalize(&inCamera, &inCamera);
  return D3DXVECTOR3(-inCamera.x, -inCamera.y, -inCamera.z);
}

// Vertex attribute from an offset into the bound buffer.
void Attribute(GLuint index, GLint size, GLenum type, GLboolean normalised, GLsizei stride, std::size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, size, type, normalised, stride, reinterpret_cast<const void*>(offset));
}

}  // namespace

SceneRenderer::~SceneRenderer() {
  const GLuint programs[] = {skyProgram, waterProgram, spriteProgram, textProgram};
  for (GLuint program : programs) {
    if (program != 0) glDeleteProgram(program);
  }
  const GLuint textures[] = {floorTexture, skyTexture, flareTexture, glyphTexture, reflectionCube};
  for (GLuint texture : textures) {
    if (texture != 0) glDeleteTextures(1, &texture);
  }
  if (cubeFramebuffers[0] != 0) glDeleteFramebuffers(kCubeFaceCount, cubeFramebuffers);
  if (cubeDepth != 0) glDeleteRenderbuffers(1, &cubeDepth);
  const GLuint buffers[] = {skyBuffer, waterBuffer, waterIndices, sparkBuffer, textBuffer};
  for (GLuint buffer : buffers) {
    if (buffer != 0) glDeleteBuffers(1, &buffer);
  }
  const GLuint arrays[] = {skyArray, waterArray, sparkArray, textArray};
  for (GLuint array : arrays) {
    if (array != 0) glDeleteVertexArrays(1, &array);
  }
}

bool SceneRenderer::LinkPrograms(bool withOverlay, std::string* error) {
  // Only the programs this show draws with: none for a flat sky (a clear draws it), the overlay's only when it is
  // shown. Each program compiled costs time and memory.
  const std::string waterFragment =
      WaterFragmentSource(fusedPasses.source.constant, fusedPasses.source.perAlpha, fusedPasses.destination.constant,
                          fusedPasses.destination.perAlpha);
  const ShaderSource waterShader = {"water", kWaterVertexSource, waterFragment.c_str()};
  const struct {
    bool needed;
    const ShaderSource& source;
    unsigned* program;
    const char* sampler;
    GLint unit;
  } kPrograms[] = {
      {!skyIsFlat, kSkyShader, &skyProgram, "faceTexture", 0},
      {true, waterShader, &waterProgram, "floorTexture", kFloorTextureUnit},
      {true, kSpriteShader, &spriteProgram, "flareTexture", 0},
      {withOverlay, kTextShader, &textProgram, "glyphTexture", 0},
  };
  for (const auto& entry : kPrograms) {
    if (!entry.needed) continue;
    *entry.program = LinkProgram(entry.source, error);
    if (*entry.program == 0) return false;
    glUseProgram(*entry.program);
    glUniform1i(glGetUniformLocation(*entry.program, entry.sampler), entry.unit);
  }
  if (skyProgram != 0) uniforms.skyViewProjection = glGetUniformLocation(skyProgram, "viewProjection");
  // The water: the constants of the light and the material.
  glUseProgram(waterProgram);
  glUniform3fv(glGetUniformLocation(waterProgram, "lightDiffuse"), 1, kLightDiffuse);
  glUniform3fv(glGetUniformLocation(waterProgram, "lightSpecular"), 1, kLightSpecular);
  glUniform3fv(glGetUniformLocation(waterProgram, "materialSpecular"), 1, kMaterialSpecular);
  glUniform1f(glGetUniformLocation(waterProgram, "materialPower"), kMaterialPower);
  glUniform1i(glGetUniformLocation(waterProgram, "reflectionCube"), 0);
  uniforms.waterWorldView = glGetUniformLocation(waterProgram, "worldView");
  uniforms.waterProjection = glGetUniformLocation(waterProgram, "projection");
  uniforms.waterFloorTransform = glGetUniformLocation(waterProgram, "floorTransform");
  uniforms.waterReflectionLookup = glGetUniformLocation(waterProgram, "reflectionLookup");
  uniforms.waterTowardLight = glGetUniformLocation(waterProgram, "towardLight");
  uniforms.spriteWorldView = glGetUniformLocation(spriteProgram, "worldView");
  uniforms.spriteProjection = glGetUniformLocation(spriteProgram, "projection");
  uniforms.spriteViewportHeight = glGetUniformLocation(spriteProgram, "viewportHeight");
  uniforms.pointScale = glGetUniformLocation(spriteProgram, "pointScale");
  uniforms.pointSizeRange = glGetUniformLocation(spriteProgram, "pointSizeRange");
  uniforms.spriteFlip = glGetUniformLocation(spriteProgram, "flipRows");
  if (textProgram != 0) uniforms.textViewportSize = glGetUniformLocation(textProgram, "viewportSize");

  // The sprites' size rule.
  GLfloat pointRange[2] = {1.0f, 64.0f};
  glGetFloatv(kGlPointSizeRange, pointRange);
  pointSizeMax = pointRange[1];
  glUseProgram(spriteProgram);
  glUniform4f(uniforms.pointScale, kSpritePointSize, kSpriteScaleA, kSpriteScaleB, kSpriteScaleC);
  glUniform2f(uniforms.pointSizeRange, kSpritePointSizeMin, pointSizeMax);
  glUniform1f(glGetUniformLocation(spriteProgram, "flareEdge"), static_cast<float>(flareEdge));
  // How much of each sprite can add to the frame, per level of the flare (the program holds up to 8).
  const std::size_t levels = std::min<std::size_t>(flareExtents.size() / kFlareExtentSteps, kMaxFlareLevels);
  glUniform1i(glGetUniformLocation(spriteProgram, "flareLevels"), static_cast<GLint>(levels));
  glUniform4fv(glGetUniformLocation(spriteProgram, "flareExtents"),
               static_cast<GLsizei>(levels * kFlareExtentSteps / 4), flareExtents.data());
  return true;
}

bool SceneRenderer::Create(const GlyphAtlas* overlayGlyphs, std::string* error) {
  const bool withOverlay = overlayGlyphs != nullptr;
  if (!CheckWaterEffect(error) || !CreateTextures(error) || !LinkPrograms(withOverlay, error)) return false;
  if (!CreateCubeTargets(error)) return false;
  CreateVertexArrays();
  if (withOverlay) CreateOverlay(*overlayGlyphs);
  glBindVertexArray(0);
  return SetFixedStates(error);
}

bool SceneRenderer::CheckWaterEffect(std::string* error) {
  // The water's passes from the embedded effect: each samples the texture its program draws, and the two can be
  // drawn as one (an opaque floor, then the reflection blended by factors of its alpha), which the program does.
  if (!ReadWaterTechnique(reinterpret_cast<const char*>(kWaterEffectText), kWaterEffectTextSize, &waterTechnique,
                          error)) {
    return false;
  }
  for (unsigned p = 0; p < waterTechnique.passCount; ++p) {
    const WaterPass& pass = waterTechnique.passes[p];
    const char* sampled = pass.kind == WaterPassKind::Floor ? kFloorTextureParameter : kReflectionTextureParameter;
    if (pass.texture != sampled) {
      *error = "pass " + std::to_string(p) + " of the water effect samples " + pass.texture + ", not " + sampled;
      return false;
    }
  }
  if (!FuseWaterPasses(waterTechnique, &fusedPasses)) {
    *error = "the water effect's technique is not an opaque floor pass then a reflection pass blended by its alpha";
    return false;
  }
  return true;
}

bool SceneRenderer::CreateTextures(std::string* error) {
  const EmbeddedTexture floor = CreateEmbeddedTexture(kPoolFloorDds, kPoolFloorDdsSize, "pool floor", error);
  floorTexture = floor.id;
  if (floorTexture == 0) return false;
  // The floor stays bound to its own unit; unit 0 serves every other texture.
  glActiveTexture(GL_TEXTURE0 + kFloorTextureUnit);
  glBindTexture(GL_TEXTURE_2D, floorTexture);
  glActiveTexture(GL_TEXTURE0);
  // The six sky faces are one picture (the same file each); one texture serves them all.
  const EmbeddedTexture sky = CreateEmbeddedTexture(kSkyFaceDds, kSkyFaceDdsSize, "sky face", error);
  skyTexture = sky.id;
  if (skyTexture == 0) return false;
  skyIsFlat = sky.flat;
  skyColour = sky.flatTexel;
  std::vector<TextureLevel> flareLevels;
  const EmbeddedTexture flare =
      CreateEmbeddedTexture(kParticleFlareDds, kParticleFlareDdsSize, "particle flare", error, &flareLevels);
  flareTexture = flare.id;
  flareEdge = flare.width;
  flareExtents = FlareExtents(flareLevels);
  return flareTexture != 0;
}

bool SceneRenderer::CreateCubeTargets(std::string* error) {
  // The reflection cube: 128 texels a face, one level, with a 16-bit depth buffer shared by its six framebuffers.
  glGenTextures(1, &reflectionCube);
  glBindTexture(GL_TEXTURE_CUBE_MAP, reflectionCube);
  for (unsigned face = 0; face < kCubeFaceCount; ++face) {
    UploadArgbImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, kReflectionCubeEdge, kReflectionCubeEdge, nullptr);
  }
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &cubeDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, cubeDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kReflectionCubeEdge, kReflectionCubeEdge);
  glGenFramebuffers(kCubeFaceCount, cubeFramebuffers);
  for (unsigned face = 0; face < kCubeFaceCount; ++face) {
    glBindFramebuffer(GL_FRAMEBUFFER, cubeFramebuffers[face]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                           reflectionCube, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, cubeDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      *error = "the reflection cube cannot be drawn into (incomplete framebuffer)";
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return false;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

void SceneRenderer::CreateVertexArrays() {
  // The sky: the six faces of the 1000-unit cube, four strip vertices each.
  SkyVertex skyVertices[kSkyCubeFaceCount * kSkyFaceVertexCount];
  for (int face = 0; face < kSkyCubeFaceCount; ++face) {
    BuildSkyFace(face, kSkyEdge, skyVertices + face * kSkyFaceVertexCount);
  }
  glGenVertexArrays(1, &skyArray);
  glBindVertexArray(skyArray);
  glGenBuffers(1, &skyBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, skyBuffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof skyVertices, skyVertices, GL_STATIC_DRAW);
  Attribute(0, 3, GL_FLOAT, GL_FALSE, sizeof(SkyVertex), offsetof(SkyVertex, x));
  Attribute(1, 2, GL_FLOAT, GL_FALSE, sizeof(SkyVertex), offsetof(SkyVertex, u));

  // The water: 4096 vertices rewritten every frame, the spiral strip written once.
  glGenVertexArrays(1, &waterArray);
  glBindVertexArray(waterArray);
  glGenBuffers(1, &waterBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, waterBuffer);
  glBufferData(GL_ARRAY_BUFFER, kWaterCellCount * sizeof(WaterVertex), nullptr, GL_STREAM_DRAW);
  Attribute(0, 3, GL_FLOAT, GL_FALSE, sizeof(WaterVertex), offsetof(WaterVertex, x));
  Attribute(1, 3, GL_FLOAT, GL_FALSE, sizeof(WaterVertex), offsetof(WaterVertex, nx));
  ColourAttribute(2, sizeof(WaterVertex), offsetof(WaterVertex, diffuse));
  Attribute(3, 2, GL_FLOAT, GL_FALSE, sizeof(WaterVertex), offsetof(WaterVertex, u));
  std::vector<std::uint16_t> spiral(kWaterIndexCount);
  waterIndexCount = static_cast<int>(FillWaterSpiral(spiral.data(), kWaterIndexCount, kWaterCellCount));
  glGenBuffers(1, &waterIndices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, waterIndices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, spiral.size() * sizeof(std::uint16_t), spiral.data(), GL_STATIC_DRAW);

  // The sparks: 128 points per emitter, all eight in one buffer.
  glGenVertexArrays(1, &sparkArray);
  glBindVertexArray(sparkArray);
  glGenBuffers(1, &sparkBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, sparkBuffer);
  glBufferData(GL_ARRAY_BUFFER, kEmitterCount * kParticlesPerEmitter * sizeof(ParticleVertex), nullptr,
               GL_STREAM_DRAW);
  Attribute(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex), offsetof(ParticleVertex, x));
  ColourAttribute(1, sizeof(ParticleVertex), offsetof(ParticleVertex, diffuse));
}

bool SceneRenderer::SetFixedStates(std::string* error) {
  // What stays the same throughout: the depth test, Gouraud shading, programmable point sizes, culling of
  // clockwise triangles (the display's cull mode) and the one texture unit.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  EnableProgramPointSize();
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glActiveTexture(GL_TEXTURE0);
  const GLenum failure = glGetError();
  if (failure != GL_NO_ERROR) {
    *error = "OpenGL refused the renderer's set-up (error " + std::to_string(failure) + ")";
    return false;
  }
  return true;
}

void SceneRenderer::CreateOverlay(const GlyphAtlas& atlas) {
  // The overlay: the caller's glyphs as one texture, and a quad buffer.
  glyphAtlasWidth = atlas.width;
  glyphAtlasHeight = atlas.height;
  std::memcpy(glyphCoords, atlas.coords, sizeof glyphCoords);
  glGenTextures(1, &glyphTexture);
  glBindTexture(GL_TEXTURE_2D, glyphTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  UploadArgb4444Image(GL_TEXTURE_2D, static_cast<GLsizei>(atlas.width), static_cast<GLsizei>(atlas.height),
                      atlas.texels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenVertexArrays(1, &textArray);
  glBindVertexArray(textArray);
  glGenBuffers(1, &textBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, textBuffer);
  glBufferData(GL_ARRAY_BUFFER, 2 * kMaxOverlayCharacters * kFontVerticesPerCharacter * sizeof(FontVertex), nullptr,
               GL_STREAM_DRAW);
  Attribute(0, 2, GL_FLOAT, GL_FALSE, sizeof(FontVertex), offsetof(FontVertex, x));
  ColourAttribute(1, sizeof(FontVertex), offsetof(FontVertex, color));
  Attribute(2, 2, GL_FLOAT, GL_FALSE, sizeof(FontVertex), offsetof(FontVertex, u));
}

void SceneRenderer::SetViewport(unsigned width, unsigned height) {
  viewportWidth = width > 0 ? width : 1;
  viewportHeight = height > 0 ? height : 1;
}

void SceneRenderer::UploadWater(const ShowScene& scene) {
  glBindBuffer(GL_ARRAY_BUFFER, waterBuffer);
  // Orphaning: the driver hands out fresh memory instead of waiting for the previous frame's draw.
  glBufferData(GL_ARRAY_BUFFER, scene.waterVertices.size() * sizeof(WaterVertex), scene.waterVertices.data(),
               GL_STREAM_DRAW);
}

void SceneRenderer::DrawReflection(const ShowScene& scene) {
  glBindBuffer(GL_ARRAY_BUFFER, sparkBuffer);
  glBufferData(GL_ARRAY_BUFFER, scene.particleVertices.size() * sizeof(ParticleVertex),
               scene.particleVertices.data(), GL_STREAM_DRAW);
  glViewport(0, 0, kReflectionCubeEdge, kReflectionCubeEdge);
  // The faces are drawn upside down (rows top first, see GlClipProjection), which turns the triangles' winding.
  glFrontFace(GL_CW);
  for (unsigned face = 0; face < kCubeFaceCount; ++face) {
    glBindFramebuffer(GL_FRAMEBUFFER, cubeFramebuffers[face]);
    DrawScene(scene, ReflectionFaceView(scene.viewMatrix, face), false, true);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glFrontFace(GL_CCW);
}

void SceneRenderer::DrawMainView(const ShowScene& scene) {
  glViewport(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
  DrawScene(scene, scene.viewMatrix, true, false);
}

void SceneRenderer::DrawScene(const ShowScene& scene, const D3DXMATRIX& view, bool withWater, bool cubeFace) {
  // The screen's projection for every view, the cube faces included (they are looked up through matBK).
  const unsigned targetEdge = kReflectionCubeEdge;
  const D3DXMATRIX projection = GlClipProjection(ScreenProjection(viewportWidth, viewportHeight),
                                                 cubeFace ? targetEdge : viewportWidth,
                                                 cubeFace ? targetEdge : viewportHeight, cubeFace);
  DrawSky(view, projection);
  if (withWater) DrawWater(scene, projection);
  DrawSparks(scene, view, projection, cubeFace ? static_cast<float>(kReflectionCubeEdge)
                                               : static_cast<float>(viewportHeight),
             cubeFace);
}

void SceneRenderer::DrawSky(const D3DXMATRIX& view, const D3DXMATRIX& projection) {
  // Drawn first with the depth test always passing: it rewrites every pixel's colour and depth, in place of a clear.
  // A sky of one colour (the display's is black) gives the same pixels as a clear in that colour: everything drawn
  // later lies inside the sky cube and passes the depth test against either. The clear costs far less.
  if (skyIsFlat) {
    glClearColor(static_cast<float>((skyColour >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((skyColour >> 8) & 0xFF) / 255.0f, static_cast<float>(skyColour & 0xFF) / 255.0f,
                 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  glUseProgram(skyProgram);
  SetMatrix(uniforms.skyViewProjection, Multiply(WithoutTranslation(view), projection));
  glBindTexture(GL_TEXTURE_2D, skyTexture);
  glDepthFunc(GL_ALWAYS);
  glBindVertexArray(skyArray);
  static const GLint kFirsts[kSkyCubeFaceCount] = {0, 4, 8, 12, 16, 20};
  static const GLsizei kCounts[kSkyCubeFaceCount] = {4, 4, 4, 4, 4, 4};
  DrawArrayRanges(GL_TRIANGLE_STRIP, kFirsts, kCounts, kSkyCubeFaceCount);
  glDepthFunc(GL_LEQUAL);
}

void SceneRenderer::DrawWater(const ShowScene& scene, const D3DXMATRIX& projection) {
  // Both passes in one program: the floor, and the reflection blended over it as the frame would blend it.
  glBindVertexArray(waterArray);
  const D3DXMATRIX worldView = Multiply(scene.worldMatrix, scene.viewMatrix);
  glUseProgram(waterProgram);
  SetMatrix(uniforms.waterWorldView, worldView);
  SetMatrix(uniforms.waterProjection, projection);
  SetMatrix(uniforms.waterFloorTransform, PassTransform(waterTechnique.passes[0], scene));
  SetMatrix(uniforms.waterReflectionLookup, PassTransform(waterTechnique.passes[1], scene));
  const D3DXVECTOR3 towardLight = TowardLight(worldView);
  glUniform3f(uniforms.waterTowardLight, towardLight.x, towardLight.y, towardLight.z);
  glBindTexture(GL_TEXTURE_CUBE_MAP, reflectionCube);
  glDrawElements(GL_TRIANGLE_STRIP, waterIndexCount, GL_UNSIGNED_SHORT, nullptr);
}

void SceneRenderer::DrawSparks(const ShowScene& scene, const D3DXMATRIX& view, const D3DXMATRIX& projection,
                               float targetHeight, bool cubeFace) {
  // Additive, weighted by the particle's alpha; no depth writes, so sparks never hide each other.
  glUseProgram(spriteProgram);
  SetMatrix(uniforms.spriteWorldView, Multiply(scene.worldMatrix, view));
  SetMatrix(uniforms.spriteProjection, projection);
  glUniform1f(uniforms.spriteViewportHeight, targetHeight);
  // Sprite texture coordinates run from the top-left corner; the cube faces are drawn upside down.
  glUniform1f(uniforms.spriteFlip, cubeFace ? 1.0f : 0.0f);
  glBindTexture(GL_TEXTURE_2D, flareTexture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDepthMask(GL_FALSE);
  glBindVertexArray(sparkArray);
  GLint firsts[kEmitterCount];
  GLsizei counts[kEmitterCount];
  for (unsigned i = 0; i < kEmitterCount; ++i) {
    firsts[i] = static_cast<GLint>(i * kParticlesPerEmitter);
    counts[i] = static_cast<GLsizei>(scene.pointCounts[i]);
  }
  DrawArrayRanges(GL_POINTS, firsts, counts, kEmitterCount);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void SceneRenderer::DrawOverlay(const char* frameLine, const char* rendererLine) {
  FontVertex vertices[2 * kMaxOverlayCharacters * kFontVerticesPerCharacter];
  unsigned count = 0;
  const GlyphMetrics metrics{glyphCoords, glyphAtlasWidth, glyphAtlasHeight, 1.0f};
  const struct {
    const char* text;
    float y;
  } lines[] = {{frameLine, kFrameLineY}, {rendererLine, kDeviceLineY}};
  for (const auto& line : lines) {
    TextCursor cursor{kOverlayX, kOverlayX, line.y};
    for (std::size_t i = 0; line.text[i] != '\0' && i < kMaxOverlayCharacters; ++i) {
      count += PlaceCharacter(metrics, cursor, kOverlayColour, line.text[i], vertices + count);
    }
  }
  if (count == 0 || textProgram == 0) return;
  glViewport(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
  glUseProgram(textProgram);
  glUniform2f(uniforms.textViewportSize, static_cast<float>(viewportWidth), static_cast<float>(viewportHeight));
  glBindTexture(GL_TEXTURE_2D, glyphTexture);
  glBindVertexArray(textArray);
  glBindBuffer(GL_ARRAY_BUFFER, textBuffer);
  glBufferData(GL_ARRAY_BUFFER, count * sizeof(FontVertex), vertices, GL_STREAM_DRAW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // The text's coverage blends the colour only: the frame's alpha stays opaque (a compositor shows an ARGB
  // window's alpha).
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
}

void SceneRenderer::ReadBackBuffer(std::vector<std::uint8_t>* rgb) const {
  const std::size_t rowBytes = static_cast<std::size_t>(viewportWidth) * 3;
  std::vector<std::uint8_t> bottomUp(rowBytes * viewportHeight);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight), GL_RGB,
               GL_UNSIGNED_BYTE, bottomUp.data());
  rgb->resize(bottomUp.size());
  for (unsigned y = 0; y < viewportHeight; ++y) {
    std::memcpy(rgb->data() + y * rowBytes, bottomUp.data() + (viewportHeight - 1 - y) * rowBytes, rowBytes);
  }
}

std::string SceneRenderer::RendererName() const {
  const GLubyte* name = glGetString(GL_RENDERER);
  return name != nullptr ? reinterpret_cast<const char*>(name) : "unknown renderer";
}
