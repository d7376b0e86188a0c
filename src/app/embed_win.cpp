// Putting the browser into the main window's page area, once, during start-up,
// and taking the loading note out of the title when a navigation completes.
#include <chrono>
#include <exception>

#include "app/app.h"
#include "app/layout.h"
#include "browser/page_script.h"
#include "browser/web_message.h"
#include "browser/webhost.h"
#include "search/search.h"
#include "shell/log.h"

webHost* browser = nullptr;

namespace {

std::chrono::nanoseconds since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
}

// Runs for every completed navigation, failed ones too. Until start-up has
// ended the title is start-up's; after the window is gone there is none.
void onNavigationCompleted() {
    logf("navigation completed");
    if (startupDone && !windowClosed) updateTitle(false);
}

bool embedSteps(const std::string& folder) {
    webHost* host = newWebHost(folder, onWebMessage, onNavigationCompleted, onNavigationStarting);
    logf("embed: starting browser (data folder %s)", folder);
    const auto start = std::chrono::steady_clock::now();
    if (!host->embed(mainWnd)) {
        logf("embed: failed after %v", since(start));
        return false;
    }
    logf("embed: browser ready after %v", since(start));
    host->addScript(pageScript);
    browser = host;
    resizeView();
    host->setVisible(!viewMinimised());
    RECT bounds{};
    bool haveBounds = false;
    const Error err = host->getBounds(bounds, haveBounds);
    const rect logged{bounds.left, bounds.top, bounds.right, bounds.bottom};
    const rect* shown = haveBounds ? &logged : nullptr;
    logf("browser bounds %+v (err=%v); page area top=%d width=%d height=%d", shown, err, pageTop, clientWidth,
         clientHeight - pageTop);
    showTab();
    return true;
}

}  // namespace

bool embedBrowser(const std::string& folder) {
    try {
        return embedSteps(folder);
    } catch (const embedAborted& e) {
        logf("embed: panic: %v", e.message);
    } catch (const std::exception& e) {
        logf("embed: panic: %v", e.what());
    }
    return false;
}
