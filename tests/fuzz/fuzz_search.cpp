// Trimming, query escaping and the search that they feed, given any text that
// a user could type or paste into the edit box.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "fresh_run.h"
#include "fuzz_check.h"
#include "log_sink.h"
#include "search/engines.h"
#include "search/search.h"
#include "shell/log.h"

namespace {

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// The bytes that an escaped query stands for; false when it holds anything
// but unreserved bytes, '+' and %XX with upper-case hex digits.
bool unescape(const std::string& escaped, std::string& out) {
    for (size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= escaped.size() || !isUpperHex(escaped[i + 1]) || !isUpperHex(escaped[i + 2])) return false;
            out += static_cast<char>(hexValue(escaped[i + 1]) * 16 + hexValue(escaped[i + 2]));
            i += 2;
        } else if (isUnreserved(c)) {
            out += c;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Trimming takes the text after its leading white space, and no more than
    // whole characters off the end.
    const std::string trimmed = trimWhiteSpace(text);
    size_t start = 0;
    for (size_t pos = 0; pos < text.size();) {
        const char32_t cp = decodeUtf8(text, pos);
        if (cp == invalidCodePoint || !isWhiteSpace(cp)) break;
        start = pos;
    }
    const std::string_view rest = std::string_view(text).substr(start);
    require(rest.starts_with(trimmed), "trimming keeps the text after the leading white space");
    require(trimmed.empty() || isBoundary(rest, trimmed.size()), "trimming never cuts inside a character");
    require(trimWhiteSpace(trimmed) == trimmed, "trimming twice changes nothing more");

    const std::string escaped = queryEscape(text);
    std::string unescaped;
    require(unescape(escaped, unescaped), "an escaped query holds only unreserved bytes, + and %XX");
    require(unescaped == text, "an escaped query stands for the text");

    // The search: every engine gets the escaped query, and its log line is one line.
    startFreshRun();
    const SearchOutcome outcome = acceptSearch(text, 5'000'000'000);
    require((outcome == SearchOutcome::Empty) == trimmed.empty(), "only a blank query is empty");
    if (outcome == SearchOutcome::Accepted) {
        for (const engine& e : engines) {
            require(e.currentURL == e.searchPrefix + queryEscape(trimmed), "every engine gets the query");
        }
        require(loggedMessages() == std::vector<std::string>{"search " + quoteText(trimmed)}, "the search is logged");
        require(!breaksLine(loggedMessages()[0]), "a query never breaks a line of the log");
    }
    return 0;
}
