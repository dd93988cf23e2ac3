// The show as a Wayland client: a surface per output (the saver, the wallpaper) or a window of its own, each with a
// scene of its own, drawn in turn by the one renderer whenever the compositor asks that surface for a frame, with
// a rest of --delay between rounds that the connection's events and the stop signals cut short.
#include "wayland/wayland_show.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/device_codes.h"
#include "core/frame_step.h"
#include "core/saver_input.h"
#include "core/stats_lines.h"
#include "fireworks/tick_source.h"
#include "gl/gl_frame_hooks.h"
#include "gl/scene_renderer.h"
#include "linux/glyph_atlas.h"
#include "linux/png_file.h"
#include "posix/monotonic_clock.h"
#include "scene/scene_resources.h"
#include "scene/show_scene.h"
#include "wayland/egl_display.h"
#include "wayland/seat_input.h"
#include "wayland/show_keys.h"
#include "wayland/show_surface.h"
#include "wayland/wayland_connection.h"

namespace {

constexpr std::uint32_t kIdleWaitMicroseconds = 1000000;  // between looks while no surface is asked for a frame
// A frame callback that takes longer than this means the surface was not shown meanwhile: that time is not
// simulated (as the X11 loop does not simulate a hidden window's time).
constexpr double kHiddenSeconds = 0.25;

ShowRole RoleOf(const ShowOptions& options) {
  switch (options.target) {
    case ShowTarget::Saver:
      return ShowRole::Saver;
    case ShowTarget::Wallpaper:
      return ShowRole::Wallpaper;
    default:
      return ShowRole::Window;
  }
}

// One surface with the scene it shows and that scene's frame step (its clock, its statistics).
struct SurfaceShow {
  explicit SurfaceShow(std::uint32_t frames) : step(kMonotonicClock, frames) {}
  std::unique_ptr<ShowSurface> surface;
  std::unique_ptr<ShowScene> scene;
  FrameStep step;
  char frameLine[kFrameStatsLength] = "";  // the first statistics line, this surface's size
  bool screenshotSource = false;  // the surface whose last --frames frame is the screenshot
};

class WaylandShow : public OutputObserver, public SeatObserver {
 public:
  WaylandShow(const ShowOptions& options, WaylandConnection& connection, EglDisplay& egl)
      : options(options), connection(connection), egl(egl), role(RoleOf(options)),
        showStats(options.showStats) {}
  ~WaylandShow() override {
    renderer.reset();  // while the context is still current on a surface
    shows.clear();
  }

  bool Start(std::string* error);
  int Run();

  // OutputObserver: the saver and the wallpaper have a surface on every output.
  void OutputAdded(OutputRecord& output) override;
  void OutputChanged(OutputRecord& output) override;
  void OutputRemoved(OutputRecord& output) override;
  // SeatObserver.
  void KeyPressed(std::uint32_t keysym) override;
  void ButtonPressed() override;
  void PointerAt(wl_surface* surface, std::int32_t x, std::int32_t y) override;

 private:
  bool AddSurface(OutputRecord* output, std::string* error);
  bool DrawFrame(SurfaceShow& show, std::string* error);
  bool OwnsSurface(wl_surface* surface) const;
  void EndWith(int status) {
    if (!ended) exitStatus = status;
    ended = true;
  }

