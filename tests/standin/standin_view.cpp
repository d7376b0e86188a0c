// The stand-in's web view: navigation, scripts, web messages both ways, and
// the events a test asks it to raise, with their argument objects.
#include <windows.h>

#include <deque>

#include "standin_com.h"

viewObject* currentView = nullptr;

// A JSON string literal of `text`, as get_WebMessageAsJson gives a string message.
static std::wstring jsonString(const std::wstring& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            out += L'\\';
            out += c;
        } else if (c < 0x20) {
            wchar_t escape[8];
            swprintf(escape, 8, L"\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + L"\"";
}

struct webMessageArgs final
    : eventArgs<webMessageArgs, ICoreWebView2WebMessageReceivedEventArgs,
                IID_ICoreWebView2WebMessageReceivedEventArgs> {
    std::wstring source, message;
    bool isString = true;

    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
        journal("get_Source");
        return outString(source, out);
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override {
        journal("get_WebMessageAsJson");
        return outString(isString ? jsonString(message) : message, out);
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
        journal("TryGetWebMessageAsString");
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!isString) return E_INVALIDARG;
        return outString(message, out);
    }
};

struct navigationArgs final
    : eventArgs<navigationArgs, ICoreWebView2NavigationCompletedEventArgs,
                IID_ICoreWebView2NavigationCompletedEventArgs> {
    bool success = true;
    int status = 0;
    UINT64 id = 0;

    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* out) override {
        journal("get_IsSuccess");
        if (!out) return E_POINTER;
        *out = success;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(int* out) override {
        journal("get_WebErrorStatus");
        if (!out) return E_POINTER;
        *out = status;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
        journal("get_NavigationId");
        if (!out) return E_POINTER;
        *out = id;
        return S_OK;
    }
};

struct permissionArgs final
    : eventArgs<permissionArgs, ICoreWebView2PermissionRequestedEventArgs,
                IID_ICoreWebView2PermissionRequestedEventArgs> {
    std::wstring uri;
    int state = permissionStateDefault;

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        journal("get_Uri");
        return outString(uri, out);
    }
    HRESULT STDMETHODCALLTYPE get_PermissionKind(int* out) override {
        return answer("get_PermissionKind", out, 2);  // the camera
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override {
        return answer("get_IsUserInitiated", out, TRUE);
    }
    HRESULT STDMETHODCALLTYPE get_State(int* out) override {
        return answer("get_State", out, state);
    }
    HRESULT STDMETHODCALLTYPE put_State(int value) override {
        journal("put_State " + std::to_string(value));
        if (value < permissionStateDefault || value > permissionStateDeny) return E_INVALIDARG;
        state = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
        if (out) *out = nullptr;
        return unsupported("GetDeferral");
    }
};

// The arguments of a page's attempt to open a new window.
struct newWindowArgs final
    : eventArgs<newWindowArgs, ICoreWebView2NewWindowRequestedEventArgs,
                IID_ICoreWebView2NewWindowRequestedEventArgs> {
    std::wstring uri;
    BOOL handled = FALSE;

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        journal("get_Uri");
        return outString(uri, out);
    }
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override { return unsupported("put_NewWindow"); }
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** out) override {
        return answer("get_NewWindow", out, nullptr);
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        journal("put_Handled " + std::to_string(value ? 1 : 0));
        handled = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override {
        return answer("get_Handled", out, handled);
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override {
        return answer("get_IsUserInitiated", out, TRUE);
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
        if (out) *out = nullptr;
        return unsupported("GetDeferral");
    }
    HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** out) override {
        if (out) *out = nullptr;
        return unsupported("get_WindowFeatures");
    }
};

