// Pages that forward the browser by themselves: the engines' click-through
// pages report their own address and then send the browser on at once, and
// the tab must come back to the page before them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "browser/web_message.h"
#include "fresh_run.h"
#include "log_sink.h"
#include "search/engines.h"
#include "search/search.h"
#include "shell/unicode.h"

namespace {

const std::string results = "https://www.google.com/search?q=cats";
const std::string clickThrough = "https://www.google.com/url?q=https://example.org/";
const std::string secondHop = "https://www.google.com/sorry/index?continue=https://example.org/";
const std::string pushed = "https://www.google.com/url?q=https://example.org/&pushed=1";
const std::string elsewhere = "https://example.org/article.html";
const std::string bingHome = "https://www.bing.com/";

// One thing that happens, in the order the program sees it.
struct step {
    enum kind { report, navigates, forwards, serverRedirect, goesBackOrForward, reloads, select, search } what;
    std::string text;  // the address reported, the navigation's address, or the query
    int tab = 0;
};

// The page script reports the document's own address, from that document.
step reports(const std::string& address) { return {step::report, address}; }
// A navigation the user or the program starts (a click, Navigate).
step userNavigates(const std::string& to) { return {step::navigates, to}; }
// One the page starts on its own (a script, a meta refresh).
step pageForwards(const std::string& to) { return {step::forwards, to}; }
step redirectedBy(const std::string& to) { return {step::serverRedirect, to}; }
// A step through history or a reload, which the browser reports as not the
// user's (as the Windows runtime does for Alt+Left and the back button).
step historyTo(const std::string& to) { return {step::goesBackOrForward, to}; }
step reloadOf(const std::string& to) { return {step::reloads, to}; }
step selectTab(int tab) { return {step::select, "", tab}; }
step searchFor(const std::string& query) { return {step::search, query}; }

std::string notKept(const std::string& engineName, const std::string& to, const std::string& back) {
    return "page url (" + engineName + ") not kept: the page went on by itself to " + to + "; back to " + back;
}

struct forwardingCase {
    const char* name;
    std::vector<step> steps;
    std::map<int, std::string> addresses;  // what the tabs hold afterwards; the others keep their home page
    std::vector<std::string> notKeptLines;
};

// Each case starts on Google's results page: the program has navigated
// there and the page has reported itself.
const forwardingCase cases[] = {
    {"ClickThroughPageForwardsByItself",
     {userNavigates(clickThrough), reports(clickThrough), pageForwards(elsewhere)},
     {{0, results}},
     {notKept("Google", elsewhere, results)}},
    {"UserLeavesTheEnginesPageByAClick",
     {userNavigates(clickThrough), reports(clickThrough), userNavigates(elsewhere)},
     {{0, clickThrough}},
     {}},
    {"ServerRedirectBelongsToTheNavigationAlreadyStarted",
     {userNavigates(clickThrough), reports(clickThrough), redirectedBy(elsewhere)},
     {{0, clickThrough}},
     {}},
    {"ServerRedirectLeavesTheReportKept",
     {userNavigates(clickThrough), reports(clickThrough), redirectedBy(secondHop), pageForwards(elsewhere)},
     {{0, results}},
     {notKept("Google", elsewhere, results)}},
    {"PageForwardsBeforeItReported",
     {userNavigates(elsewhere), pageForwards("https://example.org/next")},
     {{0, results}},
     {}},
    {"ResultsPageForwardingItselfChangesNothing",
     {pageForwards(elsewhere)},
     {{0, results}},
     {}},
    {"ChainOfTwoRedirectPagesKeepsTheResults",
     {userNavigates(clickThrough), reports(clickThrough), pageForwards(secondHop), reports(secondHop),
      pageForwards(elsewhere)},
     {{0, results}},
     {notKept("Google", secondHop, results), notKept("Google", elsewhere, results)}},
    {"SeveralReportsOfOneDocumentGoBackBeforeTheFirst",
     {userNavigates(clickThrough), reports(clickThrough), reports(clickThrough + "#top"), reports(pushed),
      pageForwards(elsewhere)},
     {{0, results}},
     {notKept("Google", elsewhere, results)}},
    {"PushStateOnTheResultsPageIsKept",
     {reports(results + "&pushed=1"), userNavigates(bingHome), selectTab(2)},
     {{0, results + "&pushed=1"}},
     {}},
    {"PushStateOnAPageThatLaterForwardsIsNot",
     {userNavigates(clickThrough), reports(clickThrough), reports(pushed), pageForwards(elsewhere)},
     {{0, results}},
     {notKept("Google", elsewhere, results)}},
    // The tab is changed (the program navigates to Bing) before the page
    // forwards: the page's navigation, raised before Bing's starts, still
    // puts Google's results back, and Bing's tab is not touched.
    {"TabChangeBeforeThePageForwards",
     {userNavigates(clickThrough), reports(clickThrough), selectTab(2), pageForwards(elsewhere)},
     {{0, results}},
     {notKept("Google", elsewhere, results)}},
    // Once Bing's navigation has started, whatever starts next is not the
    // click-through page's doing.
    {"NavigationStartedByTheProgramEndsTheMemory",
     {userNavigates(clickThrough), reports(clickThrough), selectTab(2), userNavigates(bingHome),
      pageForwards(elsewhere)},
     {{0, clickThrough}},
     {}},
    {"NewTabsPageForwardingGoesBackOnItsOwnTab",
     {selectTab(2), userNavigates(bingHome), reports("https://www.bing.com/ck/a?u=x"), pageForwards(elsewhere)},
     {{0, results}},
     {notKept("Bing", elsewhere, bingHome)}},
    // A search rewrites every address: the click-through page is no longer
    // what the tab holds, and the new search is not undone.
    {"SearchBeforeThePageForwards",
     {userNavigates(clickThrough), reports(clickThrough), searchFor("dogs"), pageForwards(elsewhere)},
     {{0, "https://www.google.com/search?q=dogs"},
      {1, "https://search.yahoo.com/search?p=dogs"},
      {2, "https://www.bing.com/search?q=dogs"},
      {3, "https://arxiv.org/search/?searchtype=all&query=dogs"}},
     {}},
    // Reports the tab does not take (another site) leave nothing to go back from.
    {"ReportOfAnotherSiteIsNothingToUndo",
     {userNavigates(elsewhere), reports(elsewhere), pageForwards("https://www.google.com/")},
     {{0, results}},
     {}},
    // Going back, or reloading, is not the page forwarding by itself: the
    // page the user went back to stays, and the memory of the report ends.
    {"GoingBackKeepsThePageGoneBackTo",
     {userNavigates(clickThrough), reports(clickThrough), historyTo(results)},
     {{0, clickThrough}},
     {}},
    {"GoingBackEndsTheMemoryOfTheReport",
     {userNavigates(clickThrough), reports(clickThrough), historyTo(results), pageForwards(elsewhere)},
     {{0, clickThrough}},
     {}},
    {"ReloadKeepsThePage",
     {userNavigates(clickThrough), reports(clickThrough), reloadOf(clickThrough)},
     {{0, clickThrough}},
     {}},
    // Going back happens once: the next page forwarding finds nothing kept.
    {"OnlyTheFirstForwardGoesBack",
     {userNavigates(clickThrough), reports(clickThrough), pageForwards(elsewhere), pageForwards(secondHop)},
     {{0, results}},
     {notKept("Google", elsewhere, results)}},
};

// A failing case shows its name rather than its bytes.
void PrintTo(const forwardingCase& c, std::ostream* out) { *out << c.name; }

class Forwarding : public testing::TestWithParam<forwardingCase> {
protected:
    void SetUp() override {
        startFreshRun();
        engines[0].currentURL = results;
        onNavigationStarting(utf8ToUtf16(results).c_str(), true, false);
        run(reports(results));
        clearLog();
    }
    void TearDown() override { startFreshRun(); }

