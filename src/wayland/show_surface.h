// One surface the show draws a scene on: its role (a window of its own, a layer surface above everything or at the
// back of an output, or a full-screen window on an output where there is no layer shell), the configures it
// acknowledges, its size at the output's scale, its EGL window, and the frame callback that says when to draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wayland/show_keys.h"
#include "wayland/surface_size.h"

class EglDisplay;
class WaylandConnection;
struct OutputRecord;
struct wl_callback;
struct wl_egl_window;
struct wl_output;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct zwlr_layer_surface_v1;
struct wp_viewport;
struct wp_fractional_scale_v1;

class ShowSurface {
 public:
  // `output`: the output a saver's or wallpaper's surface covers (null for the window).
  ShowSurface(WaylandConnection& connection, EglDisplay& egl, ShowRole role, OutputRecord* output);
  ~ShowSurface();
  ShowSurface(const ShowSurface&) = delete;
  ShowSurface& operator=(const ShowSurface&) = delete;

  // The surface with its role, committed without a buffer so that the compositor configures it. False with *error.
  bool Create(std::string* error);

  // Configured, not closed, and the compositor has asked for the next frame (or none was drawn yet).
  bool ReadyToDraw() const { return configured && !closed && frameCallback == nullptr; }
  // Makes the context current on the surface at its configured size. False with *error set.
  bool BeginFrame(std::string* error);
  // Asks for the next frame callback and presents the frame. False when EGL could not present it.
  bool EndFrame();

  // The window: F's request to enter or leave full screen.
  void ToggleFullScreen();
  // The output's scale changed, or the surface entered or left an output.
  void UpdateScale();
  // The output it covers went.
  void ForgetOutput() { output = nullptr; }

  OutputRecord* coveredOutput() const { return output; }
  wl_surface* surface() const { return wlSurface; }
  SurfaceExtent bufferExtent() const { return BufferExtent(logical, scale); }
  // The compositor closed it (the window's close, a layer surface whose output went).
  bool closeRequested() const { return closed; }
  // Seconds the last frame callback took to come (the time the surface was not shown), 0 before any.
  double lastCallbackWait() const { return callbackWait; }

  // Protocol events (the listeners' entry points).
  void OnToplevelConfigure(std::int32_t width, std::int32_t height, bool fullScreen);
  void OnSurfaceConfigure(std::uint32_t serial);
  void OnLayerConfigure(std::uint32_t serial, std::uint32_t width, std::uint32_t height);
  void OnClosed() { closed = true; }
  void OnFrameDone();
  void OnEnter(wl_output* entered);
  void OnLeave(wl_output* left);
  void OnPreferredScale(std::uint32_t scale120);

 private:
  bool CreateRole(std::string* error);
  void ApplyConfigure();

  WaylandConnection* connection;
  EglDisplay* egl;
  ShowRole role;
  OutputRecord* output;
  wl_surface* wlSurface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  zwlr_layer_surface_v1* layerSurface = nullptr;
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fractional = nullptr;
  wl_egl_window* eglWindow = nullptr;
  void* eglSurface = nullptr;
  wl_callback* frameCallback = nullptr;
  double callbackRequested = 0.0;  // seconds, CLOCK_MONOTONIC
  double callbackWait = 0.0;

  bool configured = false;
  bool closed = false;
  bool fullScreen = false;             // as the last toplevel configure said
  SurfaceExtent logical = {0, 0};      // the size in use
  SurfaceExtent pending = {0, 0};      // the size of the configure being acknowledged
  SurfaceExtent windowed = {0, 0};     // the window's size out of full screen
  bool pendingFullScreen = false;
  SurfaceScale scale;
  SurfaceExtent drawnBuffer = {0, 0};  // the EGL window's size
  std::int32_t appliedBufferScale = 1;
  std::vector<wl_output*> entered;     // the outputs the surface is on (wl_surface.enter, leave)
};
