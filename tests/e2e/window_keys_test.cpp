// The program's keys, typed as a user types them (real keyboard input through
// the system's queue) into the real program under Wine with the stand-in
// browser: the Tab order through the window and the page, switching engines,
// and getting back to the search box, from every place that can hold the
// focus. The stand-in's journal shows what the program answered the browser
// (AcceleratorKeyPressed, MoveFocusRequested) and asked of it (MoveFocus).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "browser_standin.h"
#include "window_support.h"

using namespace e2e;
using browser::journal;
using browser::linesStartingWith;

namespace {

using Lines = std::vector<std::string>;
using Chord = std::vector<UINT>;

// One program serves every test of this file; it is started by the first test
// and ended when this test program exits.
struct SharedProgram {
    App app{[] {
        Launch launch = standInLaunch();
        launch.journal = true;
        return launch;
    }()};
    MainWindow window;
    HWND page = nullptr;
    bool started = false;
};

SharedProgram& shared() {
    static std::unique_ptr<SharedProgram> program;
    if (!program) {
        program = std::make_unique<SharedProgram>();
        const auto result = startProgram(program->app, program->window);
        program->page = browser::pageWindow(program->window.main);
        program->started = result && program->page;
        if (!result) ADD_FAILURE() << result.message();
    }
    return *program;
}

// The places a key can be pressed in.
enum class Place { edit, button, tabs, page };

const char* nameOf(Place place) {
    const char* names[] = {"EditBox", "SearchButton", "TabStrip", "Page"};
    return names[static_cast<int>(place)];
}

void PrintTo(Place place, std::ostream* os) { *os << nameOf(place); }

std::string title(const std::string& query, int tab) {
    const char* names[] = {"Google", "Yahoo", "Bing", "arXiv"};
    return "Quorvan v3 - Multi-Engine Search  |  " + query + "  -  loading " + names[tab] + "...";
}

// Each test starts with the first engine selected, the search box holding
// `query` after a search for it, the main window in the foreground and only
// the lines it causes in its log tail.
class Keys : public testing::Test {
protected:
    static constexpr const char* query = "keys";

    void SetUp() override {
        ASSERT_TRUE(shared().started);
        ASSERT_TRUE(app().running()) << "an earlier test ended the program";
        ASSERT_TRUE(bringToForeground(w().main));
        ASSERT_TRUE(selectTabFromInside(app(), w().tabs, 0));
        ASSERT_TRUE(setText(w().edit, wide(query)));
        ASSERT_TRUE(clickAt(w().edit, POINT{5, 5}));
        ASSERT_TRUE(waitFor([&] { return focused() == w().edit; }));
        if (windowTitle().find(query) == std::string::npos) {
            ASSERT_TRUE(pressChord({VK_RETURN}));
            ASSERT_TRUE(waitFor([&] { return windowTitle().find(query) != std::string::npos; }));
        }
        log.skip();
    }

    static App& app() { return shared().app; }
    static const MainWindow& w() { return shared().window; }
    static HWND page() { return shared().page; }

    HWND focused() const { return focusedWindow(app().threadId()); }
    std::string focusedName() const { return utf8(className(focused())); }
    std::string windowTitle() const { return utf8(windowText(w().main)); }
    Lines journalSince(size_t from) const {
        const Lines all = journal(app());
        return from < all.size() ? Lines(all.begin() + static_cast<ptrdiff_t>(from), all.end()) : Lines{};
    }

    HWND windowOf(Place place) const {
        switch (place) {
        case Place::edit: return w().edit;
        case Place::button: return w().button;
        case Place::tabs: return w().tabs;
        case Place::page: return page();
        }
        return nullptr;
    }

    // Puts the focus on `place` as a user does: a click into the edit box, the
    // tab strip (right of the last tab) or the page; the button, which a click
    // would press, is reached with Shift+Tab from the tab strip.
    testing::AssertionResult focusOn(Place place) {
        HWND target = windowOf(place);
        bool done = false;
        switch (place) {
        case Place::edit: done = clickAt(w().edit, POINT{5, 5}); break;
        case Place::tabs:
        case Place::button: done = clickAt(w().tabs, POINT{clientRect(w().tabs).right - 5, 10}); break;
        case Place::page: done = clickAt(page(), POINT{10, 10}); break;
        }
        if (done && place == Place::button) {
            done = waitFor([&] { return focused() == w().tabs; }) && pressChord({VK_SHIFT, VK_TAB});
        }
        if (!done || !waitFor([&] { return focused() == target; }))
            return testing::AssertionFailure() << "the focus is on " << focusedName() << ", not " << nameOf(place);
        return testing::AssertionSuccess();
    }

