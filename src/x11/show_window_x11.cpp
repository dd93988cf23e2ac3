// The X11 side of the show: display, window, GLX context (OpenGL 3.3 core through libepoxy) and events.
#include "x11/show_window.h"

#include <epoxy/gl.h>
#include <epoxy/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "x11/monotonic_clock.h"

namespace {

constexpr unsigned kOwnWindowWidth = 600;  // the size of the Windows build's test window
constexpr unsigned kOwnWindowHeight = 400;
constexpr long kViewableCheckMilliseconds = 1000;

// What the error handler saw. The windows it watches are set once they are known.
unsigned long watchedTarget = 0;
unsigned long watchedDraw = 0;
bool windowLost = false;
bool probing = false;  // an error is the expected answer of a probe (a context the display may refuse)

// No X error ends the program: a window destroyed under it is noted (the loop then ends cleanly); anything else
// is reported once on standard error and otherwise ignored.
int OnXError(Display* display, XErrorEvent* event) {
  const bool aboutOurWindow =
      event->resourceid != 0 && (event->resourceid == watchedTarget || event->resourceid == watchedDraw);
  if (aboutOurWindow && (event->error_code == BadWindow || event->error_code == BadDrawable)) {
    windowLost = true;
    return 0;
  }
  static bool reported = false;
  if (!reported && !probing) {
    char text[128] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "lumiflare: X error ignored: %s (request %d)\n", text, event->request_code);
    reported = true;
  }
  return 0;
}

// Xlib cannot go on without its connection: say so and leave.
int OnXIOError(Display*) {
  std::fprintf(stderr, "lumiflare: the connection to the X display was lost\n");
  std::_Exit(1);
}

bool ParseWindowNumber(const char* text, unsigned long* window) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 0);
  if (end == nullptr || *end != '\0' || value == 0) return false;
  *window = value;
  return true;
}

}  // namespace

bool ShowWindow::WindowLost() { return windowLost; }

ShowWindow::~ShowWindow() {
  if (display == nullptr) return;
  if (context != nullptr) {
    glXMakeCurrent(display, None, nullptr);
    glXDestroyContext(display, context);
  }
  if (ownDrawWindow && !windowLost) XDestroyWindow(display, drawWindow);
  if (colormap != 0) XFreeColormap(display, colormap);
  XCloseDisplay(display);
}

bool ShowWindow::Open(const ShowOptions& options, std::string* error) {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
  display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    *error = "cannot open the X display (is DISPLAY set?)";
    return false;
  }
  const int screen = DefaultScreen(display);
  if (!epoxy_has_glx_extension(display, screen, "GLX_ARB_create_context_profile")) {
    *error = "the X display offers no OpenGL 3.3 core context (GLX_ARB_create_context_profile is missing)";
    return false;
  }

  unsigned long visualId = 0;
  if (options.target == ShowTarget::OwnWindow) {
    ownTopLevel = true;
    target = RootWindow(display, screen);
  } else {
    if (options.target == ShowTarget::WindowId) {
      target = options.windowId;
    } else if (!ParseWindowNumber(std::getenv("XSCREENSAVER_WINDOW"), &target)) {
      target = RootWindow(display, screen);
    }
    watchedTarget = target;
    XWindowAttributes attributes{};
    const Status found = XGetWindowAttributes(display, target, &attributes);
    XSync(display, False);
    if (found == 0 || windowLost) {
      char text[64];
      std::snprintf(text, sizeof text, "there is no window 0x%lx", target);
      *error = text;
      return false;
    }
    windowWidth = static_cast<unsigned>(attributes.width);
    windowHeight = static_cast<unsigned>(attributes.height);
    visualId = XVisualIDFromVisual(attributes.visual);
    // Its size, its end and whether it is shown; what happens to it is told to this client too.
    XSelectInput(display, target, StructureNotifyMask);
  }

  if (!ChooseConfig(visualId, error)) return false;
  XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
  const bool drawInTarget = !ownTopLevel && visual != nullptr && visual->visualid == visualId;
  if (visual != nullptr) XFree(visual);
  if (drawInTarget) {
    drawWindow = target;
  } else if (!CreateDrawWindow(target, ownTopLevel, error)) {
    return false;
  }
  watchedDraw = drawWindow;

  const int contextAttributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                                   GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
  probing = true;
  context = glXCreateContextAttribsARB(display, config, nullptr, True, contextAttributes);
  XSync(display, False);
  probing = false;
  if (context == nullptr) {
    *error = "OpenGL 3.3 (core profile) is needed, and this display's OpenGL does not offer it";
    return false;
  }
  if (!glXMakeCurrent(display, drawWindow, context)) {
    *error = "the OpenGL context cannot be made current on the window";
    return false;
  }
  QueryViewable();
  return true;
}

