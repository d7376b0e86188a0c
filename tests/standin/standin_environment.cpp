// The stand-in's environment and controller, and how environment creation
// plays out in each mode.
#include <windows.h>

#include <cwchar>
#include <map>
#include <vector>
#include <utility>

#include "standin_com.h"

// Objects of an exited browser not yet released, with their names.
static std::map<const void*, const char*> exitedObjects;
// Set once a browser process has exited: creations after it follow QUORVAN_STANDIN_RECREATION.
static bool browserExited = false;

// Keyed by address and holding no reference, so each path that deletes a recorded object has to
// take its entry out through forgetExited first.
void recordExited(const void* object, const char* name) { exitedObjects[object] = name; }

// erase returns the number of entries removed, so the answer is true only for an object that was
// recorded. releasedForGood uses that to tell a release after the browser's exit from a premature
// one.
bool forgetExited(const void* object) { return exitedObjects.erase(object) > 0; }

void checkExitedAtExit() {
    // Only the address and the stored name are used here; the object itself is not touched.
    for (const auto& [object, name] : exitedObjects)
        journal(std::string("fault ") + name + " of an exited browser never released");
}

// Long-lived runtime objects are kept by the host for as long as their
// browser lives; their final release before that is worth a line in the
// journal. Those of an exited browser go quietly.
template <class Derived>
void releasedForGood(Derived* object, const char* name) {
    // The entry goes before the delete: a later object allocated at the same address would
    // otherwise be taken for one of an exited browser.
    if (!forgetExited(object)) journal(std::string("fault ") + name + " released");
    delete object;
}

// Whether creation after an exited browser is set to fail at `step`.
// "<step>" fails every creation after the browser exited; "<step>:<n>" only
// the first n of them, after which they succeed.
static unsigned failedRecreations = 0;

// The answer can use up one counted failure, so ask once per completion. With "<step>:2" the first
// two calls find the counter at 0 and 1 and fail the creation; the third finds 2 and lets it
// through.
static bool recreationFails(const wchar_t* step) {
    if (!browserExited) return false;
    const std::wstring recreation = setting(standin::recreationVariable);
    if (recreation == step) return true;
    const std::wstring prefix = std::wstring(step) + L":";
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // starts-with test.
    if (recreation.rfind(prefix, 0) != 0) return false;
    // wcstoul gives 0 when no digits follow the colon, and then no creation fails.
    const unsigned long times = wcstoul(recreation.c_str() + prefix.size(), nullptr, 10);
    if (failedRecreations >= times) return false;
    // Only the counted form gets here. The plain step name has already returned true above and
    // leaves the counter alone.
    ++failedRecreations;
    return true;
}

// Accepts a step name alone or with a colon and any text after it; the count itself is not
// checked. The held setting takes no count and must match whole.
static bool knownRecreation(const std::wstring& recreation) {
    for (const wchar_t* step : {standin::recreationEnvironmentFails, standin::recreationControllerFails,
                                standin::recreationControllerAborts}) {
        const std::wstring prefix = std::wstring(step) + L":";
        if (recreation == step || recreation.rfind(prefix, 0) == 0) return true;
    }
    return recreation == standin::recreationHeld;
}

struct controllerObject;
// The page's own controller (its view is number 1), and every controller
// open, the pop-ups' included, in the order of their creation.
static controllerObject* currentController = nullptr;
// Plain pointers without a reference: the constructor adds the controller and forget() takes it
// out on close, browser exit or destruction.
static std::vector<controllerObject*> openControllers;

