// The main window's arrangement in the real program under Wine, at the DPI and
// on the screen that this run is configured with: where the window first
// opens, where every control and the page area go for a given client size,
// the controls' font, and what minimising and restoring change.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "window_support.h"

using namespace e2e;
using namespace std::chrono_literals;

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

// The window that start-up opens: centred, at most 1200 by 800 scaled, and
// leaving a scaled margin of 40 by 80 on screens smaller than that.
struct FirstWindow {
    LONG screenWidth, screenHeight;
    int dpi;
    RECT rect;  // screen coordinates, frame and menu bar included
};
const FirstWindow firstWindows[] = {
    {1024, 768, 96, {20, 40, 20 + 984, 40 + 688}},
    {1920, 1080, 96, {360, 140, 360 + 1200, 140 + 800}},
    {1920, 1080, 100, {335, 123, 335 + 1250, 123 + 833}},
    {1920, 1080, 120, {210, 50, 210 + 1500, 50 + 980}},
    {1920, 1080, 144, {60, 60, 60 + 1800, 60 + 960}},
    {1920, 1080, 192, {40, 80, 40 + 1840, 80 + 920}},
};

// Nine points at each DPI, as a character height.
const struct {
    int dpi;
    LONG height;
} fontHeights[] = {{96, -12}, {100, -12}, {120, -15}, {144, -18}, {192, -24}};

// Where the controls go in a client area `width` wide, in client coordinates.
// The second row of each DPI is the narrowest width that still gives the
// edit box more than its minimum; at 96 dpi a narrower one keeps the minimum
// and pushes the button past the right edge.
struct Arrangement {
    int dpi;
    LONG width;
    RECT label, edit, button, tabs;
};
const Arrangement arrangements[] = {
    {96, 800, {12, 9, 74, 35}, {78, 9, 682, 35}, {692, 8, 788, 36}, {0, 44, 800, 74}},
    {96, 256, {12, 9, 74, 35}, {78, 9, 138, 35}, {148, 8, 244, 36}, {0, 44, 256, 74}},
    {96, 200, {12, 9, 74, 35}, {78, 9, 138, 35}, {148, 8, 244, 36}, {0, 44, 200, 74}},
    {100, 800, {12, 9, 76, 36}, {81, 9, 678, 36}, {688, 8, 788, 37}, {0, 45, 800, 76}},
    {100, 265, {12, 9, 76, 36}, {81, 9, 143, 36}, {153, 8, 253, 37}, {0, 45, 265, 76}},
    {120, 800, {15, 11, 92, 43}, {97, 11, 653, 43}, {665, 10, 785, 45}, {0, 55, 800, 92}},
    {120, 319, {15, 11, 92, 43}, {97, 11, 172, 43}, {184, 10, 304, 45}, {0, 55, 319, 92}},
    {144, 800, {18, 13, 111, 52}, {117, 13, 623, 52}, {638, 12, 782, 54}, {0, 66, 800, 111}},
    {144, 384, {18, 13, 111, 52}, {117, 13, 207, 52}, {222, 12, 366, 54}, {0, 66, 384, 111}},
    {192, 800, {24, 18, 148, 70}, {156, 18, 564, 70}, {584, 16, 776, 72}, {0, 88, 800, 148}},
    {192, 512, {24, 18, 148, 70}, {156, 18, 276, 70}, {296, 16, 488, 72}, {0, 88, 512, 148}},
};

struct Placement {
    RECT label, edit, button, tabs, page;
};

bool operator==(const Placement& a, const Placement& b) {
    return a.label == b.label && a.edit == b.edit && a.button == b.button && a.tabs == b.tabs && a.page == b.page;
}
void PrintTo(const Placement& p, std::ostream* os) {
    *os << "label ";
    PrintTo(p.label, os);
    *os << ", edit ";
    PrintTo(p.edit, os);
    *os << ", button ";
    PrintTo(p.button, os);
    *os << ", tabs ";
    PrintTo(p.tabs, os);
    *os << ", page ";
    PrintTo(p.page, os);
}

// The program, started once for this run; what it looked like right after start-up is kept.
struct Started {
    App app{standInLaunch()};
    MainWindow w;
    bool ok = false;
    RECT firstWindow{};
    RECT firstClient{};
    Placement firstPlacement{};
};

Placement placementOf(const MainWindow& w) {
    HWND page = pageWindow(w.main);
    return {rectInParent(w.label), rectInParent(w.edit), rectInParent(w.button), rectInParent(w.tabs),
            page ? rectInParent(page) : RECT{}};
}

Started& started() {
    static std::unique_ptr<Started> s;
    if (!s) {
        s = std::make_unique<Started>();
        const auto result = startProgram(s->app, s->w);
        s->ok = result && pageWindow(s->w.main) != nullptr;
        if (!result) ADD_FAILURE() << result.message();
        else if (!s->ok) ADD_FAILURE() << "the browser has no page area";
        if (s->ok) {
            s->firstWindow = windowRect(s->w.main);
            s->firstClient = clientRect(s->w.main);
            s->firstPlacement = placementOf(s->w);
        }
    }
    return *s;
}

