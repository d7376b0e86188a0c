// The main window's procedure: a thin switch over the messages it handles,
// one small function each. Everything else goes to DefWindowProcW.
#include <windows.h>
#include <commctrl.h>

#include "app/app.h"
#include "app/focus.h"
#include "app/layout.h"
#include "browser/webhost.h"
#include "search/engines.h"
#include "search/search.h"
#include "shell/log.h"

// The window's own closing starts here (the close box, File > Exit, the
// session's end): a creation of the browser that the runtime aborts from now
// on is the interrupted start-up, not a failure.
static void closeWindow(HWND hwnd) {
    if (browser) browser->windowClosing();
    DestroyWindow(hwnd);
}

static void onDestroy() {
    mainWindowDestroyed();
    if (browser) browser->windowClosing();
    PostQuitMessage(0);
}

// Drop-downs of the page stay put after a window move unless the browser is told.
static void onMove() {
    if (browser && browser->ready()) browser->notifyParentWindowPositionChanged();
}

// Where the focus was when the window was last deactivated or minimised; none before that.
static focusPlace rememberedFocus = focusPlace::none;

static void rememberFocus() {
    rememberedFocus = focusAtDeactivation(placeOf(GetFocus()), browser && browser->pageFocused);
}

static void giveFocusBack() {
    focusOn(focusOnActivation(rememberedFocus, browser && browser->ready()), pageEntry::whereItWas);
}

// Deactivation remembers where the focus is, unless the window is minimised:
// minimising remembered it already, before the page was hidden. Activation
// goes on to the default handling, which gives the focus to this window
// (WM_SETFOCUS), or to nothing while the window is still minimised.
static void onActivate(HWND hwnd, WPARAM state) {
    if (LOWORD(state) == WA_INACTIVE && !IsIconic(hwnd)) rememberFocus();
}

// A minimised window keeps the focus itself; hiding the page moves it here too.
static void onSetFocus(HWND hwnd) {
    if (!editWnd || IsIconic(hwnd)) return;
    giveFocusBack();
}

// The page is hidden while the window is minimised. Minimising an active
// window remembers the focus first, for hiding the page takes it away; coming
// back gives it back unless the activation has already done so.
static void onSize(HWND hwnd, WPARAM kind) {
    if (kind == SIZE_MINIMIZED) {
        if (GetActiveWindow() == hwnd) rememberFocus();
        viewFollowsMinimised(true);
    } else if ((kind == SIZE_RESTORED || kind == SIZE_MAXIMIZED) && viewMinimised()) {
        viewFollowsMinimised(false);
        if (GetActiveWindow() == hwnd && placeOf(GetFocus()) == focusPlace::none) giveFocusBack();
    }
    layout();
}

static void onNotify(const NMHDR* header) {
    if (header->hwndFrom != tabWnd || header->code != static_cast<UINT>(TCN_SELCHANGE)) return;
    int selected = static_cast<int>(static_cast<int32_t>(SendMessageW(tabWnd, TCM_GETCURSEL, 0, 0)));
    if (selected < 0 || selected >= engineCount) return;
    selectEngine(selected);
}

static void onCommand(HWND hwnd, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case idSearch: doSearch(); break;
    case idAbout: showAbout(); break;
    case idExit: closeWindow(hwnd); break;
    case idViewLog: openLogFile(); break;
    default: break;
    }
}

// The start-up watchdog fires once: it warns only while the browser is still
// starting and the window is open.
static void onTimer(HWND hwnd, WPARAM id) {
    if (id != startupTimer) return;
    KillTimer(hwnd, startupTimer);
    if (!startupWatchdogWarns()) return;
    msgBox(appCaption,
           std::string("The browser engine is taking longer than expected to start.\n\n"
                       "Please wait a little longer. If the page area stays blank, install or repair the\n"
                       "Microsoft Edge WebView2 Runtime (") +
               runtimeDownloadHostPath +
               ")\nand start Quorvan again. Help > View log file shows what happened.",
           MB_OK | MB_ICONINFORMATION);
}

// The system asks whether the session may end, and then says whether it
// does: until it is called off, a browser that goes is not started again;
// when it ends (a log-off, a shut-down, an installer's restart manager), the
// program ends.
static LRESULT onQueryEndSession() {
    if (browser) browser->sessionQuery();
    return TRUE;
}

static void onEndSession(HWND hwnd, WPARAM ending) {
    if (browser)
        browser->sessionEnd(ending != FALSE);
    else if (ending)
        closeWindow(hwnd);
}

LRESULT CALLBACK mainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE: closeWindow(hwnd); return 0;
    case WM_DESTROY: onDestroy(); return 0;
    case WM_MOVE: onMove(); return 0;
    case WM_SIZE: onSize(hwnd, wParam); return 0;
    case WM_ACTIVATE: onActivate(hwnd, wParam); return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETFOCUS: onSetFocus(hwnd); return 0;
    case WM_NOTIFY: onNotify(reinterpret_cast<const NMHDR*>(lParam)); return 0;
    case WM_COMMAND: onCommand(hwnd, wParam); return 0;
    case WM_TIMER: onTimer(hwnd, wParam); return 0;
    case pageKeyMessage: onPostedPageKey(wParam, lParam); return 0;
    case browserFailedMessage: showBrowserFailed(); return 0;
    case WM_QUERYENDSESSION: return onQueryEndSession();
    case WM_ENDSESSION: onEndSession(hwnd, wParam); return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}
