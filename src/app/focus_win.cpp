// Reading and moving the keyboard focus among the main window's places.
#include "app/app.h"
#include "app/focus.h"
#include "browser/webhost.h"

// The browser's windows are the only children of ours that are not our controls.
focusPlace placeOf(HWND window) {
    if (!window) return focusPlace::none;
    if (window == editWnd) return focusPlace::edit;
    if (window == searchBtn) return focusPlace::button;
    if (window == tabWnd) return focusPlace::tabs;
    return IsChild(mainWnd, window) ? focusPlace::page : focusPlace::none;
}

// The page without a live browser to take the focus falls back to the edit box.
void focusOn(focusPlace place, pageEntry entry) {
    switch (place) {
    case focusPlace::page:
        if (browser && browser->ready()) {
            browser->focusPage(entry);
            break;
        }
        SetFocus(editWnd);
        break;
    case focusPlace::button: SetFocus(searchBtn); break;
    case focusPlace::tabs: SetFocus(tabWnd); break;
    default: SetFocus(editWnd); break;
    }
}
