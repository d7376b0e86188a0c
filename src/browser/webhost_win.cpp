// The web view host: starts the browser runtime in the main window, waits for
// it while the thread's messages keep flowing, and then passes the program's
// requests on to the controller and the view and the page's events back to
// the program. Everything runs on the main thread, in its COM apartment.
#include "browser/webhost.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "browser/browser_failure.h"
#include "browser/com_handler_win.h"
#include "browser/loader.h"
#include "browser/web_message.h"
#include "browser/webview2.h"
#include "shell/clock.h"
#include "shell/log.h"
#include "shell/unicode.h"

// The completions that one creation of the browser waits for before its
// first navigation. A batch outlives a dead browser until its last completion
// has come (the runtime may still deliver them), and only then goes.
struct scriptBatch {
    webHost& host;
    int pending = 0;
    bool current = true;  // belongs to the browser that lives now
};

namespace {

// Gives pages the older window.external.invoke way of messaging the host.
constexpr const char* hostScript = "window.external={invoke:s=>window.chrome.webview.postMessage(s)}";

std::wstring widen(std::string_view utf8) {
    const std::u16string text = utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

// The host's own warnings and fatal messages go to standard error, after the
// local date and time, one write per line so that nothing interleaves.
void writeStderr(const std::string& text) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[32];
    wsprintfA(stamp, "%04u/%02u/%02u %02u:%02u:%02u ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    const std::string line = stamp + text + "\n";
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

Error hresultError(const char* call, HRESULT hr) {
    char text[64];
    wsprintfA(text, "%s returned HRESULT 0x%X", call, static_cast<unsigned>(hr));
    return Error::of(text);
}

// A failure of the host's own goes to standard error and to the log alike.
void reportFailure(const std::string& text) {
    writeStderr(text);
    logf("%s", text);
}

// The browser's callbacks arrive through this thread's message dispatching,
// so the apartment is set up when the program is loaded, before anything else
// runs; start-up's own CoInitializeEx then finds it in place.
struct comApartment {
    comApartment() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(hr)) writeStderr("Warning: CoInitializeEx call failed: E=" + hexCode(static_cast<uint32_t>(hr)));
    }
};
const comApartment apartment;

// Frees a string that the runtime allocated for us.
struct coTaskString {
    LPWSTR text = nullptr;
    coTaskString() = default;
    coTaskString(const coTaskString&) = delete;
    coTaskString& operator=(const coTaskString&) = delete;
    ~coTaskString() { CoTaskMemFree(text); }
};

void onEnvironmentCompleted(webHost& host, HRESULT code, ICoreWebView2Environment* environment);
void onControllerCompleted(webHost& host, HRESULT code, ICoreWebView2Controller* controller);
void onScriptAdded(scriptBatch& batch, HRESULT code, LPCWSTR id);

using environmentCompletedHandler =
    comHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
               IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, webHost, HRESULT,
               ICoreWebView2Environment*>;
using controllerCompletedHandler =
    comHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
               IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, webHost, HRESULT,
               ICoreWebView2Controller*>;
using webMessageHandler =
    comHandler<ICoreWebView2WebMessageReceivedEventHandler, IID_ICoreWebView2WebMessageReceivedEventHandler, webHost,
               ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>;
using permissionHandler =
    comHandler<ICoreWebView2PermissionRequestedEventHandler, IID_ICoreWebView2PermissionRequestedEventHandler,
               webHost, ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs*>;
using webResourceHandler =
    comHandler<ICoreWebView2WebResourceRequestedEventHandler, IID_ICoreWebView2WebResourceRequestedEventHandler,
               webHost, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>;
using navigationCompletedHandler =
    comHandler<ICoreWebView2NavigationCompletedEventHandler, IID_ICoreWebView2NavigationCompletedEventHandler,
               webHost, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>;
using navigationStartingHandler =
    comHandler<ICoreWebView2NavigationStartingEventHandler, IID_ICoreWebView2NavigationStartingEventHandler,
               webHost, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>;
using newWindowHandler =
    comHandler<ICoreWebView2NewWindowRequestedEventHandler, IID_ICoreWebView2NewWindowRequestedEventHandler, webHost,
               ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>;
using focusChangedHandler =
    comHandler<ICoreWebView2FocusChangedEventHandler, IID_ICoreWebView2FocusChangedEventHandler, webHost,
               ICoreWebView2Controller*, IUnknown*>;
using processFailedHandler =
    comHandler<ICoreWebView2ProcessFailedEventHandler, IID_ICoreWebView2ProcessFailedEventHandler, webHost,
               ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using scriptAddedHandler =
    comHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
               IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, scriptBatch, HRESULT, LPCWSTR>;
using moveFocusRequestedHandler =
    comHandler<ICoreWebView2MoveFocusRequestedEventHandler, IID_ICoreWebView2MoveFocusRequestedEventHandler, webHost,
               ICoreWebView2Controller*, ICoreWebView2MoveFocusRequestedEventArgs*>;
using acceleratorKeyHandler =
    comHandler<ICoreWebView2AcceleratorKeyPressedEventHandler, IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
               webHost, ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs*>;
using fullScreenHandler =
    comHandler<ICoreWebView2ContainsFullScreenElementChangedEventHandler,
               IID_ICoreWebView2ContainsFullScreenElementChangedEventHandler, webHost, ICoreWebView2*, IUnknown*>;

// Hands a new handler to one of the runtime's add_X methods. The runtime keeps
// its own reference; ours goes at once. The subscription lasts as long as the
// view, which takes its handlers with it when it goes, so the token is not kept.
template <class Handler, class Source, class Interface>
void subscribe(webHost& host, Source* source,
               HRESULT (STDMETHODCALLTYPE Source::*add)(Interface*, EventRegistrationToken*),
               typename Handler::function fn) {
    Handler* handler = new Handler(fn, host);
    EventRegistrationToken token{};
    (source->*add)(handler, &token);
    handler->Release();
}

// The page's message goes to the program with the address of the document
// that sent it, then back to the page unchanged. Both strings go to the
// program as they came: it reads only as much of them as it needs.
void onWebMessageReceived(webHost& host, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
    coTaskString message, source;
    const HRESULT hr = args ? args->TryGetWebMessageAsString(&message.text) : E_POINTER;
    const wchar_t* text = SUCCEEDED(hr) && message.text ? message.text : L"";
    if (host.onMessage) {
        const HRESULT sourceResult = args ? args->get_Source(&source.text) : E_POINTER;
        const wchar_t* from = SUCCEEDED(sourceResult) && source.text ? source.text : L"";
        host.onMessage(reinterpret_cast<const char16_t*>(text), reinterpret_cast<const char16_t*>(from));
    }
    if (host.view) host.view->PostWebMessageAsString(text);
}

// The user is asked as the browser would ask.
void onPermissionRequested(webHost&, ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
    if (args) args->put_State(permissionStateDefault);
}

// Subscribed so the runtime reports requests, which are all left to go through.
void onWebResourceRequested(webHost&, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*) {}

void apply(webHost& host, const pageActions& actions, const std::wstring* address = nullptr);

// Failed navigations complete too.
void onNavigationCompletedEvent(webHost& host, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
    UINT64 id = 0;
    if (args && SUCCEEDED(args->get_NavigationId(&id))) apply(host, host.area.navigationCompleted(monotonicNow(), id));
    if (host.onNavigationCompleted) host.onNavigationCompleted();
}

// How the navigation came about, where the runtime is new enough to say:
// unknown on older runtimes, and for a kind this program does not know.
navigationKind navigationKindOf(ICoreWebView2NavigationStartingEventArgs* args) {
    ICoreWebView2NavigationStartingEventArgs3* args3 = nullptr;
    if (FAILED(args->QueryInterface(IID_ICoreWebView2NavigationStartingEventArgs3, reinterpret_cast<void**>(&args3))) ||
        !args3)
        return navigationKind::unknown;
    int kind = -1;
    const HRESULT hr = args3->get_NavigationKind(&kind);
    args3->Release();
    if (FAILED(hr)) return navigationKind::unknown;
    switch (kind) {
    case navigationKindReload: return navigationKind::reload;
    case navigationKindBackOrForward: return navigationKind::backOrForward;
    case navigationKindNewDocument: return navigationKind::ordinary;
    default: return navigationKind::unknown;
    }
}

// Read only: the navigation always goes ahead. A value the runtime cannot
// give counts as the user's and as no redirect, so a page's reported address
// is never given up on a guess.
void onNavigationStartingEvent(webHost& host, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
    if (!args) return;
    const navigationKind kind = navigationKindOf(args);
    UINT64 id = 0;
    if (SUCCEEDED(args->get_NavigationId(&id))) apply(host, host.area.navigationStarting(monotonicNow(), id, kind));
    if (!host.onNavigationStarting) return;
    coTaskString uri;
    BOOL userInitiated = TRUE, redirected = FALSE;
    if (FAILED(args->get_Uri(&uri.text))) uri.text = nullptr;
    if (FAILED(args->get_IsUserInitiated(&userInitiated))) userInitiated = TRUE;
    if (FAILED(args->get_IsRedirected(&redirected))) redirected = FALSE;
    const wchar_t* address = uri.text ? uri.text : L"";
    host.onNavigationStarting(reinterpret_cast<const char16_t*>(address), userInitiated != FALSE,
                              redirected != FALSE, kind);
}

// A page's new window stays in the page area: the request is always handled,
// so the runtime never opens a window of its own, and a web page to show is
// shown in this view. Nothing else is: "about:blank" is how scripts open a
// window to write into, and other schemes are not ours to open for a page.
void onNewWindowRequested(webHost& host, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
    if (!args) return;
    coTaskString uri;
    const HRESULT hr = args->get_Uri(&uri.text);
    args->put_Handled(TRUE);
    if (FAILED(hr) || !opensInPageArea(reinterpret_cast<const char16_t*>(uri.text))) return;
    if (host.view) host.view->Navigate(uri.text);
}

// Whether a key event is the auto-repeat of a key held down: the runtime's
// physical key status says, or else the key message's previous-state bit.
bool isRepeat(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    physicalKeyStatus status{};
    if (SUCCEEDED(args->get_PhysicalKeyStatus(&status))) return status.WasKeyDown != FALSE;
    INT lParam = 0;
    return SUCCEEDED(args->get_KeyEventLParam(&lParam)) && (lParam & 0x40000000) != 0;
}

// The program's own keys are taken from the page, press and release; every
// other key stays with the browser, its own shortcuts included. The browser
// waits for the answer, so Handled is given as soon as the program has said
// the key is its own; what the key does runs later, posted by the program.
void onAcceleratorKeyPressed(webHost& host, ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    int kind = 0;
    UINT key = 0;
    if (!args || FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) return;
    const bool down = kind == keyEventKindKeyDown || kind == keyEventKindSystemKeyDown;
    if (!down) {
        if (key != 0 && key == host.takenKey) {
            args->put_Handled(TRUE);
            host.takenKey = 0;
        }
        return;
    }
    if (!host.onPageKey || !host.onPageKey(key, isRepeat(args))) {
        if (key == host.takenKey) host.takenKey = 0;  // pressed anew, and the page's this time
        return;
    }
    args->put_Handled(TRUE);
    host.takenKey = key;
}

// Tab ran out of the page's elements: the focus goes on in the window, not
// round inside the page.
void onMoveFocusRequested(webHost& host, ICoreWebView2Controller*, ICoreWebView2MoveFocusRequestedEventArgs* args) {
    int reason = 0;
    if (!args || !host.onPageFocusLeaving || FAILED(args->get_Reason(&reason))) return;
    if (reason != moveFocusReasonNext && reason != moveFocusReasonPrevious) return;
    args->put_Handled(TRUE);
    host.onPageFocusLeaving(reason == moveFocusReasonNext);
}

// A key taken before the focus moved has its release elsewhere.
void onGotFocus(webHost& host, ICoreWebView2Controller*, IUnknown*) {
    host.pageFocused = true;
    host.takenKey = 0;
}
void onLostFocus(webHost& host, ICoreWebView2Controller*, IUnknown*) {
    host.pageFocused = false;
    host.takenKey = 0;
}

// Gives every runtime object of the browser back, after closing the
// controller, so that the runtime can let a dead browser go.
void releaseBrowser(webHost& host) {
    host.pageFocused = false;
    host.takenKey = 0;
    if (host.controller) host.controller->Close();
    if (host.view) host.view->Release();
    if (host.controller) host.controller->Release();
    if (host.environment) host.environment->Release();
    host.view = nullptr;
    host.controller = nullptr;
    host.environment = nullptr;
}

// A creation step failed. While the parent window exists the attempt failed
// and the model decides what comes next. Once the window is gone (closed
// while the browser started, its close dispatched before this completion),
// the failure is only the consequence of that close (typically 0x80070578,
// an invalid window handle): start-up was interrupted.
void creationFailed(webHost& host, creationStep step, HRESULT hr) {
    const std::string message = creationFailedMessage(step, static_cast<uint32_t>(hr));
    const bool windowGone = !IsWindow(host.parent) || host.area.life() == pageLife::closed;
    if (windowGone)
        host.interruption = "browser start-up interrupted: the window was closed (" + message + ")";
    else
        reportFailure(message);
    apply(host, host.area.creationFailed(monotonicNow(), windowGone));
}

// Starts the environment's creation; its completion arrives later through the
// thread's messages. A refusal at once is reported and is the attempt's failure.
void startCreation(webHost& host) {
    environmentCompletedHandler* handler = new environmentCompletedHandler(onEnvironmentCompleted, host);
    Error err;
    const HRESULT hr = createEnvironment(host.userDataFolder.c_str(), handler, err);
    handler->Release();
    if (!err && SUCCEEDED(hr)) return;
    reportFailure(err ? "Error calling Webview2Loader: " + err.message : "Result: " + hexCode(static_cast<uint32_t>(hr)));
    apply(host, host.area.creationFailed(monotonicNow(), !IsWindow(host.parent)));
}

// Adds one document script, counting its completion in the present batch.
// A script the runtime refuses is logged and left out: the browser is more
// use without it than not at all.
void sendScript(webHost& host, const std::wstring& script) {
    scriptBatch& batch = *host.pendingScripts;
    scriptAddedHandler* handler = new scriptAddedHandler(onScriptAdded, batch);
    const HRESULT hr = host.view->AddScriptToExecuteOnDocumentCreated(script.c_str(), handler);
    handler->Release();
    if (FAILED(hr))
        logScriptNotAdded(static_cast<uint32_t>(hr));
    else
        ++batch.pending;
}

// Every script of the present creation has been sent: once all are
// confirmed, the browser is live (at once when the runtime refused them all).
void scriptsSent(webHost& host) {
    if (host.pendingScripts->pending == 0) apply(host, host.area.scriptsAdded(monotonicNow()));
}

// A creation from a new environment, with a new batch of script completions;
// the old batch, if its completions are still on their way, goes with its last.
void createAgain(webHost& host) {
    host.pendingScripts->current = false;
    if (host.pendingScripts->pending == 0) delete host.pendingScripts;
    host.pendingScripts = new scriptBatch{host};
    startCreation(host);
}

// The host whose model asked for the timer; the timer carries no context of its own.
webHost* timedHost = nullptr;

// The model's timer, dispatched by any message loop (a message box's too),
// outside the runtime's callbacks.
void CALLBACK onTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    webHost* host = timedHost;
    if (!host || host->timer != timer) return;
    host->timer = 0;
    apply(*host, host->area.timerFired(monotonicNow()));
}

