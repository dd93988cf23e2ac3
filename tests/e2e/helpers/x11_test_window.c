/* A plain X window for the Linux end-to-end cases to hand to the hack (--window-id, XSCREENSAVER_WINDOW), driven
 * from stdin so that a case can resize and destroy it while the hack draws into it.
 *
 *   x11_test_window [KIND] WIDTH HEIGHT   maps a WIDTH x HEIGHT window at (0, 0), prints "window=<decimal id>"
 *     KIND --argb                         a 32-bit window with an alpha channel (a compositor's ARGB visual)
 *          --visual-without-gl            a 24-bit TrueColor visual that no double-buffered OpenGL configuration
 *                                         with a depth buffer has (the hack must draw through a child window)
 *          --input-only                   an InputOnly window (nothing can be drawn in it)
 *   stdin: "resize W H"              resizes it; prints "resized W H" once the server has done it
 *          "unmap", "map"            unmaps or maps it again; prints "unmapped" or "mapped"
 *          "alpha"                   reads the window's pixels back; prints "alpha below=N of=M": N of its M pixels
 *                                    have an alpha below 255 (an --argb window)
 *          "destroy"                 destroys it; prints "destroyed"
 *          end of input, "quit"      exits 0 (the window goes with the connection)
 *   x11_test_window --close ID [TYPE]  sends the window ID the ClientMessage a window manager sends on its close
 *                                    button: type WM_PROTOCOLS (or the atom TYPE), WM_DELETE_WINDOW in data.l[0]
 *
 * No window manager runs on the test's Xvfb, so the size asked for is the size the window gets. Xlib and GLX are
 * used directly (build dependencies of the hack already): a few calls, no new package. */
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int parse_size(const char* text, unsigned* out) {
  char* end = NULL;
  long value = strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > 16384) return 0;
  *out = (unsigned)value;
  return 1;
}

/* The ClientMessage a window manager sends when the user closes a window. */
static int ask_to_close(const char* id_text, const char* type) {
  char* end = NULL;
  unsigned long id = strtoul(id_text, &end, 0);
  if (end == id_text || *end != '\0' || id == 0) {
    fprintf(stderr, "x11_test_window: bad window id %s\n", id_text);
    return 1;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "x11_test_window: cannot open the display\n");
    return 1;
  }
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = (Window)id;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, (Window)id, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}

/* A 24-bit TrueColor visual that no configuration the hack would take has: the hack's attributes (double buffered,
 * RGB 8 bits each, a depth buffer of at least 16 bits, drawable as a window). */
static int visual_without_gl(Display* display, int screen, XVisualInfo* out) {
  static const int wanted[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE,
                               GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                               GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 16, None};
  int config_count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, screen, wanted, &config_count);
  XVisualInfo pattern;
  memset(&pattern, 0, sizeof pattern);
  pattern.screen = screen;
  pattern.depth = 24;
  pattern.class = TrueColor;
  int visual_count = 0;
  XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask | VisualDepthMask | VisualClassMask, &pattern,
                                        &visual_count);
  int found = 0;
  for (int v = 0; v < visual_count && !found; ++v) {
    int has_config = 0;
    for (int c = 0; c < config_count && !has_config; ++c) {
      int visual_id = 0;
      glXGetFBConfigAttrib(display, configs[c], GLX_VISUAL_ID, &visual_id);
      has_config = (VisualID)visual_id == visuals[v].visualid;
    }
    if (!has_config) {
      *out = visuals[v];
      found = 1;
    }
  }
  if (visuals != NULL) XFree(visuals);
  if (configs != NULL) XFree(configs);
  return found;
}

