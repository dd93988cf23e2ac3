// What the user's input does to a saver, by the input and mouse rules.
#include "core/saver_input.h"

#include "core/input_rules.h"

// Turns key, button and pointer events into one outcome for the caller to carry out, and keeps no
// state itself: the last position and move count belong to the caller.
SaverInputOutcome SaverKeyDown(RunMode mode, bool statsKey) {
  if (statsKey) return SaverInputOutcome::ToggleStats;
  return InputEndsSaver(mode) ? SaverInputOutcome::End : SaverInputOutcome::None;
}

SaverInputOutcome SaverButtonDown(RunMode mode) {
  return InputEndsSaver(mode) ? SaverInputOutcome::End : SaverInputOutcome::None;
}

SaverInputOutcome SaverPointerAt(RunMode mode, PointerPosition* last, std::uint32_t* countedMoves,
                                 PointerPosition reported) {
  // The mode is tested first, so in Test mode neither the stored position nor the count changes.
  if (!InputEndsSaver(mode) || !NoteMouseMove(last, reported)) return SaverInputOutcome::None;
  ++*countedMoves;
  return MouseMovesEndSaver(*countedMoves) ? SaverInputOutcome::End : SaverInputOutcome::None;
}
