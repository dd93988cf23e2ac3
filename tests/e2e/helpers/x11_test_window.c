/* A plain X window for the Linux end-to-end cases to hand to the hack (--window-id, XSCREENSAVER_WINDOW), driven
 * from stdin so that a case can resize and destroy it while the hack draws into it.
 *
 *   x11_test_window WIDTH HEIGHT     maps a WIDTH x HEIGHT window at (0, 0), prints "window=<decimal id>"
 *   stdin: "resize W H"              resizes it; prints "resized W H" once the server has done it
 *          "unmap", "map"            unmaps or maps it again; prints "unmapped" or "mapped"
 *          "destroy"                 destroys it; prints "destroyed"
 *          end of input, "quit"      exits 0 (the window goes with the connection)
 *   x11_test_window --close ID       asks the window ID to close as a window manager would (WM_DELETE_WINDOW)
 *
 * No window manager runs on the test's Xvfb, so the size asked for is the size the window gets. Xlib is used
 * directly (libx11-dev is a build dependency of the hack already): a few calls, no new package. */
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
static int ask_to_close(const char* id_text) {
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
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, (Window)id, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--close") == 0) return ask_to_close(argv[2]);
  unsigned width = 0, height = 0;
  if (argc != 3 || !parse_size(argv[1], &width) || !parse_size(argv[2], &height)) {
    fprintf(stderr, "usage: x11_test_window WIDTH HEIGHT (1..16384)\n");
    return 1;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "x11_test_window: cannot open the display\n");
    return 1;
  }
  int screen = DefaultScreen(display);
  XSetWindowAttributes attributes;
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.override_redirect = True; /* placed and sized exactly as asked */
  Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
  XStoreName(display, window, "lumiflare test host");
  XMapRaised(display, window);
  XSync(display, False);
  printf("window=%lu\n", (unsigned long)window);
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
      printf("resized %u %u\n", w, h);
    } else if ((strcmp(word, "unmap") == 0 || strcmp(word, "map") == 0) && !destroyed) {
      if (word[0] == 'u') XUnmapWindow(display, window); else XMapRaised(display, window);
      XSync(display, False);
      printf("%s\n", word[0] == 'u' ? "unmapped" : "mapped");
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
