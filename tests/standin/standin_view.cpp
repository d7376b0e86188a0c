// The stand-in's web view: navigation, scripts, web messages both ways, and
// the events a test asks it to raise, with their argument objects.
#include <windows.h>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "standin_com.h"

// Plays the browser's web view for the host: COM calls change a viewObject's address, scripts and
// pending navigations, and events go back to the registered handlers with a fresh argument object.
// Navigate and Reload return first and report through the queue, while test commands come in at
// viewCommand and raise their events before they reply. liveViews finds a view by its window or
// interface; currentView is the page's own view, which the control window's commands act on. A
// request for a new window is shared by its arguments and deferrals until answerIfDue settles it.
// closeView ends a view's activity, but the object lives until its last reference goes.
viewObject* currentView = nullptr;

// A JSON string literal of `text`, as get_WebMessageAsJson gives a string message.
static std::wstring jsonString(const std::wstring& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            out += L'\\';
            out += c;
        } else if (c < 0x20) {
            // Six characters and the NUL fit in these 8.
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
    // For a string message, message holds the plain text; otherwise it holds the JSON as the page
    // sent it, and isString is false.
    std::wstring source, message;
    bool isString = true;

    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
        journal("get_Source");
        return outString(source, out);
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override {
        journal("get_WebMessageAsJson");
        // The text a"b is answered as "a\"b" with its quotes, while a JSON message such as {"n":1}
        // goes out untouched, since it is JSON already.
        return outString(isString ? jsonString(message) : message, out);
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
        journal("TryGetWebMessageAsString");
        if (!out) return E_POINTER;
        *out = nullptr;
        // The out pointer is null by now, so a host that frees it after the failure frees nothing.
        // A host tells JSON messages from strings by this error.
        if (!isString) return E_INVALIDARG;
        return outString(message, out);
    }
};

struct navigationArgs final
    : eventArgs<navigationArgs, ICoreWebView2NavigationCompletedEventArgs,
                IID_ICoreWebView2NavigationCompletedEventArgs> {
    bool success = true;
    int status = 0;
    // Same number as in the NavigationStarting of a navigation begun by Navigate or Reload, so a
    // host can pair the two events.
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
    // Stays at the default unless a handler calls put_State; requestPermission journals what it
    // holds once the handlers have returned.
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
        // A value outside default to deny is refused and the earlier state stays.
        if (value < permissionStateDefault || value > permissionStateDeny) return E_INVALIDARG;
        state = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
        if (out) *out = nullptr;
        // There is no deferral for permissions here: a handler has to decide before it returns.
        return unsupported("GetDeferral");
    }
};

