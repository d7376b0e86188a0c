// The web view host: starts the browser runtime in the main window, waits for
// it while the thread's messages keep flowing, and then passes the program's
// requests on to the controller and the view and the page's events back to
// the program. Everything runs on the main thread, in its COM apartment.
#include "browser/webhost.h"

#include <cstdio>
#include <string>

#include "browser/com_handler_win.h"
#include "browser/loader.h"
#include "browser/web_message.h"
#include "browser/webview2.h"
#include "shell/unicode.h"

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
    std::snprintf(stamp, sizeof stamp, "%04u/%02u/%02u %02u:%02u:%02u ", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    const std::string line = stamp + text + "\n";
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// At least eight lower-case hex digits.
std::string hex8(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hr));
    return text;
}

Error hresultError(const char* call, HRESULT hr) {
    char text[64];
    std::snprintf(text, sizeof text, "%s returned HRESULT 0x%X", call, static_cast<unsigned>(hr));
    return Error::of(text);
}

// A failed completion leaves the program without a way to go on.
[[noreturn]] void exitWith(const char* what, HRESULT hr) {
    writeStderr(what + hex8(hr));
    ExitProcess(1);
}

// The browser's callbacks arrive through this thread's message dispatching,
// so the apartment is set up when the program is loaded, before anything else
// runs; start-up's own CoInitializeEx then finds it in place.
struct comApartment {
    comApartment() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(hr)) writeStderr("Warning: CoInitializeEx call failed: E=" + hex8(hr));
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
using acceleratorKeyHandler =
    comHandler<ICoreWebView2AcceleratorKeyPressedEventHandler, IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
               webHost, ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs*>;

// Hands a new handler to one of the runtime's add_X methods. The runtime keeps
// its own reference; ours goes at once. The subscription lasts as long as the
// process, so the token is not kept.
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
    if (host.onNavigationCompleted) host.onNavigationCompleted();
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
                              redirected != FALSE);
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

// Keys stay with the browser: Handled is left as it is.
void onAcceleratorKeyPressed(webHost&, ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs*) {}

void onGotFocus(webHost& host, ICoreWebView2Controller*, IUnknown*) { host.pageFocused = true; }
void onLostFocus(webHost& host, ICoreWebView2Controller*, IUnknown*) { host.pageFocused = false; }

// A creation step failed. While the parent window exists the runtime is
// broken and the program cannot go on. Once the window is gone (closed while
// the browser started, its close dispatched before this completion), the
// failure is only the consequence of that close (typically 0x80070578, an
// invalid window handle): start-up was interrupted, as by the quit message.
void creationFailed(webHost& host, const char* what, HRESULT hr) {
    if (IsWindow(host.parent)) exitWith(what, hr);
    host.interruption = std::string("browser start-up interrupted: the window was closed (") + what + hex8(hr) + ")";
}

void onEnvironmentCompleted(webHost& host, HRESULT code, ICoreWebView2Environment* environment) {
    if (FAILED(code) || !environment)
        return creationFailed(host, "Creating environment failed with ", FAILED(code) ? code : E_POINTER);
    environment->AddRef();
    host.environment = environment;
    controllerCompletedHandler* handler = new controllerCompletedHandler(onControllerCompleted, host);
    const HRESULT hr = environment->CreateCoreWebView2Controller(host.parent, handler);
    handler->Release();
    if (FAILED(hr)) creationFailed(host, "Creating controller failed with ", hr);
}

