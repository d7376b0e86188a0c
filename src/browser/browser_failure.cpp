// The browser's failures: the decisions and their log lines.
#include "browser/browser_failure.h"

#include <cstdio>

#include "shell/log.h"

// Turns reports of failed browser processes into a response for the caller, and writes the log
// line that explains it. respondToProcessFailure chooses by kind and leaves page failures to
// rendererFailures, which counts exits within a window and follows a hang from waiting through one
// reload to leaving the page. Navigation events and answers feed back into that state to end a
// hang. browserRestarts separately paces the restarts of the whole browser: a delay is handed out,
// attemptStarting is called, then either succeeded or delayAfterFailedAttempt.
std::string hexCode(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(code));
    return text;
}

std::string creationFailedMessage(creationStep step, uint32_t code) {
    const char* what = step == creationStep::environment ? "environment" : "controller";
    return std::string("Creating ") + what + " failed with " + hexCode(code);
}

// The failure being reported counts too: with a limit of 3, the first two within the window reload
// the page and the third returns false.
bool rendererFailures::reloadAfterFailureAt(int64_t nowNs) {
    recent_.keepWithin(nowNs, window);
    recent_.add(nowNs);
    if (recent_.size() < limit) return true;
    // Given up on: the next failure after the window starts counting afresh.
    recent_.clear();
    return false;
}

failureResponse rendererFailures::unresponsiveAt(int64_t nowNs) {
    // Reports this far apart are two hangs with an answer between them.
    if (episode_ != episode::none && nowNs - lastReport_ > 2 * std::chrono::nanoseconds(reportInterval).count())
        episode_ = episode::none;
    // Stored only after the gap check above, which needs the time of the previous report.
    lastReport_ = nowNs;
    switch (episode_) {
    case episode::none:
        episode_ = episode::waiting;
        unresponsiveSince_ = nowNs;
        logf("page not responding: waiting for it to answer");
        return failureResponse::wait;
    case episode::waiting: {
        // Measured from the first report of the hang, not the previous one. With a patience of 10
        // s and reports at 0, 5 and 10 s, the answers are wait, wait, reload.
        const std::chrono::nanoseconds lasted(nowNs - unresponsiveSince_);
        if (lasted < patience) {
            logf("page still not responding after %v: waiting", lasted);
            return failureResponse::wait;
        }
        episode_ = episode::reloaded;
        // Starts noted in an earlier hang must not be taken for ones that follow this reload.
        reloadStartSeen_ = false;
        laterStartSeen_ = false;
        logf("page not responding for %v: reloading the page", lasted);
        return failureResponse::reload;
    }
    case episode::reloaded:
        episode_ = episode::left;
        logf("page still not responding after its reload: leaving it as it is");
        return failureResponse::leavePage;
    case episode::left: break;
    }
    // Further reports of the same hang get the same answer without another log line.
    return failureResponse::leavePage;
}

void rendererFailures::navigationStarting(uint64_t id, navigationKind kind) {
    if (episode_ != episode::reloaded && episode_ != episode::left) return;
    const bool mayBeTheReload = kind == navigationKind::reload || kind == navigationKind::unknown;
    // The first start that may be the reload is taken as such, and the first other one gives
    // laterId_, which then stays. If 7 is the reload and 8 the next start, the completion of 7 is
    // ignored and that of 8 ends the episode.
    if (!reloadStartSeen_ && mayBeTheReload) {
        reloadStartSeen_ = true;
    } else if (!laterStartSeen_) {
        laterStartSeen_ = true;
        laterId_ = id;
    }
}

void rendererFailures::navigationCompleted(uint64_t id) {
    // After the reload was asked for, only a navigation started since then,
    // other than the reload itself, ends the episode: the reload may never
    // complete, and the completion of the reload or of an older navigation
    // (ids grow) says nothing.
    if ((episode_ == episode::reloaded || episode_ == episode::left) && (!laterStartSeen_ || id < laterId_)) return;
    episode_ = episode::none;
}