void armTimer(webHost& host, std::chrono::milliseconds delay) {
    if (host.timer) KillTimer(nullptr, host.timer);
    timedHost = &host;
    host.timer = SetTimer(nullptr, 0, static_cast<UINT>(delay.count()), onTimer);
}

// Carries out what the model answered, in its order. The view is asked for
// nothing unless the model says it lives.
void apply(webHost& host, const pageActions& a, const std::wstring* address) {
    if (a.release) releaseBrowser(host);
    if (a.leaveFullScreen && host.onFullScreen) host.onFullScreen(false);
    if (a.focusSearchBox && host.moveFocus) host.moveFocus(false);
    if (a.create) createAgain(host);
    // Reload ends a hung renderer itself and starts a new one; the runtime
    // shows its own error page where the program leaves a page that keeps failing.
    if ((a.reload || a.endWebProcess) && host.view) host.view->Reload();
    if (a.show && host.onRecreated) host.onRecreated(true);
    if (a.navigate && address && host.view) host.view->Navigate(address->c_str());
    if (a.focusPage && host.moveFocus) host.moveFocus(true);
    if (a.givenUp && host.onRecreated) host.onRecreated(false);
    if (a.failureBox && host.onFailureBox) host.onFailureBox();
    if (a.timer) armTimer(host, *a.timer);
    if (a.quit && host.onQuit) host.onQuit();
}

