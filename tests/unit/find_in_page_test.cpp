// The find bar's current match and its count text.
#include <gtest/gtest.h>

#include "browser/find_in_page.h"

namespace {

TEST(FindInPageTest, StepsWrapAroundBothEnds) {
    struct row {
        int total;
        int current;
        bool forward;
        int after;
    };
    const row table[] = {
        {12, 1, true, 2},   {12, 11, true, 12}, {12, 12, true, 1},  // past the last: the first
        {12, 2, false, 1},  {12, 1, false, 12},                     // before the first: the last
        {1, 1, true, 1},    {1, 1, false, 1},                       // one match stays current
        {3, 0, true, 2},    {3, 7, false, 3},                       // out of range: from the first
        {0, 0, true, 0},    {0, 0, false, 0},                       // nothing to step to
    };
    for (const row& r : table) {
        const findState after = findStep({r.total, r.current}, r.forward);
        EXPECT_EQ(after.current, r.after) << r.current << " of " << r.total << (r.forward ? " next" : " previous");
        EXPECT_EQ(after.total, r.total);
    }
}

TEST(FindInPageTest, ANewSearchStartsAtTheFirstMatch) {
    EXPECT_EQ(findFound(5).current, 1);
    EXPECT_EQ(findFound(5).total, 5);
    EXPECT_EQ(findFound(0).current, 0);
    EXPECT_EQ(findFound(-1).total, 0);
}

// The engine counts up to the limit it is given and says G_MAXUINT past it:
// a page with more matches has matches, stepped through as any others.
TEST(FindInPageTest, ACountPastTheEnginesLimitIsMoreMatches) {
    struct row {
        unsigned count, limit;
        const char* text;
        bool steps;
    };
    const row table[] = {
        {4294967295u, 1000, "1000+ matches", true},  // the engine's G_MAXUINT
        {1001, 1000, "1000+ matches", true},
        {1000, 1000, "1 of 1000", true},  // at the limit it still counts
        {999, 1000, "1 of 999", true},
        {4294967295u, 50, "50+ matches", true},
        {0, 1000, "No matches", false},
    };
    for (const row& r : table) {
        SCOPED_TRACE(std::to_string(r.count) + " of at most " + std::to_string(r.limit));
        const findState found = findCounted(r.count, r.limit);
        EXPECT_EQ(findCountText(found, true), r.text);
        EXPECT_EQ(found.total > 0, r.steps);
        // Stepping either way keeps the matches and their text.
        for (bool forward : {true, false}) {
            const findState after = findStep(found, forward);
            EXPECT_EQ(after.total, found.total);
            EXPECT_EQ(after.more, found.more);
            if (found.more) {
                EXPECT_EQ(findCountText(after, true), r.text);
            }
        }
    }
}

TEST(FindInPageTest, CountText) {
    EXPECT_EQ(findCountText({12, 3}, true), "3 of 12");
    EXPECT_EQ(findCountText({1, 1}, true), "1 of 1");
    EXPECT_EQ(findCountText({0, 0}, true), "No matches");
    EXPECT_EQ(findCountText({0, 0}, false), "");
    EXPECT_EQ(findCountText({4, 2}, false), "");
}

}  // namespace
