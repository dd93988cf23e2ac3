// The device operations of an emitter in a build without Direct3D: there is no buffer to create or draw.
#include "fireworks/emitter.h"

#ifndef _WIN32

HRESULT Emitter::CreateVertexBuffer() { return S_OK; }

HRESULT Emitter::ReleaseVertexBuffer() {
  vertexBuffer = nullptr;
  return S_OK;
}

HRESULT Emitter::Render() { return S_OK; }

#endif
