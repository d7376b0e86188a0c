// The page-message handler and its URL parser, given what any page could post
// from any document: the selected tab, the document's address and the message,
// as UTF-8 turned into UTF-16 or as raw UTF-16 units (lone surrogates, NULs);
// then the address of a navigation the page starts on its own, just as free.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "browser/web_message.h"
#include "fresh_run.h"
#include "fuzz_check.h"
#include "log_sink.h"
#include "search/engines.h"
#include "shell/log.h"

namespace {

std::u16string toUtf16(const std::string& bytes, bool rawUnits) {
    if (!rawUnits) return utf8ToUtf16(bytes);
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return units;
}

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// What the parser yields is read from the text: the scheme before the first
// colon in lower case, and a host that occurs in it, without the characters
// that delimit an authority.
void checkParse(const std::string& text) {
    parsedURL url;
    if (!parseURL(text, url)) return;
    require(!breaksLine(text), "a parsed address holds no control or line break");
    require(text.find(' ') == std::string::npos, "a parsed address holds no space");
    require(url.scheme == lower(text.substr(0, text.find(':'))), "the scheme is the text before the colon");
    require(lower(url.host) == url.host, "the host is lower case");
    require(lower(text).find(url.host) != std::string::npos, "the host comes from the text");
    require(url.host.find_first_of("@/?#[] ") == std::string::npos, "the host holds no delimiter");
}

bool isWebScheme(const parsedURL& url) { return url.scheme == "http" || url.scheme == "https"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int tab = input.ConsumeIntegralInRange<int>(0, engineCount() - 1);
    const bool rawUnits = input.ConsumeBool();
    const std::string sourceBytes = input.ConsumeRandomLengthString();
    const std::string messageBytes = input.ConsumeRandomLengthString();
    const std::string nextBytes = input.ConsumeRemainingBytesAsString();
    const std::u16string source = toUtf16(sourceBytes, rawUnits);
    const std::u16string message = toUtf16(messageBytes, rawUnits);
    const std::u16string next = toUtf16(nextBytes, rawUnits);

    checkParse(messageBytes);
    checkParse(sourceBytes);

    startFreshRun();
    currentTab = tab;
    onWebMessage(message.c_str(), source.c_str());

    const std::vector<std::string>& log = loggedMessages();
    require(log.size() <= 1, "a message writes at most one line");
    for (const std::string& line : log) {
        require(!breaksLine(line), "a page's text never breaks a line of the log");
        require(isValidUtf8(line), "a logged line is UTF-8");
    }
    require(currentTab == tab, "the selected tab stays");
    for (int i = 0; i < engineCount(); ++i) {
        if (i != tab) require(engines[i].currentURL == engines[i].homeURL, "only the selected engine is written");
    }

    // The message as the runtime hands it over ends at its first NUL.
    const std::u16string_view text = leadingUnits(message.c_str(), message.size());
    const std::u16string_view info = u"quorvan-info:", report = u"quorvan-url:";
    const engine& selected = engines[tab];
    if (text.starts_with(info)) {
        const std::string summary = truncateCodePoints(utf16ToUtf8(text.substr(info.size())), 220);
        require(log.size() == 1 && log[0] == "page info: " + escapeLineBreaks(summary),
                "a summary is logged cut to 220 characters, then escaped");
        require(selected.currentURL == selected.homeURL, "a summary changes no address");
    } else if (!log.empty()) {
        require(text.starts_with(report), "only an address report is taken");
        const std::u16string_view address16 = text.substr(report.size());
        const std::string address = utf16ToUtf8(address16);
        require(selected.currentURL == address, "the address is stored as the page sent it");
        require(address16.size() <= maxAddressLength, "no address longer than the browser's limit");
        require(!breaksLine(address), "a stored address cannot break the lines that show it");
        parsedURL url, sender;
        require(parseURL(address, url), "a stored address parses");
        require(isWebScheme(url), "only http and https are taken");
        require(onEngineSite(selected, url.host), "the host is on the engine's own site");
        require(parseURL(utf16ToUtf8(leadingUnits(source.c_str(), source.size())), sender) &&
                    sender.host == url.host,
                "the report comes from a document on its own host");
        require(log[0] == "page url (" + selected.name + "): " + escapeLineBreaks(truncateCodePoints(address, 150)),
                "a taken address is logged cut to 150 characters");
    } else {
        require(selected.currentURL == selected.homeURL, "what is not logged changes nothing");
    }

    // The page then sends the browser on by itself: the tab is back where it
    // was before the report, and the line that says so keeps the page's text on it.
    const bool moved = selected.currentURL != selected.homeURL;
    const size_t linesBefore = log.size();
    onNavigationStarting(next.c_str(), false, false);
    require(selected.currentURL == selected.homeURL, "a page that forwards by itself is not remembered");
    require(lastReport.tab == -1, "a navigation ends what was kept");
    require(log.size() == linesBefore + (moved ? 1 : 0), "going back writes one line, and only when the tab moves");
    if (moved) {
        const std::string& line = log.back();
        require(line.starts_with("page url (" + selected.name + ") not kept: the page went on by itself to ") &&
                    line.ends_with("; back to " + selected.homeURL),
                "going back names the engine and the address it goes back to");
        require(!breaksLine(line) && isValidUtf8(line), "a page's next address never breaks a line of the log");
    }

    // A page's new window, asked for with the same text as its address.
    if (opensInPageArea(message.c_str())) {
        parsedURL url;
        require(text.size() <= maxAddressLength, "no window address longer than the browser's limit");
        require(parseURL(utf16ToUtf8(text), url) && isWebScheme(url) && !url.host.empty(),
                "only a web page with a host opens in the page area");
    }
    return 0;
}
