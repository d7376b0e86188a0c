// The page area's life: every transition and the actions it asks of the host.
#include "browser/page_area.h"

#include <utility>

#include "shell/log.h"

namespace {

constexpr std::chrono::milliseconds now0{0};

std::chrono::milliseconds untilNs(int64_t fromNs, int64_t toNs) {
    if (toNs <= fromNs) return now0;
    // Rounded up: a timer that fires a little early would find nothing due.
    return std::chrono::milliseconds((toNs - fromNs + 999999) / 1000000);
}

int64_t afterNs(int64_t nowNs, std::chrono::milliseconds delay) {
    return nowNs + std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
}

}  // namespace

const char* pageLifeName(pageLife life) {
    switch (life) {
    case pageLife::starting: return "starting";
    case pageLife::waitingForScripts: return "waiting for scripts";
    case pageLife::live: return "live";
    case pageLife::restartDue: return "restart due";
    case pageLife::givenUp: return "given up";
    case pageLife::letGo: return "let go";
    case pageLife::closed: return "closed";
    }
    return "?";
}

bool pageActions::any() const {
    return release || leaveFullScreen || closePopup || create || endWebProcess || reload || stoppedPage || show ||
           navigate || focusSearchBox || focusPage || givenUp || failureBox || quit || timer.has_value();
}

bool pageArea::settled() const {
    return life_ == pageLife::live || life_ == pageLife::givenUp || life_ == pageLife::letGo ||
           life_ == pageLife::closed;
}

std::optional<int64_t> pageArea::due() const {
    if (life_ != pageLife::restartDue) return std::nullopt;
    return due_;
}

// Full screen and the pop-up live only as long as the view.
pageActions pageArea::leaveViewStates() {
    pageActions a;
    a.leaveFullScreen = std::exchange(fullScreen_, false);
    a.closePopup = std::exchange(popup_, false);
    return a;
}

// The box comes once in a run; later give-ups are only logged.
pageActions pageArea::giveUp() {
    pageActions a;
    life_ = pageLife::givenUp;
    firstStart_ = false;
    a.givenUp = true;
    a.failureBox = !std::exchange(boxShown_, true);
    return a;
}

pageActions pageArea::restartAfter(int64_t nowNs, std::chrono::milliseconds delay) {
    pageActions a;
    life_ = pageLife::restartDue;
    due_ = afterNs(nowNs, delay);
    // A dead browser is let go at once, from the timer, before its restart is due.
    a.timer = deadHeld_ ? now0 : delay;
    return a;
}

// The attempt that is due starts now, from a new environment.
pageActions pageArea::startAttempt(int64_t) {
    pageActions a;
    a.release = std::exchange(deadHeld_, false);
    life_ = pageLife::starting;
    restarts_.attemptStarting();
    a.create = true;
    return a;
}

pageActions pageArea::created(int64_t) {
    pageActions a;
    if (life_ == pageLife::closed) {
        a.release = true;
        return a;
    }
    if (life_ != pageLife::starting) return a;
    life_ = pageLife::waitingForScripts;
    failures_.reset();
    return a;
}

pageActions pageArea::scriptsAdded(int64_t nowNs) {
    pageActions a;
    if (life_ != pageLife::waitingForScripts) return a;
    life_ = pageLife::live;
    if (std::exchange(firstStart_, false)) return a;
    restarts_.succeeded();
    logRecreated(std::chrono::nanoseconds(nowNs - restartStart_));
    a.show = true;
    a.focusPage = std::exchange(focusTaken_, false);
    return a;
}

pageActions pageArea::creationFailed(int64_t nowNs, bool windowGone) {
    pageActions a;
    if (life_ == pageLife::closed || windowGone) {
        life_ = pageLife::closed;
        a.release = true;
        return a;
    }
    if (life_ != pageLife::starting) return a;
    if (firstStart_) {
        a = giveUp();
    } else {
        logRecreationFailed(std::chrono::nanoseconds(nowNs - restartStart_));
        if (const auto delay = restarts_.delayAfterFailedAttempt())
            a = restartAfter(nowNs, *delay);
        else
            a = giveUp();
    }
    a.release = true;
    return a;
}

