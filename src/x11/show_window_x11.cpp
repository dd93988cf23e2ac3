// The X11 side of the show: display, window, GLX context (OpenGL 3.3 core through libepoxy) and events.
#include "x11/show_window.h"

#include <epoxy/gl.h>
#include <epoxy/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "posix/monotonic_clock.h"
#include "linux/stop_signals.h"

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

constexpr char kLostConnectionMessage[] = "lumiflare: the connection to the X display was lost\n";

// Xlib cannot go on without its connection: say so and leave.
int OnXIOError(Display*) {
  std::fputs(kLostConnectionMessage, stderr);
  std::_Exit(1);
}

// Mesa's GLX start-up (the first extension query loads the driver and asks the server through xcb) does not check
// its replies: a server that dies meanwhile crashes it with SIGSEGV, past any check made before. While the GL
// library starts, such a fault on a connection the server has closed ends the program as Xlib's lost connection
// does; any other fault is left to its default action (the handler is reset, the fault repeats).
int guardedConnection = -1;

void OnFaultWhileGlStarts(int) {
  pollfd connection{guardedConnection, POLLIN, 0};
  char byte = 0;
  const bool closed = poll(&connection, 1, 0) == 1 &&
                      ((connection.revents & (POLLHUP | POLLERR)) != 0 ||
                       recv(guardedConnection, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0);
  if (closed) {
    if (write(STDERR_FILENO, kLostConnectionMessage, sizeof kLostConnectionMessage - 1) < 0) {
    }
    _exit(1);
  }
}

class ServerLossGuard {
 public:
  explicit ServerLossGuard(Display* display) {
    guardedConnection = ConnectionNumber(display);
    struct sigaction action {};
    action.sa_handler = OnFaultWhileGlStarts;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGSEGV, &action, &savedSegv);
    sigaction(SIGBUS, &action, &savedBus);
  }
  ~ServerLossGuard() {
    sigaction(SIGSEGV, &savedSegv, nullptr);
    sigaction(SIGBUS, &savedBus, nullptr);
    guardedConnection = -1;
  }
  ServerLossGuard(const ServerLossGuard&) = delete;
  ServerLossGuard& operator=(const ServerLossGuard&) = delete;

 private:
  struct sigaction savedSegv {};
  struct sigaction savedBus {};
};

std::string WindowText(unsigned long window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

// -visual's classes in X's terms; -1 for the choices that are no class.
int VisualClassOf(VisualChoice choice) {
  constexpr struct {
    VisualChoice choice;
    int visualClass;
  } kClasses[] = {{VisualChoice::ClassTrueColor, TrueColor},     {VisualChoice::ClassDirectColor, DirectColor},
                  {VisualChoice::ClassPseudoColor, PseudoColor}, {VisualChoice::ClassStaticColor, StaticColor},
                  {VisualChoice::ClassGrayScale, GrayScale},     {VisualChoice::ClassStaticGray, StaticGray},
                  {VisualChoice::Mono, StaticGray}};
  for (const auto& row : kClasses) {
    if (row.choice == choice) return row.visualClass;
  }
  return -1;
}

}  // namespace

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
  display = XOpenDisplay(options.displayName.empty() ? nullptr : options.displayName.c_str());
  if (display == nullptr) {
    *error = options.displayName.empty() ? "cannot open the X display (is DISPLAY set?)"
                                          : "cannot open the X display \"" + options.displayName + "\"";
    return false;
  }
  // A round trip before the GL library's first query: a server that died since the connection was made is found
  // here, by Xlib, whose handler above ends the program with its message. One that dies during the GL library's
  // start-up is caught by the guard.
  XSync(display, False);
  const ServerLossGuard guard(display);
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
    } else if (const char* named = std::getenv("XSCREENSAVER_WINDOW"); named == nullptr) {
      target = RootWindow(display, screen);
    } else if (!ParseWindowId(named, &target)) {
      *error = std::string("XSCREENSAVER_WINDOW is \"") + named + "\": expected a window id, decimal or 0x hex, not 0";
      return false;
    }
    watchedTarget = target;
    // Its size, its end, whether it is shown and covered: asked for before its size is read, so that a resize
    // after the read is told to this client too.
    XSelectInput(display, target, StructureNotifyMask | VisibilityChangeMask);
    XWindowAttributes attributes{};
    const Status found = XGetWindowAttributes(display, target, &attributes);
    XSync(display, False);
    if (found == 0 || windowLost) {
      *error = "there is no window " + WindowText(target);
      return false;
    }
    if (attributes.c_class == InputOnly) {
      *error = "the window " + WindowText(target) + " is InputOnly: nothing can be drawn in it";
      return false;
    }
    windowWidth = static_cast<unsigned>(attributes.width);
    windowHeight = static_cast<unsigned>(attributes.height);
    visualId = XVisualIDFromVisual(attributes.visual);
  }

  // A foreign window is drawn in where a configuration has its visual; otherwise in a child window of ours.
  bool drawInTarget = false;
  if (ownTopLevel) {
    if (!ChooseOwnConfig(options, error)) return false;
  } else {
    config = FindConfig(visualId);
    drawInTarget = config != nullptr;
    if (config == nullptr && (config = FallbackConfig(error)) == nullptr) return false;
  }
  int depth = 0;
  glXGetFBConfigAttrib(display, config, GLX_DEPTH_SIZE, &depth);
  depthSize = static_cast<unsigned>(depth);
  if (drawInTarget) {
    drawWindow = target;
  } else if (!CreateDrawWindow(target, ownTopLevel, options.privateColormap, error)) {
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

// The configuration of a window of the hack's own, as -visual asks: a 24-bit one (best), the screen's default
// visual, a visual id or the first visual of a class. Refused with a message where no configuration fits.
bool ShowWindow::ChooseOwnConfig(const ShowOptions& options, std::string* error) {
  const int visualClass = VisualClassOf(options.visual);
  if (visualClass >= 0 && visualClass != TrueColor && visualClass != DirectColor) {
    *error = "-visual " + options.visualName + ": OpenGL draws in TrueColor or DirectColor visuals only";
    return false;
  }
  if (options.visual == VisualChoice::Best) return (config = FallbackConfig(error)) != nullptr;
  unsigned long visualId = options.visualId;
  if (options.visual == VisualChoice::Default) {
    visualId = XVisualIDFromVisual(DefaultVisual(display, DefaultScreen(display)));
  } else if (visualClass >= 0) {
    XVisualInfo pattern{};
    pattern.screen = DefaultScreen(display);
    pattern.c_class = visualClass;
    int count = 0;
    XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask | VisualClassMask, &pattern, &count);
    // The first of them an OpenGL configuration has.
    for (int i = 0; i < count && visualId == 0; ++i) {
      if (FindConfig(visuals[i].visualid) != nullptr) visualId = visuals[i].visualid;
    }
    if (visuals != nullptr) XFree(visuals);
  }
  if (visualId != 0 && (config = FindConfig(visualId)) != nullptr) return true;
  *error = "-visual " + options.visualName +
           ": no double-buffered OpenGL configuration with a depth buffer has that visual on this display";
  return false;
}