void onControllerCompleted(webHost& host, HRESULT code, ICoreWebView2Controller* controller) {
    if (FAILED(code) || !controller)
        return creationFailed(host, "Creating controller failed with ", FAILED(code) ? code : E_POINTER);
    controller->AddRef();
    host.controller = controller;
    ICoreWebView2* view = nullptr;
    const HRESULT hr = controller->get_CoreWebView2(&view);
    if (FAILED(hr) || !view)
        return creationFailed(host, "Creating controller failed with ", FAILED(hr) ? hr : E_POINTER);
    host.view = view;

    subscribe<webMessageHandler>(host, view, &ICoreWebView2::add_WebMessageReceived, onWebMessageReceived);
    subscribe<permissionHandler>(host, view, &ICoreWebView2::add_PermissionRequested, onPermissionRequested);
    subscribe<webResourceHandler>(host, view, &ICoreWebView2::add_WebResourceRequested, onWebResourceRequested);
    subscribe<navigationCompletedHandler>(host, view, &ICoreWebView2::add_NavigationCompleted,
                                          onNavigationCompletedEvent);
    subscribe<navigationStartingHandler>(host, view, &ICoreWebView2::add_NavigationStarting,
                                         onNavigationStartingEvent);
    subscribe<newWindowHandler>(host, view, &ICoreWebView2::add_NewWindowRequested, onNewWindowRequested);
    subscribe<acceleratorKeyHandler>(host, controller, &ICoreWebView2Controller::add_AcceleratorKeyPressed,
                                     onAcceleratorKeyPressed);
    subscribe<focusChangedHandler>(host, controller, &ICoreWebView2Controller::add_GotFocus, onGotFocus);
    subscribe<focusChangedHandler>(host, controller, &ICoreWebView2Controller::add_LostFocus, onLostFocus);
    host.ready = true;
}

// Blocks in the thread's message queue, dispatching everything (the window
// keeps working and the runtime's completions arrive this way) until the
// controller is ready. The quit message means the window is gone, and so
// does a creation step that failed after it.
void waitUntilReady(const webHost& host) {
    MSG m;
    while (!host.ready) {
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
                    navigationStartingCallback onNavigationStarting) {
    webHost* host = new webHost;
    host->userDataFolder = widen(userDataFolder);
    host->onMessage = onMessage;
    host->onNavigationCompleted = onNavigationCompleted;
    host->onNavigationStarting = onNavigationStarting;
    return host;
}

bool webHost::embed(HWND parentWindow) {
    parent = parentWindow;
    environmentCompletedHandler* handler = new environmentCompletedHandler(onEnvironmentCompleted, *this);
    Error err;
    const HRESULT hr = createEnvironment(userDataFolder.c_str(), handler, err);
    handler->Release();
    if (err) {
        writeStderr("Error calling Webview2Loader: " + err.message);
        return false;
    }
    if (FAILED(hr)) {
        writeStderr("Result: " + hex8(hr));
        return false;
    }
    waitUntilReady(*this);
    addScript(hostScript);
    return true;
}

void webHost::addScript(const std::string& script) {
    if (!view) return;
    const std::wstring text = widen(script);
    view->AddScriptToExecuteOnDocumentCreated(text.c_str(), nullptr);
}

void webHost::navigate(const std::string& url) {
    if (!view) return;
    const std::wstring text = widen(url);
    view->Navigate(text.c_str());
}

void webHost::setVisible(bool visible) {
    if (controller) controller->put_IsVisible(visible ? TRUE : FALSE);
}

void webHost::focusPage() {
    if (controller) controller->MoveFocus(moveFocusReasonProgrammatic);
}

Error webHost::putBounds(const RECT& bounds) {
    if (!controller) return Error::of("put_Bounds: the browser has no controller");
    const HRESULT hr = controller->put_Bounds(bounds);
    if (FAILED(hr)) return hresultError("put_Bounds", hr);
    return Error::none();
}

Error webHost::getBounds(RECT& bounds, bool& have) {
    have = false;
    if (!controller) return Error::of("get_Bounds: the browser has no controller");
    const HRESULT hr = controller->get_Bounds(&bounds);
    if (FAILED(hr)) return hresultError("get_Bounds", hr);
    have = true;
    return Error::none();
}

void webHost::notifyParentWindowPositionChanged() {
    if (controller) controller->NotifyParentWindowPositionChanged();
}
