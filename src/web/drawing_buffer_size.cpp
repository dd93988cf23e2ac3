// The page's drawing buffer size: CSS size times density, capped in pixel count with the aspect kept.
#include "web/drawing_buffer_size.h"

#include <algorithm>
#include <cmath>

namespace {

double Positive(double value) { return std::isfinite(value) && value > 0.0 ? value : 1.0; }

}  // namespace

BufferSize CappedDrawingBufferSize(double cssWidth, double cssHeight, double devicePixelRatio,
                                   std::int64_t maxPixels) {
  const double ratio = Positive(devicePixelRatio);
  double width = std::max(1.0, std::round(Positive(cssWidth) * ratio));
  double height = std::max(1.0, std::round(Positive(cssHeight) * ratio));
  const double limit = static_cast<double>(std::max<std::int64_t>(1, maxPixels));
  if (width * height > limit) {
    const double scale = std::sqrt(limit / (width * height));
    width = std::max(1.0, std::floor(width * scale));
    height = std::max(1.0, std::floor(height * scale));
    // A side held at 1 can leave the product over the cap: the other side takes what is left.
    if (width * height > limit) (width > height ? width : height) = std::floor(limit / std::min(width, height));
  }
  // Beyond int's range no browser gives a canvas: held there (the browser then caps the buffer itself).
  const double largest = 2147483647.0;
  return {static_cast<int>(std::min(width, largest)), static_cast<int>(std::min(height, largest))};
}
