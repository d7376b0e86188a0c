// The search: trimming, escaping, the repeat guard, the engines' addresses
// after a search and the window title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fresh_run.h"
#include "log_sink.h"
#include "search/engines.h"
#include "search/search.h"

namespace {

using namespace std::string_literals;

constexpr int64_t second = 1'000'000'000;

// Every test starts like a fresh process after start-up has seeded the tabs.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override { startFreshRun(); }
    void TearDown() override { SetUp(); }
};

TEST(EngineTable, HoldsTheFourEnginesInTabOrder) {
    struct row {
        const char* name;
        const char* homeURL;
        const char* searchPrefix;
        const char* hostMatch;
    };
    const row expected[] = {
        {"Google", "https://www.google.com/", "https://www.google.com/search?q=", "google."},
        {"Yahoo", "https://search.yahoo.com/", "https://search.yahoo.com/search?p=", "yahoo."},
        {"Bing", "https://www.bing.com/", "https://www.bing.com/search?q=", "bing."},
        {"arXiv", "https://arxiv.org/", "https://arxiv.org/search/?searchtype=all&query=", "arxiv.org"},
    };
    ASSERT_EQ(engineCount(), 4);
    for (int i = 0; i < engineCount(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(engines[i].name, expected[i].name);
        EXPECT_EQ(engines[i].homeURL, expected[i].homeURL);
        EXPECT_EQ(engines[i].searchPrefix, expected[i].searchPrefix);
        EXPECT_EQ(engines[i].hostMatch, expected[i].hostMatch);
    }
}

// An engine's own hosts are those whose registrable domain is the brand label
// under any public suffix ("google."), or exactly the engine's domain
// ("arxiv.org"); a name that merely begins with the engine's is not.
TEST(EngineTable, OwnSiteIsDecidedOnTheRegistrableDomain) {
    struct row {
        int engine;
        const char* host;
        bool own;
    };
    const row cases[] = {
        {0, "www.google.com", true},
        {0, "google.co.uk", true},
        {0, "news.google.de", true},
        {0, "www.google.com.au", true},
        {0, "a.b.google.com", true},
        {0, "www.google.com.", true},  // the same host in DNS
        {0, "notgoogle.com", false},
        {0, "www.notgoogle.com", false},
        {0, "www.google-fonts.com", false},
        {0, "google", false},
        {0, "", false},
        {0, "xgoogle.google.com", true},  // the registrable domain is google.com
        {0, "google.com-account.example", false},
        {0, "www.google.com.evil.example", false},
        {0, "google.evil.example", false},
        {0, "google.example", true},  // an unlisted top-level domain is a suffix of its own
        {0, "google.netlify.app", false},
        {0, "google.github.io", false},
        {0, "google.co.uk.evil.example", false},
        {0, "co.uk", false},
        {0, "google..com", false},
        {0, ".google.com", false},
        {0, "1.2.3.4", false},
        {0, "::1", false},
        {1, "search.yahoo.com", true},
        {1, "uk.search.yahoo.com", true},
        {1, "yahoo.co.jp", true},
        {1, "myyahoo.com", false},
        {1, "yahoo.com.evil.example", false},
        {2, "www.bing.com", true},
        {2, "cn.bing.com", true},
        {2, "www.abing.com", false},
        {2, "bing.com.evil.example", false},
        {3, "arxiv.org", true},
        {3, "export.arxiv.org", true},
        {3, "notarxiv.org", false},
        {3, "arxiv.com", false},
        {3, "arxiv.org.evil.example", false},
        {3, "arxiv.organic.example", false},
        {3, "arxiv.org.", true},
        {3, "org", false},
    };
    for (const row& c : cases) {
        EXPECT_EQ(onEngineSite(engines[c.engine], c.host), c.own) << engines[c.engine].name << " " << c.host;
    }
}

TEST_F(SearchTest, StartUpPutsEveryTabOnItsHomePage) {
    for (engine& e : engines) e.currentURL = "https://example.com/elsewhere";
    resetCurrentURLs();
    for (const engine& e : engines) EXPECT_EQ(e.currentURL, e.homeURL) << e.name;
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    struct row {
        std::string in, out;
    };
    const row cases[] = {
        {"", ""},
        {"rock", "rock"},
        {"  rock & roll  ", "rock & roll"},
        {"\t\n\v\f\r a  b \r\n", "a  b"},
        {"\xC2\x85next line\xC2\x85", "next line"},                  // U+0085
        {"\xC2\xA0no-break\xC2\xA0", "no-break"},                    // U+00A0
        {"\xE3\x80\x80\xE4\xB8\xAD\xE6\x96\x87\xE3\x80\x80", "\xE4\xB8\xAD\xE6\x96\x87"},  // U+3000 around Chinese
        {"\xE2\x80\xA8x\xE2\x80\xA9", "x"},                          // line and paragraph separators
        {"a\xC2\xA0" "b", "a\xC2\xA0" "b"},                          // inside the text it stays
        {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // zero-width space is not white space
        {"\xE1\xA0\x8Ex", "\xE1\xA0\x8Ex"},                          // nor the Mongolian vowel separator
        {" \t\xE3\x80\x80", ""},
        {" \xA0 x", "\xA0 x"},          // a lone continuation byte is text, not U+00A0
        {"\xC0\xA0x", "\xC0\xA0x"},     // an overlong space is text
        {"x \xC2", "x \xC2"},           // a truncated sequence is text
        {"x\xF0\x9F\x98\x80 ", "x\xF0\x9F\x98\x80"},
        {" a\0b "s, "a\0b"s},
    };
    for (const row& c : cases) {
        EXPECT_EQ(trimWhiteSpace(c.in), c.out) << "input: " << ::testing::PrintToString(c.in);
    }
}

TEST(QueryEscape, PassesUnreservedBytesAndEscapesEverythingElse) {
    struct row {
        std::string in, out;
    };
    const row cases[] = {
        {"rock & roll", "rock+%26+roll"},
        {"5+5", "5%2B5"},
        {"a-b.c_d~e", "a-b.c_d~e"},
        {"AZaz09", "AZaz09"},
        {"\xC3\xA9", "%C3%A9"},
        {"*", "%2A"},
        {"\t", "%09"},
        {"100%", "100%25"},
        {"/?#=[]@", "%2F%3F%23%3D%5B%5D%40"},
        {"!'()", "%21%27%28%29"},
        {"\"a\\b\"", "%22a%5Cb%22"},
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
        {"\xFF\x7F", "%FF%7F"},
        {"a\0b"s, "a%00b"},
        {"  ", "++"},
    };
    for (const row& c : cases) {
        EXPECT_EQ(queryEscape(c.in), c.out) << "input: " << ::testing::PrintToString(c.in);
    }
}

TEST_F(SearchTest, AnAcceptedSearchSetsEveryEngineTheQueryAndTheLog) {
    EXPECT_EQ(acceptSearch("  rock & roll  ", 5 * second), SearchOutcome::Accepted);
    EXPECT_EQ(engines[0].currentURL, "https://www.google.com/search?q=rock+%26+roll");
    EXPECT_EQ(engines[1].currentURL, "https://search.yahoo.com/search?p=rock+%26+roll");
    EXPECT_EQ(engines[2].currentURL, "https://www.bing.com/search?q=rock+%26+roll");
    EXPECT_EQ(engines[3].currentURL, "https://arxiv.org/search/?searchtype=all&query=rock+%26+roll");
    EXPECT_EQ(lastQuery, "rock & roll");
    EXPECT_EQ(lastSearchURL, "https://www.google.com/search?q=rock+%26+roll");
    EXPECT_EQ(lastSearchTime, 5 * second);
    EXPECT_EQ(loggedMessages(), std::vector<std::string>{"search \"rock & roll\""});
}

TEST_F(SearchTest, TheGuardRemembersTheSelectedEnginesAddress) {
    currentTab = 3;
    EXPECT_EQ(acceptSearch("\xC3\xA9t\xC3\xA9", second), SearchOutcome::Accepted);
    EXPECT_EQ(lastSearchURL, "https://arxiv.org/search/?searchtype=all&query=%C3%A9t%C3%A9");
    EXPECT_EQ(lastQuery, "\xC3\xA9t\xC3\xA9");
}

TEST_F(SearchTest, QueriesAreLoggedQuoted) {
    struct row {
        std::string query, logged;
    };
    const row cases[] = {
        {"100% sure", "search \"100% sure\""},
        {"say \"hi\" \\o/", "search \"say \\\"hi\\\" \\\\o/\""},
        {"\xE4\xB8\xAD\xE6\x96\x87", "search \"\xE4\xB8\xAD\xE6\x96\x87\""},
        {"a\x01z", "search \"a\\x01z\""},
    };
    for (const row& c : cases) {
        clearLog();
        lastSearchURL.clear();
        EXPECT_EQ(acceptSearch(c.query, 0), SearchOutcome::Accepted) << c.query;
        EXPECT_EQ(loggedMessages(), std::vector<std::string>{c.logged});
    }
}

TEST_F(SearchTest, BlankTextChangesNothing) {
    const std::string blanks[] = {"", " ", "\t\t", "\r\n", "\xE3\x80\x80", " \xC2\xA0\t\xE3\x80\x80 "};
    for (const std::string& text : blanks) {
        EXPECT_EQ(acceptSearch(text, 7 * second), SearchOutcome::Empty) << ::testing::PrintToString(text);
        for (const engine& e : engines) EXPECT_EQ(e.currentURL, e.homeURL);
        EXPECT_EQ(lastQuery, "");
        EXPECT_EQ(lastSearchURL, "");
        EXPECT_EQ(lastSearchTime, 0);
        EXPECT_TRUE(loggedMessages().empty());
    }
}

TEST_F(SearchTest, TheFirstSearchIsNeverARepeat) {
    EXPECT_FALSE(isRepeatSearch("", 0));
    EXPECT_FALSE(isRepeatSearch("https://www.google.com/search?q=x", 0));
    EXPECT_EQ(acceptSearch("x", 0), SearchOutcome::Accepted);
}

// A sequence of searches against one clock: each step's outcome and how many
// "search" lines have been logged after it.
TEST_F(SearchTest, TheRepeatGuardDropsOnlyTheSameAddressWithinOneSecond) {
    struct step {
        const char* what;
        int tab;
        std::string text;
        int64_t now;
        SearchOutcome outcome;
    };
    const int64_t t0 = 10 * second;
    const step steps[] = {
        {"first search", 0, "cats", t0, SearchOutcome::Accepted},
        {"same text just under a second later", 0, "cats", t0 + second - 1, SearchOutcome::Repeat},
        {"same text once trimmed", 0, "  cats\t", t0 + 1, SearchOutcome::Repeat},
        {"same text exactly one second later", 0, "cats", t0 + second, SearchOutcome::Accepted},
        {"the guard restarted from that search", 0, "cats", t0 + 2 * second - 1, SearchOutcome::Repeat},
        {"another text at once", 0, "dogs", t0 + 2 * second - 1, SearchOutcome::Accepted},
        {"the first text again at once", 0, "cats", t0 + 2 * second - 1, SearchOutcome::Accepted},
        {"the same text on another tab", 2, "cats", t0 + 2 * second - 1, SearchOutcome::Accepted},
        {"and on that tab again", 2, "cats", t0 + 2 * second, SearchOutcome::Repeat},
        {"long after", 2, "cats", t0 + 100 * second, SearchOutcome::Accepted},
    };
    size_t accepted = 0;
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        currentTab = s.tab;
        const std::string urlBefore = lastSearchURL;
        const int64_t timeBefore = lastSearchTime;
        EXPECT_EQ(acceptSearch(s.text, s.now), s.outcome);
        if (s.outcome == SearchOutcome::Accepted) {
            ++accepted;
            EXPECT_EQ(lastSearchTime, s.now);
            EXPECT_EQ(lastSearchURL, engines[s.tab].currentURL);
        } else {
            EXPECT_EQ(lastSearchTime, timeBefore);
            EXPECT_EQ(lastSearchURL, urlBefore);
        }
        EXPECT_EQ(loggedMessages().size(), accepted);
    }
}

TEST_F(SearchTest, ARepeatLeavesTheTabsAsTheyAre) {
    ASSERT_EQ(acceptSearch("cats", second), SearchOutcome::Accepted);
    // The user has since browsed within the engine's site.
    engines[0].currentURL = "https://www.google.com/search?q=cats&start=10";
    EXPECT_EQ(acceptSearch("cats", second + 1), SearchOutcome::Repeat);
    EXPECT_EQ(engines[0].currentURL, "https://www.google.com/search?q=cats&start=10");
    EXPECT_EQ(engines[1].currentURL, "https://search.yahoo.com/search?p=cats");
    EXPECT_EQ(lastQuery, "cats");
    EXPECT_EQ(loggedMessages().size(), 1u);
}

TEST_F(SearchTest, AClosedLogDoesNotStopASearch) {
    setLogOpen(false);
    EXPECT_EQ(acceptSearch("cats", second), SearchOutcome::Accepted);
    EXPECT_EQ(lastQuery, "cats");
    EXPECT_TRUE(loggedMessages().empty());
}

TEST_F(SearchTest, TitleTakesItsFourForms) {
    struct row {
        std::string query;
        int tab;
        bool loading;
        std::string title;
    };
    const std::string longQuery(500, 'q');
    const row cases[] = {
        {"", 0, false, "Quorvan v3 - Multi-Engine Search"},
        {"", 0, true, "Quorvan v3 - Multi-Engine Search  -  loading Google..."},
        {"", 3, true, "Quorvan v3 - Multi-Engine Search  -  loading arXiv..."},
        {"rock & roll", 1, false, "Quorvan v3 - Multi-Engine Search  |  rock & roll"},
        {"rock & roll", 2, true, "Quorvan v3 - Multi-Engine Search  |  rock & roll  -  loading Bing..."},
        {longQuery, 1, true, "Quorvan v3 - Multi-Engine Search  |  " + longQuery + "  -  loading Yahoo..."},
    };
    for (const row& c : cases) {
        lastQuery = c.query;
        currentTab = c.tab;
        EXPECT_EQ(titleText(c.loading), c.title);
    }
}

}  // namespace