/* Pixels of the window whose alpha (the top byte of a 32-bit ARGB pixel) is below 255. */
static void report_alpha(Display* display, Window window, unsigned width, unsigned height) {
  XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
  unsigned long below = 0;
  if (image != NULL) {
    for (unsigned y = 0; y < height; ++y) {
      for (unsigned x = 0; x < width; ++x) {
        if ((XGetPixel(image, (int)x, (int)y) >> 24 & 0xFF) != 0xFF) ++below;
      }
    }
    XDestroyImage(image);
  }
  printf("alpha below=%lu of=%lu%s\n", below, (unsigned long)width * height, image == NULL ? " unreadable" : "");
}

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && strcmp(argv[1], "--close") == 0) {
    return ask_to_close(argv[2], argc == 4 ? argv[3] : "WM_PROTOCOLS");
  }
  const char* kind = "";
  if (argc == 4 && argv[1][0] == '-') {
    kind = argv[1];
    ++argv;
    --argc;
  }
  unsigned width = 0, height = 0;
  if (argc != 3 || !parse_size(argv[1], &width) || !parse_size(argv[2], &height) ||
      (kind[0] != '\0' && strcmp(kind, "--argb") != 0 && strcmp(kind, "--visual-without-gl") != 0 &&
       strcmp(kind, "--input-only") != 0)) {
    fprintf(stderr, "usage: x11_test_window [--argb | --visual-without-gl | --input-only] WIDTH HEIGHT (1..16384)\n");
    return 1;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "x11_test_window: cannot open the display\n");
    return 1;
  }
  int screen = DefaultScreen(display);
  XSetWindowAttributes attributes;
  memset(&attributes, 0, sizeof attributes);
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.border_pixel = 0;
  attributes.override_redirect = True; /* placed and sized exactly as asked */
  unsigned long mask = CWBackPixel | CWOverrideRedirect;
  int depth = CopyFromParent;
  Visual* visual = CopyFromParent;
  unsigned window_class = InputOutput;
  XVisualInfo chosen;
  if (strcmp(kind, "--argb") == 0) {
    if (!XMatchVisualInfo(display, screen, 32, TrueColor, &chosen)) {
      fprintf(stderr, "x11_test_window: the display has no 32-bit TrueColor visual\n");
      return 1;
    }
  } else if (strcmp(kind, "--visual-without-gl") == 0 && !visual_without_gl(display, screen, &chosen)) {
    fprintf(stderr, "x11_test_window: every 24-bit TrueColor visual has an OpenGL configuration\n");
    return 1;
  }
  if (strcmp(kind, "--argb") == 0 || strcmp(kind, "--visual-without-gl") == 0) {
    depth = chosen.depth;
    visual = chosen.visual;
    attributes.colormap = XCreateColormap(display, RootWindow(display, screen), visual, AllocNone);
    mask |= CWColormap | CWBorderPixel;
  } else if (strcmp(kind, "--input-only") == 0) {
    depth = 0;
    window_class = InputOnly;
    mask = CWOverrideRedirect;
  }
  Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, depth, window_class,
                                visual, mask, &attributes);
  XStoreName(display, window, "lumiflare test host");
  XMapRaised(display, window);
  XSync(display, False);
  printf("window=%lu\n", (unsigned long)window);
  unsigned current_width = width, current_height = height;
  fflush(stdout);

  char line[128];
  int destroyed = 0;
  while (fgets(line, sizeof line, stdin) != NULL) {
    char word[16] = "";
    unsigned w = 0, h = 0;
    char a[16] = "", b[16] = "";
    if (sscanf(line, "%15s %15s %15s", word, a, b) < 1) continue;
    if (strcmp(word, "resize") == 0 && !destroyed && parse_size(a, &w) && parse_size(b, &h)) {
      XResizeWindow(display, window, w, h);
      XSync(display, False);
      current_width = w;
      current_height = h;
      printf("resized %u %u\n", w, h);
    } else if ((strcmp(word, "unmap") == 0 || strcmp(word, "map") == 0) && !destroyed) {
      if (word[0] == 'u') XUnmapWindow(display, window); else XMapRaised(display, window);
      XSync(display, False);
      printf("%s\n", word[0] == 'u' ? "unmapped" : "mapped");
    } else if (strcmp(word, "alpha") == 0 && !destroyed) {
      report_alpha(display, window, current_width, current_height);
    } else if (strcmp(word, "destroy") == 0 && !destroyed) {
      XDestroyWindow(display, window);
      XSync(display, False);
      destroyed = 1;
      printf("destroyed\n");
    } else if (strcmp(word, "quit") == 0) {
      break;
    } else {
      printf("error: %s", line);
    }
    fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