// An answer ends the hang in whatever stage it is, with no navigation id to check.
void rendererFailures::answering() { episode_ = episode::none; }

void rendererFailures::reset() {
    recent_.clear();
    episode_ = episode::none;
}

failureResponse respondToProcessFailure(int kind, int64_t nowNs, rendererFailures& failures) {
    switch (kind) {
    case browserProcessExited:
        logf("browser process exited: starting the browser again");
        return failureResponse::recreate;
    case renderProcessExited:
        if (failures.reloadAfterFailureAt(nowNs)) {
            logf("page renderer exited: reloading the page");
            return failureResponse::reload;
        }
        logf("page renderer exited: %d renderer failures within %v, leaving the error page",
             static_cast<int>(rendererFailures::limit), std::chrono::nanoseconds(rendererFailures::window));
        return failureResponse::leaveErrorPage;
    // A hang is judged by its duration and does not add to the count of renderer exits.
    case renderProcessUnresponsive: return failures.unresponsiveAt(nowNs);
    case frameRenderProcessExited:
        logf("frame renderer exited: the page goes on");
        return failureResponse::nothing;
    default:
        logf("browser helper process failed (kind %d): nothing to do", kind);
        return failureResponse::nothing;
    }
}

std::optional<std::chrono::milliseconds> browserRestarts::delayAfterExitAt(int64_t nowNs) {
    // A refused exit is not recorded, so restarts become possible again once older ones fall out
    // of the window.
    if (recent_.keepWithin(nowNs, restartWindow) == restartLimit) {
        logf("browser process exited: restarted %d times within %v, not starting it again",
             static_cast<int>(restartLimit), std::chrono::nanoseconds(restartWindow));
        return std::nullopt;
    }
    recent_.add(nowNs);
    attempt_ = 0;
    onRequest_ = false;
    return attemptDelays[0];
}

std::chrono::milliseconds browserRestarts::delayOnRequest() {
    attempt_ = 0;
    // A restart on request gets a single attempt: delayAfterFailedAttempt gives up at once while
    // this is set.
    onRequest_ = true;
    return std::chrono::milliseconds(0);
}

// Opens a full series of attempts, the first without delay, and does not count towards
// restartLimit.
std::chrono::milliseconds browserRestarts::delayOnSessionGoingOn() {
    attempt_ = 0;
    onRequest_ = false;
    return std::chrono::milliseconds(0);
}

void browserRestarts::attemptStarting() {
    // Must run before each attempt, as the count also picks the delay that follows a failure.
    ++attempt_;
    if (onRequest_)
        logf("embed: restarting browser on request");
    else if (attempt_ == 1)
        logf("embed: restarting browser");
    else
        logf("embed: restarting browser, attempt %d of %d", static_cast<int>(attempt_),
             static_cast<int>(attemptDelays.size()));
}

std::optional<std::chrono::milliseconds> browserRestarts::delayAfterFailedAttempt() {
    // attempt_ is the number of attempts made, and so the index of the next delay. With three
    // delays, the exit itself uses the first, failed attempts 1 and 2 use the second and third,
    // and a failed attempt 3 gives up.
    if (!onRequest_ && attempt_ < attemptDelays.size()) return attemptDelays[attempt_];
    if (onRequest_)
        logf("embed: browser not restarted on request: giving up until the next request");
    else
        logf("embed: browser not restarted after %d attempts: giving up until the next request",
             static_cast<int>(attempt_));
    return std::nullopt;
}

// Leaves recent_ as it is, so that a browser which starts well but keeps exiting still reaches
// restartLimit.
void browserRestarts::succeeded() {
    attempt_ = 0;
    onRequest_ = false;
}

void logExitAtSessionEnd() { logf("browser process exited: the session is ending, not starting it again"); }

void logRecreated(std::chrono::nanoseconds took) { logf("embed: browser restarted after %v", took); }

void logRecreationFailed(std::chrono::nanoseconds took) { logf("embed: restart failed after %v", took); }

void logScriptNotAdded(uint32_t code) { logf("embed: a document script could not be added: %s", hexCode(code)); }
