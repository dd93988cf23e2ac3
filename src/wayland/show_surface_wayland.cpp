// One surface of the show and its role, following the protocols' order: the role set up, an empty commit, a
// configure acknowledged before the first buffer and before every new size.
#include "wayland/show_surface.h"

#include <wayland-client.h>
#include <wayland-egl.h>

#include <algorithm>
#include <ctime>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wayland/egl_display.h"
#include "wayland/wayland_connection.h"
#include "wayland/layer_shell_protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// Draws one show surface from creation to teardown. Create builds the wl_surface and its role, and
// the protocol listeners then feed sizes, scales and closes into member state without drawing
// anything themselves. A configure is acknowledged and stored as the logical size, which makes
// ReadyToDraw true. The caller then pairs BeginFrame, which sizes the EGL window, with EndFrame,
// which asks for a frame callback and swaps. That pending callback holds back further drawing
// until it fires or a new configure discards it.
constexpr char kTitle[] = "Lumiflare";
constexpr char kAppId[] = "lumiflare";
constexpr char kLayerNamespace[] = "lumiflare";

// Each listener below is registered with the ShowSurface itself as its data, so the object must
// stay at one address while its protocol objects live.
ShowSurface* Of(void* data) { return static_cast<ShowSurface*>(data); }

// Monotonic time, so a change of the wall clock cannot distort the measured callback wait.
double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

const xdg_surface_listener kXdgSurfaceListener = {
    [](void* data, xdg_surface*, std::uint32_t serial) { Of(data)->OnSurfaceConfigure(serial); }};

const xdg_toplevel_listener kToplevelListener = {
    [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array* states) {
      bool fullScreen = false;
      const auto* state = static_cast<const std::uint32_t*>(states->data);
      // A wl_array gives its size in bytes, so it is divided by the element size: 8 bytes hold two
      // 32-bit states. An empty array leaves the flag false, meaning a window out of full screen.
      for (std::size_t i = 0; i < states->size / sizeof *state; ++i) {
        if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) fullScreen = true;
      }
      Of(data)->OnToplevelConfigure(width, height, fullScreen);
    },
    [](void* data, xdg_toplevel*) { Of(data)->OnClosed(); },
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},  // configure_bounds: the size is the compositor's
    [](void*, xdg_toplevel*, wl_array*) {},                   // wm_capabilities
};

const zwlr_layer_surface_v1_listener kLayerListener = {
    [](void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
      Of(data)->OnLayerConfigure(serial, width, height);
    },
    [](void* data, zwlr_layer_surface_v1*) { Of(data)->OnClosed(); },
};

const wl_surface_listener kSurfaceListener = {
    [](void* data, wl_surface*, wl_output* output) { Of(data)->OnEnter(output); },
    [](void* data, wl_surface*, wl_output* output) { Of(data)->OnLeave(output); },
};

const wl_callback_listener kFrameListener = {
    [](void* data, wl_callback*, std::uint32_t) { Of(data)->OnFrameDone(); }};

const wp_fractional_scale_v1_listener kFractionalListener = {
    [](void* data, wp_fractional_scale_v1*, std::uint32_t scale120) { Of(data)->OnPreferredScale(scale120); }};

}  // namespace

ShowSurface::ShowSurface(WaylandConnection& connection, EglDisplay& egl, ShowRole role, OutputRecord* output)
    : connection(&connection), egl(&egl), role(role), output(output) {}

ShowSurface::~ShowSurface() {
  // Teardown runs from the dependents to what they depend on: the EGL surface before its
  // wl_egl_window, and that before the wl_surface. xdg-shell also requires the toplevel to go
  // before its xdg_surface, and the xdg_surface before the wl_surface. The null checks cover a
  // surface whose Create failed part way or that never drew.
  egl->DestroySurface(eglSurface);
  if (eglWindow != nullptr) wl_egl_window_destroy(eglWindow);
  if (frameCallback != nullptr) wl_callback_destroy(frameCallback);
  if (fractional != nullptr) wp_fractional_scale_v1_destroy(fractional);
  if (viewport != nullptr) wp_viewport_destroy(viewport);
  if (layerSurface != nullptr) zwlr_layer_surface_v1_destroy(layerSurface);
  if (toplevel != nullptr) xdg_toplevel_destroy(toplevel);
  if (xdgSurface != nullptr) xdg_surface_destroy(xdgSurface);
  if (wlSurface != nullptr) wl_surface_destroy(wlSurface);
}

