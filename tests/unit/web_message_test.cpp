// The page's messages: URL parsing, page summaries and address reports.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "browser/web_message.h"
#include "fresh_run.h"
#include "log_sink.h"
#include "search/engines.h"
#include "search/search.h"
#include "shell/unicode.h"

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
        "https://www.google.com/a\xC2\x85" "b",   // U+0085
        "https://www.google.com/a\xE2\x80\xA8" "b",  // U+2028
        "https://www.google.com/#\xE2\x80\xA9",     // U+2029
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
        startFreshRun();
        lastQuery = "kept";
    }
    void TearDown() override { startFreshRun(); }

    // Sends `message` (UTF-8, passed on as the runtime's UTF-16) with tab `tab`
    // selected, from a document at `source`; by default the page reports its
    // own address, as the page script does. `expectedURL` is what that tab's
    // currentURL must then be (every other tab stays on its home page).
    void check(int tab, const std::string& message, const std::string& expectedURL,
               const std::vector<std::string>& expectedLog, const std::string* source = nullptr) {
        SCOPED_TRACE(::testing::Message() << "tab " << tab << ", message "
                                          << ::testing::PrintToString(message.substr(0, 80)));
        resetCurrentURLs();
        clearLog();
        currentTab = tab;
        const std::string from = source ? *source : ownAddress(message);
        onWebMessage(utf8ToUtf16(message).c_str(), utf8ToUtf16(from).c_str());
        for (int i = 0; i < engineCount(); ++i) {
            EXPECT_EQ(engines[i].currentURL, i == tab ? expectedURL : engines[i].homeURL) << engines[i].name;
        }
        EXPECT_EQ(loggedMessages(), expectedLog);
        EXPECT_EQ(currentTab, tab);
        EXPECT_EQ(lastQuery, "kept");
    }

    // Sends `message` as the page at the address that it reports would.
    void sendOwn(const std::string& message) {
        onWebMessage(utf8ToUtf16(message).c_str(), utf8ToUtf16(ownAddress(message)).c_str());
    }

    static std::string ownAddress(const std::string& message) {
        const std::string prefix = "quorvan-url:";
        return message.starts_with(prefix) ? message.substr(prefix.size()) : "https://www.google.com/";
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
        {0, "https://news.google.de/"},
        {0, "https://google.co.uk/"},
        {0, "hTtPs://google.com/"},
        {1, "https://uk.search.yahoo.com/search?p=cats"},
        {1, "https://www.yahoo.com/"},  // the portal is on the engine's site too
        {2, "HTTP://www.Bing.com/images/search?q=cats"},
        {3, "https://arxiv.org/abs/1234.5678v2"},
        {3, "https://export.arxiv.org:8080/list/cs.AI/recent"},
        {3, "http://export.arxiv.org/"},
        {0, "https://www.google.com.au/search?q=cats"},
        {0, "https://www.google.com./search?q=cats"},  // the same host in DNS
        {1, "https://yahoo.co.jp/"},
        {2, "https://cn.bing.com/search?q=cats"},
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
        {0, "quorvan-url:httpx://www.google.com/"},  // only http and https are web pages
        {0, "quorvan-url:http+unix://www.google.com/"},
        {0, "quorvan-url:https2://www.google.com/"},
        {0, "quorvan-url:https://notgoogle.com/"},  // not the engine's registrable domain
        {0, "quorvan-url:https://www.notgoogle.com/"},
        {0, "quorvan-url:https://www.mygoogle.co.uk/"},
        {1, "quorvan-url:https://search.notyahoo.com/"},
        {2, "quorvan-url:https://www.abing.com/"},
        {3, "quorvan-url:https://notarxiv.org/"},
        {3, "quorvan-url:https://www.myarxiv.org/"},
        {0, "quorvan-url:https://google.com-account.example/"},
        {0, "quorvan-url:https://www.google.com.evil.example/"},
        {0, "quorvan-url:https://google.netlify.app/"},  // a name that a hosting company hands out
        {0, "quorvan-url:https://co.uk/"},
        {0, "quorvan-url:https://142.250.1.1/"},
        {3, "quorvan-url:https://arxiv.org.evil.example/"},
        {3, "quorvan-url:https://arxiv.organic.example/"},
        {0, "quorvan-url:https://www.google.com/\xE2\x80\xA8page"},  // a raw line break is no browser's
        {0, "quorvan-url:www.google.com/search?q=cats"},
        {0, "quorvan-url://www.google.com/"},
        {0, "quorvan-url:https://www.google.com/a b"},
        {0, "quorvan-url:https://www.goo\0gle.com/"s},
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
    sendOwn("quorvan-url:https://www.google.com/search?q=old");
    for (const engine& e : engines) EXPECT_EQ(e.currentURL, e.homeURL) << e.name;

    sendOwn("quorvan-url:https://search.yahoo.com/search?p=new");
    EXPECT_EQ(engines[1].currentURL, "https://search.yahoo.com/search?p=new");
    EXPECT_EQ(engines[0].currentURL, engines[0].homeURL);
    EXPECT_EQ(engines[2].currentURL, engines[2].homeURL);
    EXPECT_EQ(engines[3].currentURL, engines[3].homeURL);
}

