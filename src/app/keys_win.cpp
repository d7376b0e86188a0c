// The program's keys in the Win32 window. They reach it from the controls'
// key messages (the edit box's procedure, and controlKeysProc for the button
// and the tab strip) and, while the page has the focus, from the browser's
// accelerator keys. The message loop stays a plain one: no accelerator table,
// no dialog-message processing, which would take Enter and the edit box's
// keys away from their handlers.
#include <windows.h>
#include <commctrl.h>

#include "app/app.h"
#include "app/focus.h"
#include "app/keys.h"
#include "browser/webhost.h"
#include "search/engines.h"

namespace {

bool isDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

keyPress keyPressOf(WPARAM virtualKey, bool repeat) {
    keyPress key;
    key.repeat = repeat;
    if (virtualKey == VK_TAB) key.name = keyName::tab;
    else if (virtualKey == VK_PRIOR) key.name = keyName::pageUp;
    else if (virtualKey == VK_NEXT) key.name = keyName::pageDown;
    else if (virtualKey == VK_F6) key.name = keyName::f6;
    else if (virtualKey >= '0' && virtualKey <= '9') key.name = keyName::digit;
    else if (virtualKey >= 'A' && virtualKey <= 'Z') key.name = keyName::letter;
    if (key.name == keyName::digit || key.name == keyName::letter) key.ch = static_cast<char>(virtualKey);
    key.ctrl = isDown(VK_CONTROL);
    key.shift = isDown(VK_SHIFT);
    key.alt = isDown(VK_MENU);
    return key;
}

// Focus moved by the keyboard shows where it is, as in a dialog.
void showKeyboardCues() { SendMessageW(mainWnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0); }

// The search box takes the focus with its text selected, ready to type over.
void focusSearchBox() {
    SetFocus(editWnd);
    SendMessageW(editWnd, EM_SETSEL, 0, -1);
}

void moveFocus(focusPlace from, bool forward) {
    const focusPlace to = focusAfter(from, forward, browser && browser->ready());
    if (to == focusPlace::edit) focusSearchBox();
    else focusOn(to, forward ? pageEntry::first : pageEntry::last);
    showKeyboardCues();
}

// Whether a key is the program's to take. The runtime has the browser's keys
// of its own (history, reload, zoom, find, print): they stay with the page.
bool takesKey(const keyAction& action) {
    return action.command != keyCommand::none && !isBrowserCommand(action.command);
}

// Carries out one of the program's keys pressed at `from`.
void runAction(const keyAction& action, focusPlace from) {
    switch (action.command) {
    case keyCommand::focusNext:
    case keyCommand::focusPrevious: moveFocus(from, action.command == keyCommand::focusNext); break;
    case keyCommand::focusSearch:
        focusSearchBox();
        showKeyboardCues();
        break;
    case keyCommand::nextEngine:
    case keyCommand::previousEngine:
    case keyCommand::selectEngine: {
        const int index = engineAfterKey(action, currentTab, engineCount);
        if (index == currentTab) break;
        SendMessageW(tabWnd, TCM_SETCURSEL, index, 0);
        selectEngine(index);
        break;
    }
    default: break;
    }
}

// The key's previous state, as the system packs it into a key message's lParam.
bool isRepeat(LPARAM lParam) { return (lParam & 0x40000000) != 0; }

// A key taken on its way down leaves no character behind: TranslateMessage
// has already queued it for the control (a tab, a control character, or a
// system character that would ring the menu bar's bell).
void dropCharacterOf(HWND control) {
    MSG pending;
    PeekMessageW(&pending, control, WM_CHAR, WM_CHAR, PM_REMOVE);
    PeekMessageW(&pending, control, WM_SYSCHAR, WM_SYSCHAR, PM_REMOVE);
}

}  // namespace

bool onControlKey(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return false;
    const focusPlace from = placeOf(control);
    const keyPress key = keyPressOf(wParam, isRepeat(lParam));
    const keyAction action = actionForKey(key, false, engineCount);
    if (!takesKey(action)) return false;
    if (actsOnPress(key, action)) runAction(action, from);
    dropCharacterOf(control);
    return true;
}

// Enter on the focused Search button searches, as a click does.
LRESULT CALLBACK controlKeysProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (onControlKey(hwnd, message, wParam, lParam)) return 0;
    if (hwnd == searchBtn && message == WM_KEYDOWN && wParam == VK_RETURN) {
        if (!isRepeat(lParam)) doSearch();
        return 0;
    }
    if (hwnd == searchBtn && message == WM_CHAR && wParam == '\r') return 0;
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// Runs inside the browser's AcceleratorKeyPressed, while the browser waits for
// the answer: only the decision is made here (the modifiers are read now, as
// they are for this key), and the action runs from the posted message, once
// the browser has its answer.
bool onPageKey(unsigned virtualKey, bool repeat) {
    const keyPress key = keyPressOf(virtualKey, repeat);
    const keyAction action = actionForKey(key, true, engineCount);
    if (!takesKey(action)) return false;
    if (actsOnPress(key, action))
        PostMessageW(mainWnd, pageKeyMessage, static_cast<WPARAM>(action.command), static_cast<LPARAM>(action.engine));
    return true;
}

void onPostedPageKey(WPARAM command, LPARAM engine) {
    runAction(keyAction{static_cast<keyCommand>(command), static_cast<int>(engine)}, focusPlace::page);
}

void onPageFocusLeaving(bool next) { moveFocus(focusPlace::page, next); }
