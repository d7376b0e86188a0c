// Shared declarations inside the stand-in browser runtime (see standin_exports.cpp
// for what it is and how tests drive it).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "standin_webview2.h"
#include "standin_protocol.h"

// The DLL's own module handle, for its window classes.
extern HINSTANCE standinModule;

// ---- Settings and texts (standin_support.cpp) ----

// An environment variable's value; `present` tells an empty value from a missing one.
std::wstring setting(const wchar_t* name, bool* present = nullptr);
// What QUORVAN_STANDIN_RUNTIME says: S_OK when the runtime is present, else
// the code the loader reports. An unknown value is a fault in the test.
HRESULT runtimeAvailability();
// QUORVAN_STANDIN_VERSION, or the default version when it is not set.
std::wstring runtimeVersion();
// UTF-16 (up to `length` units, or to the NUL) as UTF-8; lone surrogates become U+FFFD.
std::string narrow(const wchar_t* text, size_t length = std::wstring::npos);
// UTF-8 as UTF-16; invalid bytes become U+FFFD.
std::wstring widen(std::string_view text);
// A caller's in-string for the journal: UTF-8 with backslash, CR and LF escaped; "<null>" for null.
std::string journalText(const wchar_t* text);
// Hands `text` out as a CoTaskMemAlloc'd string, the way the runtime returns strings.
HRESULT outString(const std::wstring& text, LPWSTR* out);
std::string hex(uint32_t value);
// The whole file at `path` (a path up to its first NUL); false when it cannot be read.
bool readFile(const std::wstring& path, std::string& out);

// Appends one line to the journal file, if one is configured: one write per line.
void journal(const std::string& line);
// While it lives, the journal's lines are those of web view `view` (numbered
// from 1, the page's own view, whose lines carry no mark): a call of the host
// into that view or its controller, an event raised on it, what the host asks
// of the event's arguments. Lines of every other view begin with "view <n>: ",
// its faults with "fault view <n>: ".
class journalScope {
public:
    explicit journalScope(int view);
    ~journalScope();
    journalScope(const journalScope&) = delete;
    journalScope& operator=(const journalScope&) = delete;

private:
    int previous_;
};

// Held while one of the host's handlers runs (an event's or a completion's).
// A box the host opens meanwhile is a modal loop inside the runtime's
// callback, which the runtime does not support: the journal says so.
struct insideHostHandler {
    insideHostHandler();
    ~insideHostHandler();
    insideHostHandler(const insideHostHandler&) = delete;
    insideHostHandler& operator=(const insideHostHandler&) = delete;
};
bool hostHandlerRunning();

// ---- Deferred work on the calling thread (standin_queue.cpp) ----

// Creates the message-only control window on the calling thread (once).
void ensureControlWindow();
// Runs `work` later, from the thread's message dispatching.
void post(std::function<void()> work);
// Runs `work` after `ms` milliseconds, from a timer dispatched by the thread's message loop.
void after(UINT ms, std::function<void()> work);
// Keeps `work` until a test asks for it (releaseEnvironment), then posts it.
void hold(std::function<void()> work);
bool releaseHeld();
// The page area window: a hidden child of `parent` that shows the current address.
HWND createPageWindow(HWND parent);
void showAddress(HWND page, const std::wstring& address);
// What the page and control windows do with a test's WM_COPYDATA; `page` is
// the page window that got it (null: the control window).
LRESULT runCommand(HWND page, ULONG_PTR command, const void* data, DWORD size);

// ---- The runtime's objects (standin_environment.cpp, standin_view.cpp) ----

// Starts environment creation as the selected mode says; the completion
// arrives later through the thread's messages (or never).
HRESULT startEnvironment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

struct viewObject;
// The page's own web view: that of the controller created while no other was
// open (number 1); null before one exists and after it closed. Views created
// while it is open (pop-ups handed over with put_NewWindow) are numbered from 2.
extern viewObject* currentView;
// A new view in page area `page`, of the environment `environment`.
viewObject* newView(HWND page, const void* environment);
ICoreWebView2* viewInterface(viewObject* view);
int viewNumber(const viewObject* view);
// The open view whose page area is `page`; null when there is none.
viewObject* viewOfPage(HWND page);
// The view's part of runCommand.
LRESULT viewCommand(viewObject* view, ULONG_PTR command, const void* data, DWORD size);
void closeView(viewObject* view);
// Escape in the page area: a full-screen page leaves full screen (the runtime
// does it); false when the page is not in full screen.
bool pageEscapesFullScreen(HWND page);
// Raises GotFocus (true) or LostFocus (false) of the controller of page area
// `page`, journalled as "event GotFocus" / "event LostFocus".
void pageFocusChanged(HWND page, bool got);
// Whether the controller of page area `page` (null: the page's own) is open,
// whose handlers its events go to.
bool controllerOpen(HWND page);
struct handlerList;
enum class keyboardEvent { acceleratorKeyPressed, moveFocusRequested };
// The controller of page area `page` (null: the page's own), its handlers of
// one of the page's keyboard events and its view's number; false when it is not open.
bool keyboardHandlers(HWND page, keyboardEvent which, ICoreWebView2Controller*& sender,
                      const handlerList*& handlers, int& view);