// Only the view that lives now speaks for the browser: a dead one's late
// events are old news.
void onProcessFailed(webHost& host, ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
    int kind = 0;
    if (!args || sender != host.view || FAILED(args->get_ProcessFailedKind(&kind))) return;
    const int64_t now = monotonicNow();
    if (kind != browserProcessExited) return apply(host, host.area.processFailed(now, kind));
    const bool focusInPage = host.focusInPage && host.focusInPage();
    apply(host, host.area.browserExited(now, focusInPage));
}

// The page's element entered or left full screen: the model keeps which, and
// the window follows when that changed.
void onFullScreenChanged(webHost& host, ICoreWebView2* sender, IUnknown*) {
    BOOL full = FALSE;
    if (sender != host.view || FAILED(sender->get_ContainsFullScreenElement(&full))) return;
    const bool was = host.area.fullScreen();
    apply(host, host.area.fullScreenChanged(monotonicNow(), full != FALSE));
    if (host.area.fullScreen() != was && host.onFullScreen) host.onFullScreen(host.area.fullScreen());
}

void onEnvironmentCompleted(webHost& host, HRESULT code, ICoreWebView2Environment* environment) {
    if (FAILED(code) || !environment)
        return creationFailed(host, creationStep::environment, FAILED(code) ? code : E_POINTER);
    environment->AddRef();
    host.environment = environment;
    controllerCompletedHandler* handler = new controllerCompletedHandler(onControllerCompleted, host);
    const HRESULT hr = environment->CreateCoreWebView2Controller(host.parent, handler);
    handler->Release();
    if (FAILED(hr)) creationFailed(host, creationStep::controller, hr);
}

