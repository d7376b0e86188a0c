// A page's full screen (a video's, a slide show's), as the browser reports
// it: the menu bar, the search row and the tab strip hide, and the window
// covers the monitor it is on, borderless, its whole rectangle (not the work
// area), the page filling it. Leaving it, by the page's exit or Escape (the
// runtime's own), gives the window back its style, place and size, its rows
// and the focus where it was.
#include "app/app.h"
#include "app/layout.h"

namespace {

// What full screen took away, kept until it gives it back.
struct {
    bool on = false;
    LONG style = 0;
    HMENU menu = nullptr;
    HWND focus = nullptr;
    WINDOWPLACEMENT placement{};
} before;

void showRows(bool show) {
    for (HWND row : {labelWnd, editWnd, searchBtn, tabWnd}) ShowWindow(row, show ? SW_SHOWNA : SW_HIDE);
}

void enter() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    before.placement.length = sizeof before.placement;
    if (!GetMonitorInfoW(MonitorFromWindow(mainWnd, MONITOR_DEFAULTTONEAREST), &monitor) ||
        !GetWindowPlacement(mainWnd, &before.placement))
        return;
    before.on = true;
    before.style = GetWindowLongW(mainWnd, GWL_STYLE);
    before.menu = GetMenu(mainWnd);
    before.focus = GetFocus();
    showRows(false);
    SetMenu(mainWnd, nullptr);
    SetWindowLongW(mainWnd, GWL_STYLE, (before.style & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    const RECT& r = monitor.rcMonitor;
    SetWindowPos(mainWnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
}

// A maximised window is put back at its normal place first and maximised one
// turn later: Wine undoes a maximise made in the same turn as the placement.
void leave() {
    before.on = false;
    SetWindowLongW(mainWnd, GWL_STYLE, before.style & ~WS_MAXIMIZE);
    SetMenu(mainWnd, before.menu);
    const bool maximised = before.placement.showCmd == SW_SHOWMAXIMIZED;
    if (maximised) before.placement.showCmd = SW_SHOWNORMAL;
    SetWindowPlacement(mainWnd, &before.placement);
    SetWindowPos(mainWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    if (maximised) PostMessageW(mainWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    showRows(true);
    if (IsWindow(before.focus)) SetFocus(before.focus);
}

}  // namespace

void setFullScreen(bool full) {
    if (full == before.on || !mainWnd || windowClosed) return;
    full ? enter() : leave();
    layout();
}

bool inFullScreen() { return before.on; }