// What a page asked for when it opened a window (window.open's features).
struct windowFeaturesObject final
    : comObject<windowFeaturesObject, ICoreWebView2WindowFeatures, IID_ICoreWebView2WindowFeatures> {
    // A copy, so the features stay readable after the request they came from has gone.
    standin::windowRequest request{};

    explicit windowFeaturesObject(const standin::windowRequest& asked) : request(asked) {}
    void lastRelease() { delete this; }

    static HRESULT give(BOOL* out, bool value) {
        if (!out) return E_POINTER;
        *out = value ? TRUE : FALSE;
        return S_OK;
    }
    // A place or a size the page did not give reads as 0.
    static HRESULT give(UINT32* out, bool given, uint32_t value) {
        if (!out) return E_POINTER;
        *out = given ? value : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HasPosition(BOOL* out) override { return give(out, request.hasPosition != 0); }
    HRESULT STDMETHODCALLTYPE get_HasSize(BOOL* out) override { return give(out, request.hasSize != 0); }
    // The flag decides, not the number: with hasPosition 0 a payload's left of 40 still reads as
    // 0.
    HRESULT STDMETHODCALLTYPE get_Left(UINT32* out) override { return give(out, request.hasPosition, request.left); }
    HRESULT STDMETHODCALLTYPE get_Top(UINT32* out) override { return give(out, request.hasPosition, request.top); }
    HRESULT STDMETHODCALLTYPE get_Height(UINT32* out) override { return give(out, request.hasSize, request.height); }
    HRESULT STDMETHODCALLTYPE get_Width(UINT32* out) override { return give(out, request.hasSize, request.width); }
    // A pop-up with features asks for no bars; a window opened without any shows them all.
    HRESULT STDMETHODCALLTYPE get_ShouldDisplayMenuBar(BOOL* out) override { return give(out, !request.hasSize); }
    // The size alone stands for "with features": a request that gives just a position still shows
    // the bars.
    HRESULT STDMETHODCALLTYPE get_ShouldDisplayStatus(BOOL* out) override { return give(out, !request.hasSize); }
    HRESULT STDMETHODCALLTYPE get_ShouldDisplayToolbar(BOOL* out) override { return give(out, !request.hasSize); }
    HRESULT STDMETHODCALLTYPE get_ShouldDisplayScrollBars(BOOL* out) override { return give(out, true); }
};

// A page's request for a new window, from its event until it is answered:
// when the handlers have returned and every deferral taken is complete.
struct newWindowRequest {
    viewObject* opener = nullptr;  // held until the answer
    // Kept apart from the opener, because put_NewWindow and Complete may journal after the answer
    // has released that view.
    int openerNumber = 1;
    std::wstring uri, name;
    standin::windowRequest features{};
    BOOL handled = FALSE;
    viewObject* newWindow = nullptr;  // held from put_NewWindow until the answer
    int deferrals = 0;                 // taken and not yet complete
    // A deferral taken and completed inside a handler brings the count back to 0 while further
    // handlers may still have to run; this flag holds the answer back until they have returned.
    bool raised = false;               // the handlers have returned
    bool answered = false;
};
static void answerIfDue(const std::shared_ptr<newWindowRequest>& request);

// The runtime waits for the host until Complete; each deferral is completed once.
struct deferralObject final : comObject<deferralObject, ICoreWebView2Deferral, IID_ICoreWebView2Deferral> {
    // Shared, because the deferral can outlive both the event and its arguments.
    std::shared_ptr<newWindowRequest> request;
    bool completed = false;

    explicit deferralObject(std::shared_ptr<newWindowRequest> of) : request(std::move(of)) {}
    void lastRelease() {
        // The count still includes this deferral, so the request stays unanswered; the fault line
        // tells the test why its window does not load.
        if (!completed) {
            const journalScope scope(request->openerNumber);
            journal("fault deferral released without Complete");
        }
        delete this;
    }
    HRESULT STDMETHODCALLTYPE Complete() override {
        // The host may call this long after the event, when no scope of the opener is in force any
        // more.
        const journalScope scope(request->openerNumber);
        journal("Complete");
        // Refused before the count is touched; otherwise a second Complete would use up another
        // deferral's place and answer the request too early.
        if (completed) {
            journal("fault deferral completed twice");
            return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        }
        completed = true;
        // Lowered first, because answerIfDue does nothing while the count is above 0.
        --request->deferrals;
        answerIfDue(request);
        return S_OK;
    }
};

// The arguments of a page's attempt to open a new window (with the window's
// name: the second version of the interface).
struct newWindowArgs final
    : eventArgs<newWindowArgs, ICoreWebView2NewWindowRequestedEventArgs2, IID_ICoreWebView2NewWindowRequestedEventArgs> {
    std::shared_ptr<newWindowRequest> request;

    explicit newWindowArgs(std::shared_ptr<newWindowRequest> of) : request(std::move(of)) {}
    // Under a deferral the host answers later, through these same arguments.
    bool mayBeKept() const { return request->deferrals > 0; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // The second version has an id of its own and is answered here; other ids are left to the
        // base, which was given the first version's id.
        if (out && IsEqualIID(iid, IID_ICoreWebView2NewWindowRequestedEventArgs2)) {
            *out = static_cast<ICoreWebView2NewWindowRequestedEventArgs2*>(this);
            AddRef();
            return S_OK;
        }
        return eventArgs::QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
        journal("get_Uri");
        return outString(request->uri, out);
    }
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* view) override;
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** out) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        journal("put_Handled " + std::to_string(value ? 1 : 0));
        request->handled = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override {
        return answer("get_Handled", out, request->handled);
    }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override {
        return answer("get_IsUserInitiated", out, request->features.userInitiated ? TRUE : FALSE);
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
        journal("GetDeferral");
        if (!out) return E_POINTER;
        *out = nullptr;
        // After the answer there is nothing left to postpone, so no deferral is given out.
        if (request->answered) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        ++request->deferrals;
        *out = new deferralObject(request);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** out) override {
        journal("get_WindowFeatures");
        if (!out) return E_POINTER;
        *out = new windowFeaturesObject(request->features);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* out) override {
        journal("get_Name");
        return outString(request->name, out);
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
    // Stays 0 for a navigation the page starts itself; navigations that the view numbers start at
    // 1.
    UINT64 id = 0;
    int kind = navigationKindNewDocument;

    // With the setting absent, a query for the third version falls through to the base like other
    // ids, and the host has to manage without the navigation's kind. The setting is looked up at
    // each such query.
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
        // The out pointer is cleared although the call fails, so the host is not left with an
        // uninitialized interface pointer.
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
        // Tested before the multiplication, so ms is at most 100000000 there and the result at
        // most 1000000009, which fits a UINT. "250" goes 2, 25, 250; "2s" and "-5" give 0.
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

struct viewObject final : comObject<viewObject, ICoreWebView2, IID_ICoreWebView2>, journalsAsView {
    HWND page;
    // Used for comparison alone: put_NewWindow accepts a view of the same environment as the
    // opener's.
    const void* environment;
    // Set by closeView and not cleared again. From then on the view raises no navigation or
    // full-screen event, and Navigate and Reload fail.
    bool closed = false;
    bool navigated = false;    // it has loaded something: it can no longer be a page's new window
    bool fullScreen = false;   // an element of its page is in full screen
    // Because it is not held, closeView clears it in the live views that point to the view being
    // closed.
    viewObject* opener = nullptr;  // the view whose page opened it through put_NewWindow (not held)
    // The address last navigated to. It is also the source of the page's messages, the document
    // title and what Reload loads; an error page changes the window's text but not this.
    std::wstring source;
    std::deque<UINT64> pending;  // navigations not yet completed, oldest first
    // Raised before use, so the first navigation is 1 and 0 stays free to mark those the page
    // starts itself.
    UINT64 lastNavigation = 0;
    // Counted so that viewReferences can leave them out and report the references others hold.
    LONG queuedCompletions = 0;  // references held by navigation events on their way through the queue
    std::vector<std::pair<std::wstring, std::wstring>> scripts;  // id, script
    // Raised for a failing script as well, so if script "1" fails the next one is still "2".
    unsigned lastScript = 0;
    handlerList navigationStarting, contentLoading, sourceChanged, historyChanged, navigationCompleted,
        frameNavigationStarting, frameNavigationCompleted, scriptDialogOpening, permissionRequested, processFailed,
        webMessageReceived, newWindowRequested, documentTitleChanged, containsFullScreenElementChanged,
        webResourceRequested, windowCloseRequested;

    viewObject(HWND pageWnd, const void* env);
    ~viewObject();
    // The view of a closed controller (a pop-up the host closed) is the host's to let go.
    void lastRelease() {
        // A view that has exited or was closed may go without a word. Losing the last reference to
        // an open view is journalled as a fault, and currentView is cleared so that later commands
        // do not reach a deleted object.
        if (forgetExited(this) || closed) {
            delete this;
            return;
        }
        journal("fault web view released");
        if (currentView == this) currentView = nullptr;
        delete this;
    }
    // Only the page's own view is a page of the bridge's browser.
    bool bridged() const { return chromiumMode() && number == 1; }

    // The page's element enters or leaves full screen; the runtime says so
    // whenever that changes, and answers get_ContainsFullScreenElement.
    void setFullScreen(bool on) {
        // A repeated request changes nothing and raises nothing, so the host sees an event per
        // change and not per call.
        if (closed || fullScreen == on) return;
        const journalScope scope(number);
        // Set before the handlers run, because a handler learns the new state by calling
        // get_ContainsFullScreenElement; the event carries no arguments.
        fullScreen = on;
        ::journal(std::string("event ContainsFullScreenElementChanged ") + (on ? "1" : "0"));
        for (IUnknown* handler : handlersToCall(containsFullScreenElementChanged)) {
            {
                // Lives just for the Invoke, so hostHandlerRunning is true during the callback and
                // the Release below falls outside it.
                const insideHostHandler inside;
                static_cast<ICoreWebView2ContainsFullScreenElementChangedEventHandler*>(handler)->Invoke(this, nullptr);
            }
            handler->Release();
        }
    }
    // A new document has no full-screen element: leaving it is reported from
    // the queue, as every event is, never inside the host's call.
    void leaveFullScreenLater() {
        if (!fullScreen) return;
        // Keeps the view alive until the queued work has run, even if the host drops its own
        // reference first.
        AddRef();
        ++queuedCompletions;
        post([this] {
            --queuedCompletions;
            setFullScreen(false);
            Release();
        });
    }

    // The page's window.close(): only a window a script opened may close.
    bool requestClose() {
        // A view has an opener once it was handed over with put_NewWindow and has begun to load,
        // and loses it when the opener closes; after that window.close() is ignored.
        if (closed || !opener) return false;
        const journalScope scope(number);
        ::journal("event WindowCloseRequested");
        for (IUnknown* handler : handlersToCall(windowCloseRequested)) {
            {
                const insideHostHandler inside;
                static_cast<ICoreWebView2WindowCloseRequestedEventHandler*>(handler)->Invoke(this, nullptr);
            }
            handler->Release();
        }
        return true;
    }

    // Handed over as a page's new window: the runtime loads the page's request
    // in it itself, with its form body when a form was posted.
    void loadOpenedWindow(viewObject* by, const std::wstring& uri, bool posted) {
        opener = by;
        // Marks the view as used, so put_NewWindow refuses it for a second request.
        navigated = true;
        source = uri;
        journal("event new window of view " + std::to_string(by->number) + " loads " +
                standin::escapeJournalText(narrow(uri.c_str())) + (posted ? " with the form's body" : ""));
        // The note about the form goes to the window's text alone; source keeps the plain address,
        // which Reload and the page's messages use.
        showAddress(page, posted ? uri + L" (form posted)" : uri);
        startNavigation(uri, false);
    }

    HRESULT ifOpen() const { return closed ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : S_OK; }

    // Completes the oldest pending navigation; false when none is pending. A
    // closed view raises nothing.
    bool finishNavigation(bool success) {
        if (closed || pending.empty()) return false;
        UINT64 id = pending.front();
        // Taken off before the event is raised, because a handler may navigate again and add to
        // the queue. With 3 and 4 pending, this completes 3 and leaves 4.
        pending.pop_front();
        completeNavigation(id, success, success ? 0 : standin::failedNavigationStatus);
        return true;
    }

    // Leaves pending alone: finishNavigation and viewNavigationCompleted have taken the id off
    // before they call this.
    void completeNavigation(UINT64 id, bool success, int status) {
        const journalScope scope(number);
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
        // The call often comes from the queue, and the host may have closed the view since it was
        // posted.
        if (closed) return;
        const journalScope scope(number);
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
        const journalScope scope(number);
        auto* args = new webMessageArgs;
        // A copy, so the arguments keep the sender's address even if a handler navigates the view
        // elsewhere.
        args->source = from ? *from : source;
        args->message = std::move(message);
        args->isString = isString;
        journal("event WebMessageReceived");
        raise<ICoreWebView2WebMessageReceivedEventHandler>(webMessageReceived, this, args, "WebMessageReceived");
    }

    // A page reloading itself: each reload is a navigation of the current
    // address that completes at once.
    void reload(uint32_t times) {
        // The navigations complete inside this call, without the queue and without a
        // NavigationStarting. With none pending and 4 as the last id, three reloads report 5, 6
        // and 7 in turn. If a handler closes the view, the remaining rounds raise nothing.
        for (uint32_t i = 0; i < times; ++i) {
            pending.push_back(++lastNavigation);
            finishNavigation(true);
        }
    }

    void raiseProcessFailed(int kind) {
        const journalScope scope(number);
        // A page whose renderer is gone has no full-screen element either.
        if (kind == processFailedKindRenderProcessExited || kind == processFailedKindRenderProcessUnresponsive)
            setFullScreen(false);
        // The error page goes up before the event, because a handler may call Reload, which shows
        // the address at once; the other way round the error page would cover it again. The
        // browser's own exit shows none, since its page area is gone.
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
        // Queued ahead of NavigationStarting, so the host hears that full screen has ended before
        // the new navigation starts.
        leaveFullScreenLater();
        navigated = true;
        pending.push_back(++lastNavigation);
        // The runtime raises NavigationStarting after Navigate (or Reload) has
        // returned and before the navigation completes, in every mode.
        AddRef();
        ++queuedCompletions;
        // The id and address are copied, because a second Navigate may change both before this
        // runs. Two calls in a row in automatic mode give start 1, complete 1, start 2, complete
        // 2.
        post([this, id = lastNavigation, address = uri, reload] {
            --queuedCompletions;
            raiseNavigationStarting(address, true, false, id, reload ? navigationKindReload : navigationKindNewDocument);
            Release();
        });
        // The real page reports its own end, which comes back through viewNavigationCompleted with
        // the id passed here; queueing a completion as well would report it twice.
        if (bridged()) {
            if (reload)
                bridgeReload(lastNavigation, uri);
            else
                bridgeNavigate(lastNavigation, uri.c_str());
        } else if (setting(standin::navigationVariable) != L"manual") {
            // Posted after the start event and therefore run after it. In manual mode this is
            // skipped, and the id stays in pending until a test sends completeNavigation or
            // failNavigation.
            AddRef();
            ++queuedCompletions;
            post([this] {
                --queuedCompletions;
                // Completes the oldest pending navigation, whichever call queued this, and does
                // nothing if a command has completed it already or the view has closed.
                finishNavigation(true);
                Release();
            });
        }
    }

    void requestPermission(std::wstring uri) {
        const journalScope scope(number);
        auto* args = new permissionArgs;
        args->uri = std::move(uri);
        raise<ICoreWebView2PermissionRequestedEventHandler>(
            permissionRequested, this, args, "PermissionRequested",
            [](const permissionArgs& answered) {
                ::journal("event PermissionRequested state=" + std::to_string(answered.state));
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
        // Refusals leave source and the page's window as they were. On success the address shows
        // at once, while the events wait for the queue, so S_OK says that the navigation began and
        // not that it worked.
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
        // The handler's interface id goes along for the events this view raises. Events that it
        // does not raise register through asUnknown without an id, as ContentLoading does below.
        return addHandler(navigationStarting, "NavigationStarting", handler,
                          &IID_ICoreWebView2NavigationStartingEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
        return removeHandler(navigationStarting, "NavigationStarting", token);
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                 EventRegistrationToken* token) override {
        // Nothing here raises ContentLoading; the handler is kept so that adding and removing it
        // work as a host expects.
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
        // Frame events have lists of their own and are not raised here, so a host's frame handler
        // does not hear of the top-level navigations.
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
        // The id is given before the outcome is known, so that the setting for a failing script
        // can name it. A script that fails is not stored and does not reach the bridge, but the
        // call itself still returns S_OK: the failure arrives with the completion.
        std::wstring id = std::to_wstring(++lastScript);
        const HRESULT result =
            setting(standin::failingScriptVariable) == id ? static_cast<HRESULT>(standin::runtimeFailingCode) : S_OK;
        if (SUCCEEDED(result)) {
            scripts.emplace_back(id, script);
            if (bridged()) bridgeAddScript(script);
        }
        if (handler) {
            checkHandler(handler, IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                         "AddScriptToExecuteOnDocumentCreatedCompleted");
            // The host may release its handler as soon as this call returns; this reference is
            // given back after the Invoke.
            handler->AddRef();
            // Takes the view's number and not the view, so the completion can run after the view
            // is gone, and a host closing early still gets its callback.
            auto complete = [handler, id, result, view = number] {
                const journalScope scope(view);
                ::journal("event ScriptCompleted " + narrow(id.c_str()) +
                        (SUCCEEDED(result) ? "" : " " + hex(static_cast<uint32_t>(result))));
                const insideHostHandler inside;
                // A failed script has no id to hand over, so the host gets null with the error.
                handler->Invoke(result, SUCCEEDED(result) ? id.c_str() : nullptr);
                handler->Release();
            };
            // Both ways lead through the control window, so the completion does not arrive inside
            // this call even with a delay of 0.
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
        // An id that is unknown or already removed erases nothing and still gives S_OK.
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
        // Writes the address over whatever the window shows, such as an error page, before the
        // navigation starts.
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
        // Without the bridge there is no page to receive the message, and the journal line above
        // is what a test can check. A null text is refused earlier, even on a closed view.
        if (!closed && bridged()) bridgePostMessage(text);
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
        // The page has no title of its own here, so its address serves as one.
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
        return addHandler(containsFullScreenElementChanged, "ContainsFullScreenElementChanged", handler,
                          &IID_ICoreWebView2ContainsFullScreenElementChangedEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) override {
        return removeHandler(containsFullScreenElementChanged, "ContainsFullScreenElementChanged", token);
    }
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* out) override {
        journal("get_ContainsFullScreenElement");
        if (!out) return E_POINTER;
        *out = fullScreen ? TRUE : FALSE;
        // The value is written even when the view is closed; the result then tells the host not to
        // rely on it.
        return ifOpen();
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                       EventRegistrationToken* token) override {
        return addHandler(webResourceRequested, "WebResourceRequested", handler,
                          &IID_ICoreWebView2WebResourceRequestedEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override {
        return removeHandler(webResourceRequested, "WebResourceRequested", token);
    }

    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int context) override {
        // The filter is journalled and not stored, because no WebResourceRequested event is raised
        // here that it could apply to.
        journal("AddWebResourceRequestedFilter " + journalText(uri) + " " + std::to_string(context));
        return ifOpen();
    }
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri, int context) override {
        journal("RemoveWebResourceRequestedFilter " + journalText(uri) + " " + std::to_string(context));
        return ifOpen();
    }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                                               EventRegistrationToken* token) override {
        return addHandler(windowCloseRequested, "WindowCloseRequested", handler,
                          &IID_ICoreWebView2WindowCloseRequestedEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) override {
        return removeHandler(windowCloseRequested, "WindowCloseRequested", token);
    }
};

// Every view alive, open or not, to tell the runtime's views from other objects.
static std::vector<viewObject*> liveViews;
// The number the next view gets while the page's own is open.
static int nextViewNumber = 2;

viewObject::viewObject(HWND pageWnd, const void* env) : page(pageWnd), environment(env) {
    // Entered for the whole life of the object, so that put_NewWindow can still recognize a closed
    // view and name that as its reason for refusing it.
    liveViews.push_back(this);
}

viewObject::~viewObject() { std::erase(liveViews, this); }

viewObject* newView(HWND page, const void* environment) {
    auto* view = new viewObject(page, environment);
    // The first view becomes the page's own and keeps its initial number; views made while it is
    // open get 2, 3 and so on. When it has closed, the next view takes its place and the count
    // starts again at 2, so a browser created anew journals like the first.
    if (currentView) {
        view->number = nextViewNumber++;
    } else {
        currentView = view;
        nextViewNumber = 2;
    }
    return view;
}

int viewNumber(const viewObject* view) { return view ? view->number : 1; }

viewObject* viewOfPage(HWND page) {
    // Closed views are passed over, so a page window whose view has closed answers commands with
    // not applicable.
    for (viewObject* view : liveViews)
        if (view->page == page && !view->closed) return view;
    return nullptr;
}

// Compares addresses without calling into the given object, so a foreign or null pointer just
// finds nothing.
static viewObject* liveView(ICoreWebView2* given) {
    for (viewObject* view : liveViews)
        if (static_cast<ICoreWebView2*>(view) == given) return view;
    return nullptr;
}

bool pageEscapesFullScreen(HWND page) {
    viewObject* view = viewOfPage(page);
    // False tells the caller that there was no full screen to leave. Otherwise the host's handlers
    // have already run when this returns true.
    if (!view || !view->fullScreen) return false;
    view->setFullScreen(false);
    return true;
}

HRESULT STDMETHODCALLTYPE newWindowArgs::put_NewWindow(ICoreWebView2* given) {
    const journalScope scope(request->openerNumber);  // also when called later, under a deferral
    viewObject* view = liveView(given);
    journal("put_NewWindow " + (view ? "view " + std::to_string(view->number) : given ? "<not a web view>" : "<null>"));
    auto refuse = [](const char* fault) {
        journal(std::string("fault put_NewWindow ") + fault);
        return E_INVALIDARG;
    };
    // Has to come before the checks below: the answer releases the opener, and they read its
    // environment.
    if (request->answered) {
        journal("fault put_NewWindow after the request was answered (no deferral held)");
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    // A view given earlier stays in place, and its reference is still the one answerIfDue gives
    // back.
    if (request->newWindow) {
        journal("fault put_NewWindow a second time: it cannot be changed");
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    // A null pointer and a foreign object both give no view, so null is tested first to get a
    // message of its own.
    if (!given) return refuse("with no web view");
    if (!view) return refuse("with an object that is not one of the runtime's web views");
    if (view->closed) return refuse("with a closed web view");
    // A page cannot be loaded into the window that asks for it, since that would replace the
    // opener.
    if (view == request->opener) return refuse("with the opener's own web view");
    if (view->environment != request->opener->environment) return refuse("with a web view of another environment");
    // A new window has to be untouched: a view that has begun any navigation, even one still
    // pending, is refused.
    if (view->navigated) return refuse("with a web view that has navigated before");
    // The host may drop its own reference before a deferral completes; answerIfDue releases this
    // one.
    view->AddRef();
    request->newWindow = view;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE newWindowArgs::get_NewWindow(ICoreWebView2** out) {
    const journalScope scope(request->openerNumber);
    journal("get_NewWindow");
    if (!out) return E_POINTER;
    *out = request->newWindow;
    // The caller gets a reference of its own, as COM requires of an interface handed out. Before
    // put_NewWindow the answer is null with S_OK.
    if (*out) (*out)->AddRef();
    return S_OK;
}

// Once the handlers have returned and every deferral is complete, the request
// is answered: a new window given loads the request itself, with the page
// that asked as its opener.
static void answerIfDue(const std::shared_ptr<newWindowRequest>& request) {
    // Called from two places, when the handlers have returned and at each Complete; whichever
    // comes last finds the conditions met, and answered keeps the other from doing it again.
    if (!request->raised || request->deferrals > 0 || request->answered) return;
    // Marked first, so that a call coming in through the releases below finds the request settled.
    request->answered = true;
    viewObject* opener = request->opener;
    // Takes the view out of the request together with its reference, so arguments the host still
    // keeps answer get_NewWindow with null and not with a view that may be gone.
    if (viewObject* opened = std::exchange(request->newWindow, nullptr)) {
        if (!opened->closed && !opener->closed)
            opened->loadOpenedWindow(opener, request->uri, request->features.posted != 0);
        // Released even when nothing was loaded because one of the two views had closed during the
        // deferral.
        opened->Release();
    }
    // Gives back the reference taken when the event was raised; the request must not use its
    // opener after this.
    opener->Release();
}

ICoreWebView2* viewInterface(viewObject* view) {
    return view;
}

LONG viewReferences(viewObject* view) {
    // A Navigate in automatic mode queues two pieces of work: with one reference of the host's,
    // refs is 3 and queuedCompletions 2, which gives 1.
    return view->refs - view->queuedCompletions;
}

void viewLateProcessFailed(viewObject* view, int kind) {
    view->AddRef();
    post([view, kind] {
        // Goes past viewProcessFailed, which would drop kinds other than the browser's exit,
        // because the view is closed by the time this runs.
        view->raiseProcessFailed(kind);
        view->Release();
    });
}

void viewProcessFailed(viewObject* view, int kind) {
    // A closed view still reports the browser's exit, since that exit is itself what closes it;
    // other kinds concern a page that is no longer there.
    if (!view->closed || kind == processFailedKindBrowserProcessExited) view->raiseProcessFailed(kind);
}

void viewExited(viewObject* view) {
    // Recorded as exited before it is closed; lastRelease asks forgetExited about the same object
    // when its last reference goes.
    recordExited(view, "web view");
    closeView(view);
}

void closeView(viewObject* view) {
    // The object, its reference count and its handler lists stay, because the host may still hold
    // it. Work already queued runs later and finds closed set.
    view->closed = true;
    for (viewObject* other : liveViews)
        if (other->opener == view) other->opener = nullptr;
    // The view lets go of the handle without destroying the window, so viewPage returns null and
    // viewOfPage no longer finds the view.
    view->page = nullptr;
    if (currentView == view) currentView = nullptr;
}

HWND viewPage(viewObject* view) {
    return view ? view->page : nullptr;
}

void viewSourceChanged(viewObject* view, const std::wstring& source) {
    // For a change of address that is not a navigation of the host's: no id is given and no event
    // raised.
    view->source = source;
    showAddress(view->page, source);
}

void viewMessageFrom(viewObject* view, const std::wstring& source, const std::wstring& text, bool isString) {
    // The text comes with the address of the document that sent it, which need not be the one
    // shown.
    if (!view->closed) view->deliverMessage(text, isString, &source);
}

void viewNavigationCompleted(viewObject* view, UINT64 id, bool success, int webErrorStatus) {
    if (view->closed) return;
    // Id 0 is a navigation the page started itself, which gets a fresh number. Otherwise, with 3,
    // 4 and 5 pending, a report for 4 drops 3 and 4 and leaves 5.
    if (id == 0) {
        id = ++view->lastNavigation;
    } else {
        // Navigations the bridge never reports (replaced before they started) are dropped with it.
        while (!view->pending.empty() && view->pending.front() <= id) view->pending.pop_front();
    }
    view->completeNavigation(id, success, webErrorStatus);
}

void viewNavigationStarting(viewObject* view, const std::wstring& uri, bool userInitiated, bool redirected) {
    // Id 0, because no Navigate or Reload of the host's stands behind it.
    view->raiseNavigationStarting(uri, userInitiated, redirected, 0);
}

// Raises NewWindowRequested; true when the host handled it or took it on
// (a new window given, or a deferral).
static bool newWindowRequested(viewObject* view, const std::wstring& uri, const std::wstring& name,
                               const standin::windowRequest& features) {
    // A closed view raises nothing and answers as if handled, so the caller has no window left to
    // open.
    if (view->closed) return true;
    auto request = std::make_shared<newWindowRequest>();
    // Keeps the opener alive through a deferral, however late; answerIfDue releases it.
    view->AddRef();
    request->opener = view;
    request->openerNumber = view->number;
    request->uri = uri;
    request->name = name;
    request->features = features;
    const journalScope scope(view->number);
    bool handled = false;
    raise<ICoreWebView2NewWindowRequestedEventHandler>(
        view->newWindowRequested, view, new newWindowArgs(request), "NewWindowRequested",
        [&](const newWindowArgs& answered) {
            // Worked out here, before answerIfDue runs, because that takes the new window out of
            // the request. An open deferral counts as handled, since the host has yet to decide.
            handled = answered.request->handled != FALSE || answered.request->newWindow ||
                      answered.request->deferrals > 0;
            journal("event NewWindowRequested handled=" + std::to_string(answered.request->handled ? 1 : 0) + " " +
                    standin::escapeJournalText(narrow(uri.c_str())));
        });
    // From here the request can be answered: at once when no deferral is open, otherwise by the
    // Complete that brings the count to 0.
    request->raised = true;
    answerIfDue(request);
    return handled;
}

bool viewNewWindowRequested(viewObject* view, const std::wstring& uri) {
    standin::windowRequest features{};
    // Counts as a click without window features, so the size and place read as 0 and the bars are
    // to be shown.
    features.userInitiated = 1;
    return newWindowRequested(view, uri, L"", features);
}

// openWindow's payload: the request, the window's name, a NUL, the address.
static LRESULT openWindowCommand(viewObject* view, const char* bytes, DWORD size) {
    standin::windowRequest features;
    if (size < sizeof features) return standin::commandNotApplicable;
    // Copied out, because the payload's bytes need not be aligned for the structure's 32-bit
    // fields.
    memcpy(&features, bytes, sizeof features);
    const std::string_view rest(bytes + sizeof features, size - sizeof features);
    const size_t nul = rest.find('\0');
    // The NUL is required even without a name: one right after the structure gives an empty name,
    // and everything behind it is the address.
    if (nul == std::string_view::npos) return standin::commandNotApplicable;
    newWindowRequested(view, widen(rest.substr(nul + 1)), widen(rest.substr(0, nul)), features);
    return standin::commandDone;
}

// The page of a window a script opened hands `text` to its opener (a
// sign-in's result): the opener's page shows it.
static LRESULT answerOpenerCommand(viewObject* view, std::string_view text) {
    viewObject* opener = view->opener;
    // closeView clears opener when the opener closes, so a pop-up that outlives its opener gets
    // this reply.
    if (view->closed || !opener || opener->closed) return standin::commandNotApplicable;
    const journalScope scope(opener->number);
    journal("event page got from its window: " + standin::escapeJournalText(text));
    // Changes just the text shown; the opener's source stays, so a Reload brings back its plain
    // address.
    showAddress(opener->page, opener->source + L" got from its window: " + widen(text));
    return standin::commandDone;
}

// Decodes the payload and acts on the view. The events are raised inside this call, so a
// commandDone reply means that the host's handlers have returned, while work they deferred may
// still be open. A payload that is too short or lacks its separator raises nothing and gets
// commandNotApplicable, as an unknown command does.
LRESULT viewCommand(viewObject* view, ULONG_PTR command, const void* data, DWORD size) {
    const char* bytes = static_cast<const char*>(data);
    switch (command) {
        case standin::deliverMessageUtf8:
            view->deliverMessage(widen(std::string_view(bytes, size)), true);
            return standin::commandDone;
        case standin::deliverMessageUtf16:
            // Counted in whole code units, so an odd last byte is dropped: 7 bytes give 3 units.
            view->deliverMessage(std::wstring(reinterpret_cast<const wchar_t*>(bytes), size / sizeof(wchar_t)), true);
            return standin::commandDone;
        case standin::deliverMessageFile: {
            std::string text;
            // The payload is the path, whose length comes from its size, so it needs no NUL. A
            // file that cannot be read in full raises no event.
            if (!readFile(std::wstring(reinterpret_cast<const wchar_t*>(bytes), size / sizeof(wchar_t)), text))
                return standin::commandNotApplicable;
            view->deliverMessage(widen(text), true);
            return standin::commandDone;
        }
        case standin::deliverMessageFromSource: {
            const std::string_view payload(bytes, size);
            // The first NUL ends the address; later ones belong to the text and are delivered with
            // it.
            const size_t nul = payload.find('\0');
            if (nul == std::string_view::npos) return standin::commandNotApplicable;
            const std::wstring from = widen(payload.substr(0, nul));
            view->deliverMessage(widen(payload.substr(nul + 1)), true, &from);
            return standin::commandDone;
        }
        case standin::deliverJsonMessage:
            // Passed on as JSON without being checked, so a test can deliver whatever it likes.
            view->deliverMessage(widen(std::string_view(bytes, size)), false);
            return standin::commandDone;
        case standin::completeNavigation:
        case standin::failNavigation:
            // Not applicable when nothing is pending, which in automatic mode is the usual case
            // once the queue has run.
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
            // The address starts right after the structure and runs to the end of the payload,
            // without a NUL. Nothing is added to pending, so no completion follows from this
            // command.
            view->raiseNavigationStarting(widen(std::string_view(bytes + sizeof request, size - sizeof request)),
                                  request.userInitiated != 0, request.redirected != 0, 0, request.kind);
            return standin::commandDone;
        }
        case standin::enterFullScreen:
        case standin::leaveFullScreen:
            if (view->closed) return standin::commandNotApplicable;
            // The reply is commandDone even when the page was already in that state and no event
            // was raised.
            view->setFullScreen(command == standin::enterFullScreen);
            return standin::commandDone;
        case standin::openWindow:
            return openWindowCommand(view, bytes, size);
        case standin::closeWindow:
            return view->requestClose() ? standin::commandDone : standin::commandNotApplicable;
        case standin::answerOpener:
            return answerOpenerCommand(view, std::string_view(bytes, size));
        case standin::reloadRepeatedly: {
            uint32_t times;
            // Exactly 4 bytes are required here, where the commands with text after a structure
            // accept longer payloads.
            if (size != sizeof times) return standin::commandNotApplicable;
            memcpy(&times, bytes, sizeof times);
            view->reload(times);
            return standin::commandDone;
        }
    }
    return standin::commandNotApplicable;
}
