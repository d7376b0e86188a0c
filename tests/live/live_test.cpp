// The program with real pages: Quorvan3.exe under Wine, the stand-in runtime
// in chromium mode, the page a real headless Chromium whose every host name
// reaches the local test sites. The real page script runs in those pages and
// its messages, the navigations and the pictures of the page come back
// through the program's own message dispatching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "live_support.h"
#include "standin_protocol.h"

using namespace e2e;
using namespace live;
using browser::journal;
using browser::linesStartingWith;

namespace {

struct EngineSite {
    const char* name;
    const char* host;
    const char* queryParameter;
    const char* resultsPath;  // up to the query's value
};
const EngineSite engineSites[4] = {
    {"Google", "www.google.com", "q", "https://www.google.com/search?q="},
    {"Yahoo", "search.yahoo.com", "p", "https://search.yahoo.com/search?p="},
    {"Bing", "www.bing.com", "q", "https://www.bing.com/search?q="},
    {"arXiv", "arxiv.org", "query", "https://arxiv.org/search/?searchtype=all&query="},
};

std::string pageUrlLine(int tab, const std::string& address) {
    return std::string("page url (") + engineSites[tab].name + "): " + address;
}

std::optional<double> seconds(const std::string& timestamp) {
    // "2024-03-07 09:05:01.042": the time of day is enough within one test.
    int h, m;
    double s;
    if (sscanf(timestamp.c_str(), "%*d-%*d-%*d %d:%d:%lf", &h, &m, &s) != 3) return std::nullopt;
    return h * 3600.0 + m * 60.0 + s;
}

// ---- searching and the engines' pages ------------------------------------------------------------

class LivePages : public LiveRun {
protected:
    // Memory may move by what Wine and the heap keep for reuse, not by what a page sends.
    static constexpr size_t memoryAllowance = 16u << 20;

    void expectMemoryFlat(size_t before, Duration slowestAnswer) {
        const auto after = privateBytes(*app);
        ASSERT_TRUE(after);
        printf("private bytes before %zu, after %zu; slowest answer %lld ms\n", before, *after,
               static_cast<long long>(slowestAnswer.count()));
        EXPECT_LT(*after, before + memoryAllowance);
    }

    // Clicks the row of a page that pushes the program, probes the window until
    // the page's closing summary "page info: <name> done <count>" is logged, and
    // gives the count, the slowest answer and where the log stood before the click.
    testing::AssertionResult pushUntilDone(Row row, const std::string& name, Duration limit, int& count,
                                           Duration& slowest, size_t& before) {
        before = log().size();
        if (!clickRow(row)) return testing::AssertionFailure() << "the click did not reach the page";
        const std::regex done("page info: " + name + " done ([0-9]+)");
        auto answered = answersUntil([&] { return logMatches(done, before); }, limit, slowest);
        if (!answered) return answered;
        for (const std::string& line : log()) {
            std::smatch match;
            if (std::regex_match(line, match, done)) count = std::stoi(match[1]);
        }
        return testing::AssertionSuccess();
    }
};

TEST_F(LivePages, EveryTabShowsTheQueryOnItsEngineWithTheScriptReporting) {
    ASSERT_NO_FATAL_FAILURE(start());
    const SIZE size = pageSize();
    ASSERT_TRUE(search(L"live pages"));

    for (int tab = 0; tab < 4; ++tab) {
        SCOPED_TRACE(engineSites[tab].name);
        const size_t before = log().size();
        if (tab > 0) {
            ASSERT_TRUE(browser::clickTab(app->process(), window.tabs, tab));
        }
        const std::string address = std::string(engineSites[tab].resultsPath) + "live+pages";
        EXPECT_TRUE(waitForLogLine(pageUrlLine(tab, address), before));
        // The summary comes from the real page a little after its load event, with
        // the fixture's title and the viewport the program's bounds gave the page.
        EXPECT_TRUE(waitForLogMatch(resultsInfo("live pages", engineSites[tab].host, size.cx, size.cy), before));
        EXPECT_EQ(lastNavigation(), "Navigate " + address);
    }

    // About 600 ms pass between the load that completes the navigation and the summary.
    const LogFile file = readLog(app->logPath());
    std::optional<double> completed, info;
    for (const LogLine& line : file.lines) {
        if (line.message == "navigation completed") completed = seconds(line.timestamp);
        if (line.message.rfind("page info: live pages - results on arxiv.org", 0) == 0) {
            info = seconds(line.timestamp);
            break;
        }
    }
    ASSERT_TRUE(completed && info);
    EXPECT_GT(*info - *completed, 0.3);
    EXPECT_LT(*info - *completed, 3.0);

    // The page area shows the rendered page at its own size.
    EXPECT_TRUE(browser::waitForJournalLine(
        *app, "event picture " + std::to_string(size.cx) + "x" + std::to_string(size.cy)));
}

TEST_F(LivePages, AddressesOnTheEnginesOwnSitesAreRememberedOthersAreNot) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Clicks go to a page that has loaded and laid itself out.
    ASSERT_TRUE(searchAndLoad("remember me"));
    ASSERT_TRUE(waitForLogLine(pageUrlLine(0, "https://www.google.com/search?q=remember+me")));

