// The program's steps and their log lines, shared by both front ends, so that
// each line is written in one place and reads the same on every platform.
#include "app/program.h"

#include "app/layout.h"
#include "search/engines.h"
#include "search/search.h"

// Most functions here write one fixed line through logf, and a few also return a decision or text
// that the caller acts on. The two flags are the shared state: mainWindowDestroyed sets
// windowClosed, while startupDone is only read here, and together they decide what
// startupWatchdogWarns and navigationCompleted answer. tabToShow takes the selected engine from
// engines and currentTab, and logBrowserBounds reads the layout's current measures.
bool startupDone = false;
bool windowClosed = false;

std::string startingBrowserTitle() { return std::string(baseTitle) + "  -  starting browser..."; }

// One pass, byte by byte, so that doubled marks are settled before single ones: "A&&B_C" gives
// "A&B__C". An '&' at the very end has no partner and becomes '_'.
std::string mnemonicLabel(std::string_view windowsLabel) {
    std::string out;
    for (size_t i = 0; i < windowsLabel.size(); ++i) {
        const char c = windowsLabel[i];
        if (c == '_') {
            out += "__";
        } else if (c != '&') {
            out += c;
        } else if (i + 1 < windowsLabel.size() && windowsLabel[i + 1] == '&') {
            out += '&';
            // Skips the pair's second '&', which would otherwise be read as a mnemonic mark and
            // turn "&&" into "&_".
            ++i;
        } else {
            out += '_';
        }
    }
    return out;
}

void logStarting() { logf("---- Quorvan v3 starting"); }

void logDataFolderUnwritable(std::string_view why) {
    logf("data folder cannot be written (%s): site data in memory only, the log on standard error", why);
}

void logCacheFolderUnwritable(std::string_view why) { logf("cache folder cannot be written (%s)", why); }

void logScreenDpi(int64_t dpi) { logf("screen dpi %d", dpi); }

bool runtimeFound(std::string_view runtime, const std::string& version, const Error& err) {
    logf("%s runtime version %q (err=%v)", runtime, version, err);
    // No error is not enough: an empty version also counts as no runtime.
    return !err && !version.empty();
}

void logMainWindowFailed() { logf("could not create the main window"); }

void logMainWindowShown() { logf("main window shown"); }

void logExit() { logf("exit"); }

void mainWindowDestroyed() {
    windowClosed = true;
    logf("window closed");
}

bool startupWatchdogWarns() {
    if (startupDone || windowClosed) return false;
    logf("startup is taking longer than 45 seconds");
    return true;
}

const std::string& tabToShow() {
    // currentTab must be a valid index into engines.
    const engine& selected = engines[currentTab];
    // The cut to 150 characters is for the log only; the caller gets the whole address.
    logf("show tab %s -> %.150s", selected.name, selected.currentURL);
    return selected.currentURL;
}

void logEmbedStarting(const std::string& folder) { logf("embed: starting browser (data folder %s)", folder); }

void logEmbedReady(std::chrono::nanoseconds took) { logf("embed: browser ready after %v", took); }

void logEmbedFailed(std::chrono::nanoseconds took) { logf("embed: failed after %v", took); }

void logEmbedPanic(std::string_view what) { logf("embed: panic: %v", what); }

void logBrowserBounds(const rect* bounds, const Error& err) {
    // The page area is what lies below pageTop: a clientHeight of 700 with a pageTop of 90 logs a
    // height of 610.
    logf("browser bounds %+v (err=%v); page area top=%d width=%d height=%d", bounds, err, pageTop, clientWidth,
         clientHeight - pageTop);
}

void logResizeFailed(const Error& err) { logf("resize: PutBounds failed: %v", err); }

bool navigationCompleted() {
    logf("navigation completed");
    return startupDone && !windowClosed;
}
