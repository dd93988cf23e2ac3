// A stand-in for a full disk, preloaded into lumiflare-xscreensaver by the packages suite: write(2) to a file whose
// path contains LUMIFLARE_FAIL_WRITES_TO fails with ENOSPC, as on a disk with no room left; every other write
// is the C library's.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

ssize_t write(int fd, const void* data, size_t size) {
  static ssize_t (*real_write)(int, const void*, size_t);
  if (real_write == NULL) real_write = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  const char* part = getenv("LUMIFLARE_FAIL_WRITES_TO");
  if (part != NULL && part[0] != '\0' && fd > 2) {
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, target, sizeof target - 1);
    if (length > 0) {
      target[length] = '\0';
      if (strstr(target, part) != NULL) {
        errno = ENOSPC;
        return -1;
      }
    }
  }
  return real_write(fd, data, size);
}