bool ShowWindow::ChooseConfig(unsigned long visualId, std::string* error) {
  const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                            GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                            GLX_DEPTH_SIZE, 16, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
  if (configs == nullptr || count == 0) {
    *error = "the X display offers no double-buffered RGB visual with a depth buffer for OpenGL";
    return false;
  }
  // The foreign window's own visual if a config has it; otherwise an opaque 24-bit one for a window of ours.
  int chosen = -1;
  for (int i = 0; i < count && chosen < 0; ++i) {
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
    if (visual == nullptr) continue;
    if (visualId != 0 ? visual->visualid == visualId : visual->depth == 24) chosen = i;
    XFree(visual);
  }
  for (int i = 0; i < count && chosen < 0; ++i) {
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
    if (visual == nullptr) continue;
    if (visual->depth == 24) chosen = i;
    XFree(visual);
  }
  config = configs[chosen >= 0 ? chosen : 0];
  int depth = 0;
  glXGetFBConfigAttrib(display, config, GLX_DEPTH_SIZE, &depth);
  depthSize = static_cast<unsigned>(depth);
  XFree(configs);
  return true;
}

bool ShowWindow::CreateDrawWindow(unsigned long parent, bool ownWindow, std::string* error) {
  XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
  if (visual == nullptr) {
    *error = "the chosen OpenGL configuration has no X visual";
    return false;
  }
  colormap = XCreateColormap(display, RootWindow(display, visual->screen), visual->visual, AllocNone);
  XSetWindowAttributes attributes{};
  attributes.colormap = colormap;
  attributes.background_pixel = BlackPixel(display, visual->screen);
  attributes.border_pixel = 0;
  attributes.event_mask = ownWindow ? (StructureNotifyMask | KeyPressMask) : StructureNotifyMask;
  if (ownWindow) {
    windowWidth = kOwnWindowWidth;
    windowHeight = kOwnWindowHeight;
  }
  drawWindow = XCreateWindow(display, parent, 0, 0, windowWidth, windowHeight, 0, visual->depth, InputOutput,
                             visual->visual, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
  XFree(visual);
  ownDrawWindow = true;
  if (ownWindow) {
    XStoreName(display, drawWindow, "Lumiflare");
    XClassHint classHint{const_cast<char*>("lumiflare"), const_cast<char*>("Lumiflare")};
    XSetClassHint(display, drawWindow, &classHint);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, drawWindow, &deleteWindow, 1);
    deleteAtom = deleteWindow;
    target = drawWindow;
  }
  XMapWindow(display, drawWindow);
  XSync(display, False);
  return true;
}

bool ShowWindow::HandleEvents() {
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case ConfigureNotify:
        if (event.xconfigure.window == target) {
          windowWidth = static_cast<unsigned>(event.xconfigure.width);
          windowHeight = static_cast<unsigned>(event.xconfigure.height);
          if (drawWindow != target) XResizeWindow(display, drawWindow, windowWidth, windowHeight);
        }
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == target || event.xdestroywindow.window == drawWindow) {
          windowLost = true;
          return false;
        }
        break;
      case MapNotify:
      case UnmapNotify:
        QueryViewable();
        break;
      case ClientMessage:
        if (deleteAtom != 0 && static_cast<unsigned long>(event.xclient.data.l[0]) == deleteAtom) return false;
        break;
      case KeyPress: {
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        if (key == XK_q || key == XK_Q || key == XK_Escape) return false;
        break;
      }
      default:
        break;
    }
  }
  return !windowLost;
}

void ShowWindow::WaitForEvent(int timeoutMilliseconds) {
  if (XPending(display) > 0) return;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  poll(&connection, 1, timeoutMilliseconds);  // a signal ends the wait early, which is what the loop wants
}

void ShowWindow::QueryViewable() {
  XWindowAttributes attributes{};
  const Status found = XGetWindowAttributes(display, drawWindow, &attributes);
  viewable = found != 0 && attributes.map_state == IsViewable;
  lastViewableCheck = static_cast<long>(MonotonicMilliseconds());
}

bool ShowWindow::Viewable() {
  const long now = static_cast<long>(MonotonicMilliseconds());
  if (now - lastViewableCheck >= kViewableCheckMilliseconds || now < lastViewableCheck) QueryViewable();
  return viewable;
}

void ShowWindow::SwapBuffers() { glXSwapBuffers(display, drawWindow); }
