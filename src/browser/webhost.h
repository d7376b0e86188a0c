// The web view host: drives the embedded browser through its COM interfaces.
// One instance, `browser`, is set once embedding has succeeded.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "browser/page_area.h"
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
// The browser is live again after its process ended (true): the program
// lays it out and shows the selected tab; or no page is coming (false): the
// loading note goes.
using recreatedCallback = void (*)(bool ok);
// A key went down while the page had the keyboard focus: its virtual key, and
// whether it is the auto-repeat of a key held down. True when the program took
// it; the page then sees neither it nor its release. Runs while the browser
// waits for the answer, so the program decides here and acts later.
using pageKeyCallback = bool (*)(unsigned virtualKey, bool repeat);
// Tab left the page's last element (`next`), or Shift+Tab its first: the
// program takes the focus on from there.
using pageFocusLeavingCallback = void (*)(bool next);
// Whether the keyboard focus is in the page, in the active window: asked
// when the browser's process has ended, its windows with it.
using focusQuery = bool (*)();
// Moves the keyboard focus: into the search box when the page's windows died
// with it, or back into the page once the new browser is live (`toPage`).
using focusMove = void (*)(bool toPage);
using programCallback = void (*)();
// A page's element went into full screen (true) or out of it: the window follows.
using fullScreenCallback = void (*)(bool full);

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
    focusQuery focusInPage = nullptr;
    focusMove moveFocus = nullptr;
    // Posts the box that says the browser could not be started; never shown
    // from inside the runtime's callbacks.
    programCallback onFailureBox = nullptr;
    programCallback onQuit = nullptr;  // the session ends: the program ends
    fullScreenCallback onFullScreen = nullptr;

    // The page area's life: the only record of it (browser/page_area.h).
    pageArea area;

    // The objects of the present browser, null while there is none.
    ICoreWebView2Environment* environment = nullptr;
    ICoreWebView2Controller* controller = nullptr;
    ICoreWebView2* view = nullptr;
    HWND parent = nullptr;  // the window the browser is embedded in
    UINT_PTR timer = 0;     // the one thread timer the model asks for, 0 when not armed
    // The page holds the keyboard focus, as the runtime last said (GotFocus,
    // LostFocus). Its window may live in the runtime's own process, so this is
    // what tells that the focus is in the page.
    bool pageFocused = false;
    // Why start-up was interrupted, when a creation step failed after the
    // parent window was gone: the panic line says it.
    std::string interruption;
    // Every document script, the host's own first, in the order added: each
    // creation of the browser adds them all.
    std::vector<std::wstring> scripts;
    scriptBatch* pendingScripts = nullptr;  // the completions the present creation waits for
    // The virtual key whose press the program took, until its release: the
    // page gets no half of a key. Forgotten when the focus moves, since the
    // release then goes elsewhere, and when the page gets a press of that key
    // for itself.
    unsigned takenKey = 0;

    // The program's requests reach the view.
    bool ready() const { return area.ready(); }

    // Starts the browser's first creation on `parent` and dispatches the
    // thread's messages until the view is there, its scripts sent. False when
    // the loader cannot be reached, creation is refused at once, or a creation
    // step fails while `parent` exists; a quit message during the wait, or the
    // window closed, throws embedAborted.
    bool embed(HWND parent);
    // Dispatches the thread's messages until the runtime has confirmed every
    // script, so that the first navigation finds them in place, and the
    // browser is live; or until there is no browser to wait for (its restarts
    // failed, the session ended). False then; throws embedAborted like embed.
    bool waitForScripts();

    // A document script for every creation of the browser; added before
    // embedding, it goes to the first view with the host's own.
    void addScript(const std::string& script);
    // The program asks for a page: the view goes there, or, after the browser
    // was given up on, it is tried once more and shows the selected tab when live.
    void navigate(const std::string& url);
    // The system asks whether the session may end, then says whether it does.
    void sessionQuery();
    void sessionEnd(bool ending);
    // The main window is being destroyed.
    void windowClosing();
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