// The arguments of a top-level navigation about to start. The host reads
// them on every navigation, so the getters are not journalled one by one: the
// event's journal line says what they answer.
// On a runtime set up as an older one (QUORVAN_STANDIN_NAVIGATION_KIND=absent)
// they do not say the navigation's kind: their third version is not there.
struct navigationStartingArgs final
    : eventArgs<navigationStartingArgs, ICoreWebView2NavigationStartingEventArgs3,
                IID_ICoreWebView2NavigationStartingEventArgs> {
    std::wstring uri;
    BOOL userInitiated = TRUE;
    BOOL redirected = FALSE;
    BOOL cancel = FALSE;
    UINT64 id = 0;
    int kind = navigationKindNewDocument;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out && IsEqualIID(iid, IID_ICoreWebView2NavigationStartingEventArgs3) &&
            setting(standin::navigationKindVariable) != standin::navigationKindAbsent) {
            *out = static_cast<ICoreWebView2NavigationStartingEventArgs3*>(this);
            AddRef();
            return S_OK;
        }
        return eventArgs::QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE get_AdditionalAllowedFrameAncestors(LPWSTR* out) override {
        if (out) *out = nullptr;
        return unsupported("get_AdditionalAllowedFrameAncestors");
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalAllowedFrameAncestors(LPCWSTR) override {
        return unsupported("put_AdditionalAllowedFrameAncestors");
    }
    HRESULT STDMETHODCALLTYPE get_NavigationKind(int* out) override {
        if (!out) return E_POINTER;
        *out = kind;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return outString(uri, out); }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override {
        if (!out) return E_POINTER;
        *out = userInitiated;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* out) override {
        if (!out) return E_POINTER;
        *out = redirected;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** out) override {
        if (out) *out = nullptr;
        return unsupported("get_RequestHeaders");
    }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override { return answer("get_Cancel", out, cancel); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
        journal("put_Cancel " + std::to_string(value ? 1 : 0));
        cancel = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
        if (!out) return E_POINTER;
        *out = id;
        return S_OK;
    }
};

// QUORVAN_STANDIN_SCRIPT_DELAY in milliseconds; 0 when unset or not a number.
static UINT scriptDelay() {
    const std::wstring text = setting(standin::scriptDelayVariable);
    UINT ms = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9' || ms > 100000000) return 0;
        ms = ms * 10 + static_cast<UINT>(c - L'0');
    }
    return ms;
}

struct processFailedArgs final
    : eventArgs<processFailedArgs, ICoreWebView2ProcessFailedEventArgs, IID_ICoreWebView2ProcessFailedEventArgs> {
    int kind = 0;

    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* out) override {
        return answer("get_ProcessFailedKind", out, kind);
    }
};

struct viewObject final : comObject<viewObject, ICoreWebView2, IID_ICoreWebView2> {
    HWND page;
    bool closed = false;
    std::wstring source;
    std::deque<UINT64> pending;  // navigations not yet completed, oldest first
    UINT64 lastNavigation = 0;
    LONG queuedCompletions = 0;  // references held by navigation events on their way through the queue
    std::vector<std::pair<std::wstring, std::wstring>> scripts;  // id, script
    unsigned lastScript = 0;
    handlerList navigationStarting, contentLoading, sourceChanged, historyChanged, navigationCompleted,
        frameNavigationStarting, frameNavigationCompleted, scriptDialogOpening, permissionRequested, processFailed,
        webMessageReceived, newWindowRequested, documentTitleChanged, containsFullScreenElementChanged,
        webResourceRequested, windowCloseRequested;

    explicit viewObject(HWND pageWnd) : page(pageWnd) {}
    void lastRelease() {
        if (forgetExited(this)) {
            delete this;
            return;
        }
        journal("fault web view released");
        if (currentView == this) currentView = nullptr;
        delete this;
    }

    HRESULT ifOpen() const { return closed ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : S_OK; }

    // Completes the oldest pending navigation; false when none is pending. A
    // closed view raises nothing.
    bool finishNavigation(bool success) {
        if (closed || pending.empty()) return false;
        UINT64 id = pending.front();
        pending.pop_front();
        completeNavigation(id, success, success ? 0 : standin::failedNavigationStatus);
        return true;
    }

    void completeNavigation(UINT64 id, bool success, int status) {
        auto* args = new navigationArgs;
        args->success = success;
        args->status = status;
        args->id = id;
        journal("event NavigationCompleted id=" + std::to_string(args->id) + " success=" + (success ? "1" : "0"));
        raise<ICoreWebView2NavigationCompletedEventHandler>(navigationCompleted, this, args, "NavigationCompleted");
    }

