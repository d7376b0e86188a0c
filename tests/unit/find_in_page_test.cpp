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

TEST(FindInPageTest, CountText) {
    EXPECT_EQ(findCountText({12, 3}, true), "3 of 12");
    EXPECT_EQ(findCountText({1, 1}, true), "1 of 1");
    EXPECT_EQ(findCountText({0, 0}, true), "No matches");
    EXPECT_EQ(findCountText({0, 0}, false), "");
    EXPECT_EQ(findCountText({4, 2}, false), "");
}

}  // namespace
