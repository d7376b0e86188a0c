// The monotonic clock that every timed decision runs on: nanoseconds since an
// arbitrary start, never set back with the wall clock. The portable decisions
// take the time as an argument, so a test can hand them any time it likes;
// only the platform glue reads the clock.
#pragma once

#include <chrono>
#include <cstdint>

// Now on the platform's monotonic clock (clock_win, clock_gtk). Not the
// standard library's steady_clock: with MinGW-w64's win32 threads flavour it
// reads the wall clock, which the user or a time service can set back.
int64_t monotonicNow();

// How long ago `startNs` was, as the log writes durations.
inline std::chrono::nanoseconds since(int64_t startNs) { return std::chrono::nanoseconds(monotonicNow() - startNs); }
