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
    const std::string hostMatch;     // the engine's registrable domain, or its brand label and a dot
    std::string currentURL;          // where the tab goes when it is shown
};

inline constexpr int engineCount = 4;
extern engine engines[engineCount];
extern int currentTab;

// Start-up: every tab begins on its engine's home page.
void resetCurrentURLs();

// True when a lower-case host name lies on the engine's own site, judged on the
// host's registrable domain (search/public_suffix.h): "google." matches one
// that is the label "google" under any public suffix ("news.google.de",
// "www.google.co.uk"), "arxiv.org" matches that domain exactly. So neither
// "notgoogle.com" nor "www.google.com.evil.example" is Google's.
bool onEngineSite(const engine& e, std::string_view host);
