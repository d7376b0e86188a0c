// The fixed table of search engines, in tab order, and the tab state.
#pragma once

#include <string>
#include <string_view>

// Only currentURL changes while the program runs; the rest is the built-in
// table, and the compiler keeps it that way.
struct engine {
    const std::string name;          // tab label, title and log name
    const std::string homeURL;       // shown before any search
    const std::string searchPrefix;  // the escaped query is appended to it
    const std::string hostMatch;     // lower-case fragment of the engine's host names
    std::string currentURL;          // where the tab goes when it is shown
};

inline constexpr int engineCount = 4;
extern engine engines[engineCount];
extern int currentTab;

// Start-up: every tab begins on its engine's home page.
void resetCurrentURLs();

// True when a lower-case host name lies on the engine's own site: its hostMatch
// occurs there at the start of a label (the host's start, or right after a dot),
// so "news.google.de" is Google's and "notgoogle.com" is not.
bool onEngineSite(const engine& e, std::string_view host);
