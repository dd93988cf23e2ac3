// The size of the page's drawing buffer: the canvas's CSS size times the pixel density, capped at a pixel count
// the show can afford, the aspect kept (the canvas's CSS size stretches the capped buffer over the window).
// Portable: the page's front end hands it the CSS size and devicePixelRatio; the native suite "web" tests it.
#pragma once

#include <cstdint>

// About a 4K screen's pixels (3840 x 2160): the show looks no better with more, and costs in proportion to them.
constexpr std::int64_t kMaxDrawingBufferPixels = 3840LL * 2160;

struct BufferSize {
  int width;
  int height;
};

// Width and height in device pixels, each at least 1. Above maxPixels both sides are scaled by one factor so that
// their product is at most maxPixels. A zero, negative or non-finite size or density counts as 1 x 1 at density 1.
BufferSize CappedDrawingBufferSize(double cssWidth, double cssHeight, double devicePixelRatio,
                                   std::int64_t maxPixels = kMaxDrawingBufferPixels);