// Starts with the one reference completeEnvironment holds while the host's handler runs. After
// that it lives on the host's references and on one for each existing controller, so it outlasts
// all its controllers as long as the counts balance.
struct environmentObject final
    : comObject<environmentObject, ICoreWebView2Environment, IID_ICoreWebView2Environment> {
    handlerList newBrowserVersionAvailable;
    bool exited = false;  // its browser process has ended
    int controllers = 0;  // controllers of it that exist

    // An environment none of whose controllers exists (creation failed, or the
    // browser exited) is the host's to let go.
    void lastRelease() {
        // Each controller holds a reference, so the count can reach zero with controllers left
        // only if the host released more than it took. That case falls through to the fault below.
        if (controllers == 0) {
            forgetExited(this);
            delete this;
            return;
        }
        releasedForGood(this, "environment");
    }

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;

    // The interface's later slots, which the program never calls.
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR,
                                                                ICoreWebView2WebResourceResponse** response) override {
        // The out pointer is cleared even though the call fails, so that a caller ignoring the
        // result does not read an uninitialised pointer.
        if (response) *response = nullptr;
        return unsupported("CreateWebResourceResponse");
    }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
        journal("get_BrowserVersionString");
        // The version comes from the browser process, so once that has exited the call fails and
        // the caller's string is set to null.
        if (exited) {
            if (version) *version = nullptr;
            return static_cast<HRESULT>(standin::exitedBrowserCode);
        }
        return outString(runtimeVersion(), version);
    }
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
        ICoreWebView2NewBrowserVersionAvailableEventHandler* handler, EventRegistrationToken* token) override {
        // The environment has no journalsAsView base, so this is the free function, and no view's
        // journalScope is opened around its line.
        return addHandler(newBrowserVersionAvailable, "NewBrowserVersionAvailable", asUnknown(handler), nullptr,
                          token);
    }
    HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken token) override {
        return removeHandler(newBrowserVersionAvailable, "NewBrowserVersionAvailable", token);
    }
};

