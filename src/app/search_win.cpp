// The search's window-system half: reading the edit box, navigating, the title.
#include "app/app.h"
#include "browser/webhost.h"
#include "search/engines.h"
#include "search/search.h"
#include "shell/clock.h"
#include "shell/log.h"

void doSearch() {
    switch (acceptSearch(getText(editWnd), monotonicNow())) {
    case SearchOutcome::Empty: SetFocus(editWnd); break;
    case SearchOutcome::Repeat: break;
    case SearchOutcome::Accepted: showTab(); break;
    }
}

void showTab() {
    const std::string& address = tabToShow();
    // A browser being created shows the selected tab once it is live; one
    // given up on is tried once more.
    if (!browser) return;
    browser->navigate(address);
    if (startupDone) updateTitle(true);
}

void selectEngine(int index) {
    currentTab = index;
    showTab();
}

void updateTitle(bool loading) {
    SetWindowTextW(mainWnd, wideText(titleText(loading)).c_str());
}