// Hold mode: posts the window's close, then releases the environment's completion.
LRESULT closeThenReleaseCommand(const void* data, DWORD size);
// The references to the view that are not the stand-in's own queued work.
LONG viewReferences(viewObject* view);
// Raises ProcessFailed of `kind` on the view; for a renderer's exit or hang
// the page area shows the error page until Reload.
void viewProcessFailed(viewObject* view, int kind);
// The same event on a view whose browser has exited: its late report.
void viewLateProcessFailed(viewObject* view, int kind);
// The browser process exited: the view fails every call from now on.
void viewExited(viewObject* view);
// A test's processFailure command.
LRESULT processFailureCommand(const void* data, DWORD size);
// A test's unresponsiveRepeatedly and pageAnswers: a page that hangs until it answers.
LRESULT unresponsiveCommand(const void* data, DWORD size);
LRESULT pageAnswersCommand();

// Objects of an exited browser, which the host must release for good: each is
// recorded when its browser exits and forgotten when it goes.
void recordExited(const void* object, const char* name);
// True (and forgotten) when `object` belonged to an exited browser.
bool forgetExited(const void* object);

// ---- What the host must give back (standin_accounting.cpp) ----

// Starts watching the task-memory strings the stand-in hands out (once).
void startAccounting();
// Records a string handed out with CoTaskMemAlloc, which the host must free.
void handedOut(void* memory, const std::wstring& text);
// At process exit: a "fault" line for every string never freed, every handler
// of the host still registered that holds more than the stand-in's reference,
// and every runtime object the host holds more or less than once.
void reportLeftovers();
void checkHandlersAtExit();
void checkReferencesAtExit();
void checkExitedAtExit();
// Watches the creation of the program's main window on the calling thread
// (once): journals its creation style and where its children are when it is
// first visible; with QUORVAN_STANDIN_MAIN_WINDOW=refuse, refuses it instead.
void watchMainWindowBirth();

// ---- The page's keyboard (standin_keys.cpp) ----

// A key message (or the character made from one) arriving at the page area:
// keys with Ctrl or Alt held, and keys that make no character, are offered to
// the host's AcceleratorKeyPressed handlers first; Tab and Shift+Tab move
// through the page's elements (not in chromium mode, where the real page has
// them). True when the message goes no further.
bool pageKeyMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// MoveFocus's part in the page: its first element (next), its last
// (previous), or the one it had (programmatic).
void pageMoveFocus(HWND page, int reason);
// Chromium mode: Tab (next) or Shift+Tab (previous) took the focus out of the
// real page, which raises MoveFocusRequested; the page keeps no focused element.
void pageFocusLeft(int reason);
// A test's pressAcceleratorKey: raises AcceleratorKeyPressed for a key down
// on the controller of page area `page` (null: the page's own).
LRESULT acceleratorCommand(HWND page, const void* data, DWORD size);
// A test's requestMoveFocus: raises MoveFocusRequested with its reason.
LRESULT moveFocusRequestCommand(HWND page, const void* data, DWORD size);

// What the page behind the bridge reports, raised on the view (chromium mode).
HWND viewPage(viewObject* view);
void viewSourceChanged(viewObject* view, const std::wstring& source);
void viewMessageFrom(viewObject* view, const std::wstring& source, const std::wstring& text, bool isString);
// Completes navigation `id` (0: one the page started itself).
void viewNavigationCompleted(viewObject* view, UINT64 id, bool success, int webErrorStatus);
// Raises NavigationStarting for a navigation the page started itself (chromium mode, or a test's command).
void viewNavigationStarting(viewObject* view, const std::wstring& uri, bool userInitiated, bool redirected);
// Raises NewWindowRequested (a page's window in chromium mode, or a test's
// command), journalling the answer with the address; true when the host handled it.
bool viewNewWindowRequested(viewObject* view, const std::wstring& uri);

// ---- Chromium mode (standin_chromium.cpp) ----

bool chromiumMode();
// Connects to the bridge, once; a failure when it cannot be reached.
HRESULT connectBridge();
void bridgeNavigate(UINT64 id, const wchar_t* uri);
void bridgeAddScript(const wchar_t* script);
void bridgePostMessage(const wchar_t* text);
void bridgeBounds(int width, int height);
void bridgeVisible(bool visible);
void bridgeReload(UINT64 id, const std::wstring& uri);
// Crashes the page's renderer; the bridge reports the crash back.
void bridgeCrash();
// The page area's painting and input in chromium mode; false leaves the message to the page window.
bool chromiumPageMessage(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
