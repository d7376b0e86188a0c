// The web view host: drives the embedded browser through its COM interfaces.
// One instance, `browser`, is set once embedding has succeeded.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "shell/error.h"

struct ICoreWebView2Environment;
struct ICoreWebView2Controller;
struct ICoreWebView2;

// A page's message and the address of the document that sent it, as the
// runtime gave them (NUL-terminated UTF-16, "" when missing).
using webMessageCallback = void (*)(const char16_t* message, const char16_t* source);
using navigationCompletedCallback = void (*)();
// A top-level navigation is starting: its address as the runtime gave it
// (NUL-terminated UTF-16, "" when missing), whether the user or the program
// started it rather than the page on its own, and whether it is a server's
// redirect of a navigation already started.
using navigationStartingCallback = void (*)(const char16_t* uri, bool userInitiated, bool redirected);

struct webHost {
    std::wstring userDataFolder;
    webMessageCallback onMessage = nullptr;
    navigationCompletedCallback onNavigationCompleted = nullptr;
    navigationStartingCallback onNavigationStarting = nullptr;

    ICoreWebView2Environment* environment = nullptr;
    ICoreWebView2Controller* controller = nullptr;
    ICoreWebView2* view = nullptr;
    HWND parent = nullptr;  // the window the browser is embedded in
    bool ready = false;     // the controller and its subscriptions are in place
    // The page holds the keyboard focus, as the runtime last said (GotFocus,
    // LostFocus). Its window may live in the runtime's own process, so this is
    // what tells that the focus is in the page.
    bool pageFocused = false;
    // Why start-up was interrupted, when a creation step failed after the
    // parent window was gone; the wait then ends as on the quit message.
    std::string interruption;

    // Creates the environment and the controller on `parent`, dispatching the
    // thread's messages while it waits. False when the loader cannot be reached
    // or creation is refused at once. A failed creation step ends the process
    // with status 1 while `parent` exists; a quit message during the wait, or a
    // failed step once `parent` is gone, throws embedAborted.
    bool embed(HWND parent);

    void addScript(const std::string& script);
    void navigate(const std::string& url);
    void setVisible(bool visible);
    // Puts the keyboard focus back into the page, on the element that had it.
    void focusPage();
    Error putBounds(const RECT& bounds);
    Error getBounds(RECT& bounds, bool& have);
    void notifyParentWindowPositionChanged();
};

// Thrown out of webHost::embed's wait when the thread's quit message arrives.
struct embedAborted {
    std::string message;
};

webHost* newWebHost(const std::string& userDataFolder, webMessageCallback onMessage,
                    navigationCompletedCallback onNavigationCompleted,
                    navigationStartingCallback onNavigationStarting);

