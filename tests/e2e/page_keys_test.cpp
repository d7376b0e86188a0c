// Real keys typed into the stand-in's page area, in the real program under
// Wine: which keys the runtime offers the host (AcceleratorKeyPressed), Tab
// through the page's elements and out of it (MoveFocusRequested), and the
// element the page keeps when the program puts the focus back. The keys here
// are the page's: the program leaves them alone (handled=0) and they go on to
// the page. What the program does with its own keys is window_keys_test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

#include "browser_standin.h"
#include "window_support.h"

using namespace e2e;
using browser::journal;
using browser::linesStartingWith;

namespace {

std::string offered(UINT key, int kind) {
    return "event AcceleratorKeyPressed key=" + std::to_string(key) + " kind=" + std::to_string(kind) +
           " handled=0";
}

std::string element(int n) { return "event page element " + std::to_string(n); }

// The journal's lines about keys and the page's focus, from `from` on.
std::vector<std::string> keyLines(const std::vector<std::string>& lines, size_t from) {
    static const char* const prefixes[] = {"event AcceleratorKeyPressed ", "event MoveFocusRequested ",
                                           "event page element "};
    std::vector<std::string> found;
    for (size_t i = from; i < lines.size(); ++i)
        if (std::any_of(std::begin(prefixes), std::end(prefixes),
                        [&](const char* prefix) { return lines[i].rfind(prefix, 0) == 0; }))
            found.push_back(lines[i]);
    return found;
}

class PageKeys : public testing::Test {
protected:
    void SetUp() override {
        Launch launch = standInLaunch();
        launch.journal = true;
        app = std::make_unique<App>(launch);
        ASSERT_TRUE(startProgram(*app, w));
        page = browser::pageWindow(w.main);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(bringToForeground(w.main)) << "the main window did not come to the foreground";
        ASSERT_TRUE(clickAt(page, POINT{10, 10}));
        ASSERT_TRUE(waitFor([&] { return focused() == page; })) << "focus is on " << utf8(className(focused()));
    }

    void TearDown() override {
        if (app) {
            EXPECT_EQ(linesStartingWith(journal(*app), "fault "), std::vector<std::string>{});
        }
    }

    HWND focused() const { return focusedWindow(app->threadId()); }

    // Presses a chord, then F24, a key no test otherwise uses, and waits until
    // the page has seen F24 once more: every line the chord caused is in the
    // journal by then.
    testing::AssertionResult press(const std::vector<UINT>& keys) {
        const std::string f24 = offered(VK_F24, 1);
        auto seen = [&](const std::vector<std::string>& lines) { return std::count(lines.begin(), lines.end(), f24); };
        const auto before = seen(journal(*app));
        if (!pressChord(keys) || !pressChord({VK_F24})) return testing::AssertionFailure() << "SendInput refused";
        if (!browser::waitForJournal(*app, [&](const std::vector<std::string>& lines) { return seen(lines) > before; }))
            return testing::AssertionFailure() << "the page did not get the keys";
        return testing::AssertionSuccess();
    }

    // The key and focus lines since `from`, without the closing F24.
    std::vector<std::string> linesSince(size_t from) const {
        std::vector<std::string> lines = keyLines(journal(*app), from);
        std::erase(lines, offered(VK_F24, 0));
        std::erase(lines, offered(VK_F24, 1));
        return lines;
    }

