// Draws the show with OpenGL 3.3 (core profile) or WebGL 2: the sky box, the water (its two passes in one program), the
// sparks as point sprites, the reflection cube re-rendered every frame at 128 texels a face, and the statistics
// lines. A spark is drawn as the middle of its sprite that can add to the frame (gl/flare_extent.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "d3dx/d3dx_math.h"
#include "gl/water_passes.h"
#include "scene/scene_constants.h"

constexpr unsigned kMaxFlareLevels = 8;  // the extents the spark program holds: a flare of up to 128 x 128

class ShowScene;
struct GlyphAtlas;
struct ShaderSource;

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();  // needs the context still current
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // With an OpenGL 3.3 core or a WebGL 2 context current: programs, textures, buffers, the cube and its
  // framebuffers, and, where the statistics lines are to be drawn over the frame, the caller's glyphs for them
  // (overlayGlyphs; none: no overlay, DrawOverlay draws nothing). False with *error set.
  bool Create(const GlyphAtlas* overlayGlyphs, std::string* error);
  // The size of the window drawn into, in pixels (at least 1 x 1).
  void SetViewport(unsigned width, unsigned height);

  // The water's step wrote scene.waterVertices: one buffer update.
  void UploadWater(const ShowScene& scene);
  // Uploads the particles (scene.WriteParticles() first) and draws the six faces of the reflection cube.
  void DrawReflection(const ShowScene& scene);
  // Draws the main view into the window's back buffer.
  void DrawMainView(const ShowScene& scene);
  // The two statistics lines at their places over the frame (nothing unless created withOverlay).
  void DrawOverlay(const char* frameLine, const char* rendererLine);
  // The back buffer as RGB rows, top row first.
  void ReadBackBuffer(std::vector<std::uint8_t>* rgb) const;

  // GL_RENDERER of the context.
  std::string RendererName() const;
  unsigned width() const { return viewportWidth; }
  unsigned height() const { return viewportHeight; }

 private:
  // The parts of Create, in its order.
  bool CheckWaterEffect(std::string* error);  // the embedded effect's passes, fused into one (fusedPasses)
  bool CreateTextures(std::string* error);    // the floor, the sky face and the flare with their mip chains
  bool LinkPrograms(bool withOverlay, std::string* error);
  bool CreateCubeTargets(std::string* error);  // the reflection cube and its six framebuffers
  void CreateVertexArrays();                   // the sky's, the water's and the sparks' buffers
  void CreateOverlay(const GlyphAtlas& atlas);
  bool SetFixedStates(std::string* error);     // the states every draw shares; false on any GL error so far
  void DrawScene(const ShowScene& scene, const D3DXMATRIX& view, bool withWater, bool cubeFace);
  void DrawSky(const D3DXMATRIX& view, const D3DXMATRIX& projection);
  void DrawWater(const ShowScene& scene, const D3DXMATRIX& projection);
  void DrawSparks(const ShowScene& scene, const D3DXMATRIX& view, const D3DXMATRIX& projection, float targetHeight,
                  bool cubeFace);

  unsigned viewportWidth = 1;
  unsigned viewportHeight = 1;
  float pointSizeMax = 64.0f;
  bool skyIsFlat = false;       // the sky face is one colour: a clear draws it
  std::uint32_t skyColour = 0;  // ARGB

  unsigned skyProgram = 0, spriteProgram = 0, textProgram = 0;
  unsigned waterProgram = 0;  // both water passes in one
  FusedWaterPasses fusedPasses;
  // Uniform locations, looked up once.
  struct {
    int skyViewProjection;
    int spriteWorldView, spriteProjection, spriteViewportHeight, pointScale, pointSizeRange, spriteFlip;
    int textViewportSize;
    int waterWorldView, waterProjection, waterFloorTransform, waterReflectionLookup, waterTowardLight;
  } uniforms = {};
  unsigned floorTexture = 0, skyTexture = 0, flareTexture = 0, glyphTexture = 0;
  unsigned flareEdge = 0;           // texels of the flare's top level
  std::vector<float> flareExtents;  // per level, how much of a sprite can add to the frame (gl/flare_extent.h)
  unsigned reflectionCube = 0, cubeDepth = 0;
  unsigned cubeFramebuffers[6] = {};
  unsigned skyArray = 0, skyBuffer = 0;
  unsigned waterArray = 0, waterBuffer = 0, waterIndices = 0;
  unsigned sparkArray = 0, sparkBuffer = 0;
  unsigned textArray = 0, textBuffer = 0;
  unsigned glyphAtlasWidth = 0, glyphAtlasHeight = 0;
  float glyphCoords[96][4] = {};
  int waterIndexCount = 0;
  WaterTechnique waterTechnique;  // the passes of the embedded water effect
};