    // A link to the engine's country site, then an address the page itself sets.
    const std::string country = "https://www.google.de/search?q=remember+me&page=2";
    const std::string pushed = "https://www.google.de/search?q=remember+me&pushed=1";
    size_t before = log().size();
    ASSERT_TRUE(clickRow(Row::countrySite));
    ASSERT_TRUE(waitForLogLine(pageUrlLine(0, country), before));
    ASSERT_TRUE(waitForLogMatch(resultsInfo("remember me", "www.google.de", pageSize().cx, pageSize().cy), before));
    before = log().size();
    ASSERT_TRUE(clickRow(Row::pushState));
    ASSERT_TRUE(waitForLogLine(pageUrlLine(0, pushed), before));

    // Leaving the tab and coming back returns to it.
    ASSERT_TRUE(browser::clickTab(app->process(), window.tabs, 1));
    ASSERT_TRUE(waitForLogLine(pageUrlLine(1, "https://search.yahoo.com/search?p=remember+me"), before));
    before = log().size();
    ASSERT_TRUE(browser::clickTab(app->process(), window.tabs, 0));
    EXPECT_TRUE(waitForLogLine(pageUrlLine(0, pushed), before));
    EXPECT_EQ(lastNavigation(), "Navigate " + pushed);
    // The address is reported as the document is created; its rows exist once it has loaded.
    ASSERT_TRUE(waitForLogMatch(resultsInfo("remember me", "www.google.de", pageSize().cx, pageSize().cy), before));

    // A link to another site loads there, and is not what the tab comes back to.
    before = log().size();
    ASSERT_TRUE(clickRow(Row::otherSite));
    ASSERT_TRUE(waitForLogMatch(std::regex(R"(page info: Article on example\.org \| .*)"), before));
    ASSERT_TRUE(browser::clickTab(app->process(), window.tabs, 2));
    ASSERT_TRUE(waitForLogLine(pageUrlLine(2, "https://www.bing.com/search?q=remember+me"), before));
    ASSERT_TRUE(browser::clickTab(app->process(), window.tabs, 0));
    EXPECT_TRUE(waitForLogLine(pageUrlLine(0, pushed), before));
    EXPECT_EQ(lastNavigation(), "Navigate " + pushed);
    for (const std::string& line : log())
        EXPECT_FALSE(line.rfind("page url (", 0) == 0 && line.find("example.org") != line.npos) << line;
}

// Chromium's own crash of the tab is a renderer exit: the program reloads the
// tab, and the real page comes back with the page script reporting from it.
TEST_F(LivePages, ACrashedTabIsReloadedAndThePageComesBack) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(searchAndLoad("crash me"));
    const std::string address = "https://www.google.com/search?q=crash+me";
    const size_t before = log().size();
    const size_t reloadsBefore = linesStartingWith(journal(*app), "Reload").size();
    ASSERT_EQ(browser::processFailure(*app, 1), standin::commandDone);
    ASSERT_TRUE(waitForLogLine("page renderer exited: reloading the page", before));
    EXPECT_TRUE(browser::waitForJournal(*app, [&](const std::vector<std::string>& lines) {
        return linesStartingWith(lines, "Reload").size() == reloadsBefore + 1;
    }));
    EXPECT_TRUE(waitForLogLine(pageUrlLine(0, address), before));
    EXPECT_TRUE(waitForLogMatch(resultsInfo("crash me", "www.google.com", pageSize().cx, pageSize().cy), before));
    EXPECT_EQ(lastNavigation(), "Navigate " + address) << "reloaded, not navigated elsewhere";
    EXPECT_TRUE(e2e::waitFor([&] { return e2e::windowText(window.main) == e2e::baseTitle + L"  |  crash me"; }))
        << e2e::utf8(e2e::windowText(window.main));
}

