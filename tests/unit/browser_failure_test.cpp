// The browser's failures: what each ProcessFailed kind leads to, the limit on
// reloading a page whose renderer keeps failing, and the lines they log.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "browser/browser_failure.h"
#include "log_sink.h"

namespace {

constexpr int64_t second = 1'000'000'000;

class BrowserFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogOpen(true);
        clearLog();
    }
    void TearDown() override { SetUp(); }
};

TEST(CreationFailedMessage, NamesTheStepAndTheCodeInEightLowerCaseDigits) {
    EXPECT_EQ(creationFailedMessage(creationStep::environment, 0x8007139F), "Creating environment failed with 8007139f");
    EXPECT_EQ(creationFailedMessage(creationStep::controller, 0x80004004), "Creating controller failed with 80004004");
    EXPECT_EQ(creationFailedMessage(creationStep::controller, 0x5), "Creating controller failed with 00000005");
}

TEST_F(BrowserFailureTest, EachKindHasItsResponseAndItsLine) {
    struct row {
        int kind;
        failureResponse response;
        std::string logged;
    };
    const row cases[] = {
        {0, failureResponse::recreate, "browser process exited: starting the browser again"},
        {1, failureResponse::reload, "page renderer exited: reloading the page"},
        {2, failureResponse::wait, "page not responding: waiting for it to answer"},
        {3, failureResponse::nothing, "frame renderer exited: the page goes on"},
        {4, failureResponse::nothing, "browser helper process failed (kind 4): nothing to do"},
        {7, failureResponse::nothing, "browser helper process failed (kind 7): nothing to do"},
        {-1, failureResponse::nothing, "browser helper process failed (kind -1): nothing to do"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.kind);
        clearLog();
        rendererFailures failures;  // fresh each time: no earlier failure counts
        EXPECT_EQ(respondToProcessFailure(c.kind, 10 * second, failures), c.response);
        EXPECT_EQ(loggedMessages(), std::vector<std::string>{c.logged});
    }
}

// The third renderer exit within a minute is left on the error page, and the
// next one after that is reloaded again. A page that does not answer in
// between is not an exit and does not count.
TEST_F(BrowserFailureTest, TheThirdRendererFailureWithinAMinuteIsLeftOnTheErrorPage) {
    rendererFailures failures;
    const int64_t start = 1000 * second;
    EXPECT_EQ(respondToProcessFailure(1, start, failures), failureResponse::reload);
    EXPECT_EQ(respondToProcessFailure(2, start + 10 * second, failures), failureResponse::wait);
    EXPECT_EQ(respondToProcessFailure(1, start + 20 * second, failures), failureResponse::reload);
    EXPECT_EQ(respondToProcessFailure(1, start + 59 * second, failures), failureResponse::leaveErrorPage);
    EXPECT_EQ(loggedMessages().back(),
              "page renderer exited: 3 renderer failures within 1m0s, leaving the error page");
    // The user's next page is given its reloads afresh.
    EXPECT_EQ(respondToProcessFailure(1, start + 60 * second, failures), failureResponse::reload);
    EXPECT_EQ(respondToProcessFailure(1, start + 61 * second, failures), failureResponse::reload);
    EXPECT_EQ(respondToProcessFailure(1, start + 62 * second, failures), failureResponse::leaveErrorPage);
}