    // Raises NavigationStarting: for each Navigate (`id` its navigation,
    // user-initiated) and for navigations the page starts itself (id 0).
    void raiseNavigationStarting(const std::wstring& uri, bool userInitiated, bool redirected, UINT64 id,
                                 int kind = navigationKindNewDocument) {
        if (closed) return;
        auto* args = new navigationStartingArgs;
        args->kind = kind;
        args->uri = uri;
        args->userInitiated = userInitiated;
        args->redirected = redirected;
        args->id = id;
        journal("event NavigationStarting user=" + std::to_string(userInitiated ? 1 : 0) +
                " redirected=" + std::to_string(redirected ? 1 : 0) + " " + standin::escapeJournalText(narrow(uri.c_str())));
        raise<ICoreWebView2NavigationStartingEventHandler>(navigationStarting, this, args, "NavigationStarting");
    }

    // From the document shown, unless `from` names another one.
    void deliverMessage(std::wstring message, bool isString, const std::wstring* from = nullptr) {
        auto* args = new webMessageArgs;
        args->source = from ? *from : source;
        args->message = std::move(message);
        args->isString = isString;
        journal("event WebMessageReceived");
        raise<ICoreWebView2WebMessageReceivedEventHandler>(webMessageReceived, this, args, "WebMessageReceived");
    }

    // A page reloading itself: each reload is a navigation of the current
    // address that completes at once.
    void reload(uint32_t times) {
        for (uint32_t i = 0; i < times; ++i) {
            pending.push_back(++lastNavigation);
            finishNavigation(true);
        }
    }

    void raiseProcessFailed(int kind) {
        if (kind == processFailedKindRenderProcessExited || kind == processFailedKindRenderProcessUnresponsive)
            showAddress(page, std::wstring(standin::errorPagePrefix) +
                                  (kind == processFailedKindRenderProcessExited ? L"the page's renderer exited"
                                                                                : L"the page is not responding"));
        auto* args = new processFailedArgs;
        args->kind = kind;
        journal("event ProcessFailed kind=" + std::to_string(kind));
        raise<ICoreWebView2ProcessFailedEventHandler>(processFailed, this, args, "ProcessFailed");
    }

    // A navigation of `uri` begins: it completes through the queue unless
    // navigations are completed on request, or the real page reports it.
    void startNavigation(const std::wstring& uri, bool reload) {
        pending.push_back(++lastNavigation);
        // The runtime raises NavigationStarting after Navigate (or Reload) has
        // returned and before the navigation completes, in every mode.
        AddRef();
        ++queuedCompletions;
        post([this, id = lastNavigation, address = uri, reload] {
            --queuedCompletions;
            raiseNavigationStarting(address, true, false, id, reload ? navigationKindReload : navigationKindNewDocument);
            Release();
        });
        if (chromiumMode()) {
            if (reload)
                bridgeReload(lastNavigation, uri);
            else
                bridgeNavigate(lastNavigation, uri.c_str());
        } else if (setting(standin::navigationVariable) != L"manual") {
            AddRef();
            ++queuedCompletions;
            post([this] {
                --queuedCompletions;
                finishNavigation(true);
                Release();
            });
        }
    }

