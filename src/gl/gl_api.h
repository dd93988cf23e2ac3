// The OpenGL dialect the renderer is built for: where its entry points come from (libepoxy for OpenGL 3.3 core on
// Linux, the GLES 3 headers under Emscripten for WebGL 2), the first lines of every shader, and the few calls that
// differ between the two. The one file of src/gl that knows which platform it is built for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#define LUMIFLARE_GL_ES 1
#else
#include <epoxy/gl.h>
#define LUMIFLARE_GL_ES 0
#endif

// Put before every shader's text. GLSL ES 3.00 has no default precision for floats in the fragment stage: both
// stages get high precision, as desktop GLSL has. VERTEX_COLOUR(c) turns a vertex colour attribute into RGBA: the
// vertices hold Direct3D colours (ARGB words, in memory the bytes B, G, R, A); desktop OpenGL reads them in that
// order (an attribute of size GL_BGRA), ES reads the bytes as they lie, so the shader swaps red and blue.
#if LUMIFLARE_GL_ES
constexpr char kGlslPreamble[] =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "#define VERTEX_COLOUR(c) ((c).bgra)\n";
#else
constexpr char kGlslPreamble[] =
    "#version 330 core\n"
    "#define VERTEX_COLOUR(c) (c)\n";
#endif

// The query of the largest point size the renderer may ask for (ES keeps only the aliased range).
#if LUMIFLARE_GL_ES
constexpr GLenum kGlPointSizeRange = GL_ALIASED_POINT_SIZE_RANGE;
#else
constexpr GLenum kGlPointSizeRange = GL_POINT_SIZE_RANGE;
#endif

// Vertex shaders set gl_PointSize: desktop OpenGL needs that switched on, ES always takes it.
inline void EnableProgramPointSize() {
#if !LUMIFLARE_GL_ES
  glEnable(GL_PROGRAM_POINT_SIZE);
#endif
}

// A vertex attribute of four normalised bytes holding a Direct3D colour (see VERTEX_COLOUR), from `offset` into the
// bound buffer.
inline void ColourAttribute(GLuint index, GLsizei stride, std::size_t offset) {
  glEnableVertexAttribArray(index);
#if LUMIFLARE_GL_ES
  const GLint size = 4;
#else
  const GLint size = GL_BGRA;
#endif
  glVertexAttribPointer(index, size, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offset));
}

// Uploads one level of ARGB words (width x height, rows as they lie) into an RGBA8 texture image of `target` (a 2D
// texture or a cube face); null texels only allocate it. ES has no BGRA upload: the words are turned into RGBA bytes.
inline void UploadArgbImage(GLenum target, GLint level, GLsizei width, GLsizei height, const std::uint32_t* texels) {
#if LUMIFLARE_GL_ES
  std::vector<std::uint8_t> rgba;
  if (texels != nullptr) {
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
      rgba[i * 4 + 0] = static_cast<std::uint8_t>(texels[i] >> 16);
      rgba[i * 4 + 1] = static_cast<std::uint8_t>(texels[i] >> 8);
      rgba[i * 4 + 2] = static_cast<std::uint8_t>(texels[i]);
      rgba[i * 4 + 3] = static_cast<std::uint8_t>(texels[i] >> 24);
    }
  }
  glTexImage2D(target, level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texels != nullptr ? rgba.data() : nullptr);
#else
  glTexImage2D(target, level, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels);
#endif
}

// Uploads A4R4G4B4 texels (width x height, rows of 16-bit words as they lie) into an RGBA4 texture image. ES takes
// only R4G4B4A4 words: each word's nibbles are turned.
inline void UploadArgb4444Image(GLenum target, GLsizei width, GLsizei height, const std::uint16_t* texels) {
#if LUMIFLARE_GL_ES
  std::vector<std::uint16_t> rgba(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    rgba[i] = static_cast<std::uint16_t>((texels[i] << 4) | (texels[i] >> 12));
  }
  glTexImage2D(target, 0, GL_RGBA4, width, height, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, rgba.data());
#else
  glTexImage2D(target, 0, GL_RGBA4, width, height, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, texels);
#endif
}

// Draws `count` ranges of the bound vertex array (glMultiDrawArrays on desktop OpenGL). ES 3.0 has no multi-draw:
// one draw per range, empty ranges skipped; the ranges are few (eight emitters, six sky faces).
inline void DrawArrayRanges(GLenum mode, const GLint* firsts, const GLsizei* counts, GLsizei count) {
#if LUMIFLARE_GL_ES
  for (GLsizei i = 0; i < count; ++i) {
    if (counts[i] > 0) glDrawArrays(mode, firsts[i], counts[i]);
  }
#else
  glMultiDrawArrays(mode, firsts, counts, count);
#endif
}
