// The framed error box of one saver window: its placement and its bouncing motion, in client pixels.
#pragma once

// An integer rectangle in client coordinates (left and top inclusive, right and bottom exclusive).
struct BoxRect {
  int left;
  int top;
  int right;
  int bottom;
};

// The box of one monitor: top-left corner, size (width 0 = not placed yet) and velocity in pixels per second.
struct ErrorBox {
  float x;
  float y;
  float width;
  float height;
  float velocityX;
  float velocityY;
};

constexpr float kErrorBoxWidth = 300.0f;
constexpr float kErrorBoxHeight = 150.0f;

// Places the box in the area: in the preview the box is the whole area and stands still; otherwise a 300 x 150
// box is centred, moving at a tenth of the area's width and a twentieth of its height per second.
void PlaceErrorBox(ErrorBox* box, const BoxRect& area, bool preview);

// The box's rectangle, each edge truncated toward zero.
BoxRect ErrorBoxRect(const ErrorBox& box);

// Moves the box by dt seconds, reversing a velocity whose step would cross the area's edge (the box then moves back
// in the same step). Stores the rectangles before and after; returns true when the left or top edge moved by a
// whole pixel, which is when the window needs repainting.
bool MoveErrorBox(ErrorBox* box, const BoxRect& area, float dt, BoxRect* before, BoxRect* after);