    static void run(const step& s) {
        const std::u16string text = utf8ToUtf16(s.text);
        switch (s.what) {
            case step::report:
                onWebMessage((u"quorvan-url:" + text).c_str(), text.c_str());
                break;
            case step::navigates: onNavigationStarting(text.c_str(), true, false); break;
            case step::forwards: onNavigationStarting(text.c_str(), false, false, navigationKind::ordinary); break;
            case step::serverRedirect: onNavigationStarting(text.c_str(), false, true); break;
            case step::goesBackOrForward:
                onNavigationStarting(text.c_str(), false, false, navigationKind::backOrForward);
                break;
            case step::reloads: onNavigationStarting(text.c_str(), false, false, navigationKind::reload); break;
            case step::select: currentTab = s.tab; break;
            case step::search: ASSERT_EQ(acceptSearch(s.text, 1'000'000'000'000), SearchOutcome::Accepted); break;
        }
    }
};

TEST_P(Forwarding, TheTabKeepsThePageBeforeOneThatForwardsByItself) {
    const forwardingCase& c = GetParam();
    for (const step& s : c.steps) run(s);
    for (int i = 0; i < engineCount(); ++i) {
        const auto wanted = c.addresses.find(i);
        EXPECT_EQ(engines[i].currentURL, wanted == c.addresses.end() ? engines[i].homeURL : wanted->second)
            << engines[i].name;
    }
    std::vector<std::string> notKeptLines;
    for (const std::string& line : loggedMessages()) {
        if (line.find(") not kept: ") != std::string::npos) notKeptLines.push_back(line);
    }
    EXPECT_EQ(notKeptLines, c.notKeptLines);
}

INSTANTIATE_TEST_SUITE_P(Pages, Forwarding, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<forwardingCase>& info) { return std::string(info.param.name); });

// The address the page went on to is the page's text: cut to 150 characters
// and kept on one line, like every address a page gives us.
TEST(ForwardingLog, TheNextAddressIsCutAndStaysOnOneLine) {
    struct row {
        std::u16string to;
        std::string logged;
    };
    const std::string long200 = "https://example.org/" + std::string(180, 'z');
    const row rows[] = {
        {u"https://example.org/a\r\n2024-03-07 09:05:01.042  exit", R"(https://example.org/a\r\n2024-03-07 09:05:01.042  exit)"},
        {utf8ToUtf16(long200), long200.substr(0, 150)},
        {u"https://example.org/\xD800x", "https://example.org/\xEF\xBF\xBDx"},
        {u"", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.logged);
        startFreshRun();
        onWebMessage((u"quorvan-url:" + utf8ToUtf16(clickThrough)).c_str(), utf8ToUtf16(clickThrough).c_str());
        clearLog();
        onNavigationStarting(r.to.c_str(), false, false);
        EXPECT_EQ(loggedMessages(), std::vector<std::string>{notKept("Google", r.logged, engines[0].homeURL)});
        EXPECT_EQ(engines[0].currentURL, engines[0].homeURL);
    }
    // The runtime may give no address at all.
    startFreshRun();
    onWebMessage((u"quorvan-url:" + utf8ToUtf16(clickThrough)).c_str(), utf8ToUtf16(clickThrough).c_str());
    clearLog();
    onNavigationStarting(nullptr, false, false);
    EXPECT_EQ(loggedMessages(), std::vector<std::string>{notKept("Google", "", engines[0].homeURL)});
    EXPECT_EQ(engines[0].currentURL, engines[0].homeURL);
    startFreshRun();
}

}  // namespace
