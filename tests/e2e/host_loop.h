// What the stand-in tests that play the host themselves share besides their
// handlers: the stand-in's journal as lines, and a host's message loop run
// until a condition holds.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "driver.h"

// The journal at `path`, a line each, without their line ends.
inline std::vector<std::string> journalLinesAt(const std::wstring& path) {
    std::vector<std::string> lines;
    const std::string text = e2e::readFile(path).value_or("");
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Runs this thread's messages, as a host's loop does, until `condition` holds.
inline bool pumpUntil(const std::function<bool()>& condition, e2e::Duration timeout = e2e::defaultWait) {
    return e2e::waitFor(
        [&] {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
            return condition();
        },
        timeout);
}
