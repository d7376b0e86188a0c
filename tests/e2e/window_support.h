// What the tests of the main window share: the program started beside the
// stand-in browser with its start-up over, its four controls, the log lines
// written since a given moment, and the few inputs that every test sends.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"

namespace e2e {

// The main window and its controls, found by their control identifiers.
struct MainWindow {
    HWND main = nullptr;
    HWND label = nullptr;
    HWND edit = nullptr;
    HWND button = nullptr;
    HWND tabs = nullptr;
};

// The stand-in browser in `mode` ("ready", "refuse", ...). Navigations complete
// only when a test asks, so nothing reaches the log behind a test's back.
Launch standInLaunch(const wchar_t* mode = L"ready");

// Starts `app`, waits until its start-up has ended, and finds its controls.
testing::AssertionResult startProgram(App& app, MainWindow& window);

// The log's messages, as they grow: each call of `fresh` gives the messages
// written since the previous call.
class LogTail {
public:
    explicit LogTail(std::wstring path);
    std::vector<std::string> fresh();
    void skip() { fresh(); }

private:
    std::wstring path_;
    size_t seen_ = 0;
};

// The four engines in tab order, as the tab strip and the log name them.
struct EngineAddresses {
    const char* name;
    const char* home;
    const char* searchPrefix;
};
extern const EngineAddresses engineAddresses[4];

// The two lines of an accepted search: the query as the log quotes it, then
// the selected engine with its new address (cut to 150 characters).
std::vector<std::string> searchLines(const std::string& quoted, int tab, const std::string& escaped);
std::string showTabLine(int tab, const std::string& address);

// Wine does not carry WM_NOTIFY between processes, so these send it from a
// thread inside the program, with the header in the program's memory.
// WM_NOTIFY to `target` with the header {from, id, code}; nullopt when not delivered.
std::optional<LRESULT> notifyFromInside(const App& app, HWND target, HWND from, UINT_PTR id, UINT code);
// Selects a tab as a click on it does: TCN_SELCHANGING to the strip's parent,
// TCM_SETCURSEL, then TCN_SELCHANGE; the keyboard focus stays where it is.
bool selectTabFromInside(const App& app, HWND tabs, int index);
// KillTimer(window, timerId) called on the window's own thread inside the
// program: whether a timer was there to kill; nullopt when the call was not made.
std::optional<bool> killTimerFromInside(const App& app, HWND window, UINT_PTR timerId);

bool setText(HWND window, const std::wstring& text);  // WM_SETTEXT, as pasting the whole text would
// Enter as the keyboard delivers it: key down, the carriage-return character, key up.
bool pressEnter(HWND edit);
// Mouse down and up on the middle of a child window, delivered to it.
bool clickMiddle(HWND child);

// The stand-in's page area: a child of the main window once the browser exists.
HWND pageWindow(HWND main);
// Completes the oldest pending navigation, as the browser would when a page has loaded.
bool completeNavigation(HWND main);

}  // namespace e2e