__GLXFBConfigRec* ShowWindow::FindConfig(unsigned long visualId) const {
  const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                            GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                            GLX_DEPTH_SIZE, 16, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
  GLXFBConfig found = nullptr;
  for (int i = 0; i < count && found == nullptr; ++i) {
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
    if (visual == nullptr) continue;
    const bool fits = visualId == kFirstConfig || (visualId == kOpaqueVisual ? visual->depth == 24
                                                                              : visual->visualid == visualId);
    XFree(visual);
    if (fits) found = configs[i];
  }
  if (configs != nullptr) XFree(configs);
  return found;
}

__GLXFBConfigRec* ShowWindow::FallbackConfig(std::string* error) const {
  GLXFBConfig found = FindConfig(kOpaqueVisual);
  if (found == nullptr) found = FindConfig(kFirstConfig);
  if (found == nullptr) *error = "the X display offers no double-buffered RGB visual with a depth buffer for OpenGL";
  return found;
}

bool ShowWindow::CreateDrawWindow(unsigned long parent, bool ownWindow, bool privateColormap, std::string* error) {
  XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
  if (visual == nullptr) {
    *error = "the chosen OpenGL configuration has no X visual";
    return false;
  }
  XSetWindowAttributes attributes{};
  // -noinstall: the screen's own colormap where the visual is the screen's; otherwise a colormap of its own.
  if (!privateColormap && visual->visual == DefaultVisual(display, visual->screen)) {
    attributes.colormap = DefaultColormap(display, visual->screen);
  } else {
    colormap = XCreateColormap(display, RootWindow(display, visual->screen), visual->visual, AllocNone);
    attributes.colormap = colormap;
  }
  attributes.background_pixel = BlackPixel(display, visual->screen);
  attributes.border_pixel = 0;
  attributes.event_mask = StructureNotifyMask | VisibilityChangeMask | (ownWindow ? KeyPressMask : 0);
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
    protocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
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
      case VisibilityNotify:
        if (event.xvisibility.window == drawWindow) {
          fullyCovered = event.xvisibility.state == VisibilityFullyObscured;
        }
        break;
      case ClientMessage:
        // A window manager's close: WM_PROTOCOLS with WM_DELETE_WINDOW in the first word. Other messages are not.
        if (deleteAtom != 0 && event.xclient.message_type == protocolsAtom && event.xclient.format == 32 &&
            static_cast<unsigned long>(event.xclient.data.l[0]) == deleteAtom) {
          return false;
        }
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

bool ShowWindow::Wait(std::uint32_t microseconds, bool untilSeen) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += static_cast<time_t>(microseconds / 1000000);
  deadline.tv_nsec += static_cast<long>(microseconds % 1000000) * 1000;
  if (deadline.tv_nsec >= 1000000000) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000;
  }
  while (!StopRequested()) {
    // Events Xlib has read already are not seen by poll: handle them first.
    if (!HandleEvents()) return false;
    if (untilSeen && Viewable()) return true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long left =
        (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1000000000LL + deadline.tv_nsec - now.tv_nsec;
    if (left <= 0) return true;
    const timespec timeout{static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
    pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {StopSignalDescriptor(), POLLIN, 0}};
    const int ready = ppoll(watched, watched[1].fd >= 0 ? 2 : 1, &timeout, nullptr);
    if (ready < 0 && errno != EINTR) return true;
    // Readable (an event, or the end of a lost connection): XPending reads it; a lost connection ends there in
    // the IO error handler.
    if (ready > 0 && watched[0].revents != 0) XPending(display);
  }
  return true;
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
  return viewable && !fullyCovered;
}

void ShowWindow::SwapBuffers() { glXSwapBuffers(display, drawWindow); }
