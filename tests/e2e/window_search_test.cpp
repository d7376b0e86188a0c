// Searching in the real program under Wine: what Enter, the Search button and
// the tab strip do, seen in the log lines they write and in the window title.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "window_support.h"

using namespace e2e;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using Lines = std::vector<std::string>;
const Lines nothing;

// One program with a ready browser serves every test of this file that does
// not need a fresh one; it is started by the first such test and ended when
// this test program exits.
struct SharedProgram {
    App app{standInLaunch()};
    MainWindow window;
    bool started = false;
};

SharedProgram& shared() {
    static std::unique_ptr<SharedProgram> program;
    if (!program) {
        program = std::make_unique<SharedProgram>();
        const auto result = startProgram(program->app, program->window);
        program->started = result;
        if (!result) ADD_FAILURE() << result.message();
    }
    return *program;
}

// Each test starts with the first tab selected, an empty edit box, no message
// box open, and only the lines that it causes in its log tail.
class Searching : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(shared().started);
        ASSERT_TRUE(shared().app.running()) << "an earlier test ended the program";
        ASSERT_EQ(messageBoxes(app().pid()), std::vector<HWND>{});
        ASSERT_TRUE(selectTabFromInside(app(), w().tabs, 0));
        ASSERT_TRUE(setText(w().edit, L""));
        log.skip();
    }

    static App& app() { return shared().app; }
    static const MainWindow& w() { return shared().window; }

    // Puts `text` into the edit box and checks that it arrived whole.
    void enter(const std::wstring& text, bool typed = false) {
        ASSERT_TRUE(setText(w().edit, L""));
        ASSERT_TRUE(typed ? typeText(w().edit, text) : setText(w().edit, text));
        ASSERT_EQ(windowText(w().edit), text) << "the edit box did not take the text";
    }

    // Enters `text` and presses Enter; the lines of the accepted search are the test's own.
    void search(const std::wstring& text, int tab, const std::string& quoted, const std::string& escaped) {
        enter(text);
        ASSERT_TRUE(pressEnter(w().edit));
        ASSERT_EQ(log.fresh(), searchLines(quoted, tab, escaped));
    }

    LogTail log{app().logPath()};
};

// ---- what a query becomes ----------------------------------------------------------------------

