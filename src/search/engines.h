// The fixed table of search engines, in tab order, and the tab state.
#pragma once

#include <string>

struct engine {
    std::string name;          // tab label, title and log name
    std::string homeURL;       // shown before any search
    std::string searchPrefix;  // the escaped query is appended to it
    std::string hostMatch;     // lower-case fragment of the engine's host names
    std::string currentURL;    // where the tab goes when it is shown
};

inline constexpr int engineCount = 4;
extern engine engines[engineCount];
extern int currentTab;

// Start-up: every tab begins on its engine's home page.
void resetCurrentURLs();
