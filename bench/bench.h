// What the benchmark's two measurements share: summarising samples, and the
// round trip that measure.cpp runs after the start-up times.
#pragma once

#include <algorithm>
#include <vector>

// The value below which a fraction `q` (0 to 1) of the samples lie, read
// between the two nearest ranks; `values` is not empty.
inline double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double rank = q * static_cast<double>(values.size() - 1);
    const size_t below = static_cast<size_t>(rank);
    if (below + 1 >= values.size()) return values.back();
    return values[below] + (rank - static_cast<double>(below)) * (values[below + 1] - values[below]);
}

inline double median(const std::vector<double>& values) { return quantile(values, 0.5); }

// Times `samples` round trips of a message to Quorvan3's main window while the
// browser is starting and as many after start-up, and prints both medians and
// their ratio. False (with the reason on standard error) when a run failed.
bool measureRoundTrip(int samples);
