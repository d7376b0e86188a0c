// Whether the page's address goes out to the desktop's browser. Anything but a
// web page (a file:, data: or javascript: address, the program's own page
// shown in place of a failing one) would have the desktop run or open
// something the user did not ask for.
#include "browser/open_in_browser.h"

#include "shell/log.h"
#include "shell/url.h"

bool opensInDesktopBrowser(const std::string& address) {
    parsedURL url;
    if (address.empty()) {
        logf("open in browser: no page is shown");
        return false;
    }
    if (!parseURL(address, url) || (url.scheme != "http" && url.scheme != "https") || url.host.empty()) {
        logf("open in browser refused, not a web page: %.150s", untrustedText{address});
        return false;
    }
    logf("open in browser: %.150s", untrustedText{address});
    return true;
}

void logDesktopBrowserNotStarted(std::string_view browser, const Error& failure) {
    logf("open in browser: %s could not be started: %v", browser, failure);
}
