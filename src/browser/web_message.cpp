// Messages from the page script: page summaries go to the log, and address
// reports let the selected tab follow the user around its own engine's site.
#include "browser/web_message.h"

#include <utility>

#include "search/engines.h"
#include "shell/log.h"
#include "shell/unicode.h"

namespace {

constexpr std::u16string_view infoPrefix = u"quorvan-info:";
constexpr std::u16string_view urlPrefix = u"quorvan-url:";
constexpr size_t summaryLength = 220;  // code points of a page summary that the log keeps

// The prefix is compared before anything more of the message is read.
bool startsWith(const char16_t* text, std::u16string_view prefix) {
    return leadingUnits(text, prefix.size()) == prefix;
}

// Reads an address and parses it. False for one longer than the browser would
// take, found without reading past the limit, and for one that does not parse.
bool readAddress(const char16_t* text, std::string& address, parsedURL& url) {
    const std::u16string_view units = leadingUnits(text, maxAddressLength + 1);
    if (units.size() > maxAddressLength) return false;
    address = utf16ToUtf8(units);
    return parseURL(address, url);
}

bool isWebPage(const parsedURL& url) { return url.scheme == "http" || url.scheme == "https"; }

// Called with every accepted report. A report that follows the kept one on
// the same tab, with nothing else written there since, comes from the same
// document (no navigation has started in between), so the address from
// before that document stays the one to go back to.
void rememberReport(int tab, const std::string& replaced, const std::string& address) {
    if (lastReport.tab != tab || lastReport.stored != replaced) lastReport = {tab, replaced, address};
    else lastReport.stored = address;
}

}  // namespace

replacedAddress lastReport;

void onWebMessage(const char16_t* message, const char16_t* source) {
    if (startsWith(message, infoPrefix)) {
        const std::string summary = utf16PrefixToUtf8(message + infoPrefix.size(), summaryLength);
        logf("page info: %.220s", untrustedText{summary});
        return;
    }
    if (!startsWith(message, urlPrefix)) return;

    std::string address;
    parsedURL url;
    if (!readAddress(message + urlPrefix.size(), address, url)) return;
    if (!isWebPage(url)) return;
    engine& selected = engines[currentTab];
    if (!onEngineSite(selected, url.host)) return;

    // Any script on any page can post a report; only one about the sending
    // document's own host is believed.
    std::string sourceAddress;
    parsedURL sender;
    if (!readAddress(source, sourceAddress, sender) || sender.host != url.host) return;

    logf("page url (%s): %.150s", selected.name, untrustedText{address});
    rememberReport(currentTab, selected.currentURL, address);
    selected.currentURL = address;
}

void onNavigationStarting(const char16_t* uri, bool userInitiated, bool redirected, navigationKind kind) {
    if (redirected) return;
    const replacedAddress kept = std::exchange(lastReport, replacedAddress{});
    if (userInitiated || kept.tab < 0) return;
    if (kind == navigationKind::reload || kind == navigationKind::backOrForward) return;
    engine& reported = engines[kept.tab];
    // A search has written the address since: the report's document is no
    // longer what the tab shows, whatever it does now.
    if (reported.currentURL != kept.stored || kept.before == kept.stored) return;
    const std::string target = uri ? utf16PrefixToUtf8(uri, 150) : std::string();
    logf("page url (%s) not kept: the page went on by itself to %.150s; back to %.150s", reported.name,
         untrustedText{target}, untrustedText{kept.before});
    reported.currentURL = kept.before;
}

bool opensInPageArea(const char16_t* address) {
    std::string text;
    parsedURL url;
    return address && readAddress(address, text, url) && isWebPage(url) && !url.host.empty();
}
