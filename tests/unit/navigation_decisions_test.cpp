// Reading the top-level load's navigation out of questions the engine asks
// for every frame alike.
#include <gtest/gtest.h>

#include <vector>

#include "browser/navigation_decisions.h"

namespace {

const navigationDecision click{"https://example.org/clicked", true, navigationKind::ordinary};
const navigationDecision pageOwn{"https://www.google.com/url?q=x", false, navigationKind::ordinary};
const navigationDecision frameOwn{"https://frames.example/frame.html?n=2", false, navigationKind::ordinary};
const navigationDecision frameClick{"https://frames.example/inside", true, navigationKind::ordinary};
const navigationDecision back{"https://www.google.com/search?q=a", false, navigationKind::backOrForward};

struct startCase {
    const char* name;
    std::vector<navigationDecision> asked;
    std::optional<navigationDecision> expected;
};

TEST(PendingNavigationsTest, TheLoadThatStartsGetsTheRightQuestion) {
    const startCase cases[] = {
        {"nothing asked: the program's own load or the error page", {}, std::nullopt},
        {"the page going on by itself", {pageOwn}, pageOwn},
        {"a frame asking between a click and its load", {click, frameOwn}, click},
        {"a frame asking before the click", {frameOwn, click}, click},
        {"a frame busy up to the limit after a click",
         {click, frameOwn, frameOwn, frameOwn, frameOwn, frameOwn, frameOwn, frameOwn},
         click},
        {"the page going on by itself after a frame asked", {frameOwn, pageOwn}, pageOwn},
        {"a step back keeps its kind", {back}, back},
        {"the latest of two gestures", {frameClick, click}, click},
    };
    for (const startCase& c : cases) {
        SCOPED_TRACE(c.name);
        pendingNavigations pending;
        for (const navigationDecision& d : c.asked) pending.decided(d);
        const std::optional<navigationDecision> got = pending.started();
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->uri, c.expected->uri);
        EXPECT_EQ(got->byGesture, c.expected->byGesture);
        EXPECT_EQ(got->kind, c.expected->kind);
    }
}

// Each load starts with the questions asked after the one before: a click
// that led to one load does not make the next load the user's.
TEST(PendingNavigationsTest, AStartForgetsWhatWasAskedBeforeIt) {
    pendingNavigations pending;
    pending.decided(click);
    ASSERT_TRUE(pending.started());
    EXPECT_FALSE(pending.started());
    pending.decided(pageOwn);
    const auto next = pending.started();
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->byGesture);
    EXPECT_EQ(next->uri, pageOwn.uri);
}

// Only the oldest questions are forgotten: a frame that never stops asking
// does not grow the list, and the latest questions are still read.
TEST(PendingNavigationsTest, AFrameThatNeverStopsAskingForgetsTheOldestOnly) {
    pendingNavigations pending;
    pending.decided(click);
    for (size_t i = 0; i < pendingNavigations::capacity; ++i) pending.decided(frameOwn);
    const auto pushedOut = pending.started();
    ASSERT_TRUE(pushedOut);
    EXPECT_FALSE(pushedOut->byGesture);

    for (int i = 0; i < 100; ++i) pending.decided(frameOwn);
    pending.decided(click);
    const auto latest = pending.started();
    ASSERT_TRUE(latest);
    EXPECT_TRUE(latest->byGesture);
}

}  // namespace
