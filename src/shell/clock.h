// The monotonic clock as the portable decisions take it: nanoseconds since an
// arbitrary start, so a test can hand them any time it likes.
#pragma once

#include <chrono>
#include <cstdint>

// How long ago `start` was, as the log writes durations.
inline std::chrono::nanoseconds since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
}

inline int64_t monotonicNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