bool ShowSurface::Create(std::string* error) {
  wlSurface = wl_compositor_create_surface(connection->compositor);
  wl_surface_add_listener(wlSurface, &kSurfaceListener, this);
  // Both globals are needed: a fractionally scaled buffer fits the logical size only through a
  // viewport. With either one missing, fractional120 stays 0 and the whole buffer scale is used.
  if (connection->fractionalScale != nullptr && connection->viewporter != nullptr) {
    viewport = wp_viewporter_get_viewport(connection->viewporter, wlSurface);
    fractional = wp_fractional_scale_manager_v1_get_fractional_scale(connection->fractionalScale, wlSurface);
    wp_fractional_scale_v1_add_listener(fractional, &kFractionalListener, this);
  }
  // Starts from the known output's scale, so the first buffer already has the right density. A
  // window without an output starts at 1 until OnEnter tells where it is.
  if (output != nullptr) scale.bufferScale = output->scale;
  // On failure the objects made so far stay in the members, and the destructor releases them.
  if (!CreateRole(error)) return false;
  wl_surface_commit(wlSurface);
  return true;
}

bool ShowSurface::CreateRole(std::string* error) {
  // A saver without a layer shell falls through to the xdg-shell path below; a wallpaper is
  // refused there.
  if (role != ShowRole::Window && connection->layerShell != nullptr) {
    const bool saver = role == ShowRole::Saver;
    layerSurface = zwlr_layer_shell_v1_get_layer_surface(
        connection->layerShell, wlSurface, output != nullptr ? output->output : nullptr,
        saver ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, kLayerNamespace);
    zwlr_layer_surface_v1_add_listener(layerSurface, &kLayerListener, this);
    zwlr_layer_surface_v1_set_anchor(layerSurface,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(layerSurface, 0, 0);  // anchored on all four edges: the whole output
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface, -1);  // over panels' zones too, moving nothing
    // 1 is "exclusive" from version 4 on, and "take the keyboard" (true) before it.
    zwlr_layer_surface_v1_set_keyboard_interactivity(layerSurface, saver ? 1 : 0);
    if (!saver) {
      // The wallpaper takes no input at all: an empty input region lets the pointer through to what is below.
      wl_region* none = wl_compositor_create_region(connection->compositor);
      // The region is pending state that Create's commit applies. The request copies it, so the
      // region object can be destroyed right after.
      wl_surface_set_input_region(wlSurface, none);
      wl_region_destroy(none);
    }
    return true;
  }
  if (role == ShowRole::Wallpaper) {
    *error = "the Wayland compositor offers no layer shell (zwlr_layer_shell_v1): there is no background to draw on";
    return false;
  }
  xdgSurface = xdg_wm_base_get_xdg_surface(connection->wmBase, wlSurface);
  xdg_surface_add_listener(xdgSurface, &kXdgSurfaceListener, this);
  toplevel = xdg_surface_get_toplevel(xdgSurface);
  xdg_toplevel_add_listener(toplevel, &kToplevelListener, this);
  xdg_toplevel_set_title(toplevel, kTitle);
  xdg_toplevel_set_app_id(toplevel, kAppId);
  // Without a layer shell the saver is a full-screen window on its output.
  if (role == ShowRole::Saver) xdg_toplevel_set_fullscreen(toplevel, output != nullptr ? output->output : nullptr);
  return true;
}

// Only stores the values: xdg-shell sends this event before the xdg_surface configure that
// completes the set. For example, a first 0 x 0 gives 600 x 400; full screen at 1920 x 1080 leaves
// `windowed` alone, so a later 0 x 0 out of full screen gives 600 x 400 again.
void ShowSurface::OnToplevelConfigure(std::int32_t width, std::int32_t height, bool isFullScreen) {
  // A 0 side is the client's choice: the window's own size out of full screen, its default at first.
  pending = ConfiguredExtent(width, height, isFullScreen ? logical : windowed, kDefaultWindowExtent);
  pendingFullScreen = isFullScreen;
}

void ShowSurface::OnSurfaceConfigure(std::uint32_t serial) {
  xdg_surface_ack_configure(xdgSurface, serial);
  fullScreen = pendingFullScreen;
  // Recorded only out of full screen; otherwise the full-screen size would replace the one to
  // return to.
  if (!fullScreen) windowed = pending;
  logical = pending;
  ApplyConfigure();
}

// A layer surface gets its size and serial in one event, so nothing has to wait in `pending`.
void ShowSurface::OnLayerConfigure(std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(layerSurface, serial);
  logical = ConfiguredExtent(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), logical,
                             kDefaultWindowExtent);
  ApplyConfigure();
}

