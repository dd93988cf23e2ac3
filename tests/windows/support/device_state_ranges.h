// The documented values of the Direct3D 8 render states and texture stage states, for the recording fake's checks.
#pragma once

#include <windows.h>

#include <string>

namespace fake {

// "" when the state is a Direct3D 8 render state and the value lies in its documented range; else what is wrong
// ("unknown render state 200", "D3DRS_ZFUNC (23) = 9, documented 1..8").
std::string RenderStateProblem(DWORD state, DWORD value);
// The same for a texture stage state (the stage itself is checked by the device).
std::string StageStateProblem(DWORD type, DWORD value);

}  // namespace fake
