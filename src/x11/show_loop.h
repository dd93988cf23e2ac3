// The show's loop: frames until a signal, the window or --frames ends it.
#pragma once

#include "linux/show_options.h"

// Runs the show as the options say (their screenshot path already found writable by the caller). Returns the
// process's exit status: 0 for a clean end, 1 when it cannot run (the reason is printed on standard error).
int RunShow(const ShowOptions& options);