// An engine's own site is decided on the host's registrable domain, so a
// look-alike host, one that merely begins with the engine's name, is not
// remembered, and the tab still comes back to the engine's own page.
TEST_F(LivePages, LookAlikeHostsAreNotRemembered) {
    struct LookAlike {
        int tab;
        Row row;
        const char* host;
    };
    const LookAlike cases[] = {
        {0, Row::lookAlike, "www.notgoogle.com"},
        {0, Row::googleContinued, "google.com-account.example"},
        {0, Row::googleUnder, "www.google.com.evil.example"},
        {3, Row::arxivUnder, "arxiv.org.evil.example"},
        {3, Row::arxivContinued, "arxiv.organic.example"},
    };
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(searchAndLoad("look alike"));
    // Shows another tab, then the engine's again; gives the log's length before the second click.
    const auto showAgain = [&](int tab) -> std::optional<size_t> {
        const int other = tab == 1 ? 2 : 1;
        const size_t before = log().size();
        if (!browser::clickTab(app->process(), window.tabs, other)) return std::nullopt;
        const std::string otherResults = std::string(engineSites[other].resultsPath) + "look+alike";
        if (!waitForLogLine(pageUrlLine(other, otherResults), before)) return std::nullopt;
        const size_t shown = log().size();
        if (!browser::clickTab(app->process(), window.tabs, tab)) return std::nullopt;
        return shown;
    };
    for (const LookAlike& c : cases) {
        SCOPED_TRACE(c.host);
        const EngineSite& engine = engineSites[c.tab];
        const std::string results = std::string(engine.resultsPath) + "look+alike";
        // The engine's results page, loaded, so that its rows can be clicked.
        std::optional<size_t> before = showAgain(c.tab);
        ASSERT_TRUE(before);
        ASSERT_TRUE(waitForLogLine(pageUrlLine(c.tab, results), *before));
        ASSERT_TRUE(waitForLogMatch(resultsInfo("look alike", engine.host, pageSize().cx, pageSize().cy), *before));

        const size_t clicked = log().size();
        ASSERT_TRUE(clickRow(c.row));
        ASSERT_TRUE(waitForLogMatch(resultsInfo("lookalike", c.host, pageSize().cx, pageSize().cy), clicked));
        for (const std::string& line : log())
            EXPECT_FALSE(line.rfind("page url (", 0) == 0 && line.find(c.host) != line.npos) << line;

        // The tab comes back to the engine's own page, not to the look-alike.
        before = showAgain(c.tab);
        ASSERT_TRUE(before);
        EXPECT_TRUE(waitForLogLine(pageUrlLine(c.tab, results), *before));
        EXPECT_EQ(lastNavigation(), "Navigate " + results);
    }
}

// ---- the title's loading note -----------------------------------------------------------------

// The result page of a query with "slowly" takes two seconds to arrive.
TEST_F(LivePages, LoadingNoteStaysUntilThePageHasLoaded) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(search(L"slowly"));
    EXPECT_TRUE(waitFor([&] { return windowText(window.main).find(L"  -  loading Google...") != std::wstring::npos; }))
        << utf8(windowText(window.main));
    EXPECT_TRUE(waitForLogMatch(resultsInfo("slowly", "www.google.com", pageSize().cx, pageSize().cy)));
    EXPECT_EQ(windowText(window.main).find(L"loading"), std::wstring::npos) << utf8(windowText(window.main));

    // A page that cannot load completes too, as a failure.
    ASSERT_EQ(failedNavigations(), 0u);
    const size_t before = log().size();
    ASSERT_TRUE(clickRow(Row::refused));
    EXPECT_TRUE(browser::waitForJournal(*app, [&](const std::vector<std::string>&) { return failedNavigations() == 1; }));
    EXPECT_TRUE(waitForLogLine("navigation completed", before));
    EXPECT_EQ(windowText(window.main).find(L"loading"), std::wstring::npos) << utf8(windowText(window.main));
}

// Run with www.bing.com refusing connections (see CMakeLists.txt).
class RefusedEngine : public LiveRun {};