// Created by completeController with one reference, which is dropped once the host's handler
// returns; from then on the host's references keep it. Close or the browser's exit sets closed,
// but the object stays until the last release so that late calls still get an answer. It owns a
// reference to its view and one to its environment.
struct controllerObject final
    : comObject<controllerObject, ICoreWebView2Controller, IID_ICoreWebView2Controller>, journalsAsView {
    environmentObject* environment;
    viewObject* view;
    // The child window the page is shown in; null once the controller is closed.
    HWND page;
    HWND parent;
    bool visible = false;
    bool closed = false;
    RECT bounds = {};
    double zoom = 1.0;
    // Focus events are raised from pageFocusChanged, and keyboardHandlers lends out the
    // accelerator and move-focus lists. The zoom list only stores its handlers.
    handlerList zoomFactorChanged, moveFocusRequested, gotFocus, lostFocus, acceleratorKeyPressed;

    controllerObject(environmentObject* env, HWND parentWnd, HWND pageWnd)
        : environment(env), view(newView(pageWnd, env)), page(pageWnd), parent(parentWnd) {
        // Must precede the test for number 1 below: the base class starts every number at 1, so a
        // pop-up's controller would otherwise take the place of the page's own.
        number = viewNumber(view);
        environment->AddRef();
        // Counted separately from the reference so that environmentObject::lastRelease can tell
        // whether controllers still exist. The destructor undoes both.
        ++environment->controllers;
        openControllers.push_back(this);
        if (number == 1) currentController = this;
    }
    // A closed controller has been forgotten already; doing it again changes nothing. One deleted
    // while open must leave the list here, or openControllers would keep a dangling pointer.
    ~controllerObject() { forget(); 
        viewInterface(view)->Release();
        // Lowered before the release: if this is the environment's last reference, its lastRelease
        // must find 0 controllers, or it would journal a fault for a proper release.
        --environment->controllers;
        environment->Release();
    }
    // A controller the host closed is the host's to let go; an open one is
    // kept for as long as its browser lives.
    void lastRelease() {
        // Set by Close and also when the browser exits. In the second case the object was recorded
        // as exited and has to be struck off before it is deleted.
        if (closed) {
            forgetExited(this);
            delete this;
            return;
        }
        releasedForGood(this, "controller");
    }
    // Closed or dead: its page's events go nowhere from now on.
    void forget() {
        if (currentController == this) currentController = nullptr;
        std::erase(openControllers, this);
    }
    // Only the page's own view is a page of the bridge's browser.
    bool bridged() const { return chromiumMode() && number == 1; }

    // Getters that end in this still fill in the last known value on a closed controller; only the
    // result tells the host that it is closed.
    HRESULT ifOpen() const { return closed ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : S_OK; }

    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* out) override {
        journal("get_IsVisible");
        if (!out) return E_POINTER;
        *out = visible;
        return ifOpen();
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
        // Journaled before the closed test, so that calls arriving after Close show up in the
        // journal as well.
        journal("put_IsVisible " + std::to_string(value ? 1 : 0));
        if (closed) return ifOpen();
        visible = value != FALSE;
        // SW_SHOWNA shows the page without activating it, so a change of visibility does not move
        // the focus by itself.
        ShowWindow(page, visible ? SW_SHOWNA : SW_HIDE);
        if (bridged()) bridgeVisible(visible);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* out) override {
        journal("get_Bounds");
        if (!out) return E_POINTER;
        *out = bounds;
        return ifOpen();
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
        journal("put_Bounds " + std::to_string(value.left) + " " + std::to_string(value.top) + " " +
                std::to_string(value.right) + " " + std::to_string(value.bottom));
        return applyBounds(value);
    }
    // Shared by put_Bounds and SetBoundsAndZoomFactor, each of which journals its own line first;
    // calling put_Bounds from the other would journal twice.
    HRESULT applyBounds(RECT value) {
        if (closed) return ifOpen();
        // Kept as given, so get_Bounds hands back even an inverted rectangle unchanged.
        bounds = value;
        // An empty or inverted rectangle gives size 0 instead of a negative one: left 10, right
        // 110 is width 100, while top 20, bottom 5 is height 0.
        int width = value.right > value.left ? value.right - value.left : 0;
        int height = value.bottom > value.top ? value.bottom - value.top : 0;
        MoveWindow(page, value.left, value.top, width, height, TRUE);
        if (bridged()) bridgeBounds(width, height);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* out) override {
        journal("get_ZoomFactor");
        if (!out) return E_POINTER;
        *out = zoom;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double value) override {
        journal("put_ZoomFactor " + std::to_string(value));
        // The factor is only remembered for get_ZoomFactor; the page window is not rescaled and
        // ZoomFactorChanged is not raised.
        zoom = value;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler* handler,
                                                    EventRegistrationToken* token) override {
        return addHandler(zoomFactorChanged, "ZoomFactorChanged", asUnknown(handler), nullptr, token);
    }
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken token) override {
        return removeHandler(zoomFactorChanged, "ZoomFactorChanged", token);
    }
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT value, double factor) override {
        journal("SetBoundsAndZoomFactor " + std::to_string(value.left) + " " + std::to_string(value.top) + " " +
                std::to_string(value.right) + " " + std::to_string(value.bottom) + " " + std::to_string(factor));
        zoom = factor;
        return applyBounds(value);
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(int reason) override {
        journal("MoveFocus " + std::to_string(reason));
        if (closed) return ifOpen();
        if (reason < moveFocusReasonProgrammatic || reason > moveFocusReasonPrevious) return E_INVALIDARG;
        // The page gets the reason first because SetFocus sends WM_SETFOCUS before it returns; by
        // then the page must know from which side the focus comes.
        pageMoveFocus(page, reason);
        SetFocus(page);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
        // Passing the interface id makes addHandler run checkHandler on the host's object at
        // registration. The zoom event above passes null and skips that check.
        return addHandler(moveFocusRequested, "MoveFocusRequested", handler,
                          &IID_ICoreWebView2MoveFocusRequestedEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken token) override {
        return removeHandler(moveFocusRequested, "MoveFocusRequested", token);
    }
    HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                           EventRegistrationToken* token) override {
        return addHandler(gotFocus, "GotFocus", handler, &IID_ICoreWebView2FocusChangedEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken token) override {
        return removeHandler(gotFocus, "GotFocus", token);
    }
    HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler* handler,
                                            EventRegistrationToken* token) override {
        return addHandler(lostFocus, "LostFocus", handler, &IID_ICoreWebView2FocusChangedEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken token) override {
        return removeHandler(lostFocus, "LostFocus", token);
    }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                        EventRegistrationToken* token) override {
        return addHandler(acceleratorKeyPressed, "AcceleratorKeyPressed", handler,
                          &IID_ICoreWebView2AcceleratorKeyPressedEventHandler, token);
    }
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override {
        return removeHandler(acceleratorKeyPressed, "AcceleratorKeyPressed", token);
    }
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* out) override {
        journal("get_ParentWindow");
        if (!out) return E_POINTER;
        *out = parent;
        return ifOpen();
    }
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND value) override {
        journal("put_ParentWindow");
        if (closed) return ifOpen();
        parent = value;
        SetParent(page, value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        journal("NotifyParentWindowPositionChanged");
        return ifOpen();
    }
    // Closing ends the view and the window but not the object, which waits for the host's last
    // release. A second call does nothing and succeeds.
    HRESULT STDMETHODCALLTYPE Close() override {
        journal("Close");
        if (closed) return S_OK;
        closed = true;
        // Done before the window is destroyed: the focus change that destruction can cause then
        // finds no controller in controllerOfPage and raises no event on a closed one.
        forget();
        closeView(view);
        DestroyWindow(page);
        page = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
        journal("get_CoreWebView2");
        if (!out) return E_POINTER;
        *out = nullptr;
        // The caller's pointer is already null here, so a closed controller hands out no view
        // along with its error.
        if (closed) return ifOpen();
        *out = viewInterface(view);
        (*out)->AddRef();
        return S_OK;
    }
};

