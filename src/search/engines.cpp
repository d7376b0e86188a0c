// The engine table: the four built-in engines until start-up has read the
// user's engines file. Only currentURL changes at run time; it stays empty
// here so that nothing points anywhere until start-up seeds it.
#include "search/engines.h"

#include "search/public_suffix.h"

// Plain pointers, so that the table costs its bytes and no code to build.
namespace {
struct builtInEngine {
    const char* name;
    const char* homeURL;
    const char* searchPrefix;
    const char* hostMatch;
};
constexpr builtInEngine builtInTable[builtInEngineCount] = {
    {"Google", "https://www.google.com/", "https://www.google.com/search?q=", "google."},
    {"Yahoo", "https://search.yahoo.com/", "https://search.yahoo.com/search?p=", "yahoo."},
    {"Bing", "https://www.bing.com/", "https://www.bing.com/search?q=", "bing."},
    {"arXiv", "https://arxiv.org/", "https://arxiv.org/search/?searchtype=all&query=", "arxiv.org"},
};
}  // namespace

std::vector<engine> builtInEngines() {
    std::vector<engine> four;
    four.reserve(builtInEngineCount);
    for (const builtInEngine& b : builtInTable) four.push_back({b.name, b.homeURL, b.searchPrefix, "", b.hostMatch, ""});
    return four;
}

std::vector<engine> engines = builtInEngines();

// The tab control selects its first item by itself when it is inserted.
int currentTab = 0;

// The records have constant fields, so the table is rebuilt rather than assigned.
void useEngines(const std::vector<engine>& table) {
    engines.clear();
    for (const engine& e : table) engines.push_back(e);
}

void useBuiltInEngines() { useEngines(builtInEngines()); }

void resetCurrentURLs() {
    for (engine& e : engines) e.currentURL = e.homeURL;
}

std::string searchAddress(const engine& e, std::string_view escapedQuery) {
    std::string address = e.searchPrefix;
    address += escapedQuery;
    address += e.searchSuffix;
    return address;
}

bool onEngineSite(const engine& e, std::string_view host) {
    const std::string_view domain = registrableDomain(host);
    // A brand with a trailing dot ("google.") names its first label under any
    // public suffix; the only dot of a registrable domain ends that label.
    if (e.hostMatch.ends_with('.')) return !domain.empty() && domain.starts_with(e.hostMatch);
    if (domain.empty()) return !e.hostMatch.empty() && host.substr(0, host.size() - (host.ends_with('.') ? 1 : 0)) == e.hostMatch;
    return domain == e.hostMatch;
}
