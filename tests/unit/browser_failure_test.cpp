// The browser's failures: what each ProcessFailed kind leads to, the limit on
// reloading a page whose renderer keeps failing, and the lines they log.
#include <gtest/gtest.h>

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
        {2, failureResponse::reload, "page not responding: reloading the page"},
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

// Renderer exits and hangs count together; the third within a minute is left
// on the error page, and the next one after that is reloaded again.
TEST_F(BrowserFailureTest, TheThirdRendererFailureWithinAMinuteIsLeftOnTheErrorPage) {
    rendererFailures failures;
    const int64_t start = 1000 * second;
    EXPECT_EQ(respondToProcessFailure(1, start, failures), failureResponse::reload);
    EXPECT_EQ(respondToProcessFailure(2, start + 20 * second, failures), failureResponse::reload);
    EXPECT_EQ(respondToProcessFailure(1, start + 59 * second, failures), failureResponse::leaveErrorPage);
    EXPECT_EQ(loggedMessages().back(),
              "page renderer exited: 3 renderer failures within 1m0s, leaving the error page");
    // The user's next page is given its reloads afresh.
    EXPECT_EQ(respondToProcessFailure(2, start + 60 * second, failures), failureResponse::reload);
    EXPECT_EQ(respondToProcessFailure(1, start + 61 * second, failures), failureResponse::reload);
    EXPECT_EQ(respondToProcessFailure(2, start + 62 * second, failures), failureResponse::leaveErrorPage);
    EXPECT_EQ(loggedMessages().back(),
              "page not responding: 3 renderer failures within 1m0s, leaving the error page");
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

TEST_F(BrowserFailureTest, RecreationAndScriptLines) {
    logRecreationStarted();
    logRecreated(std::chrono::milliseconds(1250));
    logRecreationFailed(std::chrono::microseconds(850500));
    logScriptNotAdded(0x80070057);
    EXPECT_EQ(loggedMessages(), (std::vector<std::string>{
                                    "embed: restarting browser",
                                    "embed: browser restarted after 1.25s",
                                    "embed: restart failed after 850.5ms",
                                    "embed: a document script could not be added: 80070057",
                                }));
}

}  // namespace
