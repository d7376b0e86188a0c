// The round trip of a message to Quorvan3's main window while the browser is
// starting, against the same after start-up. While the runtime starts, the
// program waits in a loop of its own. When that loop blocks in the message
// queue, a sent message is answered as soon as it arrives, as the main message
// loop answers it later, and the ratio stays near 1. A loop that sleeps between
// looks at the queue adds part of its sleep to every answer.
//
// Two copies of the program run at once: one whose stand-in runtime never
// completes the environment, so it stays in the start-up wait for as long as
// the samples take, and one whose runtime is ready at once, sampled after its
// start-up has ended. The samples alternate between the two, so a drift of the
// machine (other work sharing it) weighs on both alike.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench.h"
#include "driver.h"
#include "standin_protocol.h"

using namespace e2e;

namespace {

// The main window leaves WM_NULL to DefWindowProcW: the answer costs nothing
// but the trip itself.
constexpr UINT probeMessage = WM_NULL;
constexpr UINT answerTimeoutMs = 5000;

struct Subject {
    const char* label;
    App app;
    HWND window = nullptr;
    std::vector<double> times;
};

Launch withStandInMode(const wchar_t* mode) {
    Launch launch;
    launch.env = {{standin::modeVariable, mode}};
    return launch;
}

bool hasLineStarting(const std::vector<std::string>& messages, const char* prefix) {
    for (const auto& m : messages)
        if (m.rfind(prefix, 0) == 0) return true;
    return false;
}

// Started, and not yet past the browser's start: the log has announced the
// browser's start but no end of it, and the title still says it is starting.
bool inStartupWait(const Subject& s) {
    const auto messages = readLog(s.app.logPath()).messages();
    return hasLineStarting(messages, "embed: starting browser (") &&
           !hasLineStarting(messages, "embed: browser ready after ") &&
           !hasLineStarting(messages, "embed: failed after ") && !hasLineStarting(messages, "embed: panic: ") &&
           windowText(s.window) == startingBrowserTitle;
}

bool startedUp(const Subject& s) {
    return waitForStartupEnd(s.app, s.window) &&
           hasLineStarting(readLog(s.app.logPath()).messages(), "embed: browser ready after ");
}

bool start(Subject& s) {
    if (!s.app.start()) {
        std::fprintf(stderr, "%s: %s\n", s.label, s.app.error().c_str());
        return false;
    }
    s.window = s.app.mainWindow();
    if (!s.window) std::fprintf(stderr, "%s: no main window\n", s.label);
    return s.window != nullptr;
}

// Milliseconds from sending the message to having its answer.
std::optional<double> roundTrip(HWND window) {
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    DWORD_PTR result = 0;
    QueryPerformanceCounter(&before);
    const LRESULT answered = SendMessageTimeoutW(window, probeMessage, 0, 0, SMTO_NORMAL, answerTimeoutMs, &result);
    QueryPerformanceCounter(&after);
    if (!answered) return std::nullopt;
    return static_cast<double>(after.QuadPart - before.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

bool sample(Subject& s) {
    const auto ms = roundTrip(s.window);
    if (!ms) {
        std::fprintf(stderr, "%s: the main window did not answer within %u ms\n", s.label, answerTimeoutMs);
        return false;
    }
    s.times.push_back(*ms);
    return true;
}

bool sampleBoth(Subject& starting, Subject& started, int samples) {
    if (!start(starting) || !start(started)) return false;
    if (!waitFor([&] { return inStartupWait(starting); })) {
        std::fprintf(stderr, "%s: never seen waiting for the browser (\"embed: starting browser\", the title)\n",
                     starting.label);
        return false;
    }
    if (!startedUp(started)) {
        std::fprintf(stderr, "%s: no \"embed: browser ready after\" with the title past start-up\n", started.label);
        return false;
    }
    // Alternating which goes first keeps any cost of following the other trip off one side.
    for (int i = 0; i < samples; ++i) {
        Subject& first = i % 2 ? started : starting;
        Subject& second = i % 2 ? starting : started;
        if (!sample(first) || !sample(second)) return false;
    }
    if (!inStartupWait(starting)) {
        std::fprintf(stderr, "%s: left the browser's start-up while being sampled\n", starting.label);
        return false;
    }
    return true;
}

void stop(Subject& s) {
    if (s.window) closeWindow(s.window);
    if (!s.app.waitExit()) s.app.kill();
}

}  // namespace

bool measureRoundTrip(int samples) {
    Subject starting{"while the browser starts", App(withStandInMode(standin::modeNever)), nullptr, {}};
    Subject started{"after start-up", App(withStandInMode(standin::modeReady)), nullptr, {}};
    const bool measured = sampleBoth(starting, started, samples);
    stop(starting);
    stop(started);
    if (!measured) return false;

    std::printf("message round trip to the main window (WM_NULL by SendMessageTimeoutW), %d samples each:\n",
                samples);
    for (const Subject* s : {&starting, &started})
        std::printf("  %-34s %7.3f ms   (10%%: %.3f, 90%%: %.3f)\n", s->label, median(s->times),
                    quantile(s->times, 0.1), quantile(s->times, 0.9));
    const double ratio = median(starting.times) / median(started.times);
    std::printf("  %-34s %7.2f     (target: at most 1.5: %s)\n", "ratio", ratio, ratio <= 1.5 ? "met" : "NOT MET");
    return true;
}
