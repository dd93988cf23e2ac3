// The whole utility layer: matrices everywhere, and on Windows textures, the cube-map renderer and the effect.
#pragma once

#include "d3dx/d3dx_errors.h"
#include "d3dx/d3dx_math.h"

#ifdef _WIN32
#include "d3dx/d3dx_effect.h"
#include "d3dx/d3dx_env_map.h"
#include "d3dx/d3dx_texture.h"
#endif
