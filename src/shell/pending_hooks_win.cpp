// Base behaviours of hooks whose Parts are still being built; each moves to its own file when built.
#include "shell/saver_app.h"

