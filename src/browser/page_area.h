// The page area's life, as one model that both programs' hosts feed. The
// hosts hold the platform's objects (the runtime's environment, controller and
// views; the WebKitGTK views) and carry out what the model answers; whether
// the browser is starting, live, being restarted or given up, whether the
// session is ending, whether a page is in full screen or a pop-up stands in
// its place, is known here and nowhere else.
//
// Life (`pageLife`), and what moves it:
//
//   starting ──created──▶ waitingForScripts ──scriptsAdded──▶ live
//      │                        │                               │
//      │ creationFailed         │ browserExited                 │ browserExited
//      ▼                        ▼                               ▼
//   restartDue ◀──delay── (policy: 0.5 s, 2 s, 5 s; 3 restarts in 5 min) ──▶ givenUp
//      │ timer                                                  │ pageRequested
//      └──────────────▶ starting ◀──────────────────────────────┘
//
//   browserExited while the session ends ──▶ letGo ──session goes on / pageRequested──▶ restartDue
//   windowClosing, from any life ──▶ closed (the end: only objects are let go)
//   the first creation that fails ──▶ givenUp (start-up tries once)
//
// Beside the life: `fullScreen` (a page's element fills the screen) and
// `popup` (a window the page opened stands in the page's place), both only
// while a view lives; the session ending; the failure box shown (once a run);
// the focus taken out of a dying page.
//
// Time comes in with every event, in monotonic nanoseconds, and the model
// asks for at most one timer at a time: the host re-arms its one timer with
// each `timer` it is given and feeds `timerFired` when it fires; a timer that
// fires with nothing due does nothing, so a stale one is harmless.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "browser/browser_failure.h"

enum class pageLife {
    starting,           // environment and controller on their way
    waitingForScripts,  // created; the document scripts not all confirmed yet
    live,               // the program's requests reach the view
    restartDue,         // its process ended or an attempt failed: the next attempt waits for the timer
    givenUp,            // not restarted: the next request for a page tries once more
    letGo,              // its process ended while the session ends: not restarted unless it goes on
    closed,             // the window is gone
};

const char* pageLifeName(pageLife life);

// What the host does about an event, in the order of the fields.
struct pageActions {
    // Let go of the dead browser's objects, the pop-up's too. Never asked for
    // from inside the event that reported the death: the host gets it from
    // its timer, or from a creation's failed completion, whose objects it holds.
    bool release = false;
    bool leaveFullScreen = false;  // the window's rows back, and its style, place and size
    bool closePopup = false;       // the pop-up goes and the page is back as it was
    bool create = false;           // create the browser from a new environment
    bool endWebProcess = false;    // end the hung page's process first, where reloading would not
    bool reload = false;           // load the page again
    bool stoppedPage = false;      // leave the page on its error page (the program's own where the engine has none)
    bool show = false;             // newly live again: lay it out, show it, send it to the selected tab
    bool navigate = false;         // send the page to the selected tab's address
    bool focusSearchBox = false;   // the page's windows died with the keyboard focus in them
    bool focusPage = false;        // back into the page, if the focus is still where it was put
    bool givenUp = false;          // no page is coming: whatever was loading will not load
    bool failureBox = false;       // post the box that says the browser could not be started
    bool quit = false;             // end the program
    std::optional<std::chrono::milliseconds> timer;  // (re)arm the host's one timer

    bool any() const;
};

class pageArea {
public:
    // The first creation is under way from the start.
    pageArea() = default;

    // The runtime's answers about a creation.
    pageActions created(int64_t nowNs);       // controller and view in place, subscribed
    pageActions scriptsAdded(int64_t nowNs);  // every document script of this creation confirmed
    // A creation step failed (the host has reported its code); `windowGone`
    // when the parent window no longer exists.
    pageActions creationFailed(int64_t nowNs, bool windowGone);

    // The browser's process ended (the view is dead), the keyboard focus in
    // its page or not: the page's windows die with it, and typing goes on in
    // the search box until the page is back.
    pageActions browserExited(int64_t nowNs, bool focusInPage);
    // The runtime's other ProcessFailed kinds (browser_failure.h), from the live view.
    pageActions processFailed(int64_t nowNs, int kind);
    // The page answers again (the engine says so where it can).
    pageActions pageAnswering(int64_t nowNs);
    // The page's top-level navigations, by the runtime's ids; `kind` tells
    // a reload where the runtime says.
    pageActions navigationStarting(int64_t nowNs, uint64_t id, navigationKind kind);
    pageActions navigationCompleted(int64_t nowNs, uint64_t id);
    pageActions fullScreenChanged(int64_t nowNs, bool full);
    pageActions popupOpened(int64_t nowNs);
    pageActions popupClosed(int64_t nowNs);

    pageActions timerFired(int64_t nowNs);

    // The system asks whether the session may end, then says whether it does.
    pageActions sessionQuery(int64_t nowNs);
    pageActions sessionEnd(int64_t nowNs, bool ending);
    // A search, or another tab: the program asks for the selected tab's page.
    pageActions pageRequested(int64_t nowNs);
    pageActions windowClosing(int64_t nowNs);

    pageLife life() const { return life_; }
    // The program's requests reach a view: never without one.
    bool ready() const { return life_ == pageLife::live; }
    // A view exists and lives (its scripts may still be on their way).
    bool hasView() const { return life_ == pageLife::waitingForScripts || life_ == pageLife::live; }
    // Start-up waits for this: the browser is live, or there is none to wait for.
    bool settled() const;
    bool fullScreen() const { return fullScreen_; }
    bool popupShown() const { return popup_; }
    // The program's keys and commands go to the view the user sees.
    bool commandsGoToPopup() const { return popup_ && ready(); }
    bool sessionEnding() const { return sessionEnding_; }
    // The next attempt's time, while one is due.
    std::optional<int64_t> due() const;

private:
    pageActions giveUp();
    pageActions restartAfter(int64_t nowNs, std::chrono::milliseconds delay);
    pageActions leaveViewStates();
    pageActions startAttempt(int64_t nowNs);

    pageLife life_ = pageLife::starting;
    bool firstStart_ = true;     // the first creation, at start-up, not yet settled
    bool deadHeld_ = false;      // a dead browser's objects still held by the host
    int64_t due_ = 0;            // restartDue: when the next attempt starts
    int64_t restartStart_ = 0;   // when the present restart began, for its log line
    bool sessionEnding_ = false;
    bool boxShown_ = false;
    bool focusTaken_ = false;    // the focus went to the search box when the page died
    bool fullScreen_ = false;
    bool popup_ = false;
    browserRestarts restarts_;
    rendererFailures failures_;
};
