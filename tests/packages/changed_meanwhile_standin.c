// A stand-in for another program that writes ~/.xscreensaver while lumiflare-xscreensaver runs, preloaded into the
// command by the packages suite: after each link(2) (the command's backup is put in place by a link, just before the
// settings file is replaced), the first LUMIFLARE_CHANGES_MEANWHILE times, a comment line is appended to the file
// LUMIFLARE_CHANGED_FILE, as an editor would save it. Every link is the C library's.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int link(const char* from, const char* to) {
  static int (*real_link)(const char*, const char*);
  static int changes;
  if (real_link == NULL) real_link = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "link");
  int result = real_link(from, to);
  const char* file = getenv("LUMIFLARE_CHANGED_FILE");
  const char* times = getenv("LUMIFLARE_CHANGES_MEANWHILE");
  if (file != NULL && times != NULL && changes < atoi(times)) {
    FILE* stream = fopen(file, "a");
    if (stream != NULL) {
      fprintf(stream, "! changed by another program, %d\n", ++changes);
      fclose(stream);
    }
  }
  return result;
}