    void requestPermission(std::wstring uri) {
        auto* args = new permissionArgs;
        args->uri = std::move(uri);
        raise<ICoreWebView2PermissionRequestedEventHandler>(
            permissionRequested, this, args, "PermissionRequested",
            [](const permissionArgs& answered) {
                journal("event PermissionRequested state=" + std::to_string(answered.state));
            });
    }

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
        if (out) *out = nullptr;
        return unsupported("get_Settings");
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
        journal("get_Source");
        return outString(source, out);
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        journal("Navigate " + journalText(uri));
        if (closed) return ifOpen();
        if (!uri || !*uri) return E_INVALIDARG;
        source = uri;
        showAddress(page, source);
        startNavigation(source, false);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return unsupported("NavigateToString"); }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        return addHandler(navigationStarting, "NavigationStarting", handler,
                          &IID_ICoreWebView2NavigationStartingEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
        return removeHandler(navigationStarting, "NavigationStarting", token);
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                 EventRegistrationToken* token) override {
        return addHandler(contentLoading, "ContentLoading", asUnknown(handler), nullptr, token);
    }
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override {
        return removeHandler(contentLoading, "ContentLoading", token);
    }
    HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* handler,
                                                EventRegistrationToken* token) override {
        return addHandler(sourceChanged, "SourceChanged", asUnknown(handler), nullptr, token);
    }
    HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) override {
        return removeHandler(sourceChanged, "SourceChanged", token);
    }
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* handler,
                                                 EventRegistrationToken* token) override {
        return addHandler(historyChanged, "HistoryChanged", asUnknown(handler), nullptr, token);
    }
    HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) override {
        return removeHandler(historyChanged, "HistoryChanged", token);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventRegistrationToken* token) override {
        return addHandler(navigationCompleted, "NavigationCompleted", handler,
                          &IID_ICoreWebView2NavigationCompletedEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override {
        return removeHandler(navigationCompleted, "NavigationCompleted", token);
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                          EventRegistrationToken* token) override {
        return addHandler(frameNavigationStarting, "FrameNavigationStarting", asUnknown(handler), nullptr, token);
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override {
        return removeHandler(frameNavigationStarting, "FrameNavigationStarting", token);
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                           EventRegistrationToken* token) override {
        return addHandler(frameNavigationCompleted, "FrameNavigationCompleted", handler,
                          &IID_ICoreWebView2NavigationCompletedEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) override {
        return removeHandler(frameNavigationCompleted, "FrameNavigationCompleted", token);
    }
    HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* handler,
                                                      EventRegistrationToken* token) override {
        return addHandler(scriptDialogOpening, "ScriptDialogOpening", asUnknown(handler), nullptr, token);
    }
    HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) override {
        return removeHandler(scriptDialogOpening, "ScriptDialogOpening", token);
    }
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                      EventRegistrationToken* token) override {
        return addHandler(permissionRequested, "PermissionRequested", handler,
                          &IID_ICoreWebView2PermissionRequestedEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) override {
        return removeHandler(permissionRequested, "PermissionRequested", token);
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventRegistrationToken* token) override {
        return addHandler(processFailed, "ProcessFailed", handler, &IID_ICoreWebView2ProcessFailedEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override {
        return removeHandler(processFailed, "ProcessFailed", token);
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        journal("AddScriptToExecuteOnDocumentCreated " + journalText(script));
        if (closed) return ifOpen();
        if (!script) return E_INVALIDARG;
        std::wstring id = std::to_wstring(++lastScript);
        const HRESULT result =
            setting(standin::failingScriptVariable) == id ? static_cast<HRESULT>(standin::runtimeFailingCode) : S_OK;
        if (SUCCEEDED(result)) {
            scripts.emplace_back(id, script);
            if (chromiumMode()) bridgeAddScript(script);
        }
        if (handler) {
            checkHandler(handler, IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                         "AddScriptToExecuteOnDocumentCreatedCompleted");
            handler->AddRef();
            auto complete = [handler, id, result] {
                journal("event ScriptCompleted " + narrow(id.c_str()) +
                        (SUCCEEDED(result) ? "" : " " + hex(static_cast<uint32_t>(result))));
                const insideHostHandler inside;
                handler->Invoke(result, SUCCEEDED(result) ? id.c_str() : nullptr);
                handler->Release();
            };
            const UINT delay = scriptDelay();
            if (delay > 0)
                after(delay, complete);
            else
                post(complete);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override {
        journal("RemoveScriptToExecuteOnDocumentCreated " + journalText(id));
        if (!id) return E_INVALIDARG;
        std::erase_if(scripts, [&](const auto& s) { return s.first == id; });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*) override {
        return unsupported("ExecuteScript");
    }
    HRESULT STDMETHODCALLTYPE CapturePreview(int, IStream*, ICoreWebView2CapturePreviewCompletedHandler*) override {
        return unsupported("CapturePreview");
    }
    // The page again, from its address: the error page goes.
    HRESULT STDMETHODCALLTYPE Reload() override {
        journal("Reload");
        if (closed) return ifOpen();
        showAddress(page, source);
        startNavigation(source, true);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        journal("PostWebMessageAsJson " + journalText(json));
        return json ? ifOpen() : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
        journal("PostWebMessageAsString " + journalText(text));
        if (!text) return E_INVALIDARG;
        if (!closed && chromiumMode()) bridgePostMessage(text);
        return ifOpen();
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        return addHandler(webMessageReceived, "WebMessageReceived", handler,
                          &IID_ICoreWebView2WebMessageReceivedEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override {
        return removeHandler(webMessageReceived, "WebMessageReceived", token);
    }
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR,
                                                         ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) override {
        return unsupported("CallDevToolsProtocolMethod");
    }
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* out) override {
        journal("get_BrowserProcessId");
        if (!out) return E_POINTER;
        *out = GetCurrentProcessId();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* out) override { return noHistory("get_CanGoBack", out); }
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* out) override { return noHistory("get_CanGoForward", out); }
    HRESULT noHistory(const char* name, BOOL* out) {
        journal(name);
        if (!out) return E_POINTER;
        *out = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GoBack() override { return unsupported("GoBack"); }
    HRESULT STDMETHODCALLTYPE GoForward() override { return unsupported("GoForward"); }
    HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
        LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver** out) override {
        if (out) *out = nullptr;
        return unsupported("GetDevToolsProtocolEventReceiver");
    }
    HRESULT STDMETHODCALLTYPE Stop() override { return unsupported("Stop"); }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        return addHandler(newWindowRequested, "NewWindowRequested", handler,
                          &IID_ICoreWebView2NewWindowRequestedEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override {
        return removeHandler(newWindowRequested, "NewWindowRequested", token);
    }
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* handler,
                                                       EventRegistrationToken* token) override {
        return addHandler(documentTitleChanged, "DocumentTitleChanged", asUnknown(handler), nullptr, token);
    }
    HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) override {
        return removeHandler(documentTitleChanged, "DocumentTitleChanged", token);
    }
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* out) override {
        journal("get_DocumentTitle");
        return outString(source, out);
    }
    HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override {
        return unsupported("AddHostObjectToScript");
    }
    HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override {
        return unsupported("RemoveHostObjectFromScript");
    }
    HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return unsupported("OpenDevToolsWindow"); }
    HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler, EventRegistrationToken* token) override {
        return addHandler(containsFullScreenElementChanged, "ContainsFullScreenElementChanged", asUnknown(handler),
                          nullptr, token);
    }
    HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) override {
        return removeHandler(containsFullScreenElementChanged, "ContainsFullScreenElementChanged", token);
    }
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* out) override {
        return noHistory("get_ContainsFullScreenElement", out);
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override {
        return addHandler(webResourceRequested, "WebResourceRequested", handler,
                          &IID_ICoreWebView2WebResourceRequestedEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override {
        return removeHandler(webResourceRequested, "WebResourceRequested", token);
    }

    // The interface's later slots, which the program never calls.
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int context) override {
        journal("AddWebResourceRequestedFilter " + journalText(uri) + " " + std::to_string(context));
        return ifOpen();
    }
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri, int context) override {
        journal("RemoveWebResourceRequestedFilter " + journalText(uri) + " " + std::to_string(context));
        return ifOpen();
    }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                                               EventRegistrationToken* token) override {
        return addHandler(windowCloseRequested, "WindowCloseRequested", asUnknown(handler), nullptr, token);
    }
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) override {
        return removeHandler(windowCloseRequested, "WindowCloseRequested", token);
    }
};

