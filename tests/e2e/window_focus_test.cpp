// The keyboard focus and the page across activations, and the page while the
// window is minimised, in the real program under Wine with the stand-in
// browser, whose journal shows what the program asked of it (MoveFocus,
// put_IsVisible) and whose page area takes the focus when clicked.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "browser_standin.h"
#include "window_support.h"

using namespace e2e;
using browser::journal;
using browser::linesStartingWith;

namespace {

// Runs this thread's own windows (the other window below) while waiting.
void pumpMessages() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

bool waitPumping(const std::function<bool()>& condition, Duration timeout = defaultWait) {
    return waitFor(
        [&] {
            pumpMessages();
            return condition();
        },
        timeout);
}

// The window that the program's thread has active, or 0 when none of its windows is.
HWND activeWindow(DWORD threadId) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(threadId, &info) ? info.hwndActive : nullptr;
}

// A top-level window of the test's own, to switch to and back from, as a user
// switches to another program with Alt+Tab.
class OtherWindow {
public:
    OtherWindow() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorvanFocusTestOther";
        RegisterClassExW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                                  300, 200, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~OtherWindow() {
        if (window_) DestroyWindow(window_);
    }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;

    HWND handle() const { return window_; }

private:
    HWND window_ = nullptr;
};

class Focus : public testing::Test {
protected:
    void SetUp() override {
        Launch launch = standInLaunch();
        launch.journal = true;
        for (auto& setting : extraEnvironment()) launch.env.push_back(std::move(setting));
        app = std::make_unique<App>(launch);
        ASSERT_TRUE(startProgram(*app, w));
        page = browser::pageWindow(w.main);
        ASSERT_NE(page, nullptr);
        ASSERT_NE(other.handle(), nullptr);
    }

    void TearDown() override {
        if (app) {
            EXPECT_EQ(linesStartingWith(journal(*app), "fault "), std::vector<std::string>{});
        }
    }

    virtual std::vector<std::pair<std::wstring, std::wstring>> extraEnvironment() const { return {}; }

    HWND focused() const { return focusedWindow(app->threadId()); }
    size_t moveFocusCalls() const { return linesStartingWith(journal(*app), "MoveFocus ").size(); }

    // Switches to the other window and back to the main window, each for real:
    // the main window is deactivated, then activated again.
    testing::AssertionResult switchAwayAndBack() {
        SetForegroundWindow(other.handle());
        if (!waitPumping(
                [&] { return GetForegroundWindow() == other.handle() && activeWindow(app->threadId()) != w.main; }))
            return testing::AssertionFailure() << "the other window did not become active";
        SetForegroundWindow(w.main);
        if (!waitPumping([&] { return GetForegroundWindow() == w.main && activeWindow(app->threadId()) == w.main; }))
            return testing::AssertionFailure() << "the main window did not become active again";
        return testing::AssertionSuccess();
    }

    std::unique_ptr<App> app;
    MainWindow w;
    HWND page = nullptr;
    OtherWindow other;
};

TEST_F(Focus, FirstActivationPutsItInTheEditBox) {
    EXPECT_TRUE(waitFor([&] { return focused() == w.edit; })) << "focus is on " << utf8(className(focused()));
    EXPECT_EQ(moveFocusCalls(), 0u);
}

