// The search box's procedure: Enter searches once per key press and never
// reaches the edit control; Ctrl+A selects the whole text; the program's own
// keys (keys_win) work here as everywhere.
#include "app/app.h"

static constexpr LPARAM keyWasDown = 0x40000000;

LRESULT CALLBACK editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (onControlKey(hwnd, message, wParam, lParam)) return 0;
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        if (!(lParam & keyWasDown)) doSearch();
        return 0;
    }
    if (message == WM_CHAR && wParam == '\r') return 0;
    if (message == WM_CHAR && wParam == 1) {
        SendMessageW(hwnd, EM_SETSEL, 0, -1);
        return 0;
    }
    return CallWindowProcW(origEditProc, hwnd, message, wParam, lParam);
}
