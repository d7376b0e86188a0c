// The page's messages: URL parsing, page summaries and address reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/web_message.h"
#include "log_sink.h"
#include "search/engines.h"
#include "search/search.h"

namespace {

using namespace std::string_literals;

TEST(ParseURL, TakesTheLowerCaseSchemeAndTheBareHost) {
    struct row {
        std::string text, scheme, host;
    };
    const row cases[] = {
        {"https://www.google.com/", "https", "www.google.com"},
        {"HTTPS://WWW.Google.COM/Search?Q=X", "https", "www.google.com"},
        {"https://www.google.com", "https", "www.google.com"},
        {"https://www.google.com?q=1", "https", "www.google.com"},
        {"https://www.google.com#top", "https", "www.google.com"},
        {"https://www.google.com:8443/x", "https", "www.google.com"},
        {"https://www.google.com:/x", "https", "www.google.com"},
        {"https://user:pass@www.google.com/", "https", "www.google.com"},
        {"https://a@b@www.google.com:1/", "https", "www.google.com"},
        {"https://www.google.com/maps/@51.5,-0.1,15z", "https", "www.google.com"},
        {"https://www.google.com/search?q=a|b{c}#x^y", "https", "www.google.com"},
        {"http://[2001:DB8::1]:8080/", "http", "2001:db8::1"},
        {"http://[::ffff:192.0.2.1]/", "http", "::ffff:192.0.2.1"},
        {"http://[v1.fe80::a+en1]/", "http", "v1.fe80::a+en1"},
        {"http://192.0.2.1:80/", "http", "192.0.2.1"},
        {"http://xn--bcher-kva.example/", "http", "xn--bcher-kva.example"},
        {"http://ex%41mple.com/", "http", "ex%41mple.com"},
        {"https:///path", "https", ""},
        {"https:www.google.com", "https", ""},
        {"a+b-c.d9://host/", "a+b-c.d9", "host"},
        {"about:blank", "about", ""},
        {"mailto:someone@google.com", "mailto", ""},
        {"file:///C:/google.com/x", "file", ""},
        {"data:text/html,google.", "data", ""},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.text);
        parsedURL url;
        ASSERT_TRUE(parseURL(c.text, url));
        EXPECT_EQ(url.scheme, c.scheme);
        EXPECT_EQ(url.host, c.host);
    }
}

TEST(ParseURL, RejectsMalformedText) {
    const std::string cases[] = {
        "",
        "https",
        "://www.google.com/",
        "//www.google.com/",
        "1http://www.google.com/",
        "ht_tp://www.google.com/",
        "ht tp://www.google.com/",
        "h\xC3\xA9://www.google.com/",
        "https://www.google.com:80a/",
        "https://www.google.com:-1/",
        "https://www.google.com:80:81/",
        "https://[::1/",
        "https://::1]/",
        "https://[::1]x/",
        "https://[::1]]/",
        "https://[]/",
        "https://[::g]/",
        "https://[v.x]/",
        "https://www.g[o]ogle.com/",
        "https://www.go ogle.com/",
        "https://www.google.com\t/",
        "https://www.goo\x01gle.com/",
        "https://www.goo\0gle.com/"s,
        "https://www.google.com/\0"s,
        "https://www.google.com/a b",
        "https://www.google.com/\x7F",
        "https://www.goo%zzgle.com/",
        "https://www.google.com%4/",
        "https://www.g\xC3\xB6ogle.com/",
        "https://www.google.com\xFF/",
        "https://us er@www.google.com/",
        "https://%@www.google.com/",
    };
    for (const std::string& text : cases) {
        parsedURL url;
        EXPECT_FALSE(parseURL(text, url)) << ::testing::PrintToString(text);
    }
}

// Every test starts like a fresh process after start-up, with some state that
// the handler must never touch.
class WebMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetCurrentURLs();
        currentTab = 0;
        lastQuery = "kept";
        lastSearchURL.clear();
        lastSearchTime = 0;
        setLogOpen(true);
        clearLog();
    }
    void TearDown() override {
        resetCurrentURLs();
        currentTab = 0;
        lastQuery.clear();
        clearLog();
    }

    // Sends `message` with tab `tab` selected; `expectedURL` is what that tab's
    // currentURL must then be (every other tab stays on its home page).
    void check(int tab, const std::string& message, const std::string& expectedURL,
               const std::vector<std::string>& expectedLog) {
        SCOPED_TRACE(::testing::Message() << "tab " << tab << ", message "
                                          << ::testing::PrintToString(message.substr(0, 80)));
        resetCurrentURLs();
        clearLog();
        currentTab = tab;
        onWebMessage(message);
        for (int i = 0; i < engineCount; ++i) {
            EXPECT_EQ(engines[i].currentURL, i == tab ? expectedURL : engines[i].homeURL) << engines[i].name;
        }
        EXPECT_EQ(loggedMessages(), expectedLog);
        EXPECT_EQ(currentTab, tab);
        EXPECT_EQ(lastQuery, "kept");
    }
};

TEST_F(WebMessageTest, AddressesOnTheSelectedEnginesSiteBecomeItsCurrentURL) {
    struct row {
        int tab;
        std::string address;
    };
    const row cases[] = {
        {0, "https://www.google.com/search?q=cats&start=10"},
        {0, "https://www.google.com:443/search?q=cats"},
        {0, "https://user:secret@www.google.com/search?q=cats"},
        {0, "https://www.google.co.uk/search?q=cats#frag"},
        {0, "HTTPS://WWW.GOOGLE.COM/Search?Q=%7e%7E"},
        {0, "http://images.google.de/"},
        {1, "https://uk.search.yahoo.com/search?p=cats"},
        {1, "https://www.yahoo.com/"},  // the portal is on the engine's site too
        {2, "HTTP://www.Bing.com/images/search?q=cats"},
        {3, "https://arxiv.org/abs/1234.5678v2"},
        {3, "https://export.arxiv.org:8080/list/cs.AI/recent"},
    };
    for (const row& c : cases) {
        check(c.tab, "quorvan-url:" + c.address, c.address,
              {"page url (" + engines[c.tab].name + "): " + c.address});
    }
}