// A page that does not answer, reported at the runtime's pace: the reports
// are one episode until the page answers. The page is waited for about 30 s,
// reloaded once, and then left as it is however long it hangs. The episode
// ends when a navigation completes that is not the reload's own, nor older
// than it, or when the reports stop for more than twice their interval (the
// page answered in between); a hang after that is a new episode.
TEST_F(BrowserFailureTest, APageThatDoesNotAnswerIsReloadedOncePerEpisode) {
    using R = failureResponse;
    using K = navigationKind;
    enum step { report, started, completed, answers };
    struct event {
        step what;
        int64_t atSeconds;
        R response = R::nothing;  // for reports
        uint64_t id = 0;          // for navigations
        K kind = K::ordinary;
    };
    auto hang = [](int64_t at, R response) { return event{report, at, response}; };
    auto start = [](int64_t at, uint64_t id, K kind) { return event{started, at, R::nothing, id, kind}; };
    auto complete = [](int64_t at, uint64_t id) { return event{completed, at, R::nothing, id}; };
    struct row {
        const char* name;
        std::vector<event> events;
    };
    const row cases[] = {
        {"BusyPageAnswersInTime", {hang(0, R::wait), hang(15, R::wait), complete(20, 1), hang(100, R::wait),
                                   hang(115, R::wait)}},
        {"HungPageAtTheRuntimesPace",
         {hang(0, R::wait), hang(15, R::wait), hang(30, R::reload), start(30, 2, K::reload), complete(31, 2),
          hang(45, R::leavePage), hang(60, R::leavePage), hang(75, R::leavePage), hang(90, R::leavePage)}},
        {"ReportsALittleEarly", {hang(0, R::wait), hang(13, R::wait), hang(26, R::reload)}},
        {"JustUnderPatience", {hang(0, R::wait), hang(24, R::wait), hang(25, R::reload)}},
        {"ReportsAtTheLongestGapAreOneEpisode", {hang(0, R::wait), hang(30, R::reload)}},
        // Silence longer than two intervals: the page answered, and hangs anew.
        {"ReportsFarApartAreTwoHangs", {hang(0, R::wait), hang(31, R::wait), hang(45, R::wait), hang(60, R::reload)}},
        {"AHangThatComesBackTenMinutesLater",
         {hang(0, R::wait), hang(15, R::wait), hang(615, R::wait), hang(630, R::wait), hang(645, R::reload)}},
        {"AHangThatComesBackAfterItsReload",
         {hang(0, R::wait), hang(15, R::wait), hang(30, R::reload), start(30, 2, K::reload), hang(45, R::leavePage),
          hang(700, R::wait)}},
        {"TheEngineSaysItAnswers", {hang(0, R::wait), hang(15, R::wait), {answers, 20}, hang(25, R::wait)}},
        {"TheUserGoesOnAfterTheReload",
         {hang(0, R::wait), hang(15, R::wait), hang(30, R::reload), start(30, 2, K::reload), complete(31, 2),
          start(200, 3, K::ordinary), complete(200, 3), hang(210, R::wait), hang(225, R::wait),
          hang(240, R::reload)}},
        // The reload never completes: the user's next page still ends the episode.
        {"AReloadThatNeverCompletesSwallowsNothing",
         {hang(0, R::wait), hang(15, R::wait), hang(30, R::reload), start(30, 2, K::reload), start(40, 3, K::ordinary),
          complete(41, 3), hang(50, R::wait)}},
        // Nor does one that never even starts.
        {"AReloadThatNeverStarts",
         {hang(0, R::wait), hang(15, R::wait), hang(30, R::reload), start(40, 3, K::ordinary), complete(41, 3),
          hang(50, R::wait)}},
        // A navigation older than the reload, completing after it was asked for, says nothing.
        {"AnOlderNavigationsCompletion",
         {hang(0, R::wait), hang(15, R::wait), start(20, 2, K::ordinary), hang(30, R::reload),
          start(30, 3, K::reload), complete(31, 2), hang(45, R::leavePage)}},
        // On a runtime that does not tell the kind, the first start after the reload is it.
        {"KindUntold",
         {hang(0, R::wait), hang(15, R::wait), hang(30, R::reload), start(30, 2, K::unknown), complete(31, 2),
          hang(45, R::leavePage), start(50, 3, K::unknown), complete(51, 3), hang(60, R::wait)}},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        rendererFailures failures;
        const int64_t origin = 5000 * second;
        for (const event& e : c.events) {
            switch (e.what) {
            case started: failures.navigationStarting(e.id, e.kind); break;
            case completed: failures.navigationCompleted(e.id); break;
            case answers: failures.answering(); break;
            case report:
                EXPECT_EQ(respondToProcessFailure(renderProcessUnresponsive, origin + e.atSeconds * second, failures),
                          e.response)
                    << "at " << e.atSeconds << " s";
                break;
            }
        }
    }
}

TEST_F(BrowserFailureTest, AnUnresponsiveEpisodeSaysWhatHappens) {
    rendererFailures failures;
    for (int64_t t : {0, 15, 30, 45, 60}) respondToProcessFailure(renderProcessUnresponsive, t * second, failures);
    EXPECT_EQ(loggedMessages(), (std::vector<std::string>{
                                    "page not responding: waiting for it to answer",
                                    "page still not responding after 15s: waiting",
                                    "page not responding for 30s: reloading the page",
                                    "page still not responding after its reload: leaving it as it is",
                                }));
}

// A renderer that exits while the page hangs keeps its own reload and limit.
TEST_F(BrowserFailureTest, AnExitDuringAnUnresponsiveEpisodeIsReloaded) {
    rendererFailures failures;
    EXPECT_EQ(respondToProcessFailure(renderProcessUnresponsive, 0, failures), failureResponse::wait);
    EXPECT_EQ(respondToProcessFailure(renderProcessExited, 5 * second, failures), failureResponse::reload);
}

TEST(RendererFailures, OnlyFailuresWithinTheWindowCount) {
    constexpr int64_t ms = 1'000'000;
    struct row {
        const char* name;
        std::vector<int64_t> at;   // milliseconds
        std::vector<bool> reload;  // the answer for each
    };
    const row cases[] = {
        {"SpreadOut", {0, 30000, 60000, 90000, 120000}, {true, true, true, true, true}},
        {"ThirdJustInside", {0, 1000, 59999}, {true, true, false}},
        {"ThirdJustOutside", {0, 1000, 60000}, {true, true, true}},
        {"ThreeAtOnce", {5000, 5000, 5000}, {true, true, false}},
        {"ClockAtZero", {0, 0, 0}, {true, true, false}},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        rendererFailures failures;
        std::vector<bool> answers;
        for (int64_t t : c.at) answers.push_back(failures.reloadAfterFailureAt(t * ms));
        EXPECT_EQ(answers, c.reload);
    }
}

