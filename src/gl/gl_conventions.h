// The Direct3D conventions of the display's matrices, turned into what the OpenGL renderer hands its shaders.
// Portable: no GL call; the renderer and its tests share it.
#pragma once

#include "d3dx/d3dx_math.h"

// Matrices go to the shaders as they are (sixteen floats in row order, uploaded without transposing): GLSL reads
// them column by column, so its M * v is the display's row vector v * M.
//
// The display's projection maps depth to clip z in 0..w; OpenGL clips z to -w..w. This appends z' = 2z - w to the
// projection. Direct3D puts pixel centres on whole window coordinates, OpenGL half a pixel further: the picture is
// moved by half a pixel (63/64 of it, so that a centre lying exactly on an edge falls as under Direct3D's top-left
// rule) right and down in a target of targetWidth x targetHeight pixels. With flipY the picture is then turned upside
// down (y' = -y): the cube faces are drawn that way so that their rows lie top row first, as the cube look-up reads
// them (Direct3D's render-target order), where OpenGL would store the bottom row first.
D3DXMATRIX GlClipProjection(const D3DXMATRIX& projection, unsigned targetWidth, unsigned targetHeight, bool flipY);
