// The state of a fresh process just after start-up has seeded the tabs, for
// the unit tests and fuzz targets that search and take page messages.
#pragma once

#include "browser/web_message.h"
#include "log_sink.h"
#include "search/engines.h"
#include "search/search.h"

inline void startFreshRun() {
    resetCurrentURLs();
    currentTab = 0;
    lastQuery.clear();
    lastSearchURL.clear();
    lastSearchTime = 0;
    lastReport = {};
    setLogOpen(true);
    clearLog();
}
