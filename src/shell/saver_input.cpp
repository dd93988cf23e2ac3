// What the user's input does to a saver, by the input and mouse rules.
#include "shell/saver_input.h"

#include "shell/input_rules.h"

SaverInputOutcome SaverInput::KeyDown(bool statsKey) const {
  if (statsKey) return SaverInputOutcome::ToggleStats;
  return InputEndsSaver(mode) ? SaverInputOutcome::End : SaverInputOutcome::None;
}

SaverInputOutcome SaverInput::ButtonDown() const {
  return InputEndsSaver(mode) ? SaverInputOutcome::End : SaverInputOutcome::None;
}

SaverInputOutcome SaverInput::PointerAt(PointerPosition position) {
  if (!InputEndsSaver(mode) || !NoteMouseMove(lastPosition, position)) return SaverInputOutcome::None;
  ++moveCount;
  return MouseMovesEndSaver(moveCount) ? SaverInputOutcome::End : SaverInputOutcome::None;
}