TEST_F(RefusedEngine, LoadingNoteLeavesWhenTheEnginesHostRefuses) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(searchAndLoad("refused"));
    const size_t before = log().size();
    ASSERT_TRUE(browser::clickTab(app->process(), window.tabs, 2));
    EXPECT_TRUE(waitForLogLine("navigation completed", before));
    EXPECT_EQ(lastNavigation(), "Navigate https://www.bing.com/search?q=refused");
    EXPECT_TRUE(waitFor([&] { return failedNavigations() == 1; }));
    EXPECT_TRUE(waitFor([&] { return windowText(window.main).find(L"loading") == std::wstring::npos; }))
        << utf8(windowText(window.main));
    for (const std::string& line : log()) EXPECT_EQ(line.find("page url (Bing)"), line.npos) << line;
}

// ---- pages that push the program --------------------------------------------------------------

TEST_F(LivePages, MessageFloodLeavesTheWindowAnsweringAndMemoryFlat) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(searchAndLoad("flood"));
    const auto memoryBefore = privateBytes(*app);
    ASSERT_TRUE(memoryBefore);

    // While the page posts (ten seconds), the window keeps answering.
    int sent = 0;
    Duration slowest;
    size_t before;
    ASSERT_TRUE(pushUntilDone(Row::flood, "flood", 90s, sent, slowest, before));
    EXPECT_LT(slowest, 2s);

    // Every message reached the program and got its answer.
    EXPECT_GT(sent, 10000);
    const auto lines = journal(*app);
    EXPECT_EQ(linesStartingWith(lines, "PostWebMessageAsString flood ").size(), static_cast<size_t>(sent));

    expectMemoryFlat(*memoryBefore, slowest);
}

TEST_F(LivePages, SelfReloadingPageForAMinuteLeavesTheWindowAnsweringAndMemoryFlat) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(searchAndLoad("reload"));
    const auto memoryBefore = privateBytes(*app);
    ASSERT_TRUE(memoryBefore);

    // The page reloads itself for a minute, then says how often it loaded.
    int loads = 0;
    Duration slowest;
    size_t before;
    ASSERT_TRUE(pushUntilDone(Row::reload, "reload", 120s, loads, slowest, before));
    EXPECT_LT(slowest, 2s);
    EXPECT_GT(loads, 60);
    // Each load completed a navigation in the program; the last completion can
    // arrive just after the page has said how often it loaded.
    const auto completions = [&] {
        const auto lines = log();
        return std::count(lines.begin() + static_cast<ptrdiff_t>(before), lines.end(), "navigation completed");
    };
    EXPECT_TRUE(waitFor([&] { return completions() >= loads; }, 10s)) << completions() << " of " << loads;

    // Away from the page, the program's memory is back where it was.
    before = log().size();
    ASSERT_TRUE(browser::clickTab(app->process(), window.tabs, 1));
    ASSERT_TRUE(waitForLogMatch(resultsInfo("reload", "search.yahoo.com", pageSize().cx, pageSize().cy), before));
    expectMemoryFlat(*memoryBefore, slowest);
}

// ---- the rendered page --------------------------------------------------------------------------

