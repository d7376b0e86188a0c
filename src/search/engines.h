// The table of search engines, in tab order, and the tab state. The table is
// the four built-in engines unless the user's engines file (search/engine_file.h)
// gave others at start-up; it does not change after that.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Only currentURL changes while the program runs; the rest is fixed when the
// table is made, and the compiler keeps it that way.
struct engine {
    const std::string name;          // tab label, title and log name
    const std::string homeURL;       // shown before any search
    const std::string searchPrefix;  // the escaped query is put between the prefix
    const std::string searchSuffix;  // and the suffix (empty for the built-in four)
    const std::string hostMatch;     // the engine's registrable domain, or its brand label and a dot
    std::string currentURL;          // where the tab goes when it is shown
};

// The four built-in engines, and the most engines a table holds: the keys
// Ctrl+1 to Ctrl+8 and Ctrl+9 for the last reach them all.
inline constexpr int builtInEngineCount = 4;
inline constexpr int maxEngineCount = 9;

extern std::vector<engine> engines;
extern int currentTab;

// The number of engines, and so of tabs.
inline int engineCount() { return static_cast<int>(engines.size()); }

// The table made of `table` in its order (1 to maxEngineCount engines; the
// caller has checked them), or of the built-in four.
void useEngines(const std::vector<engine>& table);
void useBuiltInEngines();
// The built-in four, whatever the table holds now.
std::vector<engine> builtInEngines();

// Start-up: every tab begins on its engine's home page.
void resetCurrentURLs();

// The engine's search address for an escaped query.
std::string searchAddress(const engine& e, std::string_view escapedQuery);

// True when a lower-case host name lies on the engine's own site, judged on the
// host's registrable domain (search/public_suffix.h): "google." matches one
// that is the label "google" under any public suffix ("news.google.de",
// "www.google.co.uk"), "arxiv.org" matches that domain exactly. So neither
// "notgoogle.com" nor "www.google.com.evil.example" is Google's. An engine of
// the user's on a host without a registrable domain (an IP address,
// "localhost") has that host alone as its site.
bool onEngineSite(const engine& e, std::string_view host);
