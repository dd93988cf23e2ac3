// Placement and motion of the error box.
#include "device/error_box.h"

// Places the error box and moves it between the area's edges. The caller keeps the box between
// steps, places it once, then passes it to each move. Preview velocities are zero, so that box
// would not move.
void PlaceErrorBox(ErrorBox* box, const BoxRect& area, bool preview) {
  if (preview) {
    *box = ErrorBox{0.0f, 0.0f, static_cast<float>(area.right - area.left), static_cast<float>(area.bottom - area.top),
                    0.0f, 0.0f};
    return;
  }
  box->width = kErrorBoxWidth;
  box->height = kErrorBoxHeight;
  // The sum of the edges minus the size, halved, centres the box: edges 0 and 1024 give x = 362.
  box->x = static_cast<float>((area.left + area.right) - 300) * 0.5f;
  box->y = static_cast<float>((area.top + area.bottom) - 150) * 0.5f;
  box->velocityX = static_cast<float>(area.right - area.left) * 0.1f;
  box->velocityY = static_cast<float>(area.bottom - area.top) * 0.05f;
}

BoxRect ErrorBoxRect(const ErrorBox& box) {
  return BoxRect{static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.x + box.width),
                 static_cast<int>(box.y + box.height)};
}

// Reverses the velocity along one axis when this step would carry the box past the near or the far edge.
static void Bounce(float position, float size, float* velocity, float dt, int nearEdge, int farEdge) {
  const float step = dt * *velocity;
  // The sign tests keep a box already outside from being turned back outward. With x 700, width
  // 300, velocity 102.4 and dt 0.25, the step of 25.6 passes 1024, so x becomes 674.4.
  if ((position + size + step > static_cast<float>(farEdge) && *velocity > 0.0f) ||
      (position + step < static_cast<float>(nearEdge) && *velocity < 0.0f)) {
    *velocity = -*velocity;
  }
}

bool MoveErrorBox(ErrorBox* box, const BoxRect& area, float dt, BoxRect* before, BoxRect* after) {
  *before = ErrorBoxRect(*box);
  Bounce(box->x, box->width, &box->velocityX, dt, area.left, area.right);
  Bounce(box->y, box->height, &box->velocityY, dt, area.top, area.bottom);
  box->x += dt * box->velocityX;
  box->y += dt * box->velocityY;
  *after = ErrorBoxRect(*box);
  return before->left != after->left || before->top != after->top;
}