void onControllerCompleted(webHost& host, HRESULT code, ICoreWebView2Controller* controller) {
    if (FAILED(code) || !controller)
        return creationFailed(host, creationStep::controller, FAILED(code) ? code : E_POINTER);
    controller->AddRef();
    host.controller = controller;
    ICoreWebView2* view = nullptr;
    const HRESULT hr = controller->get_CoreWebView2(&view);
    if (FAILED(hr) || !view) return creationFailed(host, creationStep::controller, FAILED(hr) ? hr : E_POINTER);
    host.view = view;

    subscribe<webMessageHandler>(host, view, &ICoreWebView2::add_WebMessageReceived, onWebMessageReceived);
    subscribe<permissionHandler>(host, view, &ICoreWebView2::add_PermissionRequested, onPermissionRequested);
    subscribe<webResourceHandler>(host, view, &ICoreWebView2::add_WebResourceRequested, onWebResourceRequested);
    subscribe<navigationCompletedHandler>(host, view, &ICoreWebView2::add_NavigationCompleted,
                                          onNavigationCompletedEvent);
    subscribe<navigationStartingHandler>(host, view, &ICoreWebView2::add_NavigationStarting,
                                         onNavigationStartingEvent);
    subscribe<newWindowHandler>(host, view, &ICoreWebView2::add_NewWindowRequested, onNewWindowRequested);
    subscribe<processFailedHandler>(host, view, &ICoreWebView2::add_ProcessFailed, onProcessFailed);
    subscribe<fullScreenHandler>(host, view, &ICoreWebView2::add_ContainsFullScreenElementChanged,
                                 onFullScreenChanged);
    subscribe<acceleratorKeyHandler>(host, controller, &ICoreWebView2Controller::add_AcceleratorKeyPressed,
                                     onAcceleratorKeyPressed);
    subscribe<moveFocusRequestedHandler>(host, controller, &ICoreWebView2Controller::add_MoveFocusRequested,
                                         onMoveFocusRequested);
    subscribe<focusChangedHandler>(host, controller, &ICoreWebView2Controller::add_GotFocus, onGotFocus);
    subscribe<focusChangedHandler>(host, controller, &ICoreWebView2Controller::add_LostFocus, onLostFocus);
    apply(host, host.area.created(monotonicNow()));
    if (host.area.life() != pageLife::waitingForScripts) return;
    // Every document script, at each creation; the program takes over once
    // they are in place.
    for (const std::wstring& script : host.scripts) sendScript(host, script);
    scriptsSent(host);
}