// A report is believed only from a document on the reported host itself:
// any other page may post one, forged or stale.
TEST_F(WebMessageTest, AReportCountsOnlyFromADocumentOnItsHost) {
    const std::string address = "https://www.google.com/search?q=cats";
    struct row {
        std::string source;
        bool taken;
    };
    const row cases[] = {
        {address, true},
        {"https://www.google.com/", true},
        {"HTTP://User@WWW.GOOGLE.COM:8080/other#x", true},  // host compared as parsed
        {"https://evil.example/", false},
        {"https://news.google.com/", false},  // the engine's site, but another host
        {"https://www.google.com.evil.example/", false},
        {"https://google.com/", false},
        {"about:blank", false},
        {"", false},
        {"not an address", false},
        {"https://www.google.com/" + std::string(maxAddressLength, 'x'), false},  // longer than an address
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.source.substr(0, 80));
        check(0, "quorvan-url:" + address, c.taken ? address : engines[0].homeURL,
              c.taken ? std::vector<std::string>{"page url (Google): " + address} : std::vector<std::string>{},
              &c.source);
    }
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
    const std::string replacement = "\xEF\xBF\xBD";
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
        {"quorvan-info:\xFF\xFE", "page info: " + replacement + replacement},
        {"quorvan-info:a\0b"s, "page info: a"},  // the runtime's strings end at their first NUL
    };
    for (const row& c : cases) {
        check(0, c.message, engines[0].homeURL, {c.logged});
    }
}

// A page's text cannot start a line of the log: whatever ends a line or
// steers a terminal is written as an escape, after the cut to 220 characters.
TEST_F(WebMessageTest, PageSummariesStayOnOneLine) {
    const std::string nel = "\xC2\x85", lineSeparator = "\xE2\x80\xA8", paragraphSeparator = "\xE2\x80\xA9";
    struct row {
        std::string summary, logged;
    };
    const row cases[] = {
        {"Cats\r\n2024-03-07 09:05:01.042  exit", R"(Cats\r\n2024-03-07 09:05:01.042  exit)"},
        {"a\tb\x1b[2Jc\x7f" "d\x01\x1f", R"(a\tb\x1b[2Jc\x7fd\x01\x1f)"},
        {"\a\b\f\v", R"(\a\b\f\v)"},
        {"x" + nel + "y" + lineSeparator + "z" + paragraphSeparator, R"(x\u0085y\u2028z\u2029)"},
        // Everything else is written as it came, backslashes and quotes too.
        {"C:\\path \"q\" \xC2\xA0\xE5\xAD\x97\xF0\x9F\x98\x80\xE2\x80\xA7", "C:\\path \"q\" \xC2\xA0\xE5\xAD\x97\xF0\x9F\x98\x80\xE2\x80\xA7"},
        // Cut first: 220 line feeds become 220 escapes, and the 221st is gone.
        {std::string(221, '\n'), [] {
             std::string escaped;
             for (int i = 0; i < 220; ++i) escaped += "\\n";
             return escaped;
         }()},
        {std::string(219, 'a') + "\r\n", std::string(219, 'a') + "\\r"},
    };
    for (const row& c : cases) {
        check(0, "quorvan-info:" + c.summary, engines[0].homeURL, {"page info: " + c.logged});
    }
}

TEST_F(WebMessageTest, LongAndOddAddressesAreStoredExactlyAndLoggedCut) {
    const std::string prefix = "https://www.google.com/search?q=";
    const std::string longest = prefix + std::string(maxAddressLength - prefix.size(), 'x');
    check(0, "quorvan-url:" + longest, longest, {"page url (Google): " + longest.substr(0, 150)});
    // One character more than the browser takes in an address: not a report.
    check(0, "quorvan-url:" + longest + "x", engines[0].homeURL, {});

    const std::string address151 = "https://www.google.com/" + std::string(128, 'y');
    ASSERT_EQ(address151.size(), 151u);
    check(0, "quorvan-url:" + address151, address151, {"page url (Google): " + address151.substr(0, 150)});

    // Stored as UTF-8: an unpaired surrogate comes out as U+FFFD.
    const std::u16string loneSurrogate = u"quorvan-url:https://www.google.com/\xD800" u"\u00E9";
    const std::string stored = "https://www.google.com/\xEF\xBF\xBD\xC3\xA9";
    clearLog();
    onWebMessage(loneSurrogate.c_str(), u"https://www.google.com/");
    EXPECT_EQ(engines[0].currentURL, stored);
    EXPECT_EQ(loggedMessages(), std::vector<std::string>{"page url (Google): " + stored});

    // The runtime's strings end at their first NUL.
    check(0, "quorvan-url:https://www.google.com/x\0https://example.com/"s, "https://www.google.com/x",
          {"page url (Google): https://www.google.com/x"});
}