// The open controller of page area `page`; the page's own for none.
static controllerObject* controllerOfPage(HWND page) {
    // Null stands for the page's own controller, so callers without a window handle still reach
    // view 1.
    if (!page) return currentController && !currentController->closed ? currentController : nullptr;
    for (controllerObject* controller : openControllers)
        if (controller->page == page && !controller->closed) return controller;
    return nullptr;
}

// The arguments are null for both events.
void pageFocusChanged(HWND page, bool got) {
    controllerObject* controller = controllerOfPage(page);
    if (!controller) return;
    // With the events withheld, nothing is journaled either, so the journal shows only events that
    // were raised.
    if (setting(standin::focusEventsVariable) == standin::focusEventsWithheld) return;
    const char* name = got ? "GotFocus" : "LostFocus";
    const journalScope scope(controller->number);
    journal(std::string("event ") + name);
    // handlersToCall returns a copy holding its own references, so a handler may add or remove
    // registrations, itself included, without upsetting this loop.
    for (IUnknown* handler : handlersToCall(got ? controller->gotFocus : controller->lostFocus)) {
        const insideHostHandler inside;
        static_cast<ICoreWebView2FocusChangedEventHandler*>(handler)->Invoke(controller, nullptr);
        handler->Release();
    }
}

// A closed controller counts as absent, because forget() has taken it off the list.
bool controllerOpen(HWND page) { return controllerOfPage(page) != nullptr; }

// The three outputs are written only when the result is true. The sender gets no extra reference
// and the list pointer points into the controller, so both are good only while that controller
// lives.
bool keyboardHandlers(HWND page, keyboardEvent which, ICoreWebView2Controller*& sender,
                      const handlerList*& handlers, int& view) {
    controllerObject* controller = controllerOfPage(page);
    if (!controller) return false;
    sender = controller;
    handlers = which == keyboardEvent::acceleratorKeyPressed ? &controller->acceleratorKeyPressed
                                                             : &controller->moveFocusRequested;
    view = controller->number;
    return true;
}

// Uses up the references to env and handler that CreateCoreWebView2Controller took, whatever the
// outcome. The failures are tried in order: abort, configured failure, parent gone, page window
// not created.
static void completeController(environmentObject* env, HWND parent,
                               ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler,
                               bool aborted = false) {
    HRESULT result = S_OK;
    controllerObject* controller = nullptr;
    // The short circuit matters: a completion aborted through the parent's WM_DESTROY does not use
    // up one of the counted recreation failures.
    if (aborted || recreationFails(standin::recreationControllerAborts)) {
        result = static_cast<HRESULT>(standin::abortedCode);
    } else if (setting(standin::modeVariable) == standin::modeControllerFails ||
        recreationFails(standin::recreationControllerFails)) {
        result = static_cast<HRESULT>(standin::controllerFailedCode);
    } else if (!IsWindow(parent)) {
        // The parent was valid when creation was asked for, but it may have been destroyed before
        // this completion ran.
        result = static_cast<HRESULT>(standin::invalidWindowCode);
    } else if (HWND page = createPageWindow(parent)) {
        controller = new controllerObject(env, parent, page);
    } else {
        result = HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
    }
    // A failed creation has no view, so its line is marked as view 1.
    const journalScope scope(controller ? controller->number : 1);
    journal("event ControllerCompleted " + hex(static_cast<uint32_t>(result)));
    {
        const insideHostHandler inside;
        handler->Invoke(result, controller);
    }
    // Drops the reference the object was born with. If the handler took none of its own, the count
    // reaches 0 on an open controller and the journal gets a "released" fault.
    if (controller) controller->Release();
    handler->Release();
    // Last, because the host may have let the environment go inside its handler. A new controller
    // has its own reference by now; without one, this release may delete the environment quietly.
    env->Release();
}

