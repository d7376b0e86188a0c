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

// Whether the keyboard focus is in the page of the active window, as the
// browser's process ends and takes the page's windows with it.
bool focusInPage() {
    return focusAfterBrowserExit(placeOf(GetFocus()), browser && browser->pageFocused, GetActiveWindow() == mainWnd) ==
           focusPlace::edit;
}

// Into the search box while the page is gone, so typing goes on there; back
// into the page once the new one is live, unless the user has moved it on.
void moveFocus(bool toPage) {
    if (!toPage) {
        SetFocus(editWnd);
        return;
    }
    if (focusAfterRecreation(true, placeOf(GetFocus())) == focusPlace::page && GetActiveWindow() == mainWnd)
        focusOn(focusPlace::page, pageEntry::whereItWas);
}

// The browser is live again after its process ended, and shows what the user
// did meanwhile (searches, another tab); or no page is coming. During
// start-up the embedding step itself goes on from here.
void onBrowserRecreated(bool ok) {
    if (!startupDone || windowClosed || !browser) return;
    if (ok)
        showBrowser(*browser);
    else
        updateTitle(false);
}

// Told from inside the runtime's callbacks: the box, a modal loop, waits for
// the program's own dispatching.
void postFailureBox() { PostMessageW(mainWnd, browserFailedMessage, 0, 0); }

// The session ends: the program ends with it, as when the window is closed.
void quitWithSession() {
    if (mainWnd && !windowClosed) SendMessageW(mainWnd, WM_CLOSE, 0, 0);
}

bool embedSteps(const std::string& folder) {
    webHost* host = newWebHost(folder, onWebMessage, onNavigationCompleted, onNavigationStarting, onBrowserRecreated);
    host->onPageKey = onPageKey;
    host->onPageFocusLeaving = onPageFocusLeaving;
    host->focusInPage = focusInPage;
    host->moveFocus = moveFocus;
    host->onFailureBox = postFailureBox;
    host->onQuit = quitWithSession;
    host->onFullScreen = setFullScreen;
    // The first page runs the scripts only if they are in place before it is asked for.
    host->addScript(pageScript);
    // The host hears of everything from now on: the session's end during
    // start-up, the window closing.
    browser = host;
    logEmbedStarting(folder);
    const int64_t start = monotonicNow();
    auto failed = [&] {
        logEmbedFailed(since(start));
        return false;
    };
    if (!host->embed(mainWnd)) return failed();
    logEmbedReady(since(start));
    if (!host->waitForScripts()) return failed();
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
