// EGL on the Wayland connection through libepoxy.
#include "wayland/egl_display.h"

#include <epoxy/egl.h>
#include <wayland-egl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

std::string EglError(const char* what) {
  char text[96];
  std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
  return text;
}

}  // namespace

EglDisplay::~EglDisplay() {
  if (display == nullptr) return;
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context != nullptr) eglDestroyContext(display, context);
  eglTerminate(display);
  eglReleaseThread();
}

bool EglDisplay::Open(wl_display* wayland, std::string* error) {
  // libepoxy resolves eglGetPlatformDisplay only once it knows the display's EGL version: before there is a display,
  // the client extension is asked for instead, and the native display where the library lacks it.
  if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_wayland")) {
    display = eglGetPlatformDisplayEXT(EGL_PLATFORM_WAYLAND_EXT, wayland, nullptr);
  } else {
    display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(wayland));
  }
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    *error = EglError("EGL's initialisation on the Wayland display");
    display = nullptr;
    return false;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    *error = EglError("binding OpenGL as EGL's API");
    return false;
  }
  // Exactly 8 bits of red, green and blue, and no alpha where there is such a configuration (the buffers are then
  // XRGB: the compositor shows the frame opaque): eglChooseConfig takes sizes as minimums and sorts the deepest
  // first, so it would give Mesa's 10-bit configurations, whose frame rounds otherwise than the X11 hack's.
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                               EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 16, EGL_NONE};
  EGLint count = 0;
  eglChooseConfig(display, attributes, nullptr, 0, &count);
  std::vector<EGLConfig> configs(static_cast<std::size_t>(std::max(count, 0)));
  eglChooseConfig(display, attributes, configs.data(), count, &count);
  int bestRank = -1;
  for (EGLConfig candidate : configs) {
    EGLint red = 0, green = 0, blue = 0, alpha = 0, depth = 0;
    eglGetConfigAttrib(display, candidate, EGL_RED_SIZE, &red);
    eglGetConfigAttrib(display, candidate, EGL_GREEN_SIZE, &green);
    eglGetConfigAttrib(display, candidate, EGL_BLUE_SIZE, &blue);
    eglGetConfigAttrib(display, candidate, EGL_ALPHA_SIZE, &alpha);
    eglGetConfigAttrib(display, candidate, EGL_DEPTH_SIZE, &depth);
    if (red != 8 || green != 8 || blue != 8 || (alpha != 0 && alpha != 8)) continue;
    // Rank: no alpha before alpha, then a 24-bit depth buffer before a 16-bit one.
    const int rank = (alpha == 0 ? 2 : 0) + (depth >= 24 ? 1 : 0);
    if (rank > bestRank) {
      bestRank = rank;
      config = candidate;
      depthSize = static_cast<unsigned>(depth);
    }
  }
  if (config == nullptr) {
    *error = "EGL has no 8-bit RGB window configuration for OpenGL with a depth buffer";
    return false;
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) {
    *error = EglError("an OpenGL 3.3 core context through EGL");
    context = nullptr;
    return false;
  }
  return true;
}

void* EglDisplay::CreateSurface(wl_egl_window* window, std::string* error) {
  EGLSurface surface = eglCreateWindowSurface(display, config, reinterpret_cast<EGLNativeWindowType>(window), nullptr);
  if (surface == EGL_NO_SURFACE) {
    *error = EglError("an EGL window surface");
    return nullptr;
  }
  return surface;
}

void EglDisplay::DestroySurface(void* surface) {
  if (surface == nullptr) return;
  if (eglGetCurrentSurface(EGL_DRAW) == surface) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
  eglDestroySurface(display, surface);
}

bool EglDisplay::MakeCurrent(void* surface, std::string* error) {
  if (!eglMakeCurrent(display, surface, surface, context)) {
    *error = EglError("making the OpenGL context current");
    return false;
  }
  eglSwapInterval(display, 0);  // per surface: the show paces itself by the surfaces' frame callbacks
  return true;
}

bool EglDisplay::SwapBuffers(void* surface) { return eglSwapBuffers(display, surface) == EGL_TRUE; }
