// What the program does when the browser fails: a creation step that
// completes with a failure code, a browser process that ends (the runtime's
// ProcessFailed event), and a page whose renderer keeps failing. The
// decisions and their log lines are here, apart from the runtime's
// interfaces, so that every front end makes them alike.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// A failure code as the host writes it: at least eight lower-case hex digits.
std::string hexCode(uint32_t code);

// The creation step whose completion reported a failure.
enum class creationStep { environment, controller };

// "Creating environment failed with 8007139f": what the host writes, to
// standard error and to the log, when a creation step fails. At least eight
// lower-case hex digits.
std::string creationFailedMessage(creationStep step, uint32_t code);

// The runtime's ProcessFailed kinds that call for something; higher values
// (GPU, utility and helper processes) need nothing.
inline constexpr int browserProcessExited = 0;
inline constexpr int renderProcessExited = 1;
inline constexpr int renderProcessUnresponsive = 2;
inline constexpr int frameRenderProcessExited = 3;

enum class failureResponse {
    recreate,        // the environment, controller and view are dead: create them again
    reload,          // the page is gone or hangs: Reload brings it back
    leaveErrorPage,  // the page failed too often lately: it stays on the runtime's error page
    nothing,         // only a frame or a helper process: the page lives
};

// Remembers when the page's renderer failed lately. A page that takes its
// renderer down each time it loads would otherwise be reloaded for ever.
class rendererFailures {
public:
    // Failures within `window` of each other at which reloading stops.
    static constexpr size_t limit = 3;
    static constexpr std::chrono::seconds window{60};

    // Records a renderer failure at `nowNs` (monotonic nanoseconds); true when
    // the page is to be reloaded, false when this is the limit's failure
    // within the window.
    bool reloadAfterFailureAt(int64_t nowNs);

private:
    // The failures within the window, oldest first: fewer than `limit` between
    // calls, since reaching it starts the count afresh.
    std::array<int64_t, limit> recent_{};
    size_t count_ = 0;
};

// Decides what to do about a ProcessFailed event of `kind` at `nowNs` and
// logs the event with the decision.
failureResponse respondToProcessFailure(int kind, int64_t nowNs, rendererFailures& failures);

// The log lines of the browser's re-creation after its process ended.
void logRecreationStarted();
void logRecreated(std::chrono::nanoseconds took);
void logRecreationFailed(std::chrono::nanoseconds took);
// A document script that the runtime could not add; the browser goes on without it.
void logScriptNotAdded(uint32_t code);
