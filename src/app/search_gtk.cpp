// The search's GTK half: reading the entry, navigating, the title.
#include "app/app_gtk.h"
#include "browser/webhost_gtk.h"
#include "search/search.h"
#include "shell/clock.h"

// Passes the entry's text and the time to acceptSearch, and only an accepted search goes on to
// showTab, which sends the selected tab's address to the browser.
void doSearch() {
    switch (acceptSearch(gtk_entry_get_text(GTK_ENTRY(searchEntry)), monotonicNow())) {
    case SearchOutcome::Empty: gtk_widget_grab_focus(searchEntry); break;
    case SearchOutcome::Repeat: break;
    case SearchOutcome::Accepted: showTab(); break;
    }
}

void showTab() {
    const std::string& address = tabToShow();
    // The choice is already logged by now, even with no browser to show it.
    if (!browser) return;
    browser->requestPage(address);
    // During start-up the title is left alone.
    if (startupDone) updateTitle(true);
}

void updateTitle(bool loading) { gtk_window_set_title(GTK_WINDOW(mainWindow), titleText(loading).c_str()); }