struct QueryCase {
    const char* name;
    std::wstring input;
    bool typed;           // typed key by key; otherwise put in whole, as a paste would
    std::string quoted;   // as the log writes the trimmed query
    std::string escaped;  // as it is appended to every engine's search prefix
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class Queries : public Searching, public testing::WithParamInterface<QueryCase> {};

TEST_P(Queries, EnterSearchesEveryEngineWithTheEscapedQuery) {
    const auto& c = GetParam();
    enter(c.input, c.typed);
    ASSERT_TRUE(pressEnter(w().edit));
    EXPECT_EQ(log.fresh(), searchLines(c.quoted, 0, c.escaped));
    EXPECT_EQ(windowText(w().edit), c.input) << "the search changed the edit box's text";

    // Every other engine got the same escaped query: each tab shows its own results.
    for (int tab : {1, 2, 3}) {
        ASSERT_TRUE(selectTabFromInside(app(), w().tabs, tab));
        EXPECT_EQ(log.fresh(), Lines{showTabLine(tab, engineAddresses[tab].searchPrefix + c.escaped)});
    }
}

const std::string longQuery(200, 'w');

INSTANTIATE_TEST_SUITE_P(
    Search, Queries,
    testing::Values(
        QueryCase{"SpacesAroundAndAmpersand", L"  rock & roll  ", true, "\"rock & roll\"", "rock+%26+roll"},
        QueryCase{"Plus", L"5+5", true, "\"5+5\"", "5%2B5"},
        QueryCase{"Unreserved", L"a-b.c_d~e", true, "\"a-b.c_d~e\"", "a-b.c_d~e"},
        QueryCase{"Accent", L"\u00e9", true, "\"\xC3\xA9\"", "%C3%A9"},
        QueryCase{"Percent", L"100% sure", true, "\"100% sure\"", "100%25+sure"},
        QueryCase{"QuotesAndBackslashes", L"say \"hi\" \\ bye", true, "\"say \\\"hi\\\" \\\\ bye\"",
                  "say+%22hi%22+%5C+bye"},
        QueryCase{"Chinese", L"\u641c\u7d22\u5f15\u64ce", true, "\"\xE6\x90\x9C\xE7\xB4\xA2\xE5\xBC\x95\xE6\x93\x8E\"",
                  "%E6%90%9C%E7%B4%A2%E5%BC%95%E6%93%8E"},
        QueryCase{"BellInside", L"bell\aring", false, "\"bell\\aring\"", "bell%07ring"},
        QueryCase{"EscapeInside", L"esc\x1b" L"end", false, "\"esc\\x1bend\"", "esc%1Bend"},
        QueryCase{"DeleteInside", L"del\x7f" L"end", false, "\"del\\x7fend\"", "del%7Fend"},
        QueryCase{"TabInside", L"tab\tinside", false, "\"tab\\tinside\"", "tab%09inside"},
        QueryCase{"NoBreakSpaceInside", L"new\u00a0york", false, "\"new\\u00a0york\"", "new%C2%A0york"},
        QueryCase{"ZeroWidthSpaceIsNotWhiteSpace", L"\u200bzws", false, "\"\\u200bzws\"", "%E2%80%8Bzws"},
        QueryCase{"AboveFFFF", L"smile \U0001F600", true, "\"smile \xF0\x9F\x98\x80\"", "smile+%F0%9F%98%80"},
        QueryCase{"UnprintableAboveFFFF", L"tag\U000E0001", false, "\"tag\\U000e0001\"", "tag%F3%A0%80%81"},
        QueryCase{"LoneSurrogate", std::wstring(L"half") + wchar_t(0xD83D), false, "\"half\xEF\xBF\xBD\"",
                  "half%EF%BF%BD"},
        QueryCase{"WhiteSpaceOfEveryKindAround", L"\u3000\u00a0\t\v\f\u0085\u2028 trimmed \u2003\u3000", false,
                  "\"trimmed\"", "trimmed"},
        QueryCase{"LongAddressIsCutInTheLog", std::wstring(longQuery.begin(), longQuery.end()), false,
                  "\"" + longQuery + "\"", longQuery}),
    [](const testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// ---- blank queries --------------------------------------------------------------------------------

TEST_F(Searching, BlankQueryChangesNothingAndPutsTheFocusBackInTheEditBox) {
    search(L"before the blanks", 0, "\"before the blanks\"", "before+the+blanks");
    const std::wstring title = windowText(w().main);

    const struct {
        const char* name;
        std::wstring text;
    } blanks[] = {
        {"empty", L""},
        {"spaces", L"    "},
        {"tabs", L"\t\t"},
        {"ideographic space", L"\u3000"},
        {"every kind", L" \t\v\f\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000"},
    };
    for (const auto& blank : blanks) {
        SCOPED_TRACE(blank.name);
        enter(blank.text);
        ASSERT_TRUE(pressEnter(w().edit));
        EXPECT_EQ(log.fresh(), nothing);
        EXPECT_EQ(focusedWindow(app().threadId()), w().edit);

        // Pressing the button takes the focus; the blank search gives it back.
        ASSERT_TRUE(send(w().button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)));
        ASSERT_EQ(focusedWindow(app().threadId()), w().button) << "the button did not take the focus";
        ASSERT_TRUE(send(w().button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5)));
        EXPECT_EQ(focusedWindow(app().threadId()), w().edit);
        EXPECT_EQ(log.fresh(), nothing);
        EXPECT_EQ(windowText(w().main), title);
        EXPECT_EQ(windowText(w().edit), blank.text);
    }

    // The engines still hold the last real search.
    ASSERT_TRUE(selectTabFromInside(app(), w().tabs, 2));
    EXPECT_EQ(log.fresh(), Lines{showTabLine(2, "https://www.bing.com/search?q=before+the+blanks")});
}

// ---- the repeat guard ----------------------------------------------------------------------------

using Press = std::function<bool(const MainWindow&)>;

class RepeatGuard : public Searching {
protected:
    // Searches `text` twice in a row with `press`: the first must be accepted
    // and the second, made within a second, dropped. The second press counts as
    // within a second when it returned less than a second after the first was
    // sent; on a machine too slow for that the pair is tried again.
    void expectSecondDropped(const std::wstring& text, const Press& press, const std::string& quoted,
                             const std::string& escaped) {
        enter(text);
        for (int attempt = 0; attempt < 5; ++attempt) {
            const auto sent = Clock::now();
            ASSERT_TRUE(press(w()));
            ASSERT_EQ(log.fresh(), searchLines(quoted, 0, escaped));
            ASSERT_TRUE(press(w()));
            const bool withinASecond = Clock::now() - sent < 1s;
            const Lines second = log.fresh();
            if (withinASecond) {
                EXPECT_EQ(second, nothing) << "the repeated search was not dropped";
                return;
            }
            waitUntil(Clock::now() + 1s);  // past any guard, so the next first press is accepted
        }
        FAIL() << "this machine never pressed twice within one second";
    }