viewObject* newView(HWND page) {
    currentView = new viewObject(page);
    return currentView;
}

ICoreWebView2* viewInterface(viewObject* view) {
    return view;
}

LONG viewReferences(viewObject* view) {
    return view->refs - view->queuedCompletions;
}

void viewLateProcessFailed(viewObject* view, int kind) {
    view->AddRef();
    post([view, kind] {
        view->raiseProcessFailed(kind);
        view->Release();
    });
}

void viewProcessFailed(viewObject* view, int kind) {
    if (!view->closed || kind == processFailedKindBrowserProcessExited) view->raiseProcessFailed(kind);
}

void viewExited(viewObject* view) {
    recordExited(view, "web view");
    closeView(view);
}

void closeView(viewObject* view) {
    view->closed = true;
    view->page = nullptr;
    if (currentView == view) currentView = nullptr;
}

HWND viewPage(viewObject* view) {
    return view ? view->page : nullptr;
}

void viewSourceChanged(viewObject* view, const std::wstring& source) {
    view->source = source;
    showAddress(view->page, source);
}

void viewMessageFrom(viewObject* view, const std::wstring& source, const std::wstring& text, bool isString) {
    if (!view->closed) view->deliverMessage(text, isString, &source);
}

void viewNavigationCompleted(viewObject* view, UINT64 id, bool success, int webErrorStatus) {
    if (view->closed) return;
    if (id == 0) {
        id = ++view->lastNavigation;
    } else {
        // Navigations the bridge never reports (replaced before they started) are dropped with it.
        while (!view->pending.empty() && view->pending.front() <= id) view->pending.pop_front();
    }
    view->completeNavigation(id, success, webErrorStatus);
}

