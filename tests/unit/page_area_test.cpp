// The page area's life: named cases for the orders of events that went wrong
// before, and long random sequences of events checked against the model's
// invariants, with a small simulated host and runtime that carry out the
// actions as the real hosts do.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "browser/page_area.h"
#include "log_sink.h"

namespace {

constexpr int64_t ms = 1'000'000;
constexpr int64_t second = 1000 * ms;

// The host's side: the objects it holds and what it shows, changed only by
// the model's actions and by the runtime; the checks of what an action may
// find are here, where the host would carry it out.
struct simulatedHost {
    pageArea area;
    int64_t now = 100 * second;
    bool creating = true;  // a creation is under way (the first from the start)
    bool viewHeld = false;
    bool viewAlive = false;
    bool scriptsPending = false;
    bool windowOpen = true;
    bool timerArmed = false;
    int64_t timerAt = 0;
    bool rowsHidden = false;  // full screen shown
    bool popupShown = false;
    bool systemEndsSession = false;
    int64_t armedAt = 0;  // when the timer was last armed
    int boxes = 0;
    int navigations = 0;
    int creations = 0;
    bool quit = false;
    uint64_t nextNavigation = 1;
    std::vector<std::string> trace;  // what happened, for a failure's message

    // A failed check names the sequence that led to it.
    std::string history() const {
        std::ostringstream out;
        for (const std::string& step : trace) out << step << "\n";
        return out.str();
    }

    void apply(const pageActions& a) {
        if (a.release) {
            EXPECT_FALSE(viewAlive && area.hasView()) << "a live view let go\n" << history();
            viewHeld = false;
            viewAlive = false;
        }
        if (a.leaveFullScreen) rowsHidden = false;
        if (a.closePopup) popupShown = false;
        if (a.create) {
            EXPECT_FALSE(creating) << "two creations at once\n" << history();
            EXPECT_FALSE(viewHeld) << "created over objects still held\n" << history();
            EXPECT_TRUE(windowOpen) << history();
            creating = true;
            ++creations;
        }
        const bool onView = a.endWebProcess || a.reload || a.stoppedPage || a.navigate || a.show;
        EXPECT_TRUE(!onView || viewAlive) << "an action on a view that is gone\n" << history();
        if (a.navigate || a.show) ++navigations;
        if (a.failureBox) ++boxes;
        if (a.quit) {
            EXPECT_TRUE(systemEndsSession) << "the window ended unasked\n" << history();
            quit = true;
        }
        if (a.timer) {
            timerArmed = true;
            armedAt = now;
            timerAt = now + std::chrono::nanoseconds(*a.timer).count();
        }
        EXPECT_LE(boxes, 1) << "the failure box twice\n" << history();
    }

    void step(const std::string& what, const pageActions& a) {
        std::string line = "at " + std::to_string(now / ms) + " ms: " + what + " -> " + pageLifeName(area.life());
        if (a.timer) line += ", timer " + std::to_string(a.timer->count()) + " ms";
        if (a.create) line += ", create";
        if (a.release) line += ", release";
        trace.push_back(line);
        apply(a);
    }

    // The runtime's answers.
    void createdOk() {
        creating = false;
        viewHeld = viewAlive = true;
        scriptsPending = true;
        step("created", area.created(now));
    }
    void creationFails() {
        creating = false;
        step("creation failed", area.creationFailed(now, !windowOpen));
    }
    void scriptsConfirmed() {
        scriptsPending = false;
        step("scripts added", area.scriptsAdded(now));
    }
    void browserDies(bool focusInPage) {
        viewAlive = false;
        scriptsPending = false;
        step("browser exited", area.browserExited(now, focusInPage));
    }
    void rendererFails(int kind) { step("process failed " + std::to_string(kind), area.processFailed(now, kind)); }
    void fireTimer() {
        if (now < timerAt) now = timerAt;
        timerArmed = false;
        step("timer", area.timerFired(now));
    }
    void fullScreen(bool full) {
        step(full ? "full screen" : "full screen left", area.fullScreenChanged(now, full));
        rowsHidden = area.fullScreen();
    }
    void popup(bool open) {
        step(open ? "pop-up opened" : "pop-up closed", open ? area.popupOpened(now) : area.popupClosed(now));
        popupShown = area.popupShown();
    }
    void search() { step("search", area.pageRequested(now)); }
    void closeWindow() {
        windowOpen = false;
        step("window closing", area.windowClosing(now));
    }
    void sessionQuery() { step("session query", area.sessionQuery(now)); }
    void sessionEnd(bool ending) {
        systemEndsSession = systemEndsSession || ending;
        step(ending ? "session ends" : "session goes on", area.sessionEnd(now, ending));
    }
    void navigation(bool completes, navigationKind kind = navigationKind::ordinary) {
        const uint64_t id = completes ? nextNavigation - 1 : nextNavigation++;
        step(completes ? "navigation completed" : "navigation starting",
             completes ? area.navigationCompleted(now, id) : area.navigationStarting(now, id, kind));
    }

