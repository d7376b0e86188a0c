// The four engines in tab order. Only currentURL changes at run time; it stays
// empty here so that nothing points anywhere until start-up seeds it.
#include "search/engines.h"

engine engines[engineCount] = {
    {"Google", "https://www.google.com/", "https://www.google.com/search?q=", "google.", ""},
    {"Yahoo", "https://search.yahoo.com/", "https://search.yahoo.com/search?p=", "yahoo.", ""},
    {"Bing", "https://www.bing.com/", "https://www.bing.com/search?q=", "bing.", ""},
    {"arXiv", "https://arxiv.org/", "https://arxiv.org/search/?searchtype=all&query=", "arxiv.org", ""},
};

// The tab control selects its first item by itself when it is inserted.
int currentTab = 0;

void resetCurrentURLs() {
    for (engine& e : engines) e.currentURL = e.homeURL;
}

bool onEngineSite(const engine& e, std::string_view host) {
    for (size_t at = host.find(e.hostMatch); at != std::string_view::npos; at = host.find(e.hostMatch, at + 1)) {
        if (at == 0 || host[at - 1] == '.') return true;
    }
    return false;
}