void onScriptAdded(scriptBatch& batch, HRESULT code, LPCWSTR) {
    if (FAILED(code)) logScriptNotAdded(static_cast<uint32_t>(code));
    --batch.pending;
    if (!batch.current) {
        if (batch.pending == 0) delete &batch;
        return;
    }
    webHost& host = batch.host;
    // Its scripts were all sent before any completion could be dispatched.
    if (batch.pending == 0) apply(host, host.area.scriptsAdded(monotonicNow()));
}

// Blocks in the thread's message queue, dispatching everything (the window
// keeps working and the runtime's completions arrive this way) until `done`.
// Once the window is closing nothing is waited for but the quit message,
// which ends the wait as interrupted, with the reason a completion that came
// meanwhile gave.
template <class Condition>
void dispatchUntil(const webHost& host, Condition done) {
    MSG m;
    for (;;) {
        if (host.area.life() != pageLife::closed && done()) return;
        const BOOL got = GetMessageW(&m, nullptr, 0, 0);
        if (got == 0)
            throw embedAborted{host.interruption.empty() ? "browser start-up interrupted: the window was closed"
                                                         : host.interruption};
        if (got == -1) throw embedAborted{"browser start-up interrupted: the thread's messages could not be read"};
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

}  // namespace

webHost* newWebHost(const std::string& userDataFolder, webMessageCallback onMessage,
                    navigationCompletedCallback onNavigationCompleted,
                    navigationStartingCallback onNavigationStarting, recreatedCallback onRecreated) {
    webHost* host = new webHost;
    host->userDataFolder = widen(userDataFolder);
    host->onMessage = onMessage;
    host->onNavigationCompleted = onNavigationCompleted;
    host->onNavigationStarting = onNavigationStarting;
    host->onRecreated = onRecreated;
    host->scripts.push_back(widen(hostScript));
    host->pendingScripts = new scriptBatch{*host};
    return host;
}

bool webHost::embed(HWND parentWindow) {
    parent = parentWindow;
    startCreation(*this);
    dispatchUntil(*this, [this] { return area.life() != pageLife::starting; });
    return area.hasView();
}

bool webHost::waitForScripts() {
    dispatchUntil(*this, [this] { return area.settled(); });
    return area.ready();
}

void webHost::addScript(const std::string& script) {
    scripts.push_back(widen(script));
    if (area.hasView()) sendScript(*this, scripts.back());
}

void webHost::navigate(const std::string& url) {
    const std::wstring address = widen(url);
    apply(*this, area.pageRequested(monotonicNow()), &address);
}

void webHost::sessionQuery() { apply(*this, area.sessionQuery(monotonicNow())); }

void webHost::sessionEnd(bool ending) { apply(*this, area.sessionEnd(monotonicNow(), ending)); }

void webHost::windowClosing() { apply(*this, area.windowClosing(monotonicNow())); }

void webHost::setVisible(bool visible) {
    if (ready()) controller->put_IsVisible(visible ? TRUE : FALSE);
}

void webHost::focusPage(pageEntry entry) {
    takenKey = 0;
    if (ready()) controller->MoveFocus(static_cast<int>(entry));
}

Error webHost::putBounds(const RECT& bounds) {
    if (!ready()) return Error::of("put_Bounds: the browser is not running");
    const HRESULT hr = controller->put_Bounds(bounds);
    if (FAILED(hr)) return hresultError("put_Bounds", hr);
    return Error::none();
}

Error webHost::getBounds(RECT& bounds, bool& have) {
    have = false;
    if (!ready()) return Error::of("get_Bounds: the browser is not running");
    const HRESULT hr = controller->get_Bounds(&bounds);
    if (FAILED(hr)) return hresultError("get_Bounds", hr);
    have = true;
    return Error::none();
}

void webHost::notifyParentWindowPositionChanged() {
    if (ready()) controller->NotifyParentWindowPositionChanged();
}
