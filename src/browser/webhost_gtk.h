// The web view host of the Linux program: one WebKitGTK view in a context of
// its own, its data in the program's data folder and its cache in the cache
// folder (or both in memory only), its web process
// sandboxed, certificate errors failing the load. It runs the page script in
// an isolated script world, whose channel to the program no page script can
// reach, and hands the program the same events as the Windows host: page
// messages, top-level navigations starting and completing, windows the page
// asks to open, and renderer failures.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "browser/browser_failure.h"
#include "browser/navigation_decisions.h"
#include "browser/web_message.h"

// The same callbacks as the Windows host's (browser/webhost.h): NUL-terminated
// UTF-16 texts, "" when missing.
using pageMessageCallback = void (*)(const char16_t* message, const char16_t* source);
using loadFinishedCallback = void (*)();
using loadStartingCallback = void (*)(const char16_t* uri, bool userInitiated, bool redirected, navigationKind kind);

struct gtkWebHost {
    WebKitWebView* view = nullptr;
    pageMessageCallback onMessage = nullptr;
    loadFinishedCallback onNavigationCompleted = nullptr;
    loadStartingCallback onNavigationStarting = nullptr;
    rendererFailures pageFailures;
    // Asks the shared decision again while the web process does not answer; 0 when not running.
    guint unresponsiveTimer = 0;
    // The next load was asked for by the program, not by the page.
    bool programLoad = false;
    // The navigations the engine asked about, for any frame, since the last
    // top-level load started (browser/navigation_decisions.h).
    pendingNavigations decisions;
    // A load failed: the engine's error page that follows is part of that
    // failure, as on Windows, and is neither a navigation nor a completion.
    bool errorPageDue = false;
    bool onErrorPage = false;
    // A window the page opened, shown in the page's place (browser/popup_gtk.h).
    WebKitWebView* popup = nullptr;
    std::string popupAddress;  // what the page asked it to load
    bool popupPosted = false;  // a form posted to it
    // The engine was told to open a new window for a posted form.
    bool postToNewWindow = false;
    // The address of the present document, as its load committed or the page
    // last changed it without a load (history.pushState, a fragment).
    std::string documentURI;
    // What the window does with each view of the page area (its full screen),
    // the page's own and each pop-up's; null until followViews.
    void (*followView)(GtkWidget* view) = nullptr;

    void navigate(const std::string& url);
    void reload();
    // The program's own page in place of one whose renderer kept failing.
    void showStoppedPage();
    // The user's steps through the page's history; nothing without one.
    void goBack();
    void goForward();
    // Stops the page's load; false when nothing was loading.
    bool stop();
    bool loading() const;
    double zoom() const;
    void setZoom(double level);
    // The desktop's print dialog for the page, owned by `parent`; a print that
    // fails is logged and said over `parent`.
    void print(GtkWindow* parent);
    // `follow` is called for the page's view now and for each pop-up's as it is made.
    void followViews(void (*follow)(GtkWidget* view));
    // Puts the keyboard focus into the page, on its first element (`first`)
    // or its last, as Tab and Shift+Tab enter it.
    void focusPage(bool first);
    // The bounds of the view inside the main window, or false before it has any.
    bool bounds(GtkWidget* window, int& left, int& top, int& right, int& bottom) const;
};

// Creates the view, the sites' data in `dataFolder` (kept in memory only
// when it is empty) and their cache in `cacheFolder`. `pageScript` runs at the start of every top-level
// document, in the isolated world, after a small adapter that gives it the
// Windows runtime's channel (window.chrome.webview.postMessage).
gtkWebHost* newGtkWebHost(const std::string& dataFolder, const std::string& cacheFolder, const char* pageScript,
                          pageMessageCallback onMessage, loadFinishedCallback onNavigationCompleted,
                          loadStartingCallback onNavigationStarting);

// What every view of the page area gets, the page's own and a pop-up's, by
// this one set-up: the permission questions, the page's new windows (create)
// and the window's following (followView). A pop-up is made with the page's
// settings (browser/popup_gtk).
void setUpPageView(gtkWebHost& host, WebKitWebView* view);

// The engine's version, as "major.minor.micro".
std::string webEngineVersion();