void viewNavigationStarting(viewObject* view, const std::wstring& uri, bool userInitiated, bool redirected) {
    view->raiseNavigationStarting(uri, userInitiated, redirected, 0);
}

bool viewNewWindowRequested(viewObject* view, const std::wstring& uri) {
    if (view->closed) return true;
    auto* args = new newWindowArgs;
    args->uri = uri;
    bool handled = false;
    raise<ICoreWebView2NewWindowRequestedEventHandler>(
        view->newWindowRequested, view, args, "NewWindowRequested", [&](const newWindowArgs& answered) {
            handled = answered.handled != FALSE;
            journal("event NewWindowRequested handled=" + std::to_string(handled ? 1 : 0) + " " +
                    standin::escapeJournalText(narrow(uri.c_str())));
        });
    return handled;
}

LRESULT viewCommand(viewObject* view, ULONG_PTR command, const void* data, DWORD size) {
    const char* bytes = static_cast<const char*>(data);
    switch (command) {
        case standin::deliverMessageUtf8:
            view->deliverMessage(widen(std::string_view(bytes, size)), true);
            return standin::commandDone;
        case standin::deliverMessageUtf16:
            view->deliverMessage(std::wstring(reinterpret_cast<const wchar_t*>(bytes), size / sizeof(wchar_t)), true);
            return standin::commandDone;
        case standin::deliverMessageFile: {
            std::string text;
            if (!readFile(std::wstring(reinterpret_cast<const wchar_t*>(bytes), size / sizeof(wchar_t)), text))
                return standin::commandNotApplicable;
            view->deliverMessage(widen(text), true);
            return standin::commandDone;
        }
        case standin::deliverMessageFromSource: {
            const std::string_view payload(bytes, size);
            const size_t nul = payload.find('\0');
            if (nul == std::string_view::npos) return standin::commandNotApplicable;
            const std::wstring from = widen(payload.substr(0, nul));
            view->deliverMessage(widen(payload.substr(nul + 1)), true, &from);
            return standin::commandDone;
        }
        case standin::deliverJsonMessage:
            view->deliverMessage(widen(std::string_view(bytes, size)), false);
            return standin::commandDone;
        case standin::completeNavigation:
        case standin::failNavigation:
            return view->finishNavigation(command == standin::completeNavigation) ? standin::commandDone
                                                                                  : standin::commandNotApplicable;
        case standin::requestPermission:
            view->requestPermission(widen(std::string_view(bytes, size)));
            return standin::commandDone;
        case standin::requestNewWindow:
            viewNewWindowRequested(view, widen(std::string_view(bytes, size)));
            return standin::commandDone;
        case standin::startNavigation: {
            standin::navigationStartRequest request;
            if (size < sizeof request) return standin::commandNotApplicable;
            memcpy(&request, bytes, sizeof request);
            view->raiseNavigationStarting(widen(std::string_view(bytes + sizeof request, size - sizeof request)),
                                  request.userInitiated != 0, request.redirected != 0, 0, request.kind);
            return standin::commandDone;
        }
        case standin::reloadRepeatedly: {
            uint32_t times;
            if (size != sizeof times) return standin::commandNotApplicable;
            memcpy(&times, bytes, sizeof times);
            view->reload(times);
            return standin::commandDone;
        }
    }
    return standin::commandNotApplicable;
}