void ShowSurface::ApplyConfigure() {
  configured = true;
  // A configure after a frame callback was asked for is drawn at once at the new size: the callback may not come
  // before the compositor sees a buffer of that size.
  if (frameCallback != nullptr) {
    wl_callback_destroy(frameCallback);
    frameCallback = nullptr;
  }
}

// A wl_callback fires once. Destroying it and clearing the pointer is what lets ReadyToDraw answer
// true again.
void ShowSurface::OnFrameDone() {
  wl_callback_destroy(frameCallback);
  frameCallback = nullptr;
  callbackWait = MonotonicSeconds() - callbackRequested;
}

void ShowSurface::OnEnter(wl_output* output) {
  // An output is listed once, however often its enter arrives.
  if (std::find(entered.begin(), entered.end(), output) == entered.end()) entered.push_back(output);
  UpdateScale();
}

void ShowSurface::OnLeave(wl_output* output) {
  entered.erase(std::remove(entered.begin(), entered.end(), output), entered.end());
  UpdateScale();
}

// Only updates the stored scale. The next BeginFrame sees the changed buffer size and resizes, and
// EndFrame tells the compositor.
void ShowSurface::UpdateScale() {
  if (output != nullptr) {
    scale.bufferScale = output->scale;  // a layer surface covers its one output
    return;
  }
  std::vector<std::int32_t> scales;
  for (wl_output* on : entered) {
    // Outputs the connection no longer knows are skipped. With scales 1 and 2 found, the result is
    // 2; with none found, it is 1.
    if (const OutputRecord* record = connection->FindOutput(on)) scales.push_back(record->scale);
  }
  scale.bufferScale = LargestOutputScale(scales.data(), static_cast<std::uint32_t>(scales.size()));
}

// In 120ths: 180 means 1.5. Any value but 0 takes precedence over bufferScale when the buffer is
// sized.
void ShowSurface::OnPreferredScale(std::uint32_t scale120) { scale.fractional120 = scale120; }

void ShowSurface::ToggleFullScreen() {
  // Layer surfaces have no toplevel and cannot leave their output's full size.
  if (toplevel == nullptr) return;
  // `fullScreen` is not flipped here: the request only asks, and the answering configure sets the
  // state.
  if (fullScreen) {
    xdg_toplevel_unset_fullscreen(toplevel);
  } else {
    xdg_toplevel_set_fullscreen(toplevel, nullptr);
  }
}

bool ShowSurface::BeginFrame(std::string* error) {
  // Call only after a configure: before it the logical size is 0 x 0, which BufferExtent turns
  // into 1 x 1.
  const SurfaceExtent buffer = bufferExtent();
  // The EGL window is made at the first frame, when the configured size is known, and is kept and
  // resized from then on.
  if (eglWindow == nullptr) {
    eglWindow = wl_egl_window_create(wlSurface, static_cast<int>(buffer.width), static_cast<int>(buffer.height));
    if (eglWindow == nullptr) {
      *error = "wl_egl_window_create failed";
      return false;
    }
    eglSurface = egl->CreateSurface(eglWindow, error);
    if (eglSurface == nullptr) return false;
  } else if (buffer.width != drawnBuffer.width || buffer.height != drawnBuffer.height) {
    wl_egl_window_resize(eglWindow, static_cast<int>(buffer.width), static_cast<int>(buffer.height), 0, 0);
  }
  drawnBuffer = buffer;
  return egl->MakeCurrent(eglSurface, error);
}

bool ShowSurface::EndFrame() {
  // The scale goes with the buffer of that size, in the same commit (the swap's).
  if (viewport != nullptr && scale.fractional120 != 0) {
    // The viewport destination already maps the buffer to the logical size, so a whole scale left
    // from earlier frames must go back to 1. At 180, a 600 x 400 surface has a 900 x 600 buffer
    // shown at 600 x 400.
    if (appliedBufferScale != 1) wl_surface_set_buffer_scale(wlSurface, 1);
    appliedBufferScale = 1;
    wp_viewport_set_destination(viewport, static_cast<std::int32_t>(logical.width),
                                static_cast<std::int32_t>(logical.height));
  } else if (scale.bufferScale != appliedBufferScale) {
    wl_surface_set_buffer_scale(wlSurface, scale.bufferScale);
    appliedBufferScale = scale.bufferScale;
  }
  // Must come before the swap: a frame request belongs to the next commit, and the swap makes that
  // commit.
  frameCallback = wl_surface_frame(wlSurface);
  wl_callback_add_listener(frameCallback, &kFrameListener, this);
  callbackRequested = MonotonicSeconds();
  return egl->SwapBuffers(eglSurface);
}
