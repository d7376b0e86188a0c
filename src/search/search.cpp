// The portable half of a search: trimming, escaping, the repeat guard, the
// engines' new addresses and the title text.
#include "search/search.h"

#include "search/engines.h"
#include "shell/log.h"
#include "shell/unicode.h"

std::string lastQuery;
std::string lastSearchURL;
int64_t lastSearchTime = 0;

// A second press of Enter within this time, with the same address, is a bounce.
static constexpr int64_t repeatWindowNs = 1'000'000'000;

std::string trimWhiteSpace(std::string_view utf8) {
    // One forward pass: the text kept runs from the first code point that is not
    // white space to the end of the last one. Invalid bytes count as text.
    size_t begin = utf8.size();
    size_t end = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const size_t start = pos;
        const char32_t cp = decodeUtf8(utf8, pos);
        if (cp != invalidCodePoint && isWhiteSpace(cp)) continue;
        if (begin == utf8.size()) begin = start;
        end = pos;
    }
    if (begin >= end) return {};
    return std::string(utf8.substr(begin, end - begin));
}

static bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

std::string queryEscape(std::string_view utf8) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

bool isRepeatSearch(std::string_view url, int64_t nowNs) {
    // Before the first accepted search lastSearchURL is empty, and no search
    // address ever is, so the guard cannot match then.
    if (lastSearchURL.empty()) return false;
    return url == lastSearchURL && nowNs - lastSearchTime < repeatWindowNs;
}

SearchOutcome acceptSearch(std::string_view editText, int64_t nowNs) {
    const std::string query = trimWhiteSpace(editText);
    if (query.empty()) return SearchOutcome::Empty;

    const std::string escaped = queryEscape(query);
    std::string url = searchAddress(engines[currentTab], escaped);
    if (isRepeatSearch(url, nowNs)) return SearchOutcome::Repeat;

    lastSearchURL = std::move(url);
    lastSearchTime = nowNs;
    for (engine& e : engines) e.currentURL = searchAddress(e, escaped);
    lastQuery = query;
    logf("search %q", query);
    return SearchOutcome::Accepted;
}

std::string titleText(bool loading) {
    std::string title = baseTitle;
    if (!lastQuery.empty()) {
        title += "  |  ";
        title += lastQuery;
    }
    if (loading) {
        title += "  -  loading ";
        title += engines[currentTab].name;
        title += "...";
    }
    return title;
}
