// Reading the screen's DPI and moving the controls and the browser into place.
#include "browser/webhost.h"
#include "shell/app.h"
#include "shell/layout.h"
#include "shell/log.h"
#include "shell/records_win.h"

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
    rect client{};
    GetClientRect(mainWnd, asRECT(&client));
    if (client.Right <= 0 || client.Bottom <= 0) return;
    controlPlacement p = placeControls(client.Right, client.Bottom);
    moveTo(labelWnd, p.label);
    moveTo(editWnd, p.edit);
    moveTo(searchBtn, p.button);
    moveTo(tabWnd, p.tabs);
    pageTop = p.pageTop;
    clientWidth = client.Right;
    clientHeight = client.Bottom;
    resizeView();
}

// A window too short for any page area leaves the browser where it was.
void resizeView() {
    if (!browser) return;
    if (clientWidth <= 0) return;
    if (pageTop >= clientHeight) return;
    if (!browser->controller) return;
    rect bounds{0, static_cast<int32_t>(pageTop), static_cast<int32_t>(clientWidth),
                static_cast<int32_t>(clientHeight)};
    Error err = browser->putBounds(bounds);
    if (err) logf("resize: PutBounds failed: %v", err);
}
