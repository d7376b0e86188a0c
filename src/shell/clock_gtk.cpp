// The monotonic clock of the Linux program: GLib's, CLOCK_MONOTONIC.
#include "shell/clock.h"

#include <glib.h>

int64_t monotonicNow() { return g_get_monotonic_time() * 1000; }
