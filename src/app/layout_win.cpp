// Reading the screen's DPI and moving the controls and the browser into place.
#include "app/app.h"
#include "app/layout.h"
#include "browser/webhost.h"
#include "shell/log.h"

int64_t screenDPI() {
    HDC screen = GetDC(nullptr);
    if (!screen) return 96;
    int value = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return value ? value : 96;
}

static void moveTo(HWND window, const box& b) {
    MoveWindow(window, static_cast<int>(b.x), static_cast<int>(b.y), static_cast<int>(b.width),
               static_cast<int>(b.height), TRUE);
}

// Runs on every WM_SIZE, also those that arrive while the controls are still
// being created (the tab control is created last) or while minimised.
void layout() {
    if (!tabWnd) return;
    RECT client{};
    GetClientRect(mainWnd, &client);
    if (client.right <= 0 || client.bottom <= 0) return;
    controlPlacement p = placeControls(client.right, client.bottom);
    moveTo(labelWnd, p.label);
    moveTo(editWnd, p.edit);
    moveTo(searchBtn, p.button);
    moveTo(tabWnd, p.tabs);
    pageTop = inFullScreen() ? 0 : p.pageTop;  // in full screen the page has the whole window
    clientWidth = client.right;
    clientHeight = client.bottom;
    resizeView();
}

// Whether the window is minimised, as the last WM_SIZE said.
static bool minimised = false;

// A minimised window's page is hidden, so the runtime can stop drawing it and
// slow its timers down, and shown again when the window comes back.
void viewFollowsMinimised(bool nowMinimised) {
    if (nowMinimised == minimised) return;
    minimised = nowMinimised;
    if (browser) browser->setVisible(!minimised);
}

bool viewMinimised() { return minimised; }

// A window too short for any page area leaves the browser where it was; a
// browser being created again gets the page area once it is live.
void resizeView() {
    if (!browser) return;
    if (clientWidth <= 0) return;
    if (pageTop >= clientHeight) return;
    if (!browser->ready()) return;
    const RECT bounds{0, static_cast<LONG>(pageTop), static_cast<LONG>(clientWidth),
                      static_cast<LONG>(clientHeight)};
    Error err = browser->putBounds(bounds);
    if (err) logResizeFailed(err);
}
