// Recording and deleting the state blocks through which the layer keeps a caller's states on any device (a pure
// device answers no Get call for state, but captures and applies blocks).
#pragma once

#include <windows.h>
#include <d3d8.h>

// Ends the recording that BeginStateBlock opened, whatever the calls in between gave (`recorded`, their first
// failure or S_OK). On success *block holds the new block; on failure no block is kept and the code is returned.
inline HRESULT FinishStateBlock(IDirect3DDevice8* device, HRESULT recorded, DWORD* block) {
  DWORD made = 0;
  const HRESULT ended = device->EndStateBlock(&made);
  const HRESULT result = FAILED(recorded) ? recorded : ended;
  if (FAILED(result)) {
    if (SUCCEEDED(ended) && made != 0) device->DeleteStateBlock(made);
    return result;
  }
  *block = made;
  return S_OK;
}

// Deletes a block held in a member and clears it; 0 is skipped.
inline void DeleteStateBlockOf(IDirect3DDevice8* device, DWORD& block) {
  if (block == 0) return;
  device->DeleteStateBlock(block);
  block = 0;
}
