// The renderer's GLSL programs, for GLSL 3.30 core and GLSL ES 3.00 alike (the builder puts kGlslPreamble of
// gl_api.h first: the version line, the precisions, VERTEX_COLOUR): the fixed-function stages the display was
// designed for, written out. Matrices arrive as the display keeps them (row vectors; see gl_conventions.h), so
// M * v applies them.
#pragma once

struct ShaderSource {
  const char* name;
  const char* vertex;
  const char* fragment;
};

// The sky box: the face texture as it is (colour operation "select texture").
extern const ShaderSource kSkyShader;
// The water's first pass: the pool floor at the refracted coordinates through the texture transform matDD, opaque.
extern const ShaderSource kFloorShader;
// The water's second pass: per-vertex lighting with the light and material (camera space, local viewer), the cube
// looked up with the camera-space reflection vector through matBK, colour = cube x alpha + lit diffuse x (1 - alpha)
// + specular, alpha = the vertex alpha.
extern const ShaderSource kReflectionShader;
// The two water passes in one: the floor pass's colour in 8-bit levels, the reflection pass's colour blended over
// it in the program as the frame's blend would (factors in the uniform blendFactors), opaque.
extern const ShaderSource kWaterShader;
// The sparks: point sprites scaled with the eye distance, texture colour x particle colour, the particle's alpha.
extern const ShaderSource kSpriteShader;
// The statistics lines: screen-space glyph quads in pixels, glyph x colour.
extern const ShaderSource kTextShader;