TEST_F(LivePages, ResizingTheWindowResizesTheRenderedPage) {
    ASSERT_NO_FATAL_FAILURE(start());
    const SIZE first = pageSize();
    ASSERT_TRUE(searchAndLoad("resize"));
    ASSERT_TRUE(browser::waitForJournalLine(
        *app, "event picture " + std::to_string(first.cx) + "x" + std::to_string(first.cy)));

    const RECT outer = windowRect(window.main);
    ASSERT_TRUE(SetWindowPos(window.main, nullptr, 0, 0, outer.right - outer.left - 150, outer.bottom - outer.top - 100,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    const SIZE second = pageSize();
    ASSERT_NE(second.cx, first.cx);
    ASSERT_NE(second.cy, first.cy);
    EXPECT_TRUE(browser::waitForJournalLine(
        *app, "event picture " + std::to_string(second.cx) + "x" + std::to_string(second.cy)));

    // A page loaded now lays itself out for the new size.
    const size_t before = log().size();
    ASSERT_TRUE(search(L"resized"));
    EXPECT_TRUE(waitForLogMatch(resultsInfo("resized", "www.google.com", second.cx, second.cy), before));
}

// A person can use the page: keys typed into it, a character outside the first
// plane among them, and the wheel all reach it.
TEST_F(LivePages, TypedKeysAndTheWheelReachThePage) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(searchAndLoad("keys"));
    const std::string results = "https://www.google.com/search?q=keys";

    size_t before = log().size();
    ASSERT_TRUE(clickRow(Row::typedField));
    for (wchar_t unit : std::wstring(L"\u00e9\U0001F600 a")) ASSERT_TRUE(send(page, WM_CHAR, unit, 1));
    ASSERT_TRUE(send(page, WM_KEYDOWN, VK_RETURN, 1));
    ASSERT_TRUE(send(page, WM_KEYUP, VK_RETURN, 1));
    EXPECT_TRUE(waitForLogLine(pageUrlLine(0, results + "#typed=%C3%A9%F0%9F%98%80%20a"), before));

    before = log().size();
    POINT at = {200, 200};
    ASSERT_TRUE(ClientToScreen(page, &at));
    ASSERT_TRUE(send(page, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(at.x, at.y)));
    EXPECT_TRUE(waitForLogLine(pageUrlLine(0, results + "#scrolled"), before));
}

// Tab past the page's last element takes the focus out of the real page: the
// runtime asks the program to take it. The program leaves it, so the focus
// stays in the page area.
TEST_F(LivePages, TabPastTheLastElementAsksTheProgramForTheFocus) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(searchAndLoad("tab"));
    ASSERT_TRUE(clickRow(Row::typedField));
    // From the typed field, seven links to the page's end: the eighth Tab leaves it.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(keyDown(page, VK_TAB) && keyUp(page, VK_TAB));
    // The next Tab enters the page again, on its first link, which Enter follows:
    // once that navigation starts, the page has had every key before it.
    const size_t starts = linesStartingWith(journal(*app), "event NavigationStarting ").size();
    ASSERT_TRUE(keyDown(page, VK_TAB) && keyUp(page, VK_TAB));
    ASSERT_TRUE(keyDown(page, VK_RETURN) && keyUp(page, VK_RETURN));
    ASSERT_TRUE(browser::waitForJournal(*app, [&](const std::vector<std::string>& lines) {
        return linesStartingWith(lines, "event NavigationStarting ").size() > starts;
    }));
    EXPECT_EQ(linesStartingWith(journal(*app), "event MoveFocusRequested "),
              std::vector<std::string>{"event MoveFocusRequested reason=1 handled=0"});
    EXPECT_EQ(focusedWindow(app->threadId()), page);
}

// ---- click-through pages ------------------------------------------------------------------------

