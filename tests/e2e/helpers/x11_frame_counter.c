/* A preloaded stand-in (LD_PRELOAD) for the calls by which Mesa's software drivers put a finished frame on an X
 * window: XShmPutImage and XPutImage (GLX over Xlib) and xcb_put_image (EGL on X11). Each call is passed on to the
 * real function and counted; scripts/bench reads the count to get the frame rate of a GL program that has no frame
 * counter of its own (Skyrocket) with the same measure as ours.
 *
 *   LUMIFLARE_FRAME_RECORD=FILE   the count is rewritten there, at most every 0.2 s, as "frames=N t=SECONDS\n"
 *                                 (t: CLOCK_MONOTONIC seconds of the last count)
 *
 * One frame is one put of an image at least LUMIFLARE_FRAME_MIN_PIXELS (default 4096) pixels large, so that small
 * puts (cursors, icons, text) are not counted. The program is unchanged otherwise; the record is only written. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static unsigned long frames = 0;
static double last_write = 0.0;

static double now_seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static long min_pixels(void) {
  static long value = -1;
  if (value < 0) {
    const char* text = getenv("LUMIFLARE_FRAME_MIN_PIXELS");
    value = text != NULL ? atol(text) : 4096;
    if (value < 0) value = 0;
  }
  return value;
}

static void count_put(long width, long height) {
  if (width * height < min_pixels()) return;
  const char* path = getenv("LUMIFLARE_FRAME_RECORD");
  pthread_mutex_lock(&lock);
  ++frames;
  double t = now_seconds();
  if (path != NULL && t - last_write >= 0.2) {
    last_write = t;
    char line[96];
    int length = snprintf(line, sizeof line, "frames=%lu t=%.6f\n", frames, t);
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      if (write(fd, line, (size_t)length) != length) { /* a short record is read as missing */ }
      close(fd);
    }
  }
  pthread_mutex_unlock(&lock);
}

static void* next_symbol(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == NULL) {
    fprintf(stderr, "x11_frame_counter: no %s after the preload\n", name);
    abort();
  }
  return symbol;
}

/* As declared in <X11/extensions/XShm.h> (libXext), whose headers the build does not otherwise need. */
Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int src_x, int src_y, int dst_x,
                  int dst_y, unsigned int width, unsigned int height, Bool send_event) {
  static Bool (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int, Bool);
  if (real == NULL) real = next_symbol("XShmPutImage");
  count_put(width, height);
  return real(display, drawable, gc, image, src_x, src_y, dst_x, dst_y, width, height, send_event);
}

int XPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int src_x, int src_y, int dst_x, int dst_y,
              unsigned int width, unsigned int height) {
  static int (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int);
  if (real == NULL) real = next_symbol("XPutImage");
  count_put(width, height);
  return real(display, drawable, gc, image, src_x, src_y, dst_x, dst_y, width, height);
}

xcb_void_cookie_t xcb_put_image(xcb_connection_t* connection, uint8_t format, xcb_drawable_t drawable,
                                xcb_gcontext_t gc, uint16_t width, uint16_t height, int16_t dst_x, int16_t dst_y,
                                uint8_t left_pad, uint8_t depth, uint32_t data_len, const uint8_t* data) {
  static xcb_void_cookie_t (*real)(xcb_connection_t*, uint8_t, xcb_drawable_t, xcb_gcontext_t, uint16_t, uint16_t,
                                   int16_t, int16_t, uint8_t, uint8_t, uint32_t, const uint8_t*);
  if (real == NULL) real = next_symbol("xcb_put_image");
  count_put(width, height);
  return real(connection, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth, data_len, data);
}