// Where the user left the focus, and the point of that window to click.
struct FocusCase {
    const char* name;
    std::function<HWND(const MainWindow&, HWND page)> target;
    std::function<POINT(HWND target)> at;
    bool inPage;  // the page's focus goes back through the browser (MoveFocus)
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class FocusComesBack : public Focus, public testing::WithParamInterface<FocusCase> {};

TEST_P(FocusComesBack, ToWhereItWasWhenTheWindowIsActivatedAgain) {
    const FocusCase& c = GetParam();
    HWND target = c.target(w, page);
    // A query to search for: a click on Search with an empty box puts the focus in the box.
    ASSERT_TRUE(setText(w.edit, L"focus"));
    ASSERT_TRUE(clickAt(target, c.at(target)));
    ASSERT_TRUE(waitFor([&] { return focused() == target; }))
        << "the click left the focus on " << utf8(className(focused()));
    if (c.inPage) {
        EXPECT_TRUE(browser::waitForJournalLine(*app, "event GotFocus"));
    }
    const size_t movesBefore = moveFocusCalls();

    ASSERT_TRUE(switchAwayAndBack());
    EXPECT_TRUE(waitFor([&] { return focused() == target; }))
        << "focus is on " << utf8(className(focused())) << ", not " << utf8(className(target));
    const auto moves = linesStartingWith(journal(*app), "MoveFocus ");
    const std::vector<std::string> wanted =
        c.inPage ? std::vector<std::string>{"MoveFocus 0"} : std::vector<std::string>{};
    EXPECT_EQ(std::vector<std::string>(moves.begin() + static_cast<ptrdiff_t>(movesBefore), moves.end()), wanted);
}

POINT nearTopLeft(HWND) { return {10, 10}; }

INSTANTIATE_TEST_SUITE_P(
    Focus, FocusComesBack,
    testing::Values(
        FocusCase{"Page", [](const MainWindow&, HWND page) { return page; }, nearTopLeft, true},
        FocusCase{"EditBox", [](const MainWindow& w, HWND) { return w.edit; }, nearTopLeft, false},
        FocusCase{"SearchButton", [](const MainWindow& w, HWND) { return w.button; }, nearTopLeft, false},
        // Right of the last tab: the strip takes the focus, the selection stays.
        FocusCase{"TabStrip", [](const MainWindow& w, HWND) { return w.tabs; },
                  [](HWND tabs) { return POINT{clientRect(tabs).right - 5, 10}; }, false}),
    [](const testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });

// The page's windows die with the browser's process: the focus goes to the
// search box, where typing goes on, and back into the new browser's page once
// it is there (its creation held until the test has typed).
class FocusAfterTheBrowserEnds : public Focus {
protected:
    std::vector<std::pair<std::wstring, std::wstring>> extraEnvironment() const override {
        return {{L"QUORVAN_STANDIN_RECREATION", standin::recreationHeld}};
    }
};

TEST_F(FocusAfterTheBrowserEnds, TheKeysGoToTheSearchBoxAndThenThePage) {
    ASSERT_TRUE(bringToForeground(w.main));
    ASSERT_TRUE(clickAt(page, POINT{10, 10}));
    ASSERT_TRUE(waitFor([&] { return focused() == page; }))
        << "the click left the focus on " << utf8(className(focused()));
    ASSERT_TRUE(setText(w.edit, L""));
    const size_t movesBefore = moveFocusCalls();
    ASSERT_EQ(browser::processFailure(*app, 0), standin::commandDone);
    EXPECT_TRUE(waitFor([&] { return focused() == w.edit; })) << "focus is on " << utf8(className(focused()));
    ASSERT_TRUE(pressChord({'X'}));
    EXPECT_TRUE(waitFor([&] { return windowText(w.edit) == L"x"; })) << "typed: " << utf8(windowText(w.edit));

    ASSERT_TRUE(waitFor([&] { return browser::releaseEnvironment(*app); })) << "the new browser was not asked for";
    HWND newPage = nullptr;
    EXPECT_TRUE(waitFor([&] {
        newPage = browser::pageWindow(w.main, std::chrono::milliseconds(100));
        return newPage != nullptr && newPage != page && focused() == newPage;
    })) << "focus is on " << utf8(className(focused())) << "; log:\n" << readFile(app->logPath()).value_or("(none)");
    const auto moves = linesStartingWith(journal(*app), "MoveFocus ");
    EXPECT_EQ(std::vector<std::string>(moves.begin() + static_cast<ptrdiff_t>(movesBefore), moves.end()),
              std::vector<std::string>{"MoveFocus 0"});
}

// The runtime's GotFocus and LostFocus may come late, or not at all: the
// page's own window holding the focus is enough to tell that the page had it.
class FocusWithoutFocusEvents : public Focus {
protected:
    std::vector<std::pair<std::wstring, std::wstring>> extraEnvironment() const override {
        return {{standin::focusEventsVariable, standin::focusEventsWithheld}};
    }
};

TEST_F(FocusWithoutFocusEvents, ThePageGetsItBackAllTheSame) {
    ASSERT_TRUE(clickAt(page, POINT{10, 10}));
    ASSERT_TRUE(waitFor([&] { return focused() == page; }))
        << "the click left the focus on " << utf8(className(focused()));
    const size_t movesBefore = moveFocusCalls();
    ASSERT_TRUE(switchAwayAndBack());
    EXPECT_TRUE(waitFor([&] { return focused() == page; })) << "focus is on " << utf8(className(focused()));
    const auto moves = linesStartingWith(journal(*app), "MoveFocus ");
    EXPECT_EQ(std::vector<std::string>(moves.begin() + static_cast<ptrdiff_t>(movesBefore), moves.end()),
              std::vector<std::string>{"MoveFocus 0"});
    EXPECT_EQ(linesStartingWith(journal(*app), "event GotFocus"), std::vector<std::string>{});
}

// Minimising deactivates the window and restoring activates it again: the
// page, hidden in between, gets its focus back once more.
TEST_F(Focus, PageHasItAgainAfterMinimiseAndRestore) {
    ASSERT_TRUE(clickAt(page, POINT{10, 10}));
    ASSERT_TRUE(waitFor([&] { return focused() == page; }))
        << "the click left the focus on " << utf8(className(focused()));
    const size_t movesBefore = moveFocusCalls();

    ASSERT_TRUE(send(w.main, WM_SYSCOMMAND, SC_MINIMIZE));
    ASSERT_TRUE(waitFor([&] { return IsIconic(w.main) != FALSE; })) << "the window did not minimise";
    ASSERT_TRUE(send(w.main, WM_SYSCOMMAND, SC_RESTORE));
    ASSERT_TRUE(waitFor([&] { return IsIconic(w.main) == FALSE; })) << "the window did not restore";
    EXPECT_TRUE(waitFor([&] { return focused() == page && (styleOf(page) & WS_VISIBLE) != 0; }))
        << "focus is on " << utf8(className(focused()));
    // Wine gives the restored window the focus more than once; each time it goes back into the page.
    const auto moves = linesStartingWith(journal(*app), "MoveFocus ");
    const std::vector<std::string> since(moves.begin() + static_cast<ptrdiff_t>(movesBefore), moves.end());
    EXPECT_FALSE(since.empty());
    EXPECT_EQ(since, std::vector<std::string>(since.size(), "MoveFocus 0"));
}

// ---- minimised -------------------------------------------------------------------------------

std::string rectText(const RECT& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

// Every control's and the page area's rectangle in the main window.
std::vector<std::string> placement(const MainWindow& w, HWND page) {
    std::vector<std::string> places;
    for (HWND child : {w.label, w.edit, w.button, w.tabs, page}) places.push_back(rectText(rectInParent(child)));
    return places;
}

struct WayBack {
    const char* name;
    WPARAM command;  // WM_SYSCOMMAND
    bool sameSize;   // the client area is what it was before minimising
};

void PrintTo(const WayBack& way, std::ostream* os) { *os << way.name; }

class Minimised : public Focus, public testing::WithParamInterface<WayBack> {
protected:
    std::vector<std::string> visibility() const { return linesStartingWith(journal(*app), "put_IsVisible "); }
    bool pageShown() const { return (styleOf(page) & WS_VISIBLE) != 0; }
};

// A minimised window's page is hidden, so that it does not go on drawing and
// running at full speed; it is shown again when the window comes back, and
// minimising moves nothing.
TEST_P(Minimised, HidesThePageAndShowsItWhenTheWindowComesBack) {
    const WayBack& way = GetParam();
    const auto before = placement(w, page);
    const auto shownAtStart = visibility();
    ASSERT_EQ(shownAtStart, std::vector<std::string>{"put_IsVisible 1"});
    ASSERT_TRUE(pageShown());

    ASSERT_TRUE(send(w.main, WM_SYSCOMMAND, SC_MINIMIZE));
    ASSERT_TRUE(waitFor([&] { return IsIconic(w.main) != FALSE; })) << "the window did not minimise";
    EXPECT_TRUE(waitFor([&] { return visibility().size() == 2; }));
    EXPECT_EQ(visibility(), (std::vector<std::string>{"put_IsVisible 1", "put_IsVisible 0"}));
    EXPECT_FALSE(pageShown());
    EXPECT_EQ(placement(w, page), before);

    ASSERT_TRUE(send(w.main, WM_SYSCOMMAND, way.command));
    ASSERT_TRUE(waitFor([&] { return IsIconic(w.main) == FALSE; })) << "the window did not come back";
    EXPECT_TRUE(waitFor([&] { return visibility().size() == 3; }));
    EXPECT_EQ(visibility(), (std::vector<std::string>{"put_IsVisible 1", "put_IsVisible 0", "put_IsVisible 1"}));
    EXPECT_TRUE(pageShown());
    if (way.sameSize) {
        EXPECT_EQ(placement(w, page), before);
    } else {
        // Maximised: the page area follows the new client area.
        const RECT client = clientRect(w.main);
        EXPECT_TRUE(waitFor([&] {
            return rectText(rectInParent(page)) ==
                   rectText(RECT{0, rectInParent(w.tabs).bottom, client.right, client.bottom});
        })) << rectText(rectInParent(page));
    }
}

INSTANTIATE_TEST_SUITE_P(Focus, Minimised,
                         testing::Values(WayBack{"Restored", SC_RESTORE, true},
                                         WayBack{"Maximised", SC_MAXIMIZE, false}),
                         [](const testing::TestParamInfo<WayBack>& info) { return std::string(info.param.name); });

}  // namespace
