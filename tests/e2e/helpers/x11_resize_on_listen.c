/* A preloaded stand-in (LD_PRELOAD) for XSelectInput that makes a window change size at the worst moment for a
 * client that reads a window's size and then asks to hear of its resizes: just as the client starts listening to it.
 *
 *   LUMIFLARE_RESIZE_ON_LISTEN="ID WIDTHxHEIGHT"   the first XSelectInput on window ID (decimal or 0x hex) first
 *                                                  resizes ID to WIDTH x HEIGHT over a connection of its own and waits
 *                                                  until the server has done it, then passes the call on
 *
 * A client that reads the size only after it listens sees the new size; one that read it before keeps the old size
 * and hears of no resize: the race made to happen every time, with no sleep. "x11_resize_on_listen: resized ID to
 * WxH" goes to standard error when it has acted. The program is unchanged otherwise. */
#define _GNU_SOURCE
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static int done = 0;

int XSelectInput(Display* display, Window window, long event_mask) {
  static int (*real)(Display*, Window, long);
  if (real == NULL) real = (int (*)(Display*, Window, long))dlsym(RTLD_NEXT, "XSelectInput");
  const char* setting = getenv("LUMIFLARE_RESIZE_ON_LISTEN");
  unsigned long id = 0;
  unsigned width = 0, height = 0;
  if (!done && setting != NULL && sscanf(setting, "%li %ux%u", (long*)&id, &width, &height) == 3 && id == window &&
      width > 0 && height > 0) {
    done = 1;
    Display* other = XOpenDisplay(DisplayString(display));
    if (other != NULL) {
      XResizeWindow(other, window, width, height);
      XSync(other, False);
      XCloseDisplay(other);
      fprintf(stderr, "x11_resize_on_listen: resized 0x%lx to %ux%u\n", id, width, height);
    }
  }
  return real(display, window, event_mask);
}
