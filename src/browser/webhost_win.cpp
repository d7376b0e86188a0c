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

// Failed navigations complete too.
void onNavigationCompletedEvent(webHost& host, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
    host.pageFailures.navigationCompleted();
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
    if (!args || !host.onNavigationStarting) return;
    coTaskString uri;
    BOOL userInitiated = TRUE, redirected = FALSE;
    if (FAILED(args->get_Uri(&uri.text))) uri.text = nullptr;
    if (FAILED(args->get_IsUserInitiated(&userInitiated))) userInitiated = TRUE;
    if (FAILED(args->get_IsRedirected(&redirected))) redirected = FALSE;
    const wchar_t* address = uri.text ? uri.text : L"";
    host.onNavigationStarting(reinterpret_cast<const char16_t*>(address), userInitiated != FALSE,
                              redirected != FALSE, navigationKindOf(args));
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
    host.ready = false;
    host.live = false;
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

// The re-created browser is live, or the program gives up on it until its
// next request for a page: the program is told.
void finishRecreation(webHost& host, bool ok) {
    host.recreating = false;
    host.stopped = !ok;
    if (ok) {
        host.live = true;
        host.restarts.succeeded();
        logRecreated(since(host.recreationStart));
    }
    if (host.onRecreated) host.onRecreated(ok);
}

void scheduleRecreation(webHost& host, std::chrono::milliseconds delay);

// An attempt to create the browser again failed: the next one from a new
// environment a little later, or, after the last, giving up.
void recreationAttemptFailed(webHost& host) {
    logRecreationFailed(since(host.recreationStart));
    if (const auto delay = host.restarts.delayAfterFailedAttempt())
        scheduleRecreation(host, *delay);
    else
        finishRecreation(host, false);
}

// A creation step failed. While the parent window exists the browser is gone
// and the program goes on without it. Once the window is gone (closed while
// the browser started, its close dispatched before this completion), the
// failure is only the consequence of that close (typically 0x80070578, an
// invalid window handle): start-up was interrupted, as by the quit message.
// So is E_ABORT, the runtime's answer while the window is being destroyed,
// when IsWindow still says it exists.
void creationFailed(webHost& host, creationStep step, HRESULT hr) {
    const std::string message = creationFailedMessage(step, static_cast<uint32_t>(hr));
    releaseBrowser(host);
    if (!IsWindow(host.parent) || hr == E_ABORT) {
        host.interruption = "browser start-up interrupted: the window was closed (" + message + ")";
        return;
    }
    reportFailure(message);
    if (host.recreating)
        recreationAttemptFailed(host);
    else
        host.failed = true;
}

// Starts the environment's creation; its completion arrives later through the
// thread's messages. False when it was refused at once (reported).
bool startCreation(webHost& host) {
    environmentCompletedHandler* handler = new environmentCompletedHandler(onEnvironmentCompleted, host);
    Error err;
    const HRESULT hr = createEnvironment(host.userDataFolder.c_str(), handler, err);
    handler->Release();
    if (err) {
        reportFailure("Error calling Webview2Loader: " + err.message);
        return false;
    }
    if (FAILED(hr)) {
        reportFailure("Result: " + hexCode(static_cast<uint32_t>(hr)));
        return false;
    }
    return true;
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

// The host whose browser is to be created again; the timer that does it
// carries no context of its own.
webHost* hostToRecreate = nullptr;

// The browser's process ended, so everything it handed out is dead: it is
// given back and the browser created again in the same window, while the
// program goes on. Runs from the thread's message dispatching, apart from the
// event that reported the end, whose sender is released here.
void CALLBACK recreateNow(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    webHost* host = hostToRecreate;
    hostToRecreate = nullptr;
    if (!host) return;
    host->recreationDue = false;
    releaseBrowser(*host);
    // The dead browser is let go, and that is all.
    if (host->sessionEnding || (host->stopped && !host->recreating)) return;
    host->pendingScripts->current = false;
    if (host->pendingScripts->pending == 0) delete host->pendingScripts;
    host->pendingScripts = new scriptBatch{*host};
    if (!host->recreating) {
        host->recreating = true;
        host->recreationStart = std::chrono::steady_clock::now();
    }
    host->restarts.attemptStarting();
    if (!startCreation(*host)) recreationAttemptFailed(*host);
}

// From the ProcessFailed event, a failed attempt or the program's request:
// nothing more reaches the dead browser, and a thread timer (dispatched by any
// message loop, a message box's too) creates it again after `delay`, outside
// the runtime's callbacks.
void scheduleRecreation(webHost& host, std::chrono::milliseconds delay) {
    host.live = false;
    if (host.recreationDue) return;
    host.recreationDue = true;
    hostToRecreate = &host;
    SetTimer(nullptr, 0, static_cast<UINT>(delay.count()), recreateNow);
}

// Only the view that lives now speaks for the browser: a dead one's late
// events are old news.
void onProcessFailed(webHost& host, ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) {
    int kind = 0;
    // Between its process's end and its release the view is dead too.
    if (host.recreationDue) return;
    if (!args || sender != host.view || FAILED(args->get_ProcessFailedKind(&kind))) return;
    if (kind == browserProcessExited && host.onBrowserExited) host.onBrowserExited();
    if (kind == browserProcessExited && host.sessionEnding) {
        logExitAtSessionEnd();
        // Only lets the dead browser go while the session ends.
        scheduleRecreation(host, std::chrono::milliseconds(0));
        return;
    }
    std::optional<std::chrono::milliseconds> delay;
    if (kind == browserProcessExited && !(delay = host.restarts.delayAfterExitAt(monotonicNow()))) {
        // Ended too often lately: let go, and given up on until the program's next request.
        host.stopped = true;
        host.recreating = false;
        scheduleRecreation(host, std::chrono::milliseconds(0));
        if (host.onRecreated) host.onRecreated(false);
        return;
    }
    switch (respondToProcessFailure(kind, monotonicNow(), host.pageFailures)) {
    case failureResponse::recreate: scheduleRecreation(host, *delay); break;
    case failureResponse::reload: host.view->Reload(); break;
    case failureResponse::leaveErrorPage:
    case failureResponse::wait:
    case failureResponse::leavePage:
    case failureResponse::nothing: break;
    }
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
    subscribe<acceleratorKeyHandler>(host, controller, &ICoreWebView2Controller::add_AcceleratorKeyPressed,
                                     onAcceleratorKeyPressed);
    subscribe<moveFocusRequestedHandler>(host, controller, &ICoreWebView2Controller::add_MoveFocusRequested,
                                         onMoveFocusRequested);
    subscribe<focusChangedHandler>(host, controller, &ICoreWebView2Controller::add_GotFocus, onGotFocus);
    subscribe<focusChangedHandler>(host, controller, &ICoreWebView2Controller::add_LostFocus, onLostFocus);
    host.ready = true;
    if (!host.recreating) return;
    // Created again: the same scripts as before; the program takes over once they are in place.
    for (const std::wstring& script : host.scripts) sendScript(host, script);
    if (host.pendingScripts->pending == 0) finishRecreation(host, true);
}

void onScriptAdded(scriptBatch& batch, HRESULT code, LPCWSTR) {
    if (FAILED(code)) logScriptNotAdded(static_cast<uint32_t>(code));
    --batch.pending;
    if (!batch.current) {
        if (batch.pending == 0) delete &batch;
        return;
    }
    webHost& host = batch.host;
    if (batch.pending == 0 && host.recreating && host.ready) finishRecreation(host, true);
}

// Blocks in the thread's message queue, dispatching everything (the window
// keeps working and the runtime's completions arrive this way) until `done`.
// The quit message means the window is gone, and so does a creation step
// that failed after it.
template <class Condition>
void dispatchUntil(const webHost& host, Condition done) {
    MSG m;
    while (!done()) {
        if (!host.interruption.empty()) throw embedAborted{host.interruption};
        const BOOL got = GetMessageW(&m, nullptr, 0, 0);
        if (got == 0) throw embedAborted{"browser start-up interrupted: the window was closed"};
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
    if (!startCreation(*this)) return false;
    dispatchUntil(*this, [this] { return ready || failed; });
    if (failed) return false;
    for (const std::wstring& script : scripts) sendScript(*this, script);
    return true;
}

bool webHost::waitForScripts() {
    dispatchUntil(*this, [this] {
        return failed || live || (!recreating && !recreationDue && pendingScripts->pending == 0);
    });
    if (failed) return false;
    live = true;
    return true;
}

void webHost::addScript(const std::string& script) {
    scripts.push_back(widen(script));
    if (ready) sendScript(*this, scripts.back());
}

// Given up on, the browser is tried once more when the program asks for a page.
void webHost::navigate(const std::string& url) {
    if (!live) {
        if (stopped && !recreating && !recreationDue && !sessionEnding) {
            recreating = true;
            recreationStart = std::chrono::steady_clock::now();
            scheduleRecreation(*this, restarts.delayOnRequest());
        }
        return;
    }
    const std::wstring text = widen(url);
    view->Navigate(text.c_str());
}

void webHost::setVisible(bool visible) {
    if (live) controller->put_IsVisible(visible ? TRUE : FALSE);
}

void webHost::focusPage(pageEntry entry) {
    takenKey = 0;
    if (live) controller->MoveFocus(static_cast<int>(entry));
}

Error webHost::putBounds(const RECT& bounds) {
    if (!live) return Error::of("put_Bounds: the browser is not running");
    const HRESULT hr = controller->put_Bounds(bounds);
    if (FAILED(hr)) return hresultError("put_Bounds", hr);
    return Error::none();
}

Error webHost::getBounds(RECT& bounds, bool& have) {
    have = false;
    if (!live) return Error::of("get_Bounds: the browser is not running");
    const HRESULT hr = controller->get_Bounds(&bounds);
    if (FAILED(hr)) return hresultError("get_Bounds", hr);
    have = true;
    return Error::none();
}

void webHost::notifyParentWindowPositionChanged() {
    if (live) controller->NotifyParentWindowPositionChanged();
}
