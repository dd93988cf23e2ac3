// The web page's front end: the parameters of its address, the WebGL 2 context through Emscripten's HTML5 API, one
// frame of the shared scene per animation frame with the frame timer's rules, the canvas's drawing buffer following
// its CSS size times devicePixelRatio (capped), no frames while the tab is hidden or the show paused, and the
// context's loss and return (the web's device reset). The page shell (src/web/index.html, page_manners.js) shows the
// messages, the statistics lines and the keys' panel, and pauses and resumes the show.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/device_codes.h"
#include "core/frame_step.h"
#include "core/stats_lines.h"
#include "fireworks/tick_source.h"
#include "gl/gl_api.h"
#include "gl/gl_frame_hooks.h"
#include "gl/scene_renderer.h"
#include "scene/show_scene.h"
#include "web/drawing_buffer_size.h"
#include "web/page_options.h"

namespace {

constexpr char kCanvas[] = "#canvas";

// The frame timer's clock: performance.now() in microseconds (it has at best microsecond resolution), and its
// milliseconds for the wave pattern's tick count.
bool QueryFrequency(std::int64_t* ticksPerSecond) {
  *ticksPerSecond = 1000000;
  return true;
}
std::int64_t Microseconds() { return static_cast<std::int64_t>(emscripten_get_now() * 1000.0); }
std::uint32_t Milliseconds() { return static_cast<std::uint32_t>(static_cast<std::int64_t>(emscripten_get_now())); }
const TimerClock kPageClock = {QueryFrequency, Microseconds, Milliseconds};

// The page shell's functions (index.html): a message in place of the show, and the statistics lines' text.
void ShowMessage(const char* title, const std::string& text) {
  EM_ASM({ lumiflarePage.showMessage(UTF8ToString($0), UTF8ToString($1)); }, title, text.c_str());
}
void ShowStatsLines(const char* frameLine, const char* rendererLine) {
  EM_ASM({ lumiflarePage.setStats(UTF8ToString($0), UTF8ToString($1)); }, frameLine, rendererLine);
}
void FramesDone(std::uint32_t frames) {
  EM_ASM({ document.title = 'Lumiflare: ' + $0 + ' frames drawn'; }, frames);
}

// The renderer's name: the unmasked one where the browser tells it (GL_RENDERER says only "WebKit WebGL").
std::string RendererName(const SceneRenderer& renderer) {
  char* name = reinterpret_cast<char*>(EM_ASM_INT({
    var info = GLctx.getExtension('WEBGL_debug_renderer_info');
    var name = info ? GLctx.getParameter(info.UNMASKED_RENDERER_WEBGL) : null;
    return name ? allocateUTF8(name) : 0;
  }));
  if (name == nullptr) return renderer.RendererName();
  std::string result = name;
  std::free(name);
  return result;
}

struct Page {
  PageOptions options;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  ShowScene scene;
  std::unique_ptr<SceneRenderer> renderer;
  std::unique_ptr<GlFrameHooks> hooks;
  std::unique_ptr<FrameStep> step;  // made once the options are read
  std::string rendererLine;  // whole: the page's HTML has no length limit
  bool contextLost = false;
  bool hidden = false;
  bool stopped = false;
  bool paused = false;  // Space, or reduced motion at the start: the frame stands, no time is simulated
  bool redraw = false;  // a paused frame to draw again (the context came back)
};

Page* page = nullptr;

// The drawing buffer: the canvas's CSS size times devicePixelRatio, capped (drawing_buffer_size.h); the CSS size
// stretches it over the window. The browser may give a smaller buffer than the canvas's size (it caps each side and
// the total: 8192 a side in Chromium's software WebGL), so the picture is drawn at the size it gave. True when that
// size changed.
bool FollowCanvasSize() {
  double cssWidth = 0.0, cssHeight = 0.0;
  emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
  const BufferSize asked = CappedDrawingBufferSize(cssWidth, cssHeight, emscripten_get_device_pixel_ratio());
  int current[2] = {0, 0};
  emscripten_get_canvas_element_size(kCanvas, &current[0], &current[1]);
  if (current[0] != asked.width || current[1] != asked.height) {
    emscripten_set_canvas_element_size(kCanvas, asked.width, asked.height);
  }
  int given[2] = {asked.width, asked.height};
  emscripten_webgl_get_drawing_buffer_size(page->context, &given[0], &given[1]);
  const unsigned width = static_cast<unsigned>(std::max(1, given[0]));
  const unsigned height = static_cast<unsigned>(std::max(1, given[1]));
  if (width == page->renderer->width() && height == page->renderer->height()) return false;
  page->renderer->SetViewport(width, height);
  return true;
}

// Programs, textures, buffers and the cube on the current context: at the start, and again when it comes back.
bool CreateRenderer(std::string* error) {
  page->renderer = std::make_unique<SceneRenderer>();
  // The statistics lines are HTML: no glyphs, no text program.
  if (!page->renderer->Create(nullptr, error)) return false;
  if (page->hooks == nullptr) {
    page->hooks = std::make_unique<GlFrameHooks>(page->scene, *page->renderer);
  } else {
    page->hooks->SetRenderer(*page->renderer);
  }
  page->rendererLine = RendererName(*page->renderer);
  return true;
}

void UpdateStatsLines() {
  if (!page->step->StatsDue()) return;
  char frameLine[kFrameStatsLength] = "";
  // The default framebuffer the page asks for: 32-bit colour with a 24-bit depth buffer.
  FormatFrameStatsLine(frameLine, sizeof frameLine, page->step->framesPerSecond(), page->renderer->width(),
                       page->renderer->height(), kFormatX8R8G8B8, true, kFormatD24X8);
  ShowStatsLines(frameLine, page->rendererLine.c_str());
}

EM_BOOL OnAnimationFrame(double, void*) {
  if (page->stopped) return EM_FALSE;
  FrameStep& step = *page->step;
  if (step.Done()) {
    // The last frame was drawn in the previous animation frame and the browser has shown it since.
    FramesDone(step.framesDrawn());
    page->stopped = true;
    return EM_FALSE;
  }
  // No animation frames come while the tab is hidden; a lost context draws nothing until it comes back.
  if (page->hidden || page->contextLost) return EM_TRUE;
  // Paused on a drawn frame, the frame stands; it is drawn again only at a new size or on a context given back.
  if (page->paused && step.framesDrawn() > 0) {
    if (FollowCanvasSize() || page->redraw) page->renderer->DrawMainView(page->scene);
    page->redraw = false;
    return EM_TRUE;
  }
  const FrameTime frame = step.Next();
  SetTickMilliseconds(frame.tickMilliseconds);
  FollowCanvasSize();
  page->scene.Update(frame.elapsedSeconds, *page->hooks);
  page->renderer->DrawMainView(page->scene);
  UpdateStatsLines();
  step.FrameDrawn();
  return EM_TRUE;
}

// Coming back, the time the tab was hidden is not simulated: the show goes on where it was, with no jump.
EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  page->hidden = event->hidden != 0;
  if (!page->hidden) page->step->SkipUnseenTime();
  return EM_FALSE;
}

