// Where the keyboard focus goes when the main window is activated again. A
// user who clicked into a form on the page, switched to another program and
// came back types on in the page, not into the search box, where a habitual
// Enter would send what was meant for the page to four search engines. The
// decisions are portable; the window procedure (window_win.cpp) reads the
// focus and moves it.
#pragma once

// The places in the main window that can hold the keyboard focus; `none`
// stands for anything else (the main window itself, or no window of ours).
enum class focusPlace { none, edit, button, tabs, page, find };

// The place to remember when the main window is deactivated: the control that
// holds the focus (`holder`, where the page stands for any window of the
// browser's inside ours), else the page when the browser last said that it has
// the focus (its window may belong to another process, and its LostFocus may
// come after the deactivation), else none.
focusPlace focusAtDeactivation(focusPlace holder, bool pageFocused);

// The place to give the focus to when the main window is activated, given the
// remembered one: the same place, and the edit box when nothing is remembered
// (the first activation) or the page is remembered but there is no browser.
focusPlace focusOnActivation(focusPlace remembered, bool haveBrowser);

// The browser's process ended while the main window is active (`active`),
// its page windows with it: a focus in the page goes to the edit box, so typed
// keys are not lost until the user clicks. By the time the program hears of
// the end the page's window may be gone already, the focus left on nothing or
// fallen back to the edit box as on activation: then the browser's last word
// (`pageFocused`) tells that the page had it. Anything else stays where it is
// (none: nothing to move).
focusPlace focusAfterBrowserExit(focusPlace holder, bool pageFocused, bool active);

// The browser is back after its process ended: the page gets the focus again
// when the exit moved it to the edit box (`movedFromPage`) and it is still
// there; none otherwise (the user has moved it on since).
focusPlace focusAfterRecreation(bool movedFromPage, focusPlace holder);

// The focus order of the window, for Tab (`forward`) and Shift+Tab: the edit
// box, the Search button, the tab strip, the page, the find bar below it while
// it is open (`haveFindBar`), and around again. Without a live browser the
// page and its find bar are left out. From nowhere, Tab starts at the edit box
// and Shift+Tab at the last place.
focusPlace focusAfter(focusPlace from, bool forward, bool haveBrowser, bool haveFindBar = false);
