// The search itself, the repeat guard and the title text, all portable. The
// window half (doSearch, showTab, updateTitle) is the program's, in app/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

extern std::string lastQuery;      // trimmed text of the last accepted search
extern std::string lastSearchURL;  // selected engine's address at that search
extern int64_t lastSearchTime;     // monotonic nanoseconds of that search

inline constexpr const char* baseTitle = "Quorvan v3 - Multi-Engine Search";

// Trims Unicode White_Space at both ends.
std::string trimWhiteSpace(std::string_view utf8);
// Query-component escaping, byte by byte: unreserved bytes pass, the space
// becomes '+', every other byte %XX in upper-case hex.
std::string queryEscape(std::string_view utf8);
// True when `url` repeats the last accepted search less than a second ago.
bool isRepeatSearch(std::string_view url, int64_t nowNs);

enum class SearchOutcome { Empty, Repeat, Accepted };
// Steps of a search after the edit box has been read: trim, escape, guard,
// every engine's currentURL, lastQuery and the "search %q" log line. The
// caller shows the tab on Accepted and refocuses the edit box on Empty.
SearchOutcome acceptSearch(std::string_view editText, int64_t nowNs);

// The window title for the current state.
std::string titleText(bool loading);
