// The web view host: drives the embedded browser through its COM interfaces.
// One instance, `browser`, is set once embedding has succeeded.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_failure.h"
#include "browser/web_message.h"
#include "shell/error.h"

struct ICoreWebView2Environment;
struct ICoreWebView2Controller;
struct ICoreWebView2;
struct scriptBatch;

// A page's message and the address of the document that sent it, as the
// runtime gave them (NUL-terminated UTF-16, "" when missing).
using webMessageCallback = void (*)(const char16_t* message, const char16_t* source);
using navigationCompletedCallback = void (*)();
// A top-level navigation is starting: its address as the runtime gave it
// (NUL-terminated UTF-16, "" when missing), whether the user or the program
// started it rather than the page on its own, and whether it is a server's
// redirect of a navigation already started, and how it came about where the
// runtime says.
using navigationStartingCallback = void (*)(const char16_t* uri, bool userInitiated, bool redirected,
                                            navigationKind kind);
// The browser has been created again after its process ended (true), or the
// host has given up on it until the program's next request for a page (false).
using recreatedCallback = void (*)(bool ok);
// A key went down while the page had the keyboard focus: its virtual key, and
// whether it is the auto-repeat of a key held down. True when the program took
// it; the page then sees neither it nor its release. Runs while the browser
// waits for the answer, so the program decides here and acts later.
using pageKeyCallback = bool (*)(unsigned virtualKey, bool repeat);
// Tab left the page's last element (`next`), or Shift+Tab its first: the
// program takes the focus on from there.
using pageFocusLeavingCallback = void (*)(bool next);
// The browser's process ended: its windows, the page's too, are gone.
using browserExitedCallback = void (*)();

// Where the focus lands when it is put into the page.
enum class pageEntry { whereItWas = 0, first = 1, last = 2 };

struct webHost {
    std::wstring userDataFolder;
    webMessageCallback onMessage = nullptr;
    navigationCompletedCallback onNavigationCompleted = nullptr;
    navigationStartingCallback onNavigationStarting = nullptr;
    recreatedCallback onRecreated = nullptr;
    pageKeyCallback onPageKey = nullptr;
    pageFocusLeavingCallback onPageFocusLeaving = nullptr;
    browserExitedCallback onBrowserExited = nullptr;

    ICoreWebView2Environment* environment = nullptr;
    ICoreWebView2Controller* controller = nullptr;
    ICoreWebView2* view = nullptr;
    HWND parent = nullptr;  // the window the browser is embedded in
    bool ready = false;     // the controller and its subscriptions are in place
    // The page holds the keyboard focus, as the runtime last said (GotFocus,
    // LostFocus). Its window may live in the runtime's own process, so this is
    // what tells that the focus is in the page.
    bool pageFocused = false;
    // The document scripts are in place too: the program's requests reach the
    // view. Cleared while the browser is dead or being created again.
    bool live = false;
    // A creation step failed while the parent window existed; the browser is
    // gone for good.
    bool failed = false;
    bool recreating = false;  // created again after its process ended, not yet live
    // Given up on after its process ended: too many restarts lately, or
    // attempts that all failed. The program's next request for a page tries
    // once more.
    bool stopped = false;
    browserRestarts restarts;
    bool recreationDue = false;  // its process ended; the re-creation's timer is set
    // The system is ending the session (log-off, shut-down, an update): a
    // browser process that ends now is not started again.
    bool sessionEnding = false;
    std::chrono::steady_clock::time_point recreationStart{};
    // Why start-up was interrupted, when a creation step failed after the
    // parent window was gone; the wait then ends as on the quit message.
    std::string interruption;
    // Every document script, the host's own first, in the order added: each
    // creation of the browser adds them all.
    std::vector<std::wstring> scripts;
    scriptBatch* pendingScripts = nullptr;  // the completions the present creation waits for
    rendererFailures pageFailures;
    // The virtual key whose press the program took, until its release: the
    // page gets no half of a key. Forgotten when the focus moves, since the
    // release then goes elsewhere, and when the page gets a press of that key
    // for itself.
    unsigned takenKey = 0;

    // Creates the environment and the controller on `parent`, dispatching the
    // thread's messages while it waits. False when the loader cannot be
    // reached, creation is refused at once, or a creation step fails while
    // `parent` exists; a quit message during the wait, or a failed step once
    // `parent` is gone, throws embedAborted.
    bool embed(HWND parent);
    // Dispatches the thread's messages until the runtime has confirmed every
    // script added so far, so that the first navigation finds them in place;
    // then the browser is live. False when the browser failed meanwhile;
    // throws embedAborted like embed.
    bool waitForScripts();

    void addScript(const std::string& script);
    void navigate(const std::string& url);
    void setVisible(bool visible);
    // Puts the keyboard focus into the page: back on the element that had it,
    // or on its first or last element, as Tab and Shift+Tab enter it.
    void focusPage(pageEntry entry = pageEntry::whereItWas);
    Error putBounds(const RECT& bounds);
    Error getBounds(RECT& bounds, bool& have);
    void notifyParentWindowPositionChanged();
    // The address of the page the browser shows, "" when it has none (page_address_win).
    std::string pageAddress();
};

// Thrown out of webHost's waits when the thread's quit message arrives.
struct embedAborted {
    std::string message;
};

webHost* newWebHost(const std::string& userDataFolder, webMessageCallback onMessage,
                    navigationCompletedCallback onNavigationCompleted,
                    navigationStartingCallback onNavigationStarting, recreatedCallback onRecreated);
