// What the user's input does to a saver in a run mode: any key but the statistics key, a mouse button, the pointer
// moved past the mouse rule's tolerance end it (where the mode lets input end it), the statistics key shows or hides
// the two lines. The rules are input_rules.h's and mouse_rule.h's; every front end that shows the saver reads its
// input through this.
#pragma once

#include <cstdint>

#include "shell/command_line.h"
#include "shell/mouse_rule.h"

enum class SaverInputOutcome {
  None,         // nothing changes
  ToggleStats,  // show or hide the two statistics lines
  End,          // the exit request
};

class SaverInput {
 public:
  // `lastPosition` is the last reported pointer position the mouse rule compares with (the process-wide
  // lastMousePosition in the saver); it is borrowed.
  SaverInput(RunMode mode, PointerPosition* lastPosition) : mode(mode), lastPosition(lastPosition) {}

  // A key went down; statsKey: it is the key that toggles the statistics (F12).
  SaverInputOutcome KeyDown(bool statsKey) const;
  // A mouse button went down.
  SaverInputOutcome ButtonDown() const;
  // The pointer was reported at `position` (window coordinates): a new position counts as a move.
  SaverInputOutcome PointerAt(PointerPosition position);

  std::uint32_t countedMoves() const { return moveCount; }

 private:
  RunMode mode;
  PointerPosition* lastPosition;
  std::uint32_t moveCount = 0;
};
