// The mouse rule: a move report counts only at a new position; the sixth counted move ends the saver.
#pragma once

#include <cstdint>

struct PointerPosition {
  std::int32_t x;
  std::int32_t y;
};

// Counted moves the saver tolerates; one more ends it.
constexpr std::uint32_t kToleratedMouseMoves = 5;

// The last reported pointer position of the process, (-1, -1) at process start and never reset: a still mouse
// that is reported again does not count, and the very first report counts unless it is at (-1, -1).
extern PointerPosition lastMousePosition;

// The position packed in a mouse message's lParam: x in the low 16 bits, y in the high 16 bits, each signed (a
// pointer left of or above the window's origin reports negative values).
PointerPosition DecodePointerPosition(std::uintptr_t lParam);

// Stores `reported` in *last and returns true when it differs from *last; returns false (and changes nothing)
// for a repeated position.
bool NoteMouseMove(PointerPosition* last, PointerPosition reported);

// True when this many counted moves end the saver.
bool MouseMovesEndSaver(std::uint32_t countedMoves);
