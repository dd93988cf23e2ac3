// The renderer's GLSL programs, for GLSL 3.30 core and GLSL ES 3.00 alike (the builder puts kGlslPreamble of
// gl_api.h first: the version line, the precisions, VERTEX_COLOUR): the fixed-function stages the display was
// designed for, written out. Matrices arrive as the display keeps them (row vectors; see gl_conventions.h), so
// M * v applies them.
#pragma once

#include <string>

struct ShaderSource {
  const char* name;
  const char* vertex;
  const char* fragment;
};

// The sky box: the face texture as it is (colour operation "select texture").
extern const ShaderSource kSkyShader;
// The two water passes in one. The first: the pool floor at the refracted coordinates through the texture transform
// matDD, opaque, in 8-bit levels. The second: per-vertex lighting with the light and material (camera space, local
// viewer), the cube looked up with the camera-space reflection vector through matBK, colour = cube x alpha + lit
// diffuse x (1 - alpha) + specular, alpha = the vertex alpha, blended over the first in the program as the frame's
// blend would. Opaque. The fragment text holds the blend factors (each a constant plus a multiple of the source
// alpha: source, then destination) as constants, which the compiler folds into the per-pixel arithmetic.
extern const char* const kWaterVertexSource;
std::string WaterFragmentSource(float sourceConstant, float sourcePerAlpha, float destinationConstant,
                                float destinationPerAlpha);
// The sparks: point sprites scaled with the eye distance, texture colour x particle colour, the particle's alpha;
// each drawn over only the middle of its sprite that its colour and alpha let add to the frame.
extern const ShaderSource kSpriteShader;
// The statistics lines: screen-space glyph quads in pixels, glyph x colour.
extern const ShaderSource kTextShader;