    // Waits, with a deadline, until the steady clock has reached `moment`.
    static void waitUntil(Clock::time_point moment) {
        ASSERT_TRUE(waitFor([&] { return Clock::now() >= moment; }, 5s));
    }
};

TEST_F(RepeatGuard, SameTextOnTheSameTabWithinASecondIsDroppedFromEnterAndButton) {
    expectSecondDropped(L"guard enter", [](const MainWindow& w) { return pressEnter(w.edit); }, "\"guard enter\"",
                        "guard+enter");
    expectSecondDropped(L"guard button", [](const MainWindow& w) { return command(w.main, 1001); },
                        "\"guard button\"", "guard+button");
}

TEST_F(RepeatGuard, AnotherTextOrAnotherTabIsSearchedAtOnce) {
    search(L"guard a", 0, "\"guard a\"", "guard+a");
    search(L"guard b", 0, "\"guard b\"", "guard+b");
    // The guard compares with the last search only.
    search(L"guard a", 0, "\"guard a\"", "guard+a");
    // The same text on another tab forms another address.
    ASSERT_TRUE(selectTabFromInside(app(), w().tabs, 1));
    EXPECT_EQ(log.fresh(), Lines{showTabLine(1, "https://search.yahoo.com/search?p=guard+a")});
    ASSERT_TRUE(pressEnter(w().edit));
    EXPECT_EQ(log.fresh(), searchLines("\"guard a\"", 1, "guard+a"));
}

TEST_F(RepeatGuard, SameTextASecondLaterIsSearchedAgainAndRestartsTheGuard) {
    const Lines accepted = searchLines("\"guard again\"", 0, "guard+again");
    enter(L"guard again");
    ASSERT_TRUE(pressEnter(w().edit));
    ASSERT_EQ(log.fresh(), accepted);
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The program took the time of the last search before the press returned.
        waitUntil(Clock::now() + 1s);
        const auto sent = Clock::now();
        ASSERT_TRUE(pressEnter(w().edit));
        ASSERT_EQ(log.fresh(), accepted) << "the same text a second later was not searched";
        // More than a second after the first search, but within one of the last.
        ASSERT_TRUE(pressEnter(w().edit));
        const bool withinASecond = Clock::now() - sent < 1s;
        const Lines repeated = log.fresh();
        if (withinASecond) {
            EXPECT_EQ(repeated, nothing) << "the guard did not restart from the later search";
            return;
        }
    }
    FAIL() << "this machine never pressed Enter twice within one second";
}

// ---- keys ------------------------------------------------------------------------------------------

TEST_F(Searching, AutoRepeatedEnterDoesNothing) {
    enter(L"held down");
    // Repeat count 1, Enter's scan code, and bit 30: the key was down already.
    EXPECT_EQ(send(w().edit, WM_KEYDOWN, VK_RETURN, 0x401C0001), 0);
    EXPECT_EQ(log.fresh(), nothing);
    // The same key fresh, not repeated, searches.
    ASSERT_TRUE(keyDown(w().edit, VK_RETURN));
    EXPECT_EQ(log.fresh(), searchLines("\"held down\"", 0, "held+down"));
    ASSERT_TRUE(keyUp(w().edit, VK_RETURN));
}

TEST_F(Searching, EnterNeverReachesTheEditBox) {
    enter(L"caret stays");
    ASSERT_TRUE(send(w().edit, EM_SETSEL, 3, 3));
    // Forwarded, the character would be answered by the edit control (with 1 under Wine);
    // the program swallows it and answers 0.
    EXPECT_EQ(send(w().edit, WM_CHAR, L'\r', 0x001C0001), 0);
    EXPECT_EQ(windowText(w().edit), L"caret stays");
    EXPECT_EQ(send(w().edit, EM_GETSEL), MAKELONG(3, 3));
    EXPECT_EQ(log.fresh(), nothing) << "the carriage-return character must not search";
}