// abort-while-closing: the controller's completion waits for the parent's
// WM_DESTROY, where it fails with E_ABORT before the window's own handling.
static environmentObject* abortingEnvironment = nullptr;
// There is one slot, so one such creation can be pending at a time. The references taken for it
// rest here until completeController drops them.
static ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* abortingHandler = nullptr;
static WNDPROC parentProc = nullptr;

static LRESULT CALLBACK abortingParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC next = parentProc;
    if (message == WM_DESTROY && abortingHandler) {
        // The parent's own procedure is put back before the host's handler runs, so the window is
        // no longer subclassed during the handler or afterwards.
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
        // Emptying the slot first means that a WM_DESTROY arriving again finds no handler and
        // cannot complete the creation twice.
        auto* handler = std::exchange(abortingHandler, nullptr);
        completeController(std::exchange(abortingEnvironment, nullptr), window, handler, true);
    }
    // WM_DESTROY is passed on too, after the failure has been delivered, so the host sees the
    // abort before its own clean-up.
    return CallWindowProcW(next, window, message, wParam, lParam);
}

static void abortWhenDestroyed(environmentObject* env, HWND parent,
                               ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    abortingEnvironment = env;
    abortingHandler = handler;
    parentProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(abortingParentProc)));
    journal("event close posted");
    // Posted, not sent: CreateCoreWebView2Controller returns S_OK to the host before the close is
    // handled.
    PostMessageW(parent, WM_CLOSE, 0, 0);
}

// The checks up to the handler's fail at once and take no references. Past them, one reference
// each to the handler and to this environment is held until completeController gives them back, in
// every mode.
HRESULT STDMETHODCALLTYPE environmentObject::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    const journalScope scope(1);  // the environment is no view's
    journal("CreateCoreWebView2Controller");
    if (exited) return static_cast<HRESULT>(standin::exitedBrowserCode);
    if (!handler) return E_POINTER;
    if (!IsWindow(parent)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
    checkHandler(handler, IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, "ControllerCompleted");
    handler->AddRef();
    AddRef();
    if (setting(standin::modeVariable) == standin::modeCloseBeforeController) {
        journal("event close posted");
        // Queued ahead of the completion posted below, which then may find the parent already
        // destroyed and report an invalid window.
        PostMessageW(parent, WM_CLOSE, 0, 0);
    }
    // Returns without posting a completion; abortingParentProc delivers it instead.
    if (setting(standin::modeVariable) == standin::modeAbortWhileClosing) {
        abortWhenDestroyed(this, parent, handler);
        return S_OK;
    }
    // The lambda captures bare pointers; the two references taken above keep them valid until it
    // runs.
    post([this, parent, handler] { completeController(this, parent, handler); });
    return S_OK;
}

// What a held environment completion reports when released (closeThenRelease may change it).
static HRESULT heldEnvironmentResult = S_OK;

// Drops the handler reference that startEnvironment took, on success and on failure alike.
static void completeEnvironment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    HRESULT failure = S_OK;
    // In the mode where every creation fails, recreationFails is not asked, so no counted failure
    // is used up.
    if (setting(standin::modeVariable) == standin::modeEnvironmentFails ||
        recreationFails(standin::recreationEnvironmentFails))
        failure = static_cast<HRESULT>(standin::environmentFailedCode);
    else if (setting(standin::modeVariable) == standin::modeHold)
        failure = heldEnvironmentResult;
    // A held result that is a success code also leads to a real environment, reported as S_OK.
    if (FAILED(failure)) {
        journal("event EnvironmentCompleted " + hex(static_cast<uint32_t>(failure)));
        const insideHostHandler inside;
        handler->Invoke(failure, nullptr);
    } else {
        auto* env = new environmentObject;
        journal("event EnvironmentCompleted " + hex(S_OK));
        {
            const insideHostHandler inside;
            handler->Invoke(S_OK, env);
        }
        // Drops the creation reference. If the handler kept none, the environment has no
        // controllers and is deleted without a fault.
        env->Release();
    }
    handler->Release();
}

// "delay:<ms>" gives its milliseconds; anything else is not a delay.
static bool delayOf(const std::wstring& mode, UINT& ms) {
    std::wstring prefix = standin::modeDelayPrefix;
    // The prefix alone is rejected, since it names no time.
    if (mode.compare(0, prefix.size(), prefix) != 0 || mode.size() == prefix.size()) return false;
    ms = 0;
    for (size_t i = prefix.size(); i < mode.size(); ++i) {
        // Testing the bound before each multiplication prevents overflow: at most 100000000 * 10 +
        // 9 = 1000000009, which fits a 32-bit UINT.
        if (mode[i] < L'0' || mode[i] > L'9' || ms > 100000000) return false;
        // Built digit by digit: "250" goes 2, 25, 250. On a rejected string ms may hold a partial
        // value, so it counts only when the result is true.
        ms = ms * 10 + static_cast<UINT>(mode[i] - L'0');
    }
    return true;
}

