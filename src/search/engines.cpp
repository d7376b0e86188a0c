// The four engines in tab order. Only currentURL changes at run time; it stays
// empty here so that nothing points anywhere until start-up seeds it.
#include "search/engines.h"

#include "search/public_suffix.h"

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
    const std::string_view domain = registrableDomain(host);
    if (domain.empty()) return false;
    // A brand with a trailing dot ("google.") names its first label under any
    // public suffix; the only dot of a registrable domain ends that label.
    if (e.hostMatch.ends_with('.')) return domain.starts_with(e.hostMatch);
    return domain == e.hostMatch;
}