// A text as a query's value, the way the fixture's links write it (JavaScript's encodeURIComponent).
std::string uriComponent(const std::string& text) {
    static const std::string kept = "-_.!~*'()";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || kept.find(static_cast<char>(c)) != std::string::npos) {
            out += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

struct ClickThroughCase {
    const char* name;
    int tab;
    Row row;
    const char* from;                // the result's "from" value, which names the way it was reached
    std::vector<const char*> hops;   // the click-through pages passed, in order: path and key
};

class ClickThrough : public LiveRun, public testing::WithParamInterface<ClickThroughCase> {};

// A result linked the way the engines link them: a click-through page on the
// engine's own host reports itself and sends the browser on at once. The tab
// must come back to the results, not to that page (which would forward the
// user off the engine again).
TEST_P(ClickThrough, TheTabComesBackToTheResults) {
    const ClickThroughCase& c = GetParam();
    const EngineSite& site = engineSites[c.tab];
    ASSERT_NO_FATAL_FAILURE(start());
    const SIZE size = pageSize();
    ASSERT_TRUE(search(L"click through"));
    if (c.tab > 0) {
        ASSERT_TRUE(browser::clickTab(app->process(), window.tabs, c.tab));
    }
    ASSERT_TRUE(waitForLogMatch(resultsInfo("click through", site.host, size.cx, size.cy)));
    const std::string results = std::string(site.resultsPath) + "click+through";

    size_t before = log().size();
    ASSERT_TRUE(clickRow(c.row));
    ASSERT_TRUE(waitForLogMatch(std::regex(R"(page info: Article on example\.org \| .*)"), before));

    // Each click-through page was taken as the tab's address when it reported
    // itself, then given up when it sent the browser on by itself.
    const std::string result = std::string("https://example.org/article.html?from=") + c.from;
    std::vector<std::string> pages(c.hops.size());
    std::string next = result;
    for (size_t i = c.hops.size(); i-- > 0;) {
        pages[i] = std::string("https://") + site.host + c.hops[i] + uriComponent(next);
        next = pages[i];
    }
    std::vector<std::string> expected;
    for (size_t i = 0; i < pages.size(); ++i) {
        expected.push_back(pageUrlLine(c.tab, pages[i]));
        expected.push_back(std::string("page url (") + site.name + ") not kept: the page went on by itself to " +
                           (i + 1 < pages.size() ? pages[i + 1] : result) + "; back to " + results);
    }
    std::vector<std::string> addressLines;
    const auto lines = log();
    for (size_t i = before; i < lines.size(); ++i)
        if (lines[i].rfind("page url (", 0) == 0) addressLines.push_back(lines[i]);
    EXPECT_EQ(addressLines, expected);

    // The round trip: another tab, then this one again, shows the results.
    const int other = (c.tab + 1) % 4;
    before = log().size();
    ASSERT_TRUE(browser::clickTab(app->process(), window.tabs, other));
    ASSERT_TRUE(waitForLogLine(pageUrlLine(other, std::string(engineSites[other].resultsPath) + "click+through"), before));
    before = log().size();
    ASSERT_TRUE(browser::clickTab(app->process(), window.tabs, c.tab));
    EXPECT_EQ(lastNavigation(), "Navigate " + results);
    EXPECT_TRUE(waitForLogMatch(resultsInfo("click through", site.host, size.cx, size.cy), before));
    EXPECT_FALSE(logMatches(std::regex(R"(page info: Article on example\.org \| .*)"), before));
}

INSTANTIATE_TEST_SUITE_P(
    Live, ClickThrough,
    testing::Values(ClickThroughCase{"ScriptOnGoogle", 0, Row::forwardByScript, "script", {"/url?q="}},
                    ClickThroughCase{"RefreshOnYahoo", 1, Row::forwardByRefresh, "refresh", {"/redirect?url="}},
                    ClickThroughCase{"BothOnBing", 2, Row::forwardTwice, "twice", {"/url?q=", "/redirect?url="}},
                    ClickThroughCase{"ScriptOnArxiv", 3, Row::forwardByScript, "script", {"/url?q="}}),
    [](const testing::TestParamInfo<ClickThroughCase>& info) { return std::string(info.param.name); });

// ---- new windows ----------------------------------------------------------------------------------

struct NewWindowCase {
    const char* name;
    Row row;
    Click how;
    const char* arrives;  // the page that opens in the page area
};

class NewWindows : public LiveRun, public testing::WithParamInterface<NewWindowCase> {};

TEST_P(NewWindows, OpenInThePageAreaAndNoWindowAppears) {
    const NewWindowCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(searchAndLoad("new windows"));

    const size_t before = log().size();
    ASSERT_TRUE(clickRow(c.row, c.how));
    EXPECT_TRUE(waitForLogMatch(std::regex(R"(page info: Article on example\.org \| .*)"), before));
    if (c.how != Click::left) {
        EXPECT_TRUE(browser::waitForJournalLine(*app, std::string("event NewWindowRequested handled=1 ") + c.arrives));
    }
    EXPECT_EQ(otherWindows(), std::vector<HWND>{});
    EXPECT_EQ(topWindows(app->pid(), standin::popupClass), std::vector<HWND>{});
}

// What the page script itself turns into navigations of the same view.
INSTANTIATE_TEST_SUITE_P(
    ByThePage, NewWindows,
    testing::Values(NewWindowCase{"BlankTarget", Row::blankTarget, Click::left,
                                  "https://example.org/article.html?from=blank"},
                    NewWindowCase{"WindowOpen", Row::windowOpen, Click::left,
                                  "https://example.org/article.html?from=open"}),
    [](const testing::TestParamInfo<NewWindowCase>& info) { return std::string(info.param.name); });

// What only the host can keep in the page area: the runtime raises
// NewWindowRequested, and a host that leaves it unhandled gets a pop-up window.
INSTANTIATE_TEST_SUITE_P(
    ByTheHost, NewWindows,
    testing::Values(NewWindowCase{"CtrlClick", Row::otherSite, Click::ctrlLeft, "https://example.org/article.html"},
                    NewWindowCase{"MiddleClick", Row::otherSite, Click::middle, "https://example.org/article.html"}),
    [](const testing::TestParamInfo<NewWindowCase>& info) { return std::string(info.param.name); });

}  // namespace