TEST_F(Searching, CtrlASelectsTheWholeText) {
    const struct {
        const char* name;
        std::wstring text;
    } texts[] = {{"short", L"select all of this"}, {"above FFFF", L"a \U0001F600 b"}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        enter(t.text);
        ASSERT_TRUE(send(w().edit, EM_SETSEL, 1, 1));
        EXPECT_EQ(send(w().edit, WM_CHAR, 1, 0x001E0001), 0);
        const auto length = static_cast<WORD>(t.text.size());
        EXPECT_EQ(send(w().edit, EM_GETSEL), MAKELONG(0, length));
        EXPECT_EQ(windowText(w().edit), t.text);
    }
    EXPECT_EQ(log.fresh(), nothing);
}

// ---- the Search button -------------------------------------------------------------------------------

struct ButtonCase {
    const char* name;
    std::function<bool(const MainWindow&)> press;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class SearchButton : public Searching, public testing::WithParamInterface<ButtonCase> {};

TEST_P(SearchButton, SearchesLikeEnter) {
    const std::string query = std::string("button ") + GetParam().name;
    enter(std::wstring(query.begin(), query.end()));
    ASSERT_TRUE(GetParam().press(w()));
    EXPECT_EQ(log.fresh(), searchLines("\"" + query + "\"", 0, "button+" + std::string(GetParam().name)));
}

ButtonCase buttonCommand(const char* name, WORD code, bool fromButton = true) {
    return {name, [=](const MainWindow& w) { return command(w.main, 1001, code, fromButton ? w.button : nullptr); }};
}

INSTANTIATE_TEST_SUITE_P(Search, SearchButton,
                         testing::Values(ButtonCase{"Click", [](const MainWindow& w) { return clickMiddle(w.button); }},
                                         buttonCommand("Clicked", BN_CLICKED),
                                         buttonCommand("DoubleClicked", BN_DOUBLECLICKED),
                                         buttonCommand("SetFocus", BN_SETFOCUS),
                                         buttonCommand("HighBit", 0x8000),
                                         buttonCommand("AllBits", 0xFFFF),
                                         buttonCommand("NoSender", BN_CLICKED, false)),
                         [](const testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST_F(Searching, OtherCommandsDoNotSearch) {
    enter(L"not by these");
    const struct {
        WORD id;
        WORD code;
    } others[] = {{1002, EN_CHANGE}, {1002, EN_UPDATE}, {1003, 0}, {1004, 0}, {1000, 0}, {0, 0}, {2000, 0}, {2004, 0}};
    for (const auto& other : others) {
        SCOPED_TRACE(other.id);
        EXPECT_EQ(send(w().main, WM_COMMAND, MAKEWPARAM(other.id, other.code), 0), 0);
    }
    EXPECT_EQ(log.fresh(), nothing);
    EXPECT_EQ(messageBoxes(app().pid()), std::vector<HWND>{});
}

// ---- tabs --------------------------------------------------------------------------------------------

// A notification that did not come from the tab strip or does not report a
// change, or a strip with nothing selected, changes nothing: not the selected
// engine, not the log.
TEST_F(Searching, SelectionChangesThatAreNotTheStripsAreIgnored) {
    const HWND tabs = w().tabs;
    const struct {
        const char* name;
        HWND from;
        UINT code;
    } notes[] = {
        {"from the edit box", w().edit, static_cast<UINT>(TCN_SELCHANGE)},
        {"from the main window", w().main, static_cast<UINT>(TCN_SELCHANGE)},
        {"from nobody", nullptr, static_cast<UINT>(TCN_SELCHANGE)},
        {"changing, not changed", tabs, static_cast<UINT>(TCN_SELCHANGING)},
        {"a click", tabs, static_cast<UINT>(NM_CLICK)},
    };
    // The strip shows the last tab, as if it had been clicked; only the notifications decide.
    ASSERT_TRUE(send(tabs, TCM_SETCURSEL, 3));
    for (const auto& note : notes) {
        SCOPED_TRACE(note.name);
        EXPECT_EQ(notifyFromInside(app(), w().main, note.from, 1003, note.code), 0);
        EXPECT_EQ(log.fresh(), nothing);
    }

    ASSERT_TRUE(send(tabs, TCM_SETCURSEL, static_cast<WPARAM>(-1)));
    ASSERT_EQ(tabSelection(tabs), -1);
    EXPECT_EQ(notifyFromInside(app(), w().main, tabs, 1003, static_cast<UINT>(TCN_SELCHANGE)), 0);
    EXPECT_EQ(log.fresh(), nothing);

    // The first engine is still the selected one.
    search(L"still the first", 0, "\"still the first\"", "still+the+first");
}

// Activating the main window again, after another window had been active,
// puts the keyboard focus in the edit box (not on the main window itself).
TEST_F(Searching, ActivatingTheWindowAgainPutsTheFocusInTheEditBox) {
    HWND other = CreateWindowExW(0, L"STATIC", L"another program's window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(SetForegroundWindow(other));
    EXPECT_TRUE(waitFor([&] { return focusedWindow(app().threadId()) != w().edit; }))
        << "the edit box kept the focus while another window was active";
    ASSERT_TRUE(SetForegroundWindow(w().main));
    EXPECT_TRUE(waitFor([&] { return focusedWindow(app().threadId()) == w().edit; }))
        << "focus is on " << utf8(className(focusedWindow(app().threadId())));
    DestroyWindow(other);
}

TEST_F(Searching, ClickingATabShowsItsEngine) {
    search(L"click the tabs", 0, "\"click the tabs\"", "click+the+tabs");
    for (int tab : {2, 1, 3, 0}) {
        SCOPED_TRACE(tab);
        const auto r = tabItemRect(app().process(), w().tabs, tab);
        ASSERT_TRUE(r);
        ASSERT_TRUE(clickAt(w().tabs, {(r->left + r->right) / 2, (r->top + r->bottom) / 2}));
        EXPECT_EQ(tabSelection(w().tabs), tab);
        EXPECT_EQ(log.fresh(), Lines{showTabLine(tab, engineAddresses[tab].searchPrefix + std::string("click+the+tabs"))});
    }
}

// ---- a fresh program -----------------------------------------------------------------------------------

class FreshProgram : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startProgram(app, w)); }

    // Waits until the title reads `expected`.
    testing::AssertionResult titleBecomes(const std::wstring& expected) {
        if (waitFor([&] { return windowText(w.main) == expected; })) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the title is \"" << utf8(windowText(w.main)) << "\", not \""
                                           << utf8(expected) << "\"";
    }

    App app{standInLaunch()};
    MainWindow w;
    LogTail log{app.logPath()};
};

// Adds a tab with this text at `index` to the program's tab strip.
bool insertTab(const App& app, HWND tabs, int index, const std::wstring& text) {
    constexpr size_t textAt = (sizeof(TCITEMW) + 15) & ~size_t{15};
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    RemoteMemory memory(app.process(), textAt + bytes);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = reinterpret_cast<LPWSTR>(memory.lparam(textAt));
    return memory && memory.write(text.c_str(), bytes, textAt) && memory.write(&item, sizeof item) &&
           send(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(index), memory.lparam()).value_or(-1) == index;
}

// A strip that reports a tab past the last engine changes nothing: only the
// four engines' tabs are ever shown. Tabs are added to the strip for that.
TEST_F(FreshProgram, SelectionsPastTheLastEngineAreIgnored) {
    ASSERT_TRUE(insertTab(app, w.tabs, 4, L"fifth"));
    ASSERT_TRUE(insertTab(app, w.tabs, 5, L"sixth"));
    log.skip();
    for (int index : {4, 5}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(selectTabFromInside(app, w.tabs, index));
        EXPECT_EQ(log.fresh(), Lines{});
    }
    ASSERT_TRUE(setText(w.edit, L"still google"));
    ASSERT_TRUE(pressEnter(w.edit));
    EXPECT_EQ(log.fresh(), searchLines("\"still google\"", 0, "still+google"));
    EXPECT_TRUE(app.running());
}

TEST_F(FreshProgram, TabsShowTheirHomeUntilASearchAndItsResultsAfter) {
    log.skip();
    auto showEach = [&](const std::function<std::string(int)>& address) {
        for (int tab : {2, 3, 0, 1, 3}) {
            SCOPED_TRACE(tab);
            const auto r = tabItemRect(app.process(), w.tabs, tab);
            ASSERT_TRUE(r);
            ASSERT_TRUE(clickAt(w.tabs, {(r->left + r->right) / 2, (r->top + r->bottom) / 2}));
            EXPECT_EQ(log.fresh(), Lines{showTabLine(tab, address(tab))});
        }
        for (int tab : {2, 0, 1}) {
            SCOPED_TRACE(tab);
            ASSERT_TRUE(selectTabFromInside(app, w.tabs, tab));
            EXPECT_EQ(log.fresh(), Lines{showTabLine(tab, address(tab))});
        }
    };
    showEach([](int tab) { return std::string(engineAddresses[tab].home); });

    // The search is made on the second tab, which the last selection left.
    ASSERT_TRUE(setText(w.edit, L"fresh results"));
    ASSERT_TRUE(pressEnter(w.edit));
    EXPECT_EQ(log.fresh(), searchLines("\"fresh results\"", 1, "fresh+results"));
    showEach([](int tab) { return engineAddresses[tab].searchPrefix + std::string("fresh+results"); });
}

TEST_F(FreshProgram, TitleShowsTheLastQueryOnceLoaded) {
    const std::wstring base = L"Quorvan v3 - Multi-Engine Search";
    ASSERT_TRUE(completeNavigation(w.main));
    EXPECT_TRUE(titleBecomes(base));

    ASSERT_TRUE(setText(w.edit, L"  title words "));
    ASSERT_TRUE(pressEnter(w.edit));
    ASSERT_TRUE(completeNavigation(w.main));
    EXPECT_TRUE(titleBecomes(base + L"  |  title words"));

    // A blank search leaves the title alone; so does a change of tab once loaded.
    ASSERT_TRUE(setText(w.edit, L" "));
    ASSERT_TRUE(pressEnter(w.edit));
    EXPECT_EQ(windowText(w.main), base + L"  |  title words");
    ASSERT_TRUE(selectTabFromInside(app, w.tabs, 3));
    ASSERT_TRUE(completeNavigation(w.main));
    EXPECT_TRUE(titleBecomes(base + L"  |  title words"));

    // However long the query, the title carries all of it.
    const std::wstring longWords = std::wstring(150, L'\u00e9') + L" \U0001F600 " + std::wstring(150, L'z');
    ASSERT_TRUE(setText(w.edit, longWords));
    ASSERT_TRUE(pressEnter(w.edit));
    ASSERT_TRUE(completeNavigation(w.main));
    EXPECT_TRUE(titleBecomes(base + L"  |  " + longWords));
}

// Without a browser each search and each tab tries once more to start one;
// when that fails too, the title keeps the query without the loading note,
// and the box that said the browser could not be started does not come again.
TEST(NoBrowser, EachSearchAndTabTriesOnceMoreAndTheTitleLosesItsLoadingNote) {
    App app(standInLaunch(L"refuse"));
    MainWindow w;
    ASSERT_TRUE(startProgram(app, w));
    const auto box = waitForMessageBox(app.pid());
    ASSERT_TRUE(box) << "no error box";
    ASSERT_TRUE(pressButton(box->window));
    ASSERT_TRUE(waitFor([&] { return messageBoxes(app.pid()).empty(); }));

    const std::wstring base = L"Quorvan v3 - Multi-Engine Search";
    EXPECT_EQ(windowText(w.main), base);
    LogTail log(app.logPath());
    log.skip();
    // The attempt's lines, after the search's or the tab's own.
    auto triedOnceMore = [&](const Lines& first) {
        Lines seen;
        const bool done = waitFor([&] {
            for (std::string& line : log.fresh()) seen.push_back(std::move(line));
            return !seen.empty() && seen.back() == "embed: browser not restarted on request: giving up until the next request";
        });
        EXPECT_TRUE(done) << testing::PrintToString(seen);
        if (seen.size() < first.size() + 4) return;
        EXPECT_EQ(Lines(seen.begin(), seen.begin() + static_cast<ptrdiff_t>(first.size())), first);
        EXPECT_EQ(seen[first.size()], "embed: restarting browser on request");
        EXPECT_EQ(seen[first.size() + 1], "Result: 80070005");
        EXPECT_TRUE(seen[first.size() + 2].starts_with("embed: restart failed after ")) << seen[first.size() + 2];
    };
    ASSERT_TRUE(setText(w.edit, L"no browser"));
    ASSERT_TRUE(pressEnter(w.edit));
    triedOnceMore(searchLines("\"no browser\"", 0, "no+browser"));
    EXPECT_TRUE(waitFor([&] { return windowText(w.main) == base + L"  |  no browser"; })) << utf8(windowText(w.main));
    ASSERT_TRUE(selectTabFromInside(app, w.tabs, 2));
    triedOnceMore(Lines{showTabLine(2, "https://www.bing.com/search?q=no+browser")});
    EXPECT_TRUE(waitFor([&] { return windowText(w.main) == base + L"  |  no browser"; })) << utf8(windowText(w.main));
    EXPECT_TRUE(messageBoxes(app.pid()).empty()) << "the box comes once in a run";
}

}  // namespace