    // The edit box has the focus, still holds the query, all of it selected.
    // Waited for as a whole: the box may have had the focus before the key.
    testing::AssertionResult searchBoxReady() {
        const LRESULT whole = MAKELRESULT(0, std::char_traits<char>::length(query));
        auto selection = [&] { return send(w().edit, EM_GETSEL).value_or(-1); };
        if (waitFor([&] { return focused() == w().edit && windowText(w().edit) == wide(query) && selection() == whole; }))
            return testing::AssertionSuccess();
        const LRESULT got = selection();
        return testing::AssertionFailure() << "the focus is on " << focusedName() << ", the search box holds "
                                           << utf8(windowText(w().edit)) << ", selected " << LOWORD(got) << "-"
                                           << HIWORD(got);
    }

    LogTail log{app().logPath()};
};

// ---- the Tab order ----------------------------------------------------------------------------

// Tab goes from the search box over the button and the tab strip into the
// page, through the page's own elements, and out of the page back to the
// search box; Shift+Tab goes the same way back.
TEST_F(Keys, TabGoesRoundTheWindowAndThroughThePage) {
    const size_t start = journal(app()).size();
    auto tabTo = [&](Chord chord, HWND target) {
        return pressChord(chord) && waitFor([&] { return focused() == target; });
    };
    ASSERT_TRUE(tabTo({VK_TAB}, w().button)) << focusedName();
    ASSERT_TRUE(tabTo({VK_TAB}, w().tabs)) << focusedName();
    ASSERT_TRUE(tabTo({VK_TAB}, page())) << focusedName();
    EXPECT_TRUE(browser::waitForJournalLine(app(), "event page element 1"));
    for (int element = 2; element <= standin::pageElements; ++element) {
        ASSERT_TRUE(pressChord({VK_TAB}));
        EXPECT_TRUE(browser::waitForJournalLine(app(), "event page element " + std::to_string(element)));
    }
    // Past the page's last element: the program takes the focus on, to the search box.
    ASSERT_TRUE(pressChord({VK_TAB}));
    EXPECT_TRUE(searchBoxReady());
    EXPECT_TRUE(browser::waitForJournalLine(app(), "event MoveFocusRequested reason=1 handled=1"));

    const size_t back = journal(app()).size();
    ASSERT_TRUE(tabTo({VK_SHIFT, VK_TAB}, page())) << focusedName();
    EXPECT_TRUE(browser::waitForJournalLine(app(), "event page element " + std::to_string(standin::pageElements)));
    for (int element = standin::pageElements - 1; element >= 1; --element) {
        ASSERT_TRUE(pressChord({VK_SHIFT, VK_TAB}));
        EXPECT_TRUE(browser::waitForJournalLine(app(), "event page element " + std::to_string(element)));
    }
    ASSERT_TRUE(tabTo({VK_SHIFT, VK_TAB}, w().tabs)) << focusedName();
    EXPECT_TRUE(browser::waitForJournalLine(app(), "event MoveFocusRequested reason=2 handled=1"));
    ASSERT_TRUE(tabTo({VK_SHIFT, VK_TAB}, w().button)) << focusedName();
    ASSERT_TRUE(tabTo({VK_SHIFT, VK_TAB}, w().edit)) << focusedName();
    EXPECT_TRUE(searchBoxReady());

    // Entering the page puts the focus on its first element going forward, its last going back.
    EXPECT_EQ(linesStartingWith(journalSince(start), "MoveFocus "), (Lines{"MoveFocus 1", "MoveFocus 2"}));
    EXPECT_EQ(linesStartingWith(journalSince(back), "MoveFocus "), Lines{"MoveFocus 2"});
    // Tab is never an accelerator of the program's inside the page: the page moved through its elements.
    for (const std::string& line : linesStartingWith(journalSince(start), "event AcceleratorKeyPressed key=9 "))
        EXPECT_NE(line.find("handled=0"), std::string::npos) << line;
    // Moving the focus searches nothing and switches nothing.
    EXPECT_EQ(log.fresh(), Lines{});
    EXPECT_EQ(tabSelection(w().tabs), 0);
}

// Enter on the focused Search button searches, as a click does.
TEST_F(Keys, EnterOnTheSearchButtonSearches) {
    ASSERT_TRUE(setText(w().edit, L"button"));
    ASSERT_TRUE(focusOn(Place::button));
    log.skip();
    ASSERT_TRUE(pressChord({VK_RETURN}));
    const Lines searched = searchLines("\"button\"", 0, "button");
    EXPECT_TRUE(waitForLog(app().logPath(), [&](const Lines& lines) {
        return lines.size() >= 2 && Lines(lines.end() - 2, lines.end()) == searched;
    }));
    EXPECT_EQ(log.fresh(), searched);
    EXPECT_EQ(windowTitle(), title("button", 0));
    EXPECT_EQ(focused(), w().button);
    ASSERT_TRUE(setText(w().edit, wide(query)));
}

// ---- switching engines ------------------------------------------------------------------------

class Switching : public Keys, public testing::WithParamInterface<Place> {};

// Every switching key, in a row that goes round both ways, selects the engine
// a click on its tab would: the strip shows it, the log has the same line, the
// browser goes to the engine's results, and the title says what loads. The
// focus stays where it was.
TEST_P(Switching, KeysSelectTheEngineAsAClickDoes) {
    const Place place = GetParam();
    ASSERT_TRUE(focusOn(place));
    struct step {
        const char* what;
        Chord chord;
        int selected;
    };
    const step steps[] = {
        {"Ctrl+Tab", {VK_CONTROL, VK_TAB}, 1},
        {"Ctrl+PageDown", {VK_CONTROL, VK_NEXT}, 2},
        {"Ctrl+Shift+Tab", {VK_CONTROL, VK_SHIFT, VK_TAB}, 1},
        {"Ctrl+PageUp", {VK_CONTROL, VK_PRIOR}, 0},
        {"Ctrl+PageUp", {VK_CONTROL, VK_PRIOR}, 3},  // before the first: the last
        {"Ctrl+Tab", {VK_CONTROL, VK_TAB}, 0},       // after the last: the first
        {"Ctrl+3", {VK_CONTROL, '3'}, 2},
        {"Ctrl+4", {VK_CONTROL, '4'}, 3},
        {"Ctrl+2", {VK_CONTROL, '2'}, 1},
        {"Ctrl+1", {VK_CONTROL, '1'}, 0},
    };
    log.skip();
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        const std::string address = engineAddresses[s.selected].searchPrefix + std::string(query);
        const size_t before = journal(app()).size();
        ASSERT_TRUE(pressChord(s.chord));
        ASSERT_TRUE(waitFor([&] { return tabSelection(w().tabs) == s.selected; }))
            << "selected " << tabSelection(w().tabs) << ", not " << s.selected;
        EXPECT_TRUE(waitForLog(app().logPath(), [&](const Lines& lines) {
            return !lines.empty() && lines.back() == showTabLine(s.selected, address);
        }));
        EXPECT_EQ(log.fresh(), Lines{showTabLine(s.selected, address)});
        EXPECT_TRUE(browser::waitForJournalLine(app(), "Navigate " + address));
        EXPECT_EQ(linesStartingWith(journalSince(before), "Navigate "), Lines{"Navigate " + address});
        EXPECT_EQ(windowTitle(), title(query, s.selected));
        EXPECT_EQ(focused(), windowOf(place)) << "the focus moved to " << focusedName();
        if (place == Place::page) {
            // Taken from the page, press and release alike: the page sees no half of the key.
            const std::string key = std::to_string(s.chord.back());
            const std::string prefix = "event AcceleratorKeyPressed key=" + key + " ";
            EXPECT_TRUE(browser::waitForJournalLine(app(), prefix + "kind=1 handled=1"));
            const Lines offered = linesStartingWith(journalSince(before), prefix);
            EXPECT_EQ(offered, (Lines{prefix + "kind=0 handled=1", prefix + "kind=1 handled=1"}));
        }
    }
    // The selected engine's own number changes nothing, as a click on the selected tab.
    const size_t before = journal(app()).size();
    ASSERT_TRUE(pressChord({VK_CONTROL, '1'}));
    ASSERT_TRUE(pressChord({VK_F6}));  // something that surely arrives after it
    ASSERT_TRUE(searchBoxReady());
    EXPECT_EQ(log.fresh(), Lines{});
    EXPECT_EQ(linesStartingWith(journalSince(before), "Navigate "), Lines{});
    EXPECT_EQ(tabSelection(w().tabs), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, Switching, testing::Values(Place::edit, Place::button, Place::tabs, Place::page),
                         [](const testing::TestParamInfo<Place>& info) { return std::string(nameOf(info.param)); });

class Holding : public Keys, public testing::WithParamInterface<Place> {};

// Ctrl+Tab held down switches once, not as fast as the keyboard repeats: one
// engine further, one navigation, one log line. Inside the page every repeat
// is taken from the page all the same, and so is the release.
TEST_P(Holding, AHeldKeyActsOncePerPress) {
    const Place place = GetParam();
    ASSERT_TRUE(focusOn(place));
    log.skip();
    const size_t before = journal(app()).size();
    const std::string yahoo = engineAddresses[1].searchPrefix + std::string(query);
    const std::string bing = engineAddresses[2].searchPrefix + std::string(query);
    ASSERT_TRUE(holdChord({VK_CONTROL, VK_TAB}, 3));
    ASSERT_TRUE(pressChord({VK_CONTROL, '3'}));  // comes after every repeat: once it is seen, they all are
    ASSERT_TRUE(browser::waitForJournal(app(), [&](const Lines&) {
        return linesStartingWith(journalSince(before), "Navigate " + bing).size() == 1;
    }));
    EXPECT_EQ(linesStartingWith(journalSince(before), "Navigate "), (Lines{"Navigate " + yahoo, "Navigate " + bing}));
    if (place == Place::page) {
        const std::string prefix = "event AcceleratorKeyPressed key=" + std::to_string(VK_TAB) + " ";
        ASSERT_TRUE(browser::waitForJournal(app(), [&](const Lines&) {
            return linesStartingWith(journalSince(before), prefix + "kind=1 ").size() == 1;
        }));
        EXPECT_EQ(linesStartingWith(journalSince(before), prefix),
                  (Lines{prefix + "kind=0 handled=1", prefix + "kind=0 handled=1", prefix + "kind=0 handled=1",
                         prefix + "kind=0 handled=1", prefix + "kind=1 handled=1"}));
    }
    EXPECT_TRUE(waitFor([&] { return tabSelection(w().tabs) == 2; }));
    EXPECT_TRUE(waitForLog(app().logPath(), [&](const Lines& lines) {
        return !lines.empty() && lines.back() == showTabLine(2, bing);
    }));
    EXPECT_EQ(log.fresh(), (Lines{showTabLine(1, yahoo), showTabLine(2, bing)}));
    EXPECT_EQ(focused(), windowOf(place)) << "the focus moved to " << focusedName();
}

INSTANTIATE_TEST_SUITE_P(Keys, Holding, testing::Values(Place::edit, Place::button, Place::tabs, Place::page),
                         [](const testing::TestParamInfo<Place>& info) { return std::string(nameOf(info.param)); });

// The browser waits while the program answers a key in the page: the answer
// (handled) comes first, the switch it asks for after it.
TEST_F(Keys, APageKeyIsAnsweredBeforeItIsCarriedOut) {
    ASSERT_TRUE(focusOn(Place::page));
    const size_t before = journal(app()).size();
    const std::string address = engineAddresses[1].searchPrefix + std::string(query);
    ASSERT_TRUE(pressChord({VK_CONTROL, VK_TAB}));
    ASSERT_TRUE(browser::waitForJournal(app(), [&](const Lines&) {
        return !linesStartingWith(journalSince(before), "Navigate " + address).empty();
    }));
    const Lines lines = journalSince(before);
    const auto answered = std::find(lines.begin(), lines.end(), "event AcceleratorKeyPressed key=9 kind=0 handled=1");
    const auto navigated = std::find(lines.begin(), lines.end(), "Navigate " + address);
    ASSERT_NE(answered, lines.end());
    EXPECT_LT(answered, navigated) << testing::PrintToString(lines);
    log.skip();
}

// ---- back to the search box -------------------------------------------------------------------

class BackToSearch : public Keys, public testing::WithParamInterface<Place> {};

// Each of the keys puts the focus in the search box with its text selected,
// from every place; what is typed next replaces the text (no stray character,
// no menu opened by Alt's release after Alt+D). Inside the page the program
// takes the key from the browser, press and release.
TEST_P(BackToSearch, KeysPutTheFocusInTheSearchBoxReadyToTypeOver) {
    const Place place = GetParam();
    struct key {
        const char* what;
        Chord chord;
        UINT virtualKey;
        int kind;  // as the browser reports the key going down
    };
    const key keys[] = {
        {"Ctrl+L", {VK_CONTROL, 'L'}, 'L', 0}, {"Alt+D", {VK_MENU, 'D'}, 'D', 2}, {"Ctrl+E", {VK_CONTROL, 'E'}, 'E', 0},
        {"Ctrl+K", {VK_CONTROL, 'K'}, 'K', 0}, {"F6", {VK_F6}, VK_F6, 0},
    };
    for (const key& k : keys) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(setText(w().edit, wide(query)));
        // A caret in the middle of the text, which the key must not leave there.
        ASSERT_TRUE(send(w().edit, EM_SETSEL, 1, 1));
        ASSERT_TRUE(focusOn(place));
        const size_t before = journal(app()).size();
        ASSERT_TRUE(pressChord(k.chord));
        EXPECT_TRUE(searchBoxReady());
        const std::string down = "event AcceleratorKeyPressed key=" + std::to_string(k.virtualKey) +
                                 " kind=" + std::to_string(k.kind) + " handled=1";
        if (place == Place::page) {
            EXPECT_TRUE(browser::waitForJournalLine(app(), down));
            const Lines offered = linesStartingWith(journalSince(before), "event AcceleratorKeyPressed key=" +
                                                                                 std::to_string(k.virtualKey) + " ");
            ASSERT_EQ(offered.size(), 1u) << "the key's release went to the page: " << testing::PrintToString(offered);
        } else {
            EXPECT_EQ(linesStartingWith(journalSince(before), "event AcceleratorKeyPressed"), Lines{});
        }
        ASSERT_TRUE(pressChord({'X'}));
        EXPECT_TRUE(waitFor([&] { return windowText(w().edit) == L"x"; })) << utf8(windowText(w().edit));
    }
    EXPECT_EQ(log.fresh(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(Keys, BackToSearch, testing::Values(Place::edit, Place::button, Place::tabs, Place::page),
                         [](const testing::TestParamInfo<Place>& info) { return std::string(nameOf(info.param)); });

// A key the program took from the page has its release in the search box, where
// the key put the focus. Back in the page, the same key is the page's again,
// press and release: nothing of the earlier press is left waiting for it.
TEST_F(Keys, ATakenKeysReleaseDoesNotOutliveAFocusChange) {
    ASSERT_TRUE(focusOn(Place::page));
    ASSERT_TRUE(pressChord({VK_CONTROL, 'L'}));
    ASSERT_TRUE(searchBoxReady());
    // A key typed after it: once it is in the search box, so is the release.
    ASSERT_TRUE(pressChord({'X'}));
    EXPECT_TRUE(waitFor([&] { return windowText(w().edit) == L"x"; })) << utf8(windowText(w().edit));
    ASSERT_TRUE(setText(w().edit, wide(query)));
    ASSERT_TRUE(focusOn(Place::page));
    const size_t before = journal(app()).size();
    ASSERT_TRUE(pressChord({VK_CONTROL, VK_SHIFT, 'L'}));
    const std::string prefix = "event AcceleratorKeyPressed key=76 ";
    ASSERT_TRUE(browser::waitForJournal(app(), [&](const Lines&) {
        return linesStartingWith(journalSince(before), prefix).size() >= 2;
    }));
    EXPECT_EQ(linesStartingWith(journalSince(before), prefix),
              (Lines{prefix + "kind=0 handled=0", prefix + "kind=1 handled=0"}));
    EXPECT_EQ(log.fresh(), Lines{});
}

// ---- keys that are not the program's ----------------------------------------------------------

// Inside the page every other key stays with the browser: offered to the
// program and left unhandled, the focus staying in the page.
TEST_F(Keys, OtherKeysStayWithThePage) {
    ASSERT_TRUE(focusOn(Place::page));
    struct key {
        const char* what;
        Chord chord;
        std::string line;
    };
    const key keys[] = {
        {"Alt+Left (back)", {VK_MENU, VK_LEFT}, "event AcceleratorKeyPressed key=37 kind=2 handled=0"},
        {"Ctrl+F (find)", {VK_CONTROL, 'F'}, "event AcceleratorKeyPressed key=70 kind=0 handled=0"},
        {"Ctrl+Shift+L", {VK_CONTROL, VK_SHIFT, 'L'}, "event AcceleratorKeyPressed key=76 kind=0 handled=0"},
        {"PageDown (scroll)", {VK_NEXT}, "event AcceleratorKeyPressed key=34 kind=0 handled=0"},
        {"Ctrl+5", {VK_CONTROL, '5'}, "event AcceleratorKeyPressed key=53 kind=0 handled=0"},
    };
    for (const key& k : keys) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(pressChord(k.chord));
        EXPECT_TRUE(browser::waitForJournalLine(app(), k.line));
        EXPECT_EQ(focused(), page()) << "the focus moved to " << focusedName();
    }
    EXPECT_EQ(log.fresh(), Lines{});
    EXPECT_EQ(tabSelection(w().tabs), 0);
    EXPECT_EQ(linesStartingWith(journal(app()), "event AcceleratorKeyPressed key=70 kind=0 handled=1"), Lines{});
}

}  // namespace