    // The runtime cooperates from here on: timers fire, creations succeed
    // and scripts are confirmed. True once the browser is live.
    bool settlesLive(int steps = 20) {
        for (int i = 0; i < steps && !area.ready(); ++i) {
            if (creating) {
                createdOk();
            } else if (scriptsPending && viewAlive) {
                scriptsConfirmed();
            } else if (timerArmed) {
                fireTimer();
            } else {
                return false;
            }
        }
        return area.ready();
    }
};

class PageAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogOpen(true);
        clearLog();
    }
    void TearDown() override { SetUp(); }
};

// The browser exits while start-up waits for its scripts, and creating it
// again fails every time: the wait ends, given up, with the box once and no
// view; the next search tries once more.
TEST_F(PageAreaTest, AnExitDuringTheScriptWaitWhoseRestartsFailEndsTheWait) {
    simulatedHost h;
    h.createdOk();
    EXPECT_FALSE(h.area.settled());
    h.browserDies(false);
    EXPECT_FALSE(h.area.settled()) << "start-up waits for the new browser";
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(h.timerArmed);
        h.fireTimer();
        for (int i = 0; i < 3 && !h.creating && h.timerArmed; ++i) h.fireTimer();  // the dead browser let go first
        ASSERT_TRUE(h.creating) << h.history();
        h.creationFails();
        EXPECT_FALSE(h.area.ready());
    }
    EXPECT_TRUE(h.area.settled());
    EXPECT_EQ(h.area.life(), pageLife::givenUp);
    EXPECT_EQ(h.boxes, 1);
    const int before = h.creations;
    h.search();
    EXPECT_TRUE(h.settlesLive());
    EXPECT_EQ(h.creations, before + 1);
}

// The restart limit reached while start-up waits ends the wait too.
TEST_F(PageAreaTest, TheRestartLimitDuringTheScriptWaitEndsTheWait) {
    simulatedHost h;
    h.createdOk();
    for (int i = 0; i < 3; ++i) {
        h.browserDies(false);
        ASSERT_TRUE(h.settlesLive()) << h.history();
        h.now += second;
    }
    h.browserDies(false);
    EXPECT_TRUE(h.area.settled());
    EXPECT_EQ(h.area.life(), pageLife::givenUp);
    EXPECT_EQ(h.boxes, 1);
}

// E_ABORT is a failure like any other while the window stays open: the
// restart is tried again; only once the window is closing is it the end.
TEST_F(PageAreaTest, AnAbortedRestartWithTheWindowOpenIsTriedAgain) {
    simulatedHost h;
    h.createdOk();
    h.scriptsConfirmed();
    h.browserDies(false);
    h.fireTimer();
    for (int i = 0; i < 3 && !h.creating && h.timerArmed; ++i) h.fireTimer();
    ASSERT_TRUE(h.creating) << h.history();
    h.creationFails();
    EXPECT_EQ(h.area.life(), pageLife::restartDue);
    EXPECT_TRUE(h.settlesLive());

    simulatedHost closing;
    closing.closeWindow();
    closing.creationFails();
    EXPECT_EQ(closing.area.life(), pageLife::closed);
    EXPECT_EQ(closing.boxes, 0);
    EXPECT_TRUE(closing.area.settled());
}

// The system asks to end the session, the browser goes, and the end is
// called off: the browser is created again and searches reach it.
TEST_F(PageAreaTest, ALogOffThatIsCancelledBringsTheBrowserBack) {
    struct row {
        const char* name;
        bool queryDuringStartup;
    };
    for (const row& c : {row{"AfterStartup", false}, row{"DuringStartup", true}}) {
        SCOPED_TRACE(c.name);
        simulatedHost h;
        if (c.queryDuringStartup) h.sessionQuery();
        h.createdOk();
        h.scriptsConfirmed();
        if (!c.queryDuringStartup) h.sessionQuery();
        h.browserDies(false);
        EXPECT_EQ(h.area.life(), pageLife::letGo);
        h.fireTimer();
        EXPECT_FALSE(h.viewHeld) << "the dead browser is let go";
        EXPECT_FALSE(h.creating) << "not started again while the session ends";
        h.sessionEnd(false);
        EXPECT_TRUE(h.settlesLive()) << h.history();
        const int before = h.navigations;
        h.search();
        EXPECT_EQ(h.navigations, before + 1);
        EXPECT_FALSE(h.quit);
    }
}

