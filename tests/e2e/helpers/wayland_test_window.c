/* A plain Wayland window for the cases: an xdg-shell toplevel (app id "lumiflare-test-window") filled with one
 * colour through wl_shm, of the size asked for or the size the compositor configures. Prints "configured W H" each
 * time a configure has been answered with a buffer, and ends when its input ends or the compositor closes it.
 *   wayland_test_window WIDTH HEIGHT RRGGBB */
#define _GNU_SOURCE
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

/* These three stay NULL until on_global binds them, so main can tell from them whether the
   compositor offers all it needs. */
static struct wl_compositor *compositor;
static struct wl_shm *shm;
static struct xdg_wm_base *wm_base;
static struct wl_surface *surface;
/* The pending pair holds the last size suggested by on_toplevel_configure until
   on_surface_configure applies it; 0 means the compositor leaves that dimension to the client. */
static int width, height, pending_width, pending_height, closed;
static uint32_t colour;

static void on_global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                      uint32_t version) {
  (void)data;
  (void)version;
  if (strcmp(interface, wl_compositor_interface.name) == 0) {
    compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 1);
  } else if (strcmp(interface, wl_shm_interface.name) == 0) {
    shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
  } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
    wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
  }
}

static void on_global_remove(void *data, struct wl_registry *registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static void on_ping(void *data, struct xdg_wm_base *base, uint32_t serial) {
  (void)data;
  xdg_wm_base_pong(base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = {on_ping};

/* Fills a fresh shared-memory buffer and commits it to the surface. Each pixel takes 4 bytes, so
   640 x 480 gives a stride of 2560 and a size of 1228800. */
static void draw(void) {
  const int stride = width * 4;
  const int size = stride * height;
  int fd = memfd_create("wayland_test_window", MFD_CLOEXEC);
  /* A new memfd is empty; without this length, writing through the mapping would fault. */
  if (fd < 0 || ftruncate(fd, size) != 0) exit(1);
  uint32_t *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) exit(1);
  for (int i = 0; i < width * height; ++i) pixels[i] = colour;
  munmap(pixels, size);
  struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, size);
  struct wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  /* The buffer keeps the pool's memory alive on the compositor's side, and the request carries its
     own duplicate of the descriptor, so both handles can go at once. */
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage(surface, 0, 0, width, height);
  wl_surface_commit(surface);
}

/* Ends a configure sequence, after any toplevel configure that belongs to it. Started at 640 x
   480, a suggestion of 0 x 0 keeps that size, while 800 x 0 gives 800 x 480. */
static void on_surface_configure(void *data, struct xdg_surface *xdg_surface, uint32_t serial) {
  (void)data;
  /* The acknowledgement has to precede the commit in draw, which is what answers this configure. */
  xdg_surface_ack_configure(xdg_surface, serial);
  if (pending_width > 0) width = pending_width;
  if (pending_height > 0) height = pending_height;
  draw();
  printf("configured %d %d\n", width, height);
  fflush(stdout);
}

static const struct xdg_surface_listener surface_listener = {on_surface_configure};

static void on_toplevel_configure(void *data, struct xdg_toplevel *toplevel, int32_t w, int32_t h,
                                  struct wl_array *states) {
  (void)data;
  (void)toplevel;
  (void)states;
  pending_width = w;
  pending_height = h;
}

static void on_toplevel_close(void *data, struct xdg_toplevel *toplevel) {
  (void)data;
  (void)toplevel;
  closed = 1;
}

/* The last two events came with later protocol versions; on_global binds version 1, so they are
   not sent and may stay NULL. */
static const struct xdg_toplevel_listener toplevel_listener = {on_toplevel_configure, on_toplevel_close, NULL, NULL};

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: wayland_test_window WIDTH HEIGHT RRGGBB\n");
    return 2;
  }
  width = atoi(argv[1]);
  height = atoi(argv[2]);
  /* Sets the byte that XRGB8888 ignores: FF8000 becomes 0xFFFF8000. */
  colour = (uint32_t)strtoul(argv[3], NULL, 16) | 0xFF000000u;
  struct wl_display *display = wl_display_connect(NULL);
  if (display == NULL) return 1;
  struct wl_registry *registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  /* Waits until the registry's globals have been announced and on_global has run for them. */
  wl_display_roundtrip(display);
  if (compositor == NULL || shm == NULL || wm_base == NULL) return 1;
  xdg_wm_base_add_listener(wm_base, &wm_base_listener, NULL);
  surface = wl_compositor_create_surface(compositor);
  struct xdg_surface *xdg_surface = xdg_wm_base_get_xdg_surface(wm_base, surface);
  xdg_surface_add_listener(xdg_surface, &surface_listener, NULL);
  struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg_surface);
  xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
  xdg_toplevel_set_title(toplevel, "test window");
  xdg_toplevel_set_app_id(toplevel, "lumiflare-test-window");
  /* This first commit carries no buffer: it asks for the initial configure, before which attaching
     one is a protocol error. */
  wl_surface_commit(surface);
  struct pollfd watched[2] = {{wl_display_get_fd(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  while (!closed) {
    /* Sends queued requests, such as a pong or a new frame, before poll blocks with no time limit. */
    wl_display_flush(display);
    if (poll(watched, 2, -1) < 0) break;
    if (watched[0].revents & POLLIN) {
      if (wl_display_dispatch(display) < 0) break;
    } else if (watched[0].revents & (POLLHUP | POLLERR)) {
      break;
    }
    /* A closed pipe may report only POLLHUP. What is read is discarded; just end of input or an
       error ends the loop. */
    if (watched[1].revents & (POLLIN | POLLHUP)) {
      char buffer[64];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    }
  }
  wl_display_disconnect(display);
  return 0;
}