// True: the event's default is prevented, which tells the browser that the page will take the context back.
EM_BOOL OnContextLost(int, const void*, void*) {
  page->contextLost = true;
  // Its objects went with the context: deleted now, while every call is ignored, and not on the context that comes
  // back, which would refuse them as another context's (INVALID_OPERATION).
  page->renderer.reset();
  return EM_TRUE;
}

EM_BOOL OnContextRestored(int, const void*, void*) {
  // The renderer is made anew, the scene goes on where it was. The errors the lost context reported are dropped
  // first: the set-up checks for its own.
  emscripten_webgl_make_context_current(page->context);
  for (int pending = 0; pending < 16 && glGetError() != GL_NO_ERROR; ++pending) {
  }
  std::string error;
  if (!CreateRenderer(&error)) {
    ShowMessage("Lumiflare cannot draw again after losing its WebGL 2 context", error);
    page->stopped = true;
    return EM_TRUE;
  }
  page->step->SkipUnseenTime();  // nor is the time without a context
  page->contextLost = false;
  page->redraw = true;
  return EM_TRUE;
}

}  // namespace

// The frames drawn since the page started: the page shell exposes it (lumiflarePage.framesDrawn()).
extern "C" EMSCRIPTEN_KEEPALIVE unsigned lumiflare_frames_drawn() {
  return page != nullptr && page->step != nullptr ? page->step->framesDrawn() : 0;
}

// Pauses (1) or resumes (0) the show (the page shell's Space). The paused time is not simulated: the show goes on
// where it stood.
extern "C" EMSCRIPTEN_KEEPALIVE void lumiflare_set_paused(int paused) {
  if (page == nullptr || page->step == nullptr) return;
  if (!paused && page->paused) page->step->SkipUnseenTime();
  page->paused = paused != 0;
}

int main(int argc, char** argv) {
  page = new Page();  // lives as long as the page
  std::string error;
  if (!ParsePageOptions(argc > 1 ? argv[1] : "", &page->options, &error)) {
    ShowMessage("Lumiflare does not understand this address",
                error + ".\n\nThe parameters it takes:\n" + PageParameterHelp());
    return 0;
  }
  for (const std::string& name : page->options.ignored) {
    EM_ASM({ console.warn('Lumiflare: the parameter "' + UTF8ToString($0) + '" is not one of its own; ignored'); },
           name.c_str());
  }
  page->step = std::make_unique<FrameStep>(kPageClock, page->options.frames);
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;  // an opaque frame, as the window's
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;  // the Windows and Linux frames are not multisampled
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  page->context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (page->context <= 0) {
    ShowMessage("Lumiflare needs WebGL 2",
                "This browser gives the page no WebGL 2 context: WebGL is switched off, or not offered for this "
                "graphics device. A current browser with WebGL (or hardware acceleration) switched on shows the "
                "show.");
    return 0;
  }
  emscripten_webgl_make_context_current(page->context);
  if (FAILED(page->scene.Init())) {
    ShowMessage("Lumiflare cannot start", "out of memory for the scene");
    return 0;
  }
  if (page->options.seeded) page->scene.Reseed(page->options.seed);
  if (!CreateRenderer(&error)) {
    ShowMessage("Lumiflare cannot draw with this browser's WebGL 2", error);
    return 0;
  }
  // A run of N frames is a picture to take: the first visit's hint stays out of it.
  EM_ASM({ lumiflarePage.started($0, UTF8ToString($1), $2); }, page->options.showStats ? 1 : 0, PageParameterHelp(),
         page->options.frames > 0 ? 1 : 0);

  page->step->Start();
  EmscriptenVisibilityChangeEvent visibility{};
  if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS) page->hidden = visibility.hidden;
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibilityChange);
  emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, OnContextLost);
  emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, OnContextRestored);
  emscripten_request_animation_frame_loop(OnAnimationFrame, nullptr);
  return 0;
}