// The session ends for real, an installer's restart manager among the
// callers: the program ends.
TEST_F(PageAreaTest, TheSessionsEndEndsTheProgram) {
    simulatedHost h;
    h.createdOk();
    h.scriptsConfirmed();
    h.sessionQuery();
    EXPECT_FALSE(h.quit);
    h.sessionEnd(true);
    EXPECT_TRUE(h.quit);
}

// Full screen and the pop-up die with the page's process, whichever it is.
TEST_F(PageAreaTest, FullScreenAndThePopupGoWithThePagesProcess) {
    struct row {
        const char* name;
        int kind;  // -1: the browser's own process
        bool reloads;
    };
    const row cases[] = {
        {"BrowserExits", -1, false},
        {"RendererExits", renderProcessExited, true},
        {"FrameRendererExits", frameRenderProcessExited, false},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        simulatedHost h;
        h.createdOk();
        h.scriptsConfirmed();
        h.fullScreen(true);
        h.popup(true);
        EXPECT_TRUE(h.area.commandsGoToPopup());
        if (c.kind < 0) {
            h.browserDies(true);
        } else {
            h.rendererFails(c.kind);
        }
        const bool processGone = c.kind != frameRenderProcessExited;
        EXPECT_EQ(h.rowsHidden, !processGone);
        EXPECT_EQ(h.popupShown, !processGone);
        EXPECT_EQ(h.area.commandsGoToPopup(), !processGone);
    }
}

// A hung page reloaded and left as it is: a new browser starts afresh, and
// so does the count of its renderer failures.
TEST_F(PageAreaTest, ANewBrowserCountsItsPagesFailuresAfresh) {
    simulatedHost h;
    h.createdOk();
    h.scriptsConfirmed();
    for (int64_t t : {0, 15, 30, 45}) {
        h.now = 1000 * second + t * second;
        h.rendererFails(renderProcessUnresponsive);
    }
    h.rendererFails(renderProcessExited);
    h.rendererFails(renderProcessExited);
    h.browserDies(false);
    ASSERT_TRUE(h.settlesLive());
    clearLog();
    h.now += 2 * second;
    h.rendererFails(renderProcessUnresponsive);
    h.rendererFails(renderProcessExited);
    EXPECT_EQ(loggedMessages(), (std::vector<std::string>{"page not responding: waiting for it to answer",
                                                          "page renderer exited: reloading the page"}));
}

// A dead browser's late reports (its own exit again, its renderer, its hang)
// are old news: nothing is done and nothing counted.
TEST_F(PageAreaTest, ADeadBrowsersLateReportsAreIgnored) {
    simulatedHost h;
    h.createdOk();
    h.scriptsConfirmed();
    h.browserDies(false);
    clearLog();
    EXPECT_FALSE(h.area.browserExited(h.now, true).any());
    for (int kind : {renderProcessExited, renderProcessUnresponsive, frameRenderProcessExited})
        EXPECT_FALSE(h.area.processFailed(h.now, kind).any()) << kind;
    EXPECT_EQ(loggedMessages(), std::vector<std::string>{});
    EXPECT_TRUE(h.settlesLive());
}

// Keys and commands reach the pop-up while it stands in the page's place; a
// search closes it and the page navigates.
TEST_F(PageAreaTest, ASearchClosesThePopup) {
    simulatedHost h;
    h.createdOk();
    h.scriptsConfirmed();
    h.popup(true);
    const pageActions a = h.area.pageRequested(h.now);
    EXPECT_TRUE(a.closePopup);
    EXPECT_TRUE(a.navigate);
    EXPECT_FALSE(h.area.commandsGoToPopup());
}

// The focus taken out of a dying page goes back once the new one is live.
TEST_F(PageAreaTest, TheFocusComesBackToTheNewPage) {
    simulatedHost h;
    h.createdOk();
    h.scriptsConfirmed();
    const pageActions exited = h.area.browserExited(h.now, true);
    h.viewAlive = false;
    h.apply(exited);
    EXPECT_TRUE(exited.focusSearchBox);
    pageActions last;
    for (int i = 0; i < 10 && !h.area.ready(); ++i) {
        if (h.creating) h.createdOk();
        else if (h.scriptsPending) {
            h.scriptsPending = false;
            last = h.area.scriptsAdded(h.now);
            h.apply(last);
        } else {
            h.fireTimer();
        }
    }
    EXPECT_TRUE(last.show);
    EXPECT_TRUE(last.focusPage);
}

