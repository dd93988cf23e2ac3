// The show's loop: one frame of the shared scene per pass, a rest of --delay between frames that the window's
// events and the stop signals cut short, no work while the window cannot be seen, and a clean end on SIGTERM,
// SIGINT, SIGHUP or the window's end.
#include "x11/show_loop.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/device_codes.h"
#include "core/frame_step.h"
#include "core/stats_lines.h"
#include "fireworks/tick_source.h"
#include "gl/gl_frame_hooks.h"
#include "gl/scene_renderer.h"
#include "posix/monotonic_clock.h"
#include "scene/scene_resources.h"
#include "scene/show_scene.h"
#include "linux/glyph_atlas.h"
#include "linux/png_file.h"
#include "x11/show_window.h"
#include "linux/stop_signals.h"

namespace {

constexpr std::uint32_t kHiddenWaitMicroseconds = 100000;  // between looks while the window cannot be seen
constexpr std::uint32_t kMapWaitMicroseconds = 2000000;    // --frames: at most this long for our window to show

}  // namespace

int RunShow(const ShowOptions& options) {
  std::string error;
  ShowWindow window;
  if (!window.Open(options, &error)) {
    std::fprintf(stderr, "lumiflare: %s\n", error.c_str());
    return 1;
  }
  // The statistics lines' glyphs: the Windows overlay font's face ("Arial" is Liberation Sans here).
  GlyphAtlas glyphs;
  if (options.showStats && !BuildGlyphAtlas(kOverlayFontFace, kOverlayFontPoints, true, &glyphs, &error)) {
    std::fprintf(stderr, "lumiflare: %s\n", error.c_str());
    return 1;
  }
  SceneRenderer renderer;
  if (!renderer.Create(options.showStats ? &glyphs : nullptr, &error)) {
    std::fprintf(stderr, "lumiflare: %s\n", error.c_str());
    return 1;
  }
  ShowScene scene;
  if (FAILED(scene.Init())) {
    std::fprintf(stderr, "lumiflare: out of memory for the scene\n");
    return 1;
  }
  if (options.seeded) scene.Reseed(options.seed);
  GlFrameHooks hooks(scene, renderer);

  FrameStep step(kMonotonicClock, options.frames);
  if (step.reproducible() && !window.Viewable()) window.Wait(kMapWaitMicroseconds, true);

  step.Start();
  char frameLine[kFrameStatsLength] = "";
  char rendererLine[kDeviceStatsLength] = "";
  std::snprintf(rendererLine, sizeof rendererLine, "%s", renderer.RendererName().c_str());
  const std::int32_t depthFormat = window.depthBits() >= 24 ? kFormatD24X8 : kFormatD16;

  while (!StopRequested()) {
    if (!window.HandleEvents()) break;
    // Hidden: wait for the window to show again instead of drawing (unless a fixed number of frames is asked for).
    if (!step.DrawsWhile(window.Viewable())) {
      if (!window.Wait(kHiddenWaitMicroseconds, true)) break;
      step.SkipUnseenTime();
      continue;
    }
    const FrameTime frame = step.Next();
    SetTickMilliseconds(frame.tickMilliseconds);

    renderer.SetViewport(window.width(), window.height());
    scene.Update(frame.elapsedSeconds, hooks);
    renderer.DrawMainView(scene);
    if (options.showStats) {
      if (step.StatsDue()) {
        FormatFrameStatsLine(frameLine, sizeof frameLine, step.framesPerSecond(), renderer.width(), renderer.height(),
                             kFormatX8R8G8B8, true, depthFormat);
      }
      renderer.DrawOverlay(frameLine, rendererLine);
    }
    step.FrameDrawn();
    const bool last = step.Done();
    if (last && !options.screenshot.empty()) {
      std::vector<std::uint8_t> pixels;
      renderer.ReadBackBuffer(&pixels);
      if (!WritePngFile(options.screenshot, pixels.data(), renderer.width(), renderer.height(), &error)) {
        std::fprintf(stderr, "lumiflare: cannot write the screenshot: %s\n", error.c_str());
        return 1;
      }
    }
    window.SwapBuffers();
    if (last) break;
    if (!window.Wait(options.delayMicroseconds, false)) break;
  }
  // A screenshot asked for and not written is no success, whatever ended the show first.
  if (!options.screenshot.empty() && !step.Done()) {
    std::fprintf(stderr, "lumiflare: the show ended after %u of %u frames; no screenshot was written\n",
                 step.framesDrawn(), options.frames);
    return 1;
  }
  return 0;
}