TEST_F(BrowserFailureTest, FrameAndHelperFailuresDoNotCountAgainstThePage) {
    rendererFailures failures;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(respondToProcessFailure(3, i * second, failures), failureResponse::nothing);
    EXPECT_EQ(respondToProcessFailure(5, 6 * second, failures), failureResponse::nothing);
    EXPECT_EQ(respondToProcessFailure(1, 7 * second, failures), failureResponse::reload);
    EXPECT_EQ(respondToProcessFailure(1, 8 * second, failures), failureResponse::reload);
}

// After an exit the browser is created again after 0.5 s; a failed attempt is
// tried again after 2 s and 5 s, and the third failure gives up, as does a
// request after giving up that fails once.
TEST_F(BrowserFailureTest, FailedRestartsAreRetriedWithGrowingDelaysThenGivenUp) {
    using namespace std::chrono_literals;
    using delay = std::optional<std::chrono::milliseconds>;
    browserRestarts restarts;
    EXPECT_EQ(restarts.delayAfterExitAt(0), delay(500ms));
    restarts.attemptStarting();
    EXPECT_EQ(restarts.delayAfterFailedAttempt(), delay(2000ms));
    restarts.attemptStarting();
    EXPECT_EQ(restarts.delayAfterFailedAttempt(), delay(5000ms));
    restarts.attemptStarting();
    EXPECT_EQ(restarts.delayAfterFailedAttempt(), delay());
    EXPECT_EQ(restarts.delayOnRequest(), 0ms);
    restarts.attemptStarting();
    EXPECT_EQ(restarts.delayAfterFailedAttempt(), delay()) << "a request is tried once";
    EXPECT_EQ(loggedMessages(), (std::vector<std::string>{
                                    "embed: restarting browser",
                                    "embed: restarting browser, attempt 2 of 3",
                                    "embed: restarting browser, attempt 3 of 3",
                                    "embed: browser not restarted after 3 attempts: giving up until the next request",
                                    "embed: restarting browser on request",
                                    "embed: browser not restarted on request: giving up until the next request",
                                }));
    // A success starts the next exit's attempts afresh.
    EXPECT_EQ(restarts.delayOnRequest(), 0ms);
    restarts.attemptStarting();
    restarts.succeeded();
    EXPECT_EQ(restarts.delayAfterExitAt(1 * second), delay(500ms));
    restarts.attemptStarting();
    EXPECT_EQ(restarts.delayAfterFailedAttempt(), delay(2000ms));
}

// A browser that keeps dying is restarted three times within five minutes;
// the fourth exit within them is final. Exits spread further apart are
// restarted every time.
TEST(BrowserRestarts, ABrowserThatKeepsDyingIsNotRestartedForEver) {
    struct row {
        const char* name;
        std::vector<int64_t> exitsAt;  // seconds
        std::vector<bool> restarted;
    };
    const row cases[] = {
        {"FourInAMinute", {0, 20, 40, 60}, {true, true, true, false}},
        {"FourthJustInside", {0, 100, 200, 299}, {true, true, true, false}},
        {"FourthJustOutside", {0, 100, 200, 300}, {true, true, true, true}},
        {"SpreadOut", {0, 200, 400, 600, 800, 1000}, {true, true, true, true, true, true}},
        {"GivenUpStaysGivenUpWithinTheWindow", {0, 1, 2, 3, 4}, {true, true, true, false, false}},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        browserRestarts restarts;
        std::vector<bool> answers;
        for (int64_t t : c.exitsAt) {
            const bool restarted = restarts.delayAfterExitAt(t * second).has_value();
            if (restarted) {
                restarts.attemptStarting();
                restarts.succeeded();
            }
            answers.push_back(restarted);
        }
        EXPECT_EQ(answers, c.restarted);
    }
}

TEST_F(BrowserFailureTest, AnExitPastTheLimitSaysSo) {
    browserRestarts restarts;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(restarts.delayAfterExitAt(i * second).has_value());
    clearLog();
    EXPECT_FALSE(restarts.delayAfterExitAt(3 * second).has_value());
    EXPECT_EQ(loggedMessages(), std::vector<std::string>{
                                    "browser process exited: restarted 3 times within 5m0s, not starting it again"});
}

TEST_F(BrowserFailureTest, RecreationAndScriptLines) {
    logRecreated(std::chrono::milliseconds(1250));
    logRecreationFailed(std::chrono::microseconds(850500));
    logScriptNotAdded(0x80070057);
    logExitAtSessionEnd();
    EXPECT_EQ(loggedMessages(), (std::vector<std::string>{
                                    "embed: browser restarted after 1.25s",
                                    "embed: restart failed after 850.5ms",
                                    "embed: a document script could not be added: 80070057",
                                    "browser process exited: the session is ending, not starting it again",
                                }));
}

}  // namespace