// Every error returned here comes before the handler's reference is taken, so a failed start
// leaves nothing to release and no completion follows it.
HRESULT startEnvironment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    ensureControlWindow();
    startAccounting();
    HRESULT availability = runtimeAvailability();
    if (FAILED(availability)) return availability;

    std::wstring mode = setting(standin::modeVariable);
    if (mode.empty()) mode = standin::modeReady;
    UINT delay = 0;
    bool delayed = delayOf(mode, delay);
    bool present = false;
    const std::wstring recreation = setting(standin::recreationVariable, &present);
    // Checked at the start because recreationFails would simply not match a misspelt value, and
    // the test would run without the failure it asked for.
    if (present && !knownRecreation(recreation)) {
        journal("fault unknown recreation " + narrow(recreation.c_str()));
        return E_INVALIDARG;
    }
    bool known = delayed || mode == standin::modeReady || mode == standin::modeNever || mode == standin::modeHold ||
                 mode == standin::modeRefuse || mode == standin::modeEnvironmentFails ||
                 mode == standin::modeControllerFails || mode == standin::modeCloseBeforeController ||
                 mode == standin::modeAbortWhileClosing ||
                 mode == standin::modeChromium;
    if (!known) {
        journal("fault unknown mode " + narrow(mode.c_str()));
        return E_INVALIDARG;
    }
    // Answered before the handler is looked at, so the refusal is the same with or without one.
    if (mode == standin::modeRefuse) return static_cast<HRESULT>(standin::refusedCode);
    if (!handler) return E_POINTER;
    if (mode == standin::modeChromium) {
        HRESULT connected = connectBridge();
        if (FAILED(connected)) return connected;
    }

    checkHandler(handler, IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, "EnvironmentCompleted");
    handler->AddRef();  // kept until the completion; forever when it never comes
    auto complete = [handler] { completeEnvironment(handler); };
    // The first match wins: a delay applies even when recreations are to be held, and holding a
    // recreation takes precedence over the mode that never completes.
    if (delayed)
        after(delay, complete);
    else if (mode == standin::modeHold || (browserExited && recreation == standin::recreationHeld))
        hold(complete);
    else if (mode != standin::modeNever)
        post(complete);
    return S_OK;
}

// The browser process exits: ProcessFailed is raised on each of its views
// (the page's own first), after which the environment, the controllers and
// the views are dead and their page areas are gone, as the real runtime's are.
static LRESULT browserProcessExits() {
    controllerObject* controller = currentController;
    // Needs the page's own controller to be open; a remaining pop-up is not enough. With a real
    // browser behind the bridge this simulated exit does not apply.
    if (!controller || chromiumMode()) return standin::commandNotApplicable;
    // Stays set for the rest of the process and is what switches on the recreation settings.
    browserExited = true;
    environmentObject* environment = controller->environment;
    environment->exited = true;
    // From here the host's last release of the object is quiet, and failing to release it by exit
    // is the fault.
    recordExited(environment, "environment");
    std::vector<viewObject*> dead;
    // Walks a copy, because forget() erases from openControllers during the loop.
    for (controllerObject* each : std::vector<controllerObject*>(openControllers)) {
        if (each->environment != environment) continue;
        recordExited(each, "controller");
        each->closed = true;
        each->forget();
        viewExited(each->view);
        DestroyWindow(each->page);
        each->page = nullptr;
        dead.push_back(each->view);
    }
    // Raised in a second pass, once every controller of this browser is closed, so a handler
    // asking any of them for its web view already gets the invalid-state error.
    for (viewObject* view : dead) viewProcessFailed(view, processFailedKindBrowserProcessExited);
    viewObject* view = controller->view;
    bool late = false;
    const std::wstring lateKind = setting(standin::lateFailureVariable, &late);
    if (late) viewLateProcessFailed(view, static_cast<int>(wcstol(lateKind.c_str(), nullptr, 10)));
    return standin::commandDone;
}

