// Scaling by DPI, the controls' places, the first window rectangle and the font.
#include <gtest/gtest.h>

#include <ostream>

#include "app/layout.h"

// EXPECT_EQ needs this to compare two boxes; all four numbers have to match, with no tolerance for
// rounding.
static bool operator==(const box& a, const box& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Without this a failed comparison would print a box as raw bytes.
static std::ostream& operator<<(std::ostream& os, const box& b) {
    return os << "{x " << b.x << ", y " << b.y << ", " << b.width << " by " << b.height << "}";
}

namespace {

// dpi is process-wide; every test leaves it at its initial 96.
class LayoutTest : public ::testing::Test {
protected:
    // Also set on entry, so that a test's starting point does not depend on what ran before it.
    void SetUp() override { dpi = 96; }
    void TearDown() override { dpi = 96; }
};

// s() multiplies by dpi and divides by 96, dropping the fraction: 62 at 120 dpi is 77.5 and gives
// 77. As each length is scaled alone, sums may differ: there two lengths of 22 give 27 each, 54
// together, while 44 gives 55.
TEST_F(LayoutTest, ScalesEachLengthOnItsOwnTruncating) {
    const int64_t lengths[] = {8, 9, 10, 12, 22, 26, 28, 30, 40, 44, 60, 62, 78, 80, 96};
    // scaled holds the results in the order of lengths, so both arrays must change together.
    struct row {
        int64_t dpi;
        int64_t scaled[15];
    };
    const row table[] = {
        {96, {8, 9, 10, 12, 22, 26, 28, 30, 40, 44, 60, 62, 78, 80, 96}},
        {120, {10, 11, 12, 15, 27, 32, 35, 37, 50, 55, 75, 77, 97, 100, 120}},
        {144, {12, 13, 15, 18, 33, 39, 42, 45, 60, 66, 90, 93, 117, 120, 144}},
        {192, {16, 18, 20, 24, 44, 52, 56, 60, 80, 88, 120, 124, 156, 160, 192}},
    };
    for (const row& r : table) {
        dpi = r.dpi;
        for (size_t i = 0; i < std::size(lengths); ++i) {
            EXPECT_EQ(s(lengths[i]), r.scaled[i]) << "s(" << lengths[i] << ") at " << r.dpi << " dpi";
        }
    }
    // At 100 dpi 44 and 30 give 45 and 31, together 76, while 74 gives 77. The page's top must
    // therefore be the tabs' top plus their height, which is the 76 in the next test, or a gap of
    // one pixel would open.
    dpi = 100;
    EXPECT_EQ(s(44), 45);
    EXPECT_EQ(s(30), 31);
    EXPECT_EQ(s(74), 77);
    EXPECT_EQ(s(-30), -31);  // truncated toward zero, not floored
}

TEST_F(LayoutTest, PlacesTheFourControlsAndThePageArea) {
    struct row {
        int64_t dpi, width;
        box label, edit, button, tabs;
        int64_t pageTop;
    };
    // The edit box takes what the other parts leave: 800 less 78, 10, 96 and 12 is 604 at 96 dpi.
    // It never gets narrower than 60 scaled, which is reached at a width of 256. Below that the
    // button keeps its place, and at 200 it ends at 244, past the window's edge, while the tabs
    // still take the window's full width.
    const row cases[] = {
        {96, 800, {12, 9, 62, 26}, {78, 9, 604, 26}, {692, 8, 96, 28}, {0, 44, 800, 30}, 74},
        {96, 257, {12, 9, 62, 26}, {78, 9, 61, 26}, {149, 8, 96, 28}, {0, 44, 257, 30}, 74},
        {96, 256, {12, 9, 62, 26}, {78, 9, 60, 26}, {148, 8, 96, 28}, {0, 44, 256, 30}, 74},
        {96, 255, {12, 9, 62, 26}, {78, 9, 60, 26}, {148, 8, 96, 28}, {0, 44, 255, 30}, 74},
        {96, 200, {12, 9, 62, 26}, {78, 9, 60, 26}, {148, 8, 96, 28}, {0, 44, 200, 30}, 74},
        {100, 800, {12, 9, 64, 27}, {81, 9, 597, 27}, {688, 8, 100, 29}, {0, 45, 800, 31}, 76},
        {120, 800, {15, 11, 77, 32}, {97, 11, 556, 32}, {665, 10, 120, 35}, {0, 55, 800, 37}, 92},
        {144, 800, {18, 13, 93, 39}, {117, 13, 506, 39}, {638, 12, 144, 42}, {0, 66, 800, 45}, 111},
        {192, 800, {24, 18, 124, 52}, {156, 18, 408, 52}, {584, 16, 192, 56}, {0, 88, 800, 60}, 148},
        {192, 200, {24, 18, 124, 52}, {156, 18, 120, 52}, {296, 16, 192, 56}, {0, 88, 200, 60}, 148},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " wide at " << c.dpi << " dpi");
        dpi = c.dpi;
        const controlPlacement p = placeControls(c.width, 600);
        EXPECT_EQ(p.label, c.label);
        EXPECT_EQ(p.edit, c.edit);
        EXPECT_EQ(p.button, c.button);
        EXPECT_EQ(p.tabs, c.tabs);
        EXPECT_EQ(p.pageTop, c.pageTop);
    }
}

// 256 is the narrowest width where this holds. At 255 the edit box is already at its minimum, and
// the button at 148 to 244 leaves 11.
TEST_F(LayoutTest, TheButtonKeepsTwelvePixelsToTheRightEdgeAt96Dpi) {
    for (int64_t width : {256, 300, 800, 1920}) {
        const controlPlacement p = placeControls(width, 600);
        EXPECT_EQ(width - (p.button.x + p.button.width), 12) << width;
        EXPECT_EQ(p.button.x - (p.edit.x + p.edit.width), 10) << width;
    }
}

TEST_F(LayoutTest, FirstWindowIsCentredAndCapped) {
    struct row {
        int64_t dpi, screenWidth, screenHeight;
        box window;
    };
    // The window is 1200 by 800 scaled, capped at the screen less 40 across and 80 down, also
    // scaled. On 1024 by 768 that gives 984 by 688, and half of what is left, 20 and 40, is its
    // position. At 144 dpi the width of 1800 still fits into 1920 less 60, but the height is cut
    // to 1080 less 120.
    const row cases[] = {
        {96, 1024, 768, {20, 40, 984, 688}},
        {96, 1920, 1080, {360, 140, 1200, 800}},
        {144, 1920, 1080, {60, 60, 1800, 960}},
        {96, 1921, 1081, {360, 140, 1200, 800}},  // odd margins are truncated
        {120, 1280, 720, {25, 50, 1230, 620}},
    };
    for (const row& c : cases) {
        dpi = c.dpi;
        EXPECT_EQ(initialWindowRect(c.screenWidth, c.screenHeight), c.window)
            << c.screenWidth << "x" << c.screenHeight << " at " << c.dpi << " dpi";
    }
}

TEST_F(LayoutTest, FontHeightIsNinePointsAtTheDpi) {
    struct row {
        int64_t dpi, height;
    };
    // Nine points are 9 * dpi / 72 pixels, returned as a negative number. 100 dpi gives 12.5, cut
    // toward zero to -12.
    for (const row& c : {row{96, -12}, row{100, -12}, row{120, -15}, row{144, -18}, row{192, -24}}) {
        dpi = c.dpi;
        EXPECT_EQ(fontHeight(), c.height) << c.dpi << " dpi";
    }
}

}  // namespace
