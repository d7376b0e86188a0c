// The program's own page for a page that stopped working.
#include <gtest/gtest.h>

#include "browser/stopped_page.h"

namespace {

TEST(StoppedPageTest, SaysSoAndLinksBackToThePage) {
    const std::string html = stoppedPageHtml("https://www.google.com/search?q=a&b=c");
    EXPECT_NE(html.find("<title>This page stopped working</title>"), std::string::npos);
    EXPECT_NE(html.find("href=\"https://www.google.com/search?q=a&amp;b=c\">Load it again</a>"), std::string::npos)
        << html;
}

// A hostile address cannot close the attribute or open an element.
TEST(StoppedPageTest, TheAddressIsEscaped) {
    const std::string html = stoppedPageHtml("https://x.example/\"><script>alert(1)</script>'");
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    EXPECT_EQ(html.find("x.example/\""), std::string::npos) << html;
    EXPECT_NE(html.find("&quot;&gt;&lt;script&gt;"), std::string::npos) << html;
    EXPECT_NE(html.find("&#39;"), std::string::npos) << html;
}

}  // namespace
