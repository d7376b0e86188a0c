// The program's own keys, the same in every front end: moving the focus
// around the window, switching engines, getting back to the search box from
// anywhere, the page included, handing the page to the desktop's browser,
// and the browser's own keys (history, reload,
// zoom, find, print). The decisions are portable; each front end turns its
// platform's key event into a keyPress and carries out the action. Where the
// embedded browser has the browser's keys of its own (the Windows runtime),
// the front end leaves those commands to the page.
#pragma once

// A key as the decisions need it: the few named keys the program uses, and
// letters and digits by their character, without the layout's shift state.
enum class keyName { other, tab, pageUp, pageDown, f3, f5, f6, escape, left, right, plus, minus, equal, digit, letter };

struct keyPress {
    keyName name = keyName::other;
    char ch = 0;  // 'A'..'Z' for a letter, '0'..'9' for a digit
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    // The system's auto-repeat of a key held down, not a press of its own.
    bool repeat = false;
};

enum class keyCommand {
    none,            // not one of ours: the key stays with the control or the page
    focusNext,       // Tab: the next place in the focus order
    focusPrevious,   // Shift+Tab
    nextEngine,      // Ctrl+Tab, Ctrl+PageDown
    previousEngine,  // Ctrl+Shift+Tab, Ctrl+PageUp
    selectEngine,    // Ctrl+1 .. Ctrl+8 the engine at that place, Ctrl+9 the last
    focusSearch,     // Ctrl+L, Alt+D, Ctrl+E, Ctrl+K, F6: the search box, its text selected
    // The browser's keys:
    goBack,          // Alt+Left
    goForward,       // Alt+Right
    reload,          // F5, Ctrl+F5, Ctrl+R, Ctrl+Shift+R
    stopLoading,     // Escape while the page loads
    zoomIn,          // Ctrl+plus, Ctrl+equal (Ctrl+Shift+equal too, plus on many layouts)
    zoomOut,         // Ctrl+minus
    zoomReset,       // Ctrl+0
    find,            // Ctrl+F: the find bar
    findNext,        // F3
    findPrevious,    // Shift+F3
    print,           // Ctrl+P
    openInBrowser,   // Ctrl+Shift+O: the page in the desktop's browser
};

// The browser's keys, which an embedded browser may handle by itself.
bool isBrowserCommand(keyCommand command);

struct keyAction {
    keyCommand command = keyCommand::none;
    int engine = -1;  // for selectEngine: the engine's index
};

// What a key pressed in the window means. Inside the page (`inPage`) plain Tab
// and Shift+Tab are the page's, which moves among its own elements and hands
// the focus back when it runs out of them. Each key takes exactly its
// modifiers, so the page keeps Ctrl+Shift+L and AltGr (Ctrl+Alt) characters.
// Escape stops a page only while it loads (`loading`); otherwise it stays with
// the control or the page.
keyAction actionForKey(const keyPress& key, bool inPage, int engineCount, bool loading = false);

// Whether a key the program takes (an action other than none) is carried out
// now. A taken key acts once per press: while it is held, its auto-repeats are
// taken as well, so the control or the page sees no half of the key, but do
// nothing again. Otherwise a held Ctrl+Tab would switch engines, each time
// with a navigation, as fast as the keyboard repeats.
bool actsOnPress(const keyPress& key, const keyAction& action);

// The engine a switching action selects, given the selected one; other
// actions leave the selection as it is.
int engineAfterKey(const keyAction& action, int current, int engineCount);

// The page's zoom after a zoom command, from `level` (1 is the page's own
// size): the next of the usual browser steps up or down, within 25 % and
// 500 %, and back to 1 on zoomReset. Other commands leave it as it is.
double zoomAfter(keyCommand command, double level);
