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

bool isAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isUnreserved(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelim(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Space, the C0 controls and DEL never appear in a URL, in any component.
bool isControlOrSpace(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7F;
}

// True when every character is unreserved, a sub-delimiter, one of `extra`, or
// part of a well-formed percent escape: the grammar of reg-name and userinfo.
bool isEscapedRun(std::string_view s, std::string_view extra) {
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '%') {
            if (i + 2 >= s.size()) return false;
            if (!isHexDigit(s[i + 1]) || !isHexDigit(s[i + 2])) return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool isValidScheme(std::string_view s) {
    if (s.empty() || !isAlpha(s[0])) return false;
    for (const char c : s) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// The inside of "[...]": an IPv6 address, or the IPvFuture form "v" HEX "." text.
bool isValidIPLiteral(std::string_view s) {
    if (s.empty()) return false;
    if (s[0] == 'v' || s[0] == 'V') {
        const size_t dot = s.find('.');
        if (dot == std::string_view::npos || dot < 2 || dot + 1 == s.size()) return false;
        for (size_t i = 1; i < dot; ++i) {
            if (!isHexDigit(s[i])) return false;
        }
        for (const char c : s.substr(dot + 1)) {
            if (!isUnreserved(c) && !isSubDelim(c) && c != ':') return false;
        }
        return true;
    }
    if (s.find(':') == std::string_view::npos) return false;
    for (const char c : s) {
        if (!isHexDigit(c) && c != ':' && c != '.') return false;
    }
    return true;
}

bool isValidPort(std::string_view s) {
    for (const char c : s) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// Splits "userinfo@host:port" and checks each part; the host comes back
// without its IPv6 brackets.
bool parseAuthority(std::string_view authority, std::string_view& host) {
    // Browsers take everything up to the last '@' as user information.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        if (!isEscapedRun(authority.substr(0, at), ":@")) return false;
        authority.remove_prefix(at + 1);
    }
    std::string_view port;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
        if (!isValidIPLiteral(host)) return false;
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return false;
            port = after.substr(1);
        }
    } else {
        const size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        if (!isEscapedRun(host, "")) return false;
    }
    return isValidPort(port);
}

}  // namespace

// Only the scheme and the host are needed, so the path, query and fragment
// are checked for nothing but spaces, controls and line breaks: browsers leave
// characters such as '|' or '{' unescaped there, and such an address is still
// a report. Browsers escape every character outside ASCII, the Unicode line
// breaks included; one found raw would later break a line of the log.
bool parseURL(std::string_view text, parsedURL& out) {
    for (const char c : text) {
        if (isControlOrSpace(c)) return false;
    }
    for (const std::string_view lineBreak : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        if (text.find(lineBreak) != std::string_view::npos) return false;
    }
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view scheme = text.substr(0, colon);
    if (!isValidScheme(scheme)) return false;

    std::string_view host;
    const std::string_view rest = text.substr(colon + 1);
    if (rest.starts_with("//")) {
        const std::string_view afterSlashes = rest.substr(2);
        if (!parseAuthority(afterSlashes.substr(0, afterSlashes.find_first_of("/?#")), host)) return false;
    }
    out.scheme = asciiLower(scheme);
    out.host = asciiLower(host);
    return true;
}

namespace {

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