    std::unique_ptr<App> app;
    MainWindow w;
    HWND page = nullptr;
};

// A chord typed into the page, and what the runtime offers the host of it.
struct ChordCase {
    const char* name;
    std::vector<UINT> keys;
    std::vector<std::string> lines;
};

void PrintTo(const ChordCase& c, std::ostream* os) { *os << c.name; }

class PageChords : public PageKeys, public testing::WithParamInterface<ChordCase> {};

TEST_P(PageChords, AreOfferedToTheHostWhenTheyAreAccelerators) {
    const ChordCase& c = GetParam();
    const size_t from = journal(*app).size();
    ASSERT_TRUE(press(c.keys));
    EXPECT_EQ(linesSince(from), c.lines);
    EXPECT_EQ(focused(), page);
}

INSTANTIATE_TEST_SUITE_P(
    PageKeys, PageChords,
    testing::Values(
        // Ctrl held: GetKeyState in the program sees it, so F is an accelerator.
        ChordCase{"CtrlF", {VK_CONTROL, 'F'}, {offered(17, 0), offered(70, 0), offered(70, 1), offered(17, 1)}},
        // The runtime's own browser keys (reload, print, zoom back to 100 %)
        // stay with it, though the program's key table names them.
        ChordCase{"CtrlR", {VK_CONTROL, 'R'}, {offered(17, 0), offered(82, 0), offered(82, 1), offered(17, 1)}},
        ChordCase{"CtrlP", {VK_CONTROL, 'P'}, {offered(17, 0), offered(80, 0), offered(80, 1), offered(17, 1)}},
        ChordCase{"CtrlZero", {VK_CONTROL, '0'}, {offered(17, 0), offered(48, 0), offered(48, 1), offered(17, 1)}},
        // A letter types a character: the page keeps it to itself.
        ChordCase{"PlainLetter", {'L'}, {}},
        ChordCase{"ShiftLetter", {VK_SHIFT, 'L'}, {offered(16, 0), offered(16, 1)}},
        // Keys that make no character are offered alone too.
        ChordCase{"F5", {VK_F5}, {offered(116, 0), offered(116, 1)}},
        ChordCase{"ShiftPageDown", {VK_SHIFT, VK_NEXT},
                  {offered(16, 0), offered(34, 0), offered(34, 1), offered(16, 1)}},
        ChordCase{"CtrlShiftL", {VK_CONTROL, VK_SHIFT, 'L'},
                  {offered(17, 0), offered(16, 0), offered(76, 0), offered(76, 1), offered(16, 1), offered(17, 1)}},
        // Alt held: system keys (WM_SYSKEYDOWN); Alt released after another
        // key is a plain key up (WM_KEYUP), as the system sends it.
        ChordCase{"AltLeft", {VK_MENU, VK_LEFT}, {offered(18, 2), offered(37, 2), offered(37, 3), offered(18, 1)}}),
    [](const testing::TestParamInfo<ChordCase>& info) { return std::string(info.param.name); });

// Alt with a letter that the host leaves alone goes on to the window's menu:
// TranslateMessage made the system character and DefWindowProc opened the
// menu of that letter.
TEST_F(PageKeys, UnhandledAltLetterReachesTheMenu) {
    ASSERT_TRUE(pressChord({VK_MENU, 'H'}));
    EXPECT_TRUE(browser::waitForJournalLine(*app, offered('H', 2)));
    EXPECT_TRUE(waitFor([&] { return !topWindows(app->pid(), L"#32768").empty(); })) << "no menu opened";
    ASSERT_TRUE(pressChord({VK_ESCAPE}));
    ASSERT_TRUE(pressChord({VK_ESCAPE}));
    EXPECT_TRUE(waitFor([&] {
        const auto menus = topWindows(app->pid(), L"#32768");
        return std::none_of(menus.begin(), menus.end(), [](HWND m) { return IsWindowVisible(m) != FALSE; });
    })) << "the menu stayed open";
}

// Real input is typed as a user types: TranslateMessage in the program's loop
// makes the characters, with Shift held as the key state says.
TEST_F(PageKeys, RealKeysTypeIntoTheEditBox) {
    ASSERT_TRUE(setText(w.edit, L""));
    ASSERT_TRUE(clickAt(w.edit, POINT{5, 5}));
    ASSERT_TRUE(waitFor([&] { return focused() == w.edit; })) << "focus is on " << utf8(className(focused()));
    ASSERT_TRUE(pressChord({VK_SHIFT, 'Q'}));
    ASSERT_TRUE(pressChord({'W'}));
    EXPECT_TRUE(waitFor([&] { return windowText(w.edit) == L"Qw"; })) << utf8(windowText(w.edit));
}

// Tab and Shift+Tab move through the page's three elements, the page's own
// keys: the program is not offered them. (Running out of elements hands the
// focus to the program: window_keys_test.)
TEST_F(PageKeys, TabMovesThroughThePagesElements) {
    size_t from = journal(*app).size();
    ASSERT_TRUE(pressChord({VK_TAB}));
    ASSERT_TRUE(pressChord({VK_TAB}));
    ASSERT_TRUE(press({VK_TAB}));
    EXPECT_EQ(linesSince(from), (std::vector<std::string>{element(1), element(2), element(3)}));
    EXPECT_EQ(focused(), page);

    from = journal(*app).size();
    ASSERT_TRUE(press({VK_SHIFT, VK_TAB}));
    EXPECT_EQ(linesSince(from), (std::vector<std::string>{offered(16, 0), element(2), offered(16, 1)}));
    EXPECT_EQ(focused(), page);
}

// The program gives the page its focus back with MoveFocus(0) when the window
// is activated again: the page's element is the one it had.
TEST_F(PageKeys, MoveFocusBackKeepsThePagesElement) {
    ASSERT_TRUE(pressChord({VK_TAB}));
    ASSERT_TRUE(press({VK_TAB}));
    const size_t from = journal(*app).size();

    ASSERT_TRUE(send(w.main, WM_SYSCOMMAND, SC_MINIMIZE));
    ASSERT_TRUE(waitFor([&] { return IsIconic(w.main) != FALSE; })) << "the window did not minimise";
    ASSERT_TRUE(send(w.main, WM_SYSCOMMAND, SC_RESTORE));
    ASSERT_TRUE(browser::waitForJournalLine(*app, "MoveFocus 0"));
    ASSERT_TRUE(waitFor([&] { return focused() == page; }));
    const auto lines = keyLines(journal(*app), from);
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(lines, std::vector<std::string>(lines.size(), element(2)));
}

// The test's own MoveFocusRequested, without real keys: the program takes
// the focus on in the window, after the page (the search box) or before it
// (the tab strip), and the page's element stays as it was.
TEST_F(PageKeys, MoveFocusRequestOnCommand) {
    struct row {
        int reason;
        HWND MainWindow::*target;
    };
    for (const row r : {row{1, &MainWindow::edit}, row{2, &MainWindow::tabs}}) {
        ASSERT_TRUE(clickAt(page, POINT{10, 10}));
        ASSERT_TRUE(waitFor([&] { return focused() == page; }));
        EXPECT_EQ(browser::command(page, standin::requestMoveFocus, &r.reason, sizeof r.reason), standin::commandDone);
        EXPECT_TRUE(browser::waitForJournalLine(
            *app, "event MoveFocusRequested reason=" + std::to_string(r.reason) + " handled=1"));
        EXPECT_TRUE(waitFor([&] { return focused() == w.*r.target; }))
            << "reason " << r.reason << ": the focus is on " << utf8(className(focused()));
    }
    const int programmatic = 0;
    EXPECT_EQ(browser::command(page, standin::requestMoveFocus, &programmatic, sizeof programmatic),
              standin::commandNotApplicable);
    EXPECT_EQ(linesStartingWith(journal(*app), "event page element "), std::vector<std::string>{});
}

}  // namespace