class Layout : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(started().ok); }

    static const MainWindow& w() { return started().w; }

    // Resizes the main window from outside, as a user dragging its frame
    // would, until its client area is `width` by `height`.
    static testing::AssertionResult setClientSize(LONG width, LONG height) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The frame may change with the size (a menu bar wraps when narrow), so it is measured each time.
            const RECT outer = windowRect(w().main), client = clientRect(w().main);
            const LONG outerWidth = width + (outer.right - outer.left) - client.right;
            const LONG outerHeight = height + (outer.bottom - outer.top) - client.bottom;
            if (!SetWindowPos(w().main, nullptr, 0, 0, outerWidth, outerHeight,
                              SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
                return testing::AssertionFailure() << "SetWindowPos failed: " << GetLastError();
            if (waitFor([&] { return clientRect(w().main).right == width && clientRect(w().main).bottom == height; },
                        5s))
                return testing::AssertionSuccess();
        }
        const RECT client = clientRect(w().main);
        return testing::AssertionFailure() << "the client area stays " << client.right << " by " << client.bottom
                                           << ", not " << width << " by " << height;
    }

    // The placement once it equals `expected`, or the last one seen after the deadline.
    static Placement settledPlacement(const Placement& expected) {
        Placement now{};
        waitFor([&] { return (now = placementOf(w())) == expected; }, 5s);
        return now;
    }
};

TEST_F(Layout, FirstWindowIsCentredAtItsScaledSize) {
    const SIZE screen = screenSize();
    const int dpi = screenDpi();
    const FirstWindow* row = nullptr;
    for (const auto& r : firstWindows)
        if (r.screenWidth == screen.cx && r.screenHeight == screen.cy && r.dpi == dpi) row = &r;
    ASSERT_NE(row, nullptr) << "no expectation for a " << screen.cx << " by " << screen.cy << " screen at " << dpi
                            << " dpi";
    EXPECT_EQ(started().firstWindow, row->rect);
}

TEST_F(Layout, ControlsAndPageAreaFollowTheClientWidth) {
    const int dpi = screenDpi();
    const Arrangement* widest = nullptr;
    for (const auto& a : arrangements) {
        if (a.dpi != dpi) continue;
        SCOPED_TRACE(testing::Message() << "client width " << a.width);
        if (!widest) widest = &a;
        const LONG height = 600;
        ASSERT_TRUE(setClientSize(a.width, height));
        const Placement expected{a.label, a.edit, a.button, a.tabs, {0, a.tabs.bottom, a.width, height}};
        EXPECT_EQ(settledPlacement(expected), expected);
    }
    ASSERT_NE(widest, nullptr) << "no expectation at " << dpi << " dpi";

    // A client area exactly as high as the page area's top moves the controls
    // but leaves the browser where it was; one pixel more gives it that pixel.
    const LONG pageTop = widest->tabs.bottom;
    const Placement before = placementOf(w());
    ASSERT_TRUE(setClientSize(widest->width, pageTop));
    const Placement tooShort{widest->label, widest->edit, widest->button, widest->tabs, before.page};
    EXPECT_EQ(settledPlacement(tooShort), tooShort);
    ASSERT_TRUE(setClientSize(widest->width, pageTop + 1));
    const Placement onePixel{widest->label, widest->edit, widest->button, widest->tabs,
                             {0, pageTop, widest->width, pageTop + 1}};
    EXPECT_EQ(settledPlacement(onePixel), onePixel);

    // Back at the size it opened with, the window looks as it did after start-up.
    ASSERT_TRUE(setClientSize(started().firstClient.right, started().firstClient.bottom));
    EXPECT_EQ(settledPlacement(started().firstPlacement), started().firstPlacement);
}

TEST_F(Layout, ControlsUseSegoeUIAtNinePoints) {
    const int dpi = screenDpi();
    LONG height = 0;
    for (const auto& f : fontHeights)
        if (f.dpi == dpi) height = f.height;
    ASSERT_NE(height, 0) << "no expectation at " << dpi << " dpi";

    const auto report = probe(started().app);
    ASSERT_TRUE(report) << "the probe did not report";
    const ProbedWindow* window = report->find(w().main);
    ASSERT_NE(window, nullptr);
    for (HWND control : {w().label, w().edit, w().button, w().tabs}) {
        SCOPED_TRACE(utf8(className(control)));
        const auto found = window->controls.find(control);
        ASSERT_NE(found, window->controls.end());
        ASSERT_TRUE(found->second.font) << "the control has no font";
        EXPECT_EQ(found->second.font->height, height);
        EXPECT_EQ(found->second.font->face, L"Segoe UI");
    }
}

TEST_F(Layout, MinimisingMovesNothingAndRestoringKeepsTheLayout) {
    ASSERT_TRUE(setClientSize(640, 480));
    const Placement before = placementOf(w());
    ASSERT_EQ(before.tabs.right, 640) << "the layout did not follow the size";

    ASSERT_TRUE(send(w().main, WM_SYSCOMMAND, SC_MINIMIZE));
    ASSERT_TRUE(waitFor([&] { return IsIconic(w().main) != FALSE; })) << "the window did not minimise";
    EXPECT_EQ(placementOf(w()), before);

    ASSERT_TRUE(send(w().main, WM_SYSCOMMAND, SC_RESTORE));
    ASSERT_TRUE(waitFor([&] { return IsIconic(w().main) == FALSE; })) << "the window did not restore";
    EXPECT_EQ(clientRect(w().main), (RECT{0, 0, 640, 480}));
    EXPECT_EQ(settledPlacement(before), before);
}

}  // namespace
