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
#include <optional>
#include <string>

#include "browser/web_message.h"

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
    wait,            // the page does not answer, not for long yet: it may be only busy
    leavePage,       // the page still does not answer after its reload: it is left as it is
    nothing,         // only a frame or a helper process: the page lives
};

// Remembers when the page's renderer failed lately. A page that takes its
// renderer down each time it loads would otherwise be reloaded for ever.
//
// A page that does not answer is told again and again (the runtime says so
// about every 15 s for as long as it lasts). Those reports are one episode
// until a navigation completes. A busy page on a slow machine often answers
// again, and a reload would lose what the user typed into it, so the page is
// reloaded only after `patience`, at most once per episode, and after that
// left as it is.
// The times (monotonic nanoseconds) of the last few events of one kind,
// oldest first: what a limit of so many events within a window counts.
template <size_t N>
class recentEvents {
public:
    // Forgets the events `window` or more before `nowNs`; gives how many remain.
    size_t keepWithin(int64_t nowNs, std::chrono::nanoseconds window) {
        size_t kept = 0;
        for (size_t i = 0; i < count_; ++i) {
            if (nowNs - times_[i] < window.count()) times_[kept++] = times_[i];
        }
        count_ = kept;
        return count_;
    }
    // Records one more; there must be fewer than N.
    void add(int64_t nowNs) { times_[count_++] = nowNs; }
    size_t size() const { return count_; }
    void clear() { count_ = 0; }

private:
    std::array<int64_t, N> times_{};
    size_t count_ = 0;
};

class rendererFailures {
public:
    // Failures within `window` of each other at which reloading stops.
    static constexpr size_t limit = 3;
    static constexpr std::chrono::seconds window{60};

    // Records a renderer failure at `nowNs` (monotonic nanoseconds); true when
    // the page is to be reloaded, false when this is the limit's failure
    // within the window.
    bool reloadAfterFailureAt(int64_t nowNs);

    // How long a page goes on not answering before it is reloaded: about 30 s,
    // the third report at the runtime's pace, with room for a report that
    // comes a little early.
    static constexpr std::chrono::seconds patience{25};
    // The runtime's pace of its reports while a page hangs. A gap of more than
    // twice that between two reports means the page answered in between: the
    // episode is over, and a new hang starts a new one.
    static constexpr std::chrono::seconds reportInterval{15};

    // The page does not answer at `nowNs` (monotonic nanoseconds): wait,
    // reload or leavePage, logged.
    failureResponse unresponsiveAt(int64_t nowNs);
    // A top-level navigation starts, by the runtime's id (ids grow with each
    // navigation): the first that starts as a reload (or of a kind the
    // runtime does not tell) after the episode's reload was asked for is that
    // reload; any other is one the user or the program started since.
    void navigationStarting(uint64_t id, navigationKind kind);
    // A top-level navigation completed, failed ones too: the page answers, or
    // is another one, and the episode is over. Not so the completion of the
    // episode's own reload, nor of a navigation that started before it: a
    // page that hangs again after its reload is left alone.
    void navigationCompleted(uint64_t id);
    // The page answers again, as the engine says where it can.
    void answering();
    // A new browser: nothing of the old one's pages counts.
    void reset();

private:
    // The failures within the window: fewer than `limit` between calls, since
    // reaching it starts the count afresh.
    recentEvents<limit> recent_;

    enum class episode { none, waiting, reloaded, left };
    episode episode_ = episode::none;
    int64_t unresponsiveSince_ = 0;  // the episode's first report
    int64_t lastReport_ = 0;         // the episode's latest report
    bool reloadStartSeen_ = false;   // the episode's reload has started
    bool laterStartSeen_ = false;    // another navigation has started since the reload was asked for
    uint64_t laterId_ = 0;           // the first such, by id
};

// Creating the browser again after its process ended. Right after the exit
// its other processes may still be shutting down, and a creation then can
// fail where one a little later succeeds, so each attempt starts from a new
// environment after a growing delay, and a few failed attempts give up. A
// browser that keeps dying (a broken update, a program that kills it) is not
// restarted for ever either. Once given up, the program's next request for a
// page tries once more.
class browserRestarts {
public:
    // Before the first attempt and each retry.
    static constexpr std::array<std::chrono::milliseconds, 3> attemptDelays{
        std::chrono::milliseconds(500), std::chrono::milliseconds(2000), std::chrono::milliseconds(5000)};
    // Restarts within `restartWindow` of each other after which an exit is final.
    static constexpr size_t restartLimit = 3;
    static constexpr std::chrono::minutes restartWindow{5};

    // The browser process ended at `nowNs` (monotonic nanoseconds): the delay
    // before creating it again, or none when it has been restarted
    // `restartLimit` times within the window already (logged; the exit that is
    // restarted is respondToProcessFailure's to log).
    std::optional<std::chrono::milliseconds> delayAfterExitAt(int64_t nowNs);
    // The program asks for the browser after giving up: one attempt, at once.
    std::chrono::milliseconds delayOnRequest();
    // The session's end was called off after its browser was let go: at once,
    // with every attempt a restart has.
    std::chrono::milliseconds delayOnSessionGoingOn();
    // An attempt starts (logged).
    void attemptStarting();
    // The attempt failed: the delay before the next, or none: give up (logged).
    std::optional<std::chrono::milliseconds> delayAfterFailedAttempt();
    // The attempt succeeded.
    void succeeded();

private:
    recentEvents<restartLimit> recent_;  // the restarts within the window
    size_t attempt_ = 0;      // of the present restart, from 1
    bool onRequest_ = false;  // the present restart is the program's request, tried once
};

// Decides what to do about a ProcessFailed event of `kind` at `nowNs` and
// logs the event with the decision. A renderer that exits is reloaded within
// the limit; a page that does not answer is unresponsiveAt's.
failureResponse respondToProcessFailure(int kind, int64_t nowNs, rendererFailures& failures);

// The log lines of the browser's re-creation after its process ended.
// The browser process ended while the system ends the session: the system
// ends the browser's processes too, so it is not started again.
void logExitAtSessionEnd();
void logRecreated(std::chrono::nanoseconds took);
void logRecreationFailed(std::chrono::nanoseconds took);
// A document script that the runtime could not add; the browser goes on without it.
void logScriptNotAdded(uint32_t code);