// Thousands of random sequences of every event, each checked step by step:
// never ready without a view, never an action on a view that is gone, never
// two creations or a creation over held objects, at most one failure box,
// full screen and the pop-up never outliving the view, the window never
// ending unasked, a restart that is due always has its timer, a search always
// leads to a navigation or an attempt, and the browser always comes back
// once the runtime cooperates.
TEST_F(PageAreaTest, RandomSequencesKeepTheInvariants) {
    constexpr int sequences = 3000;
    constexpr int length = 120;
    for (int seed = 1; seed <= sequences; ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        auto chance = [&](int outOf) { return std::uniform_int_distribution<int>(0, outOf - 1)(random) == 0; };
        simulatedHost h;
        for (int i = 0; i < length && h.windowOpen; ++i) {
            h.now += std::uniform_int_distribution<int64_t>(0, 40 * second)(random) / (chance(3) ? 1 : 100);
            const int pick = std::uniform_int_distribution<int>(0, 21)(random);
            switch (pick) {
            case 0:
            case 1:
                if (h.creating) h.createdOk();
                break;
            case 2:
                if (h.creating) h.creationFails();
                break;
            case 3:
            case 4:
                if (h.scriptsPending && h.viewAlive) h.scriptsConfirmed();
                break;
            case 5:
                if (h.viewAlive) h.browserDies(chance(2));
                break;
            case 6:
                if (h.viewAlive) h.rendererFails(std::uniform_int_distribution<int>(1, 4)(random));
                break;
            case 7:
                if (h.viewAlive) h.step("page answers", h.area.pageAnswering(h.now));
                break;
            case 8:
                if (h.viewAlive) h.navigation(false, chance(3) ? navigationKind::reload : navigationKind::ordinary);
                break;
            case 9:
                if (h.viewAlive && h.nextNavigation > 1) h.navigation(true);
                break;
            case 10:
                if (h.viewAlive) h.fullScreen(chance(2));
                break;
            case 11:
                if (h.viewAlive) h.popup(true);
                break;
            case 12: h.popup(false); break;
            case 13:
            case 14:
                if (h.timerArmed) h.fireTimer();
                break;
            case 15:
                // A timer that fires late or twice, as a message loop may deliver it.
                h.step("stale timer", h.area.timerFired(h.now));
                break;
            case 16: h.sessionQuery(); break;
            case 17:
                if (chance(8)) {
                    h.sessionEnd(true);
                    if (h.quit) h.closeWindow();
                } else {
                    h.sessionEnd(false);
                }
                break;
            case 18:
            case 19: {
                h.search();
                const pageLife life = h.area.life();
                const bool attempt = life == pageLife::starting || life == pageLife::waitingForScripts ||
                                     (life == pageLife::restartDue && h.timerArmed);
                EXPECT_TRUE(life == pageLife::live || attempt) << "a search led to nothing\n" << h.history();
                break;
            }
            case 20:
                if (chance(10)) h.closeWindow();
                break;
            default: break;
            }
            // The invariants between events (a timer is armed in whole milliseconds, rounded up).
            EXPECT_TRUE(!h.area.ready() || h.viewAlive) << "ready without a view\n" << h.history();
            EXPECT_TRUE(!h.rowsHidden || h.viewAlive) << "full screen outlived the view\n" << h.history();
            EXPECT_EQ(h.popupShown, h.area.popupShown()) << h.history();
            EXPECT_TRUE(!h.area.commandsGoToPopup() || h.popupShown) << h.history();
            // A dead browser is let go by the next turn of the host's loop.
            const bool deadHeld = h.viewHeld && !h.viewAlive;
            EXPECT_TRUE(!deadHeld || (h.timerArmed && h.timerAt == h.armedAt))
                << "a dead browser held on to\n" << h.history();
            const auto due = h.area.due();
            EXPECT_TRUE(!due || (h.timerArmed && h.timerAt <= *due + ms))
                << "a restart due without its timer\n" << h.history();
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "seed " << seed;
                return;
            }
        }
        if (!h.windowOpen) continue;
        // However it went, a search with a cooperating runtime brings the page.
        h.search();
        EXPECT_TRUE(h.settlesLive()) << "wedged\n" << h.history();
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "seed " << seed;
            return;
        }
    }
}

}  // namespace
