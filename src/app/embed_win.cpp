// Putting the browser into the main window's page area during start-up, and
// again when its process has ended, and taking the loading note out of the
// title when a navigation completes.
#include <chrono>
#include <exception>

#include "app/app.h"
#include "app/focus.h"
#include "app/layout.h"
#include "browser/page_script.h"
#include "browser/web_message.h"
#include "browser/webhost.h"
#include "search/search.h"
#include "shell/clock.h"
#include "shell/log.h"

webHost* browser = nullptr;

namespace {

// Runs for every completed navigation, failed ones too. Until start-up has
// ended the title is start-up's; after the window is gone there is none.
void onNavigationCompleted() {
    if (navigationCompleted()) updateTitle(false);
}

// The browser in the page area, shown, and sent to the selected engine: the
// end of start-up, and of every creation of the browser after its process ended.
void showBrowser(webHost& host) {
    resizeView();
    host.setVisible(!viewMinimised());
    RECT bounds{};
    bool haveBounds = false;
    const Error err = host.getBounds(bounds, haveBounds);
    const rect logged{bounds.left, bounds.top, bounds.right, bounds.bottom};
    const rect* shown = haveBounds ? &logged : nullptr;
    logBrowserBounds(shown, err);
    showTab();
}

// The browser's exit took the focus out of the page into the search box; it
// goes back once the browser is there again.
bool focusMovedFromPage = false;

void onBrowserExited() {
    const focusPlace to = focusAfterBrowserExit(placeOf(GetFocus()), browser && browser->pageFocused,
                                                GetActiveWindow() == mainWnd);
    focusMovedFromPage = to == focusPlace::edit;
    if (focusMovedFromPage) SetFocus(editWnd);
}

// The box that says the browser stopped comes once in a run; later give-ups
// are only logged.
bool stoppedBoxShown = false;

// The browser was created again after its process ended. What the user did
// meanwhile (searches, another tab) is what it shows. During start-up the
// embedding step itself goes on from here.
void onBrowserRecreated(bool ok) {
    if (!startupDone || windowClosed || !browser) return;
    if (ok) {
        showBrowser(*browser);
        const focusPlace back = focusAfterRecreation(focusMovedFromPage, placeOf(GetFocus()));
        focusMovedFromPage = false;
        if (back == focusPlace::page && GetActiveWindow() == mainWnd) focusOn(back, pageEntry::whereItWas);
        return;
    }
    updateTitle(false);
    if (stoppedBoxShown) return;
    stoppedBoxShown = true;
    // Told from inside the runtime's callbacks: the box, a modal loop, waits
    // for the program's own dispatching.
    PostMessageW(mainWnd, browserFailedMessage, 0, 0);
}

bool embedSteps(const std::string& folder) {
    webHost* host = newWebHost(folder, onWebMessage, onNavigationCompleted, onNavigationStarting, onBrowserRecreated);
    host->onPageKey = onPageKey;
    host->onPageFocusLeaving = onPageFocusLeaving;
    host->onBrowserExited = onBrowserExited;
    logEmbedStarting(folder);
    const int64_t start = monotonicNow();
    auto failed = [&] {
        logEmbedFailed(since(start));
        return false;
    };
    if (!host->embed(mainWnd)) return failed();
    logEmbedReady(since(start));
    host->addScript(pageScript);
    // The first page runs the scripts only if they are in place before it is asked for.
    if (!host->waitForScripts()) return failed();
    browser = host;
    showBrowser(*host);
    return true;
}

}  // namespace

bool embedBrowser(const std::string& folder) {
    try {
        return embedSteps(folder);
    } catch (const embedAborted& e) {
        logEmbedPanic(e.message);
    } catch (const std::exception& e) {
        logEmbedPanic(e.what());
    }
    return false;
}

void showBrowserFailed() {
    msgBox(appCaption,
           "The browser engine could not be started.\n\n"
           "Please install or repair the Microsoft Edge WebView2 Runtime and start Quorvan again.\n"
           "Help > View log file shows what happened.",
           MB_ICONERROR);
}