TEST_F(WebMessageTest, OtherSitesSchemesAndTextsChangeNothing) {
    struct row {
        int tab;
        std::string message;
    };
    const row cases[] = {
        {0, "quorvan-url:https://www.bing.com/search?q=google.com"},  // another engine's site
        {2, "quorvan-url:https://www.google.com/"},
        {3, "quorvan-url:https://arxiv.com/"},
        {0, "quorvan-url:https://example.com/google.com"},
        {0, "quorvan-url:https://google.com@example.com/"},           // user information is not the host
        {0, "quorvan-url:https://example.com:443/?site=www.google.com"},
        {0, "quorvan-url:http://[2001:db8::1]/google."},
        {0, "quorvan-url:about:blank"},
        {0, "quorvan-url:data:text/html,https://www.google.com/"},
        {0, "quorvan-url:file:///C:/www.google.com/index.html"},
        {0, "quorvan-url:javascript:location='https://www.google.com/'"},
        {0, "quorvan-url:ftp://ftp.google.com/"},
        {0, "quorvan-url:www.google.com/search?q=cats"},
        {0, "quorvan-url://www.google.com/"},
        {0, "quorvan-url:https://www.google.com/a b"},
        {0, "quorvan-url:https://www.goo\0gle.com/"s},
        {0, "quorvan-url:https://www.google.com/\0"s},
        {0, "quorvan-url:"},
        {0, "Quorvan-url:https://www.google.com/"},
        {0, "QUORVAN-URL:https://www.google.com/"},
        {0, "Quorvan-info:title"},
        {0, "quorvan-Info:title"},
        {0, "quorvan-url"},
        {0, "quorvan-info"},
        {0, " quorvan-url:https://www.google.com/"},
        {0, "quorvan\0url:https://www.google.com/"s},
        {0, "https://www.google.com/"},
        {0, ""},
    };
    for (const row& c : cases) {
        check(c.tab, c.message, engines[c.tab].homeURL, {});
    }
}

TEST_F(WebMessageTest, OnlyTheSelectedEngineIsWritten) {
    // A report from the page that was showing before the tab changed.
    currentTab = 1;
    onWebMessage("quorvan-url:https://www.google.com/search?q=old");
    for (const engine& e : engines) EXPECT_EQ(e.currentURL, e.homeURL) << e.name;

    onWebMessage("quorvan-url:https://search.yahoo.com/search?p=new");
    EXPECT_EQ(engines[1].currentURL, "https://search.yahoo.com/search?p=new");
    EXPECT_EQ(engines[0].currentURL, engines[0].homeURL);
    EXPECT_EQ(engines[2].currentURL, engines[2].homeURL);
    EXPECT_EQ(engines[3].currentURL, engines[3].homeURL);
}

TEST_F(WebMessageTest, PageSummariesAreLoggedCutTo220Characters) {
    // 300 characters of one, two, three and four bytes each.
    const std::string pieces[] = {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"};
    std::string summary, first220;
    for (int i = 0; i < 300; ++i) {
        summary += pieces[i % 4];
        if (i < 220) first220 += pieces[i % 4];
    }
    const std::string tenMegabytes(10 * 1024 * 1024, 'x');
    struct row {
        std::string message, logged;
    };
    const row cases[] = {
        {"quorvan-info:", "page info: "},
        {"quorvan-info:Cats - Search | text=1234 | viewport=800x600",
         "page info: Cats - Search | text=1234 | viewport=800x600"},
        {"quorvan-info:quorvan-url:https://www.google.com/x", "page info: quorvan-url:https://www.google.com/x"},
        {"quorvan-info:" + summary, "page info: " + first220},
        {"quorvan-info:" + tenMegabytes, "page info: " + tenMegabytes.substr(0, 220)},
        {"quorvan-info:\xFF\xFE", "page info: \xFF\xFE"},
        {"quorvan-info:a\0b"s, "page info: a\0b"s},
    };
    for (const row& c : cases) {
        check(0, c.message, engines[0].homeURL, {c.logged});
    }
}

TEST_F(WebMessageTest, LongAndOddAddressesAreStoredExactlyAndLoggedCut) {
    const std::string longAddress = "https://www.google.com/search?q=" + std::string(10 * 1024 * 1024, 'x');
    check(0, "quorvan-url:" + longAddress, longAddress, {"page url (Google): " + longAddress.substr(0, 150)});

    const std::string address151 = "https://www.google.com/" + std::string(128, 'y');
    ASSERT_EQ(address151.size(), 151u);
    check(0, "quorvan-url:" + address151, address151, {"page url (Google): " + address151.substr(0, 150)});

    const std::string invalidUtf8 = "https://www.google.com/\xFF\xC3";
    check(0, "quorvan-url:" + invalidUtf8, invalidUtf8, {"page url (Google): " + invalidUtf8});
}

TEST_F(WebMessageTest, AClosedLogStillFollowsTheSite) {
    setLogOpen(false);
    onWebMessage("quorvan-url:https://www.google.com/search?q=cats");
    EXPECT_EQ(engines[0].currentURL, "https://www.google.com/search?q=cats");
    EXPECT_TRUE(loggedMessages().empty());
}

}  // namespace
