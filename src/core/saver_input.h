// What the user's input does to a saver in a run mode: any key but the statistics key, a mouse button, the pointer
// moved past the mouse rule's tolerance end it (where the mode lets input end it), the statistics key shows or hides
// the two lines. The rules are input_rules.h's and mouse_rule.h's; every front end that shows the saver (the
// Windows window procedure, the Wayland client) reads its input through these.
#pragma once

#include <cstdint>

#include "core/mouse_rule.h"
#include "core/run_mode.h"

enum class SaverInputOutcome {
  None,         // nothing changes
  ToggleStats,  // show or hide the two statistics lines
  End,          // the exit request
};

// A key went down; statsKey: it is the key that toggles the statistics (F12), in every mode.
SaverInputOutcome SaverKeyDown(RunMode mode, bool statsKey);

// A mouse button went down.
SaverInputOutcome SaverButtonDown(RunMode mode);

// The pointer was reported at `reported` (window coordinates). A new position (against *last, which it then holds)
// counts one more move in *countedMoves; the move past the tolerated ones ends the saver.
SaverInputOutcome SaverPointerAt(RunMode mode, PointerPosition* last, std::uint32_t* countedMoves,
                                 PointerPosition reported);