  const ShowOptions& options;
  WaylandConnection& connection;
  EglDisplay& egl;
  ShowRole role;
  std::vector<std::unique_ptr<SurfaceShow>> shows;
  GlyphAtlas glyphs;  // the statistics lines' (the Windows overlay font's face), outlives the renderer
  std::unique_ptr<SceneRenderer> renderer;
  std::unique_ptr<SeatInput> seat;
  std::uint32_t pointerMoves = 0;  // counted by the mouse rule against the process's lastMousePosition
  bool showStats;
  bool ended = false;
  int exitStatus = 0;
  bool screenshotWritten = false;
  std::string failure;  // a surface that could not be made while the show ran
  char rendererLine[kDeviceStatsLength] = "";
};

bool WaylandShow::Start(std::string* error) {
  if (role == ShowRole::Window) {
    if (!AddSurface(nullptr, error)) return false;
  } else {
    connection.SetOutputObserver(this);  // a surface for each output there now, and for each one that comes
    if (!failure.empty()) {
      *error = failure;
      return false;
    }
  }
  if (role != ShowRole::Wallpaper) seat = std::make_unique<SeatInput>(connection.BindSeat(), *this, role == ShowRole::Saver);
  return true;
}

bool WaylandShow::AddSurface(OutputRecord* output, std::string* error) {
  auto show = std::make_unique<SurfaceShow>(options.frames);
  show->surface = std::make_unique<ShowSurface>(connection, egl, role, output);
  if (!show->surface->Create(error)) return false;
  show->scene = std::make_unique<ShowScene>();
  if (FAILED(show->scene->Init())) {
    *error = "out of memory for the scene";
    return false;
  }
  if (options.seeded) show->scene->Reseed(options.seed);
  show->screenshotSource = shows.empty() && !options.screenshot.empty();
  show->step.Start();
  shows.push_back(std::move(show));
  return true;
}

void WaylandShow::OutputAdded(OutputRecord& output) {
  std::string error;
  if (!AddSurface(&output, &error) && failure.empty()) failure = error;
}

void WaylandShow::OutputChanged(OutputRecord& output) {
  for (auto& show : shows) {
    if (show->surface->coveredOutput() == &output) show->surface->UpdateScale();
  }
}

void WaylandShow::OutputRemoved(OutputRecord& output) {
  // Its surface goes with it; a window that was on it only loses it from its outputs.
  for (auto& show : shows) {
    if (show->surface->coveredOutput() == &output) {
      show->surface->ForgetOutput();
      show->surface->OnClosed();
    }
  }
}

bool WaylandShow::OwnsSurface(wl_surface* surface) const {
  return std::any_of(shows.begin(), shows.end(),
                     [surface](const std::unique_ptr<SurfaceShow>& show) { return show->surface->surface() == surface; });
}

void WaylandShow::KeyPressed(std::uint32_t keysym) {
  if (role == ShowRole::Window) {
    switch (WindowKeyActionFor(keysym)) {
      case WindowKeyAction::End:
        EndWith(0);
        break;
      case WindowKeyAction::ToggleFullScreen:
        if (!shows.empty()) shows.front()->surface->ToggleFullScreen();
        break;
      case WindowKeyAction::None:
        break;
    }
    return;
  }
  switch (SaverKeyDown(RunMode::FullScreen, IsStatsKey(keysym))) {
    case SaverInputOutcome::ToggleStats:
      showStats = !showStats;
      break;
    case SaverInputOutcome::End:
      EndWith(0);
      break;
    case SaverInputOutcome::None:
      break;
  }
}

void WaylandShow::ButtonPressed() {
  if (role == ShowRole::Saver && SaverButtonDown(RunMode::FullScreen) == SaverInputOutcome::End) EndWith(0);
}

void WaylandShow::PointerAt(wl_surface* surface, std::int32_t x, std::int32_t y) {
  if (role != ShowRole::Saver || !OwnsSurface(surface)) return;
  if (SaverPointerAt(RunMode::FullScreen, &lastMousePosition, &pointerMoves, PointerPosition{x, y}) ==
      SaverInputOutcome::End) {
    EndWith(0);
  }
}

bool WaylandShow::DrawFrame(SurfaceShow& show, std::string* error) {
  if (!show.surface->BeginFrame(error)) return false;
  if (renderer == nullptr) {
    // The first surface drawn makes the context current: the renderer is made then, and serves every surface. The
    // saver can show the statistics lines by F12, so it always has their glyphs.
    const bool withOverlay = options.showStats || role == ShowRole::Saver;
    if (withOverlay && !BuildGlyphAtlas(kOverlayFontFace, kOverlayFontPoints, true, &glyphs, error)) return false;
    renderer = std::make_unique<SceneRenderer>();
    if (!renderer->Create(withOverlay ? &glyphs : nullptr, error)) return false;
    std::snprintf(rendererLine, sizeof rendererLine, "%s", renderer->RendererName().c_str());
  }
  // The time the compositor did not ask for this surface's frames is not simulated.
  if (show.surface->lastCallbackWait() > kHiddenSeconds) show.step.SkipUnseenTime();
  const FrameTime frame = show.step.Next();
  SetTickMilliseconds(frame.tickMilliseconds);
  const SurfaceExtent buffer = show.surface->bufferExtent();
  renderer->SetViewport(buffer.width, buffer.height);
  GlFrameHooks hooks(*show.scene, *renderer);
  show.scene->Update(frame.elapsedSeconds, hooks);
  renderer->DrawMainView(*show.scene);
  // Counted every frame, so that the rate is right when F12 shows the lines; the line is written every frame, as
  // the surface's size may change between two measures of the rate.
  show.step.StatsDue();
  if (showStats) {
    const std::int32_t depthFormat = egl.depthBits() >= 24 ? kFormatD24X8 : kFormatD16;
    FormatFrameStatsLine(show.frameLine, sizeof show.frameLine, show.step.framesPerSecond(), renderer->width(),
                         renderer->height(), kFormatX8R8G8B8, true, depthFormat);
    renderer->DrawOverlay(show.frameLine, rendererLine);
  }
  show.step.FrameDrawn();
  if (show.screenshotSource && show.step.Done()) {
    std::vector<std::uint8_t> pixels;
    renderer->ReadBackBuffer(&pixels);
    if (!WritePngFile(options.screenshot, pixels.data(), renderer->width(), renderer->height(), error)) {
      *error = "cannot write the screenshot: " + *error;
      return false;
    }
    screenshotWritten = true;
  }
  if (!show.surface->EndFrame()) {
    *error = "EGL could not present the frame";
    return false;
  }
  return true;
}

int WaylandShow::Run() {
  const bool reproducible = options.frames > 0;
  std::string error;
  WaitOutcome outcome = WaitOutcome::Done;
  while (!ended && outcome == WaitOutcome::Done) {
    outcome = connection.Dispatch();
    if (outcome != WaitOutcome::Done) break;
    if (!failure.empty()) {
      std::fprintf(stderr, "lumiflare: %s\n", failure.c_str());
      return 1;
    }
    // The window's close ends the show; a saver's or wallpaper's surface closed goes (its output went).
    for (auto it = shows.begin(); it != shows.end();) {
      if (!(*it)->surface->closeRequested()) {
        ++it;
        continue;
      }
      if (role == ShowRole::Window) EndWith(0);
      it = shows.erase(it);
    }
    if (ended) break;
    bool drew = false;
    bool allDone = reproducible && !shows.empty();
    for (auto& show : shows) {
      if (show->step.Done()) continue;
      if (show->surface->ReadyToDraw()) {
        if (!DrawFrame(*show, &error)) {
          std::fprintf(stderr, "lumiflare: %s\n", error.c_str());
          return 1;
        }
        drew = true;
      }
      if (!show->step.Done()) allDone = false;
    }
    // --frames: done once every surface there has drawn its frames (the screenshot's among them).
    if (allDone) break;
    outcome = drew ? connection.Wait(options.delayMicroseconds, false) : connection.Wait(kIdleWaitMicroseconds, true);
  }
  if (outcome == WaitOutcome::Lost) {
    std::fprintf(stderr, "lumiflare: %s\n", connection.LostReason().c_str());
    return 1;
  }
  // A screenshot asked for and not written is no success, whatever ended the show first.
  if (!options.screenshot.empty() && !screenshotWritten) {
    std::fprintf(stderr, "lumiflare: the show ended before the last of its %u frames; no screenshot was written\n",
                 options.frames);
    return 1;
  }
  return exitStatus;
}

}  // namespace

int RunWaylandShow(const ShowOptions& options) {
  std::string error;
  WaylandConnection connection;
  if (!connection.Connect(&error)) {
    std::fprintf(stderr, "lumiflare: %s\n", error.c_str());
    return 1;
  }
  EglDisplay egl;
  if (!egl.Open(connection.display, &error)) {
    std::fprintf(stderr, "lumiflare: %s\n", error.c_str());
    return 1;
  }
  WaylandShow show(options, connection, egl);
  if (!show.Start(&error)) {
    std::fprintf(stderr, "lumiflare: %s\n", error.c_str());
    return 1;
  }
  return show.Run();
}
