// EGL on the Wayland connection (through libepoxy, as the X11 side reaches GLX): one OpenGL 3.3 core context that
// every surface of the show draws with in turn, and a window surface per Wayland surface.
#pragma once

#include <string>

struct wl_display;
struct wl_egl_window;

class EglDisplay {
 public:
  EglDisplay() = default;
  ~EglDisplay();
  EglDisplay(const EglDisplay&) = delete;
  EglDisplay& operator=(const EglDisplay&) = delete;

  // Initialises EGL on the connection and makes the context (an opaque RGB configuration with a depth buffer of 24
  // bits, else 16). False with *error set.
  bool Open(wl_display* display, std::string* error);
  // A window surface for a wl_egl_window; null with *error set.
  void* CreateSurface(wl_egl_window* window, std::string* error);
  void DestroySurface(void* surface);
  // Makes the context current on the surface; swaps do not wait for the compositor (the show waits on frame
  // callbacks itself, one surface at a time). False with *error set.
  bool MakeCurrent(void* surface, std::string* error);
  bool SwapBuffers(void* surface);

  unsigned depthBits() const { return depthSize; }

 private:
  void* display = nullptr;  // EGLDisplay
  void* config = nullptr;   // EGLConfig
  void* context = nullptr;  // EGLContext
  unsigned depthSize = 0;
};