pageActions pageArea::browserExited(int64_t nowNs, bool focusInPage) {
    if (!hasView()) return {};
    const pageActions gone = leaveViewStates();
    deadHeld_ = true;
    firstStart_ = false;
    pageActions a;
    if (sessionEnding_) {
        logExitAtSessionEnd();
        life_ = pageLife::letGo;
        a.timer = now0;
    } else if (const auto delay = restarts_.delayAfterExitAt(nowNs)) {
        respondToProcessFailure(browserProcessExited, nowNs, failures_);
        restartStart_ = nowNs;
        a = restartAfter(nowNs, *delay);
    } else {
        a = giveUp();
        a.timer = now0;
    }
    a.leaveFullScreen = gone.leaveFullScreen;
    a.closePopup = gone.closePopup;
    a.focusSearchBox = focusTaken_ = focusInPage;
    return a;
}

pageActions pageArea::processFailed(int64_t nowNs, int kind) {
    pageActions a;
    if (!hasView() || kind == browserProcessExited) return a;
    const failureResponse response = respondToProcessFailure(kind, nowNs, failures_);
    // A page loaded again, or left on its error page, has lost its process:
    // full screen and the pop-up, which shares it, go with it.
    if (response == failureResponse::reload || response == failureResponse::leaveErrorPage) a = leaveViewStates();
    switch (response) {
    case failureResponse::reload:
        a.endWebProcess = kind == renderProcessUnresponsive;
        a.reload = true;
        break;
    case failureResponse::leaveErrorPage: a.stoppedPage = true; break;
    default: break;
    }
    return a;
}

pageActions pageArea::pageAnswering(int64_t) {
    if (hasView()) failures_.answering();
    return {};
}

pageActions pageArea::navigationStarting(int64_t, uint64_t id, navigationKind kind) {
    if (hasView()) failures_.navigationStarting(id, kind);
    return {};
}

pageActions pageArea::navigationCompleted(int64_t, uint64_t id) {
    if (hasView()) failures_.navigationCompleted(id);
    return {};
}

pageActions pageArea::fullScreenChanged(int64_t, bool full) {
    pageActions a;
    if (!hasView()) return a;
    fullScreen_ = full;
    return a;
}

pageActions pageArea::popupOpened(int64_t) {
    if (hasView()) popup_ = true;
    return {};
}

pageActions pageArea::popupClosed(int64_t) {
    popup_ = false;
    return {};
}

pageActions pageArea::timerFired(int64_t nowNs) {
    pageActions a;
    if (life_ == pageLife::restartDue) {
        if (nowNs >= due_) return startAttempt(nowNs);
        a.release = std::exchange(deadHeld_, false);
        a.timer = untilNs(nowNs, due_);
        return a;
    }
    a.release = std::exchange(deadHeld_, false);
    return a;
}

pageActions pageArea::sessionQuery(int64_t) {
    sessionEnding_ = true;
    // A restart that is due waits for the session's outcome; a dead browser
    // is let go all the same, by the timer already armed for it.
    if (life_ == pageLife::restartDue) {
        logExitAtSessionEnd();
        life_ = pageLife::letGo;
    }
    return {};
}

pageActions pageArea::sessionEnd(int64_t nowNs, bool ending) {
    pageActions a;
    if (ending) {
        sessionEnding_ = true;
        if (life_ == pageLife::closed) return a;
        logf("the session is ending: closing the program");
        a.quit = true;
        return a;
    }
    sessionEnding_ = false;
    if (life_ != pageLife::letGo) return a;
    logf("the session goes on: starting the browser again");
    restartStart_ = nowNs;
    return restartAfter(nowNs, restarts_.delayOnSessionGoingOn());
}

pageActions pageArea::pageRequested(int64_t nowNs) {
    pageActions a;
    switch (life_) {
    case pageLife::live:
        a.closePopup = std::exchange(popup_, false);
        a.navigate = true;
        return a;
    case pageLife::givenUp:
    case pageLife::letGo:
        restartStart_ = nowNs;
        return restartAfter(nowNs, restarts_.delayOnRequest());
    default:
        // Starting or due: the new browser shows the selected tab once it is live.
        return a;
    }
}

pageActions pageArea::windowClosing(int64_t) {
    life_ = pageLife::closed;
    return leaveViewStates();
}
