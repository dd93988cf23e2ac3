// The mouse rule: a move report counts only at a new position; the sixth counted move ends the saver.
#include "core/mouse_rule.h"

PointerPosition lastMousePosition = {-1, -1};

PointerPosition DecodePointerPosition(std::uintptr_t lParam) {
  const auto low = static_cast<std::int16_t>(static_cast<std::uint16_t>(lParam & 0xFFFFu));
  const auto high = static_cast<std::int16_t>(static_cast<std::uint16_t>((lParam >> 16) & 0xFFFFu));
  return PointerPosition{low, high};
}

bool NoteMouseMove(PointerPosition* last, PointerPosition reported) {
  if (reported.x == last->x && reported.y == last->y) return false;
  *last = reported;
  return true;
}

bool MouseMovesEndSaver(std::uint32_t countedMoves) { return countedMoves > kToleratedMouseMoves; }
