// File > Open in browser: which addresses go out to the desktop's browser,
// and what the log says either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/open_in_browser.h"
#include "log_sink.h"

namespace {

// Each row makes one call and checks two results of it: the returned answer and the complete log.
TEST(OpenInBrowser, OnlyWebPagesGoOutAndTheLogSaysWhat) {
    struct row {
        std::string address;
        bool opens;
        std::string logged;
    };
    // 18 characters before the 200 p's make 218, over the 150 that the log keeps of an address:
    // the expected message ends after 132 p's, yet the address still opens.
    const std::string longPath = "https://a.example/" + std::string(200, 'p');
    // The scheme matches in either case and is logged as typed; https without a host is refused.
    // In the last row the doubled backslashes expect CR and LF spelled out as \r and \n, which
    // keeps the message on one line.
    const row table[] = {
        {"https://www.bing.com/search?q=cats", true, "open in browser: https://www.bing.com/search?q=cats"},
        {"HTTP://Example.ORG:8080/a?b#c", true, "open in browser: HTTP://Example.ORG:8080/a?b#c"},
        {longPath, true, "open in browser: " + longPath.substr(0, 150)},
        {"", false, "open in browser: no page is shown"},
        {"about:blank", false, "open in browser refused, not a web page: about:blank"},
        {"file:///etc/passwd", false, "open in browser refused, not a web page: file:///etc/passwd"},
        {"file://server/share/run.exe", false, "open in browser refused, not a web page: file://server/share/run.exe"},
        {"ftp://files.example/notes.txt", false, "open in browser refused, not a web page: ftp://files.example/notes.txt"},
        {"javascript:alert(1)", false, "open in browser refused, not a web page: javascript:alert(1)"},
        {"data:text/html,<b>x</b>", false, "open in browser refused, not a web page: data:text/html,<b>x</b>"},
        {"https:///nohost", false, "open in browser refused, not a web page: https:///nohost"},
        {"https://a.example/\r\nforged line", false,
         "open in browser refused, not a web page: https://a.example/\\r\\nforged line"},
    };
    for (const row& r : table) {
        // Without this, messages from earlier rows would still be in the log and the comparison
        // below would fail.
        clearLog();
        EXPECT_EQ(opensInDesktopBrowser(r.address), r.opens) << r.address;
        // Comparing with a one-element vector also fails on a missing or a second message.
        EXPECT_EQ(loggedMessages(), std::vector<std::string>{r.logged}) << r.address;
    }
    // The last row's message would otherwise stay in the log for whichever test runs next in this
    // process.
    clearLog();
}

}  // namespace