TEST_F(WebMessageTest, AClosedLogStillFollowsTheSite) {
    setLogOpen(false);
    sendOwn("quorvan-url:https://www.google.com/search?q=cats");
    EXPECT_EQ(engines[0].currentURL, "https://www.google.com/search?q=cats");
    EXPECT_TRUE(loggedMessages().empty());
}

// A NUL-terminated UTF-16 text of `units` units (no NUL in it) of which only
// the first `readable` (rounded up to whole pages) may be read: the rest is
// reserved address space that faults when touched. A handler that reads more
// of a message than its decision needs crashes the test, however large the
// message; the reservation costs no memory.
class guardedText {
public:
    guardedText(std::u16string_view head, size_t readable, size_t units) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        size_ = (units * sizeof(char16_t) + page - 1) / page * page;
        readableBytes_ = std::min(size_, (readable * sizeof(char16_t) + page - 1) / page * page);
        base_ = mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base_ == MAP_FAILED || mprotect(base_, readableBytes_, PROT_READ | PROT_WRITE) != 0) {
            base_ = nullptr;
            return;
        }
        char16_t* text = static_cast<char16_t*>(base_);
        std::fill(text, text + readableBytes_ / sizeof(char16_t), u'x');
        std::copy(head.begin(), head.end(), text);
    }
    ~guardedText() {
        if (base_) munmap(base_, size_);
    }
    guardedText(const guardedText&) = delete;
    guardedText& operator=(const guardedText&) = delete;
    const char16_t* text() const { return static_cast<const char16_t*>(base_); }

private:
    void* base_ = nullptr;
    size_t size_ = 0, readableBytes_ = 0;
};

// 200 MB messages: a summary reads what it logs, and an over-long address
// report or source no more than the browser's limit for an address.
TEST_F(WebMessageTest, HugeMessagesAreReadOnlyAsFarAsNeeded) {
    constexpr size_t huge = 100 * 1024 * 1024;  // UTF-16 units
    const std::u16string address = u"https://www.google.com/search?q=cats";

    const guardedText summary(u"quorvan-info:", 13 + 2 * 220, huge);
    ASSERT_NE(summary.text(), nullptr);
    onWebMessage(summary.text(), address.c_str());
    EXPECT_EQ(loggedMessages(), std::vector<std::string>{"page info: " + std::string(220, 'x')});

    clearLog();
    const guardedText report(u"quorvan-url:" + address, 12 + maxAddressLength + 1, huge);
    ASSERT_NE(report.text(), nullptr);
    onWebMessage(report.text(), report.text() + 12);
    EXPECT_EQ(engines[0].currentURL, engines[0].homeURL);

    const guardedText source(address, maxAddressLength + 1, huge);
    ASSERT_NE(source.text(), nullptr);
    onWebMessage((u"quorvan-url:" + address).c_str(), source.text());
    EXPECT_EQ(engines[0].currentURL, engines[0].homeURL);
    EXPECT_TRUE(loggedMessages().empty());
}

// A page's new window is shown in the page area only when it is a web page.
TEST(OpensInPageArea, OnlyWebPagesWithAHost) {
    const std::string longest = "https://www.google.com/" + std::string(maxAddressLength - 23, 'x');
    const struct {
        std::u16string address;
        bool opens;
    } cases[] = {
        {u"https://example.org/article.html", true},
        {u"HTTP://Search.Yahoo.com/search?p=x", true},
        {utf8ToUtf16(longest), true},
        {utf8ToUtf16(longest + "x"), false},
        {u"", false},
        {u"about:blank", false},
        {u"data:text/html,<script>alert(1)</script>", false},
        {u"file:///C:/Windows/win.ini", false},
        {u"javascript:alert(document.cookie)", false},
        {u"mailto:someone@example.org", false},
        {u"https:///no-host", false},
        {u"httpx://example.org/", false},
        {u"https://example.org/\u2028", false},
        {u"not an address", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.address.substr(0, 60)));
        EXPECT_EQ(opensInPageArea(c.address.c_str()), c.opens);
    }
    EXPECT_FALSE(opensInPageArea(nullptr));
}

}  // namespace