LRESULT processFailureCommand(const void* data, DWORD size) {
    int kind;
    if (size != sizeof kind) return standin::commandNotApplicable;
    // Copied out instead of cast, as the incoming bytes need not be aligned for an int. The size
    // test above makes the copy exact.
    memcpy(&kind, data, sizeof kind);
    if (kind == processFailedKindBrowserProcessExited) return browserProcessExits();
    if (!currentView) return standin::commandNotApplicable;
    if (chromiumMode() && kind == processFailedKindRenderProcessExited) {
        bridgeCrash();  // the page's crash comes back as the event
        return standin::commandDone;
    }
    // Kinds other than a browser exit are only raised as an event: this function leaves the view
    // and its controller open.
    viewProcessFailed(currentView, kind);
    return standin::commandDone;
}

namespace {

// A page that does not answer: each report re-arms the next, for as long as
// the hang it belongs to lasts; a new hang or the page's answer ends it.
unsigned hangNumber = 0;
UINT hangIntervalMs = 0;

// Timers are not cancelled but outdated. If hang 1 is waiting and the page answers, hangNumber
// becomes 2, so the timer for 1 sees the difference and stops without reporting. Losing the
// current view ends the chain as well.
void reportHang(unsigned hang) {
    if (hang != hangNumber || !currentView) return;
    viewProcessFailed(currentView, processFailedKindRenderProcessUnresponsive);
    after(hangIntervalMs, [hang] { reportHang(hang); });
}

}  // namespace

LRESULT unresponsiveCommand(const void* data, DWORD size) {
    // The interval, and optionally how long the page goes on answering before it hangs.
    uint32_t ms[2] = {0, 0};
    // Either one or two 32-bit values are accepted, 4 or 8 bytes.
    if ((size != sizeof ms[0] && size != sizeof ms) || !currentView) return standin::commandNotApplicable;
    // Copies only what was sent, so with a single value the second stays 0 and the hang starts at
    // once. Sent {500, 2000}, the first report comes after 2000 ms and the next ones at 500 ms
    // intervals.
    memcpy(ms, data, size);
    // An interval of 0 would re-arm the report without any pause.
    if (ms[0] == 0) return standin::commandNotApplicable;
    hangIntervalMs = ms[0];
    // The new number also ends an earlier hang, so two chains of reports do not run side by side.
    const unsigned hang = ++hangNumber;
    if (ms[1] == 0)
        reportHang(hang);
    else
        after(ms[1], [hang] { reportHang(hang); });
    return standin::commandDone;
}

LRESULT pageAnswersCommand() {
    // Enough to stop the reports: the pending one carries the old number.
    ++hangNumber;
    journal("event page answers");
    return standin::commandDone;
}

LRESULT closeThenReleaseCommand(const void* data, DWORD size) {
    standin::closeThenReleaseRequest request;
    if (size != sizeof request) return standin::commandNotApplicable;
    memcpy(&request, data, sizeof request);
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
    // Stored before the release, because completeEnvironment reads it when the held completion
    // runs; it has effect only in hold mode.
    heldEnvironmentResult = static_cast<HRESULT>(request.environmentResult);
    // Both go through the thread's queue, in this order: the close is dispatched first.
    if (!PostMessageW(window, WM_CLOSE, 0, 0)) return standin::commandNotApplicable;
    journal("event close posted");
    // The close has been posted by this point, even when releaseHeld answers false and the command
    // reports that it did not apply.
    return releaseHeld() ? standin::commandDone : standin::commandNotApplicable;
}

// Visits only controllers still open at exit. Closed ones have left the list, and objects of an
// exited browser are covered by checkExitedAtExit.
void checkReferencesAtExit() {
    // Once a controller exists, its creation is over and the host holds
    // exactly one reference to each runtime object it keeps; the stand-in
    // holds the view's and, through each controller, the environment's.
    for (controllerObject* controller : openControllers) {
        auto expect = [controller](const char* name, LONG refs, LONG wanted) {
            if (refs != wanted)
                controller->journal(std::string("fault ") + name + " has " + std::to_string(refs) +
                                    " references at exit, " + std::to_string(wanted) + " expected");
        };
        expect("controller", controller->refs, 1);
        // One for the host plus one per existing controller: with the page and one pop-up open, 1
        // + 2 = 3. The environment is checked once per open controller, so a wrong count is
        // journaled for each of them.
        expect("environment", controller->environment->refs, 1 + controller->environment->controllers);
        expect("web view", viewReferences(controller->view), 2);
    }
}
