// The stand-in runtime's full screen, new windows and window close, driven by
// a host of the test's own that is written against the program's own
// declarations (src/browser/webview2.h) while the stand-in answers through
// its separate ones: a slot or an identifier on which the two disagree sends
// a call to the wrong method and fails here. Each case also checks that the
// stand-in holds a host to the runtime's published rules for put_NewWindow
// and deferrals, and that its journal says which view each call went to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "browser/webview2.h"
#include "driver.h"
#include "host_handler.h"
#include "host_loop.h"
#include "standin_protocol.h"

using namespace e2e;

namespace {

using EnvironmentCompleted = HostHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                         IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                         ICoreWebView2Environment*>;
using ControllerCompleted = HostHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                        ICoreWebView2Controller*>;
using FullScreenHandler = HostHandler<ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                                      IID_ICoreWebView2ContainsFullScreenElementChangedEventHandler, ICoreWebView2*,
                                      IUnknown*>;
using NewWindowHandler = HostHandler<ICoreWebView2NewWindowRequestedEventHandler,
                                     IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                     ICoreWebView2NewWindowRequestedEventArgs*>;
using CloseHandler = HostHandler<ICoreWebView2WindowCloseRequestedEventHandler,
                                 IID_ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>;

// What the host read of a new-window request.
struct SeenRequest {
    // The starting values can't pass for answers: -1 is neither TRUE nor FALSE, and 99 is not a
    // position that the cases ask for, so a getter that leaves its output untouched fails the
    // comparison.
    BOOL hasSize = -1, hasPosition = -1, userInitiated = -1, menuBar = -1;
    UINT32 left = 99, top = 99, width = 0, height = 0;
    std::string name = "<no name>";
};

// How the host answers a new-window request.
enum class Answer {
    secondView,          // a view of its own under a deferral, handed over with put_NewWindow
    navigatedView,       // the same, with a view that has already loaded a page
    lateWithoutDeferral  // put_NewWindow after the handler returned, without a deferral
};

// Shared by the free handler functions and the fixture. The interface pointers are counted by
// hand: `environment`, `controller` and `view` are kept across cases, `popup` and `popupView` are
// released in finishCase, and `args` and `deferral` are released in onPopupController once the
// answer is given.
struct Host {
    HWND window = nullptr;
    HWND page = nullptr;
    ICoreWebView2Environment* environment = nullptr;
    ICoreWebView2Controller* controller = nullptr;
    ICoreWebView2* view = nullptr;
    std::vector<BOOL> fullScreenSeen;  // get_ContainsFullScreenElement in each event
    Answer answer = Answer::secondView;
    SeenRequest seen;
    ICoreWebView2NewWindowRequestedEventArgs* args = nullptr;  // kept under the deferral
    ICoreWebView2Deferral* deferral = nullptr;
    ICoreWebView2Controller* popup = nullptr;
    ICoreWebView2* popupView = nullptr;
    // E_PENDING marks "not called yet", and a case can wait for it to change.
    HRESULT putNewWindow = E_PENDING;  // what put_NewWindow answered
    // Borrowed pointers without a reference: they are compared, not called.
    std::vector<ICoreWebView2*> closeRequests;  // senders of WindowCloseRequested
};

Host host;
TempDir folder;

std::wstring journalPath() { return folder / L"journal.txt"; }

// Reads the journal afresh on each call. The fixture remembers a line count as its mark, which
// holds as long as lines are added at the end.
std::vector<std::string> journalLines() { return journalLinesAt(journalPath()); }

// SendMessage returns after the page's window procedure has answered, so `data` may point to a
// local, and a handler run inside the command has finished by then.
LRESULT send(HWND page, standin::command which, const void* data = nullptr, size_t size = 0) {
    COPYDATASTRUCT copy{which, static_cast<DWORD>(size), const_cast<void*>(data)};
    return SendMessageW(page, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

LRESULT openWindow(const standin::windowRequest& request, const std::string& name, const std::string& uri) {
    std::string payload(reinterpret_cast<const char*>(&request), sizeof request);
    payload += name;
    payload += '\0';
    payload += uri;
    return send(host.page, standin::openWindow, payload.data(), payload.size());
}

// Reads the state inside the event, so the list shows what a host would see at that moment and not
// the state at the end of the case.
void onFullScreen(ICoreWebView2* sender, IUnknown* args) {
    EXPECT_EQ(sender, host.view);
    EXPECT_EQ(args, nullptr);
    BOOL inFullScreen = -1;
    EXPECT_EQ(sender->get_ContainsFullScreenElement(&inFullScreen), S_OK);
    host.fullScreenSeen.push_back(inFullScreen);
}

void onClose(ICoreWebView2* sender, IUnknown*) { host.closeRequests.push_back(sender); }

// The pop-up's controller is ready: it takes the page's place and is handed
// over as the new window, unless the case hands it over on its own.
void onPopupController(HRESULT, ICoreWebView2Controller* controller) {
    if (!controller) return;
    (host.popup = controller)->AddRef();
    controller->put_Bounds(RECT{0, 0, 640, 440});
    controller->put_IsVisible(TRUE);
    // The getter hands over a reference, which finishCase releases.
    controller->get_CoreWebView2(&host.popupView);
    EventRegistrationToken token;
    auto* close = new CloseHandler(onClose);
    // Done before put_NewWindow, so the handler is in place before the new page can ask to be
    // closed.
    host.popupView->add_WindowCloseRequested(close, &token);
    close->Release();
    // Has to come before put_NewWindow: a view that has already navigated is the very thing this
    // answer offers.
    if (host.answer == Answer::navigatedView) host.popupView->Navigate(L"https://elsewhere.example/");
    if (!host.args) return;
    // This runs from the controller's completion, after onNewWindow has returned. With a deferral
    // the request is still open then; in the lateWithoutDeferral case it has already been
    // answered, and the call is refused.
    host.putNewWindow = host.args->put_NewWindow(host.popupView);
    host.args->Release();
    host.args = nullptr;
    if (!host.deferral) return;
    // Completing ends the request, so it must follow put_NewWindow: the view has to be in place by
    // then.
    host.deferral->Complete();
    host.deferral->Release();
    host.deferral = nullptr;
}

// Records the request and starts a second controller; the answer itself is given later, in
// onPopupController. put_Handled is not called, which is why the journal is expected to say
// handled=0 even when a view is handed over.
void onNewWindow(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) {
    EXPECT_EQ(sender, host.view);
    ICoreWebView2WindowFeatures* features = nullptr;
    if (SUCCEEDED(args->get_WindowFeatures(&features)) && features) {
        features->get_HasSize(&host.seen.hasSize);
        features->get_HasPosition(&host.seen.hasPosition);
        features->get_Left(&host.seen.left);
        features->get_Top(&host.seen.top);
        features->get_Width(&host.seen.width);
        features->get_Height(&host.seen.height);
        features->get_ShouldDisplayMenuBar(&host.seen.menuBar);
        features->Release();
    }
    args->get_IsUserInitiated(&host.seen.userInitiated);
    // The name is read through the second version of the arguments' interface. If the two sets of
    // declarations disagree on its identifier, the query fails, "<no name>" stays and the
    // comparison of names fails.
    ICoreWebView2NewWindowRequestedEventArgs2* named = nullptr;
    if (SUCCEEDED(args->QueryInterface(IID_ICoreWebView2NewWindowRequestedEventArgs2,
                                       reinterpret_cast<void**>(&named)))) {
        LPWSTR name = nullptr;
        if (SUCCEEDED(named->get_Name(&name)) && name) host.seen.name = utf8(name);
        // The string belongs to the caller. Freeing null is allowed, so a failed get_Name needs no
        // branch of its own.
        CoTaskMemFree(name);
        named->Release();
    }
    // Kept for the answer; a host that keeps them without a deferral does wrong.
    if (host.answer != Answer::lateWithoutDeferral) args->GetDeferral(&host.deferral);
    (host.args = args)->AddRef();
    // The arguments and the deferral are stored before this call because the completion handler
    // reads both from `host`.
    auto* done = new ControllerCompleted(onPopupController);
    host.environment->CreateCoreWebView2Controller(host.window, done);
    done->Release();
}

// Walks the host window's children of the page class and returns the first that is not the page's
// own, or null. This is unambiguous because a case has at most one pop-up open at a time.
HWND popupPage() {
    for (HWND child = FindWindowExW(host.window, nullptr, standin::pageClass, nullptr); child;
         child = FindWindowExW(host.window, child, standin::pageClass, nullptr))
        if (child != host.page) return child;
    return nullptr;
}

class StandInViews : public testing::Test {
protected:
    // The order matters: the environment variables are set before the runtime is loaded into this
    // process, and COM is initialised before the environment is asked for. A failed ASSERT leaves
    // this function at that step, with the later members of `host` still null.
    static void SetUpTestSuite() {
        SetEnvironmentVariableW(standin::journalVariable, journalPath().c_str());
        SetEnvironmentVariableW(standin::modeVariable, standin::modeReady);
        HMODULE runtime = LoadLibraryW(standinPath().c_str());
        ASSERT_NE(runtime, nullptr) << "cannot load " << utf8(standinPath());
        auto create = reinterpret_cast<createEnvironmentWithOptionsFn>(
            reinterpret_cast<void*>(GetProcAddress(runtime, "CreateCoreWebView2EnvironmentWithOptions")));
        ASSERT_NE(create, nullptr);

        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorvanStandInViewsHost";
        RegisterClassExW(&wc);
        host.window = CreateWindowExW(0, wc.lpszClassName, L"stand-in host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                                      40, 640, 480, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(host.window, nullptr);
        // SUCCEEDED also accepts S_FALSE, the answer when this thread has already initialised COM
        // in the same mode.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));

        auto* envDone = new EnvironmentCompleted([](HRESULT, ICoreWebView2Environment* env) {
            // The pointer is lent for the length of the callback, so keeping it takes a reference.
            // A null one leaves `host.environment` null, and the wait below fails.
            if (env) (host.environment = env)->AddRef();
        });
        ASSERT_EQ(create(nullptr, folder.path().c_str(), nullptr, envDone), S_OK);
        envDone->Release();
        ASSERT_TRUE(pumpUntil([] { return host.environment != nullptr; }));
        auto* controllerDone = new ControllerCompleted([](HRESULT, ICoreWebView2Controller* controller) {
            if (controller) (host.controller = controller)->AddRef();
        });
        ASSERT_EQ(host.environment->CreateCoreWebView2Controller(host.window, controllerDone), S_OK);
        controllerDone->Release();
        ASSERT_TRUE(pumpUntil([] { return host.controller != nullptr; }));
        ASSERT_EQ(host.controller->get_CoreWebView2(&host.view), S_OK);

        // One token serves both registrations and is overwritten by the second: the handlers stay
        // for the life of the view and are not removed.
        EventRegistrationToken token;
        auto* fullScreen = new FullScreenHandler(onFullScreen);
        auto* newWindow = new NewWindowHandler(onNewWindow);
        ASSERT_EQ(host.view->add_ContainsFullScreenElementChanged(fullScreen, &token), S_OK);
        ASSERT_EQ(host.view->add_NewWindowRequested(newWindow, &token), S_OK);
        fullScreen->Release();
        newWindow->Release();
        ASSERT_EQ(host.controller->put_Bounds(RECT{0, 30, 640, 440}), S_OK);
        ASSERT_EQ(host.controller->put_IsVisible(TRUE), S_OK);
        ASSERT_EQ(host.view->Navigate(L"https://www.google.com/search?q=sign+in"), S_OK);
        // No pop-up exists yet, so the one window of this class is the page's own. popupPage later
        // tells the two apart by this handle.
        host.page = FindWindowExW(host.window, nullptr, standin::pageClass, nullptr);
        ASSERT_NE(host.page, nullptr);
        // The handlers' identifiers are checked as they are added.
        for (const auto& line : journalLines()) ASSERT_NE(line.rfind("fault ", 0), 0u) << line;
    }

    void SetUp() override {
        ASSERT_NE(host.view, nullptr);
        expectedFaults.clear();
        host.fullScreenSeen.clear();
        host.answer = Answer::secondView;
        host.seen = {};
        host.putNewWindow = E_PENDING;
        host.closeRequests.clear();
        // Taken last, so that whatever was journalled before this point stays out of the case's
        // view.
        from = journalLines().size();
    }

    // After a table test this runs once more on the state nextCase has just reset: no pop-up, no
    // new lines and no expected faults, so it passes.
    void TearDown() override { finishCase(); }

    // Closes what the case opened and checks the journal since it began.
    void finishCase() {
        if (host.popup) {
            // The deferral case has already closed its pop-up when it gets here, so this may be a
            // second Close. Its result is not checked, but a fault journalled for it would fail
            // the comparison below.
            host.popup->Close();
            host.popup->Release();
            host.popup = nullptr;
        }
        if (host.popupView) {
            host.popupView->Release();
            host.popupView = nullptr;
        }
        // Compares the whole list in order, so a fault that was expected and did not come fails as
        // well as one that was not expected.
        EXPECT_EQ(since("fault "), expectedFaults);
        EXPECT_EQ(since("view 1"), std::vector<std::string>{}) << "the page's own view goes unmarked";
    }
    // One row of a table of cases done: the next starts afresh.
    void nextCase() {
        finishCase();
        SetUp();
    }

    // Matches the start of a line: a line such as "view 2: Close" is not found by "Close", which
    // keeps the page's own calls apart from a pop-up's. An empty prefix returns all lines of the
    // case.
    std::vector<std::string> since(std::string_view prefix) const {
        const auto lines = journalLines();
        std::vector<std::string> found;
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0) found.push_back(lines[i]);
        return found;
    }
    // The prefix search narrows the lines and the comparison then asks for the whole line, so a
    // longer line that merely begins with `line` does not count.
    bool journalled(const std::string& line) const {
        const auto lines = since(line);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    size_t from = 0;
    std::vector<std::string> expectedFaults;
};

struct FullScreenExit {
    const char* how;
    std::function<void()> leave;
};

TEST_F(StandInViews, FullScreenEnteredAndLeftEveryWay) {
    const FullScreenExit exits[] = {
        {"the page's own exit", [] { send(host.page, standin::leaveFullScreen); }},
        {"Escape, which the runtime handles", [] {
             // Posted, not sent, so the key comes through the message loop. The lParam holds a
             // repeat count of 1 and the scan code from bit 16 up: Escape's scan code 1 gives
             // 0x00010001.
             PostMessageW(host.page, WM_KEYDOWN, VK_ESCAPE, 1 | (MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC) << 16));
         }},
        {"a navigation to another document", [] { host.view->Navigate(L"https://www.google.com/?next"); }},
        {"the page's renderer ending", [] {
             const int kind = 1;
             send(host.page, standin::processFailure, &kind, sizeof kind);
         }},
    };
    for (const auto& exit : exits) {
        SCOPED_TRACE(exit.how);
        host.fullScreenSeen.clear();
        ASSERT_EQ(send(host.page, standin::enterFullScreen), standin::commandDone);
        ASSERT_EQ(host.fullScreenSeen, std::vector<BOOL>{TRUE});
        // Entering twice is no change, and raises nothing.
        ASSERT_EQ(send(host.page, standin::enterFullScreen), standin::commandDone);
        exit.leave();
        // Escape is still in the queue here, so the messages must run. Had the second entry raised
        // an event, the list would already hold two entries, and the comparison below would find
        // TRUE, TRUE.
        ASSERT_TRUE(pumpUntil([] { return host.fullScreenSeen.size() == 2; }));
        EXPECT_EQ(host.fullScreenSeen, (std::vector<BOOL>{TRUE, FALSE}));
        BOOL now = -1;
        EXPECT_EQ(host.view->get_ContainsFullScreenElement(&now), S_OK);
        EXPECT_EQ(now, FALSE);
    }
    host.view->Reload();  // away from the error page the renderer's end left
    // Four exits with one entry and one exit each make eight lines; a line for the repeated entry
    // would break the pattern.
    EXPECT_EQ(since("event ContainsFullScreenElementChanged"),
              (std::vector<std::string>{"event ContainsFullScreenElementChanged 1",
                                        "event ContainsFullScreenElementChanged 0",
                                        "event ContainsFullScreenElementChanged 1",
                                        "event ContainsFullScreenElementChanged 0",
                                        "event ContainsFullScreenElementChanged 1",
                                        "event ContainsFullScreenElementChanged 0",
                                        "event ContainsFullScreenElementChanged 1",
                                        "event ContainsFullScreenElementChanged 0"}));
}

struct OpenedWindow {
    const char* what;
    standin::windowRequest request;
    std::string name, uri;
    const char* body;  // how the new view's load ends in the journal: with the form's body, or not
};

TEST_F(StandInViews, NewWindowUnderDeferralKeepsItsOpenerAndClosesItself) {
    const OpenedWindow windows[] = {
        {"a sign-in's sized pop-up", {1, 1, 0, 1, 30, 40, 500, 600}, "signin", "https://accounts.example/signin", ""},
        {"a form posted to a new window", {0, 0, 1, 1, 0, 0, 0, 0}, "_blank", "https://pay.example/checkout",
         " with the form's body"},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.what);
        ASSERT_EQ(openWindow(w.request, w.name, w.uri), standin::commandDone);
        // put_NewWindow is called on this thread from the message loop, so once its line is seen
        // here the call has returned and `host.putNewWindow` is set.
        ASSERT_TRUE(pumpUntil([&] { return !since("put_NewWindow ").empty(); }));
        EXPECT_EQ(host.putNewWindow, S_OK);
        // The view handed over is numbered after the page's own: its lines say so.
        const std::string given = since("put_NewWindow ").front().substr(std::strlen("put_NewWindow "));
        ASSERT_EQ(given.rfind("view ", 0), 0u) << given;
        ASSERT_NE(given, "view 1");
        const std::string view = given + ": ";
        ASSERT_TRUE(pumpUntil([&] {
            return journalled(view + "event new window of view 1 loads " + w.uri + w.body);
        }));
        EXPECT_EQ(host.seen.hasSize, w.request.hasSize ? TRUE : FALSE);
        EXPECT_EQ(host.seen.hasPosition, w.request.hasPosition ? TRUE : FALSE);
        EXPECT_EQ(host.seen.width, w.request.width);
        EXPECT_EQ(host.seen.height, w.request.height);
        EXPECT_EQ(host.seen.left, w.request.left);
        EXPECT_EQ(host.seen.top, w.request.top);
        // The menu bar follows the size: the sized pop-up expects FALSE, the form's window, which
        // asks for no size, TRUE.
        EXPECT_EQ(host.seen.menuBar, w.request.hasSize ? FALSE : TRUE);
        EXPECT_EQ(host.seen.userInitiated, TRUE);
        EXPECT_EQ(host.seen.name, w.name);
        EXPECT_TRUE(journalled("event NewWindowRequested handled=0 " + w.uri));
        EXPECT_TRUE(journalled("Complete"));

        const HWND popup = popupPage();
        ASSERT_NE(popup, nullptr);
        // The new view loads the request itself, as a navigation of its own.
        EXPECT_TRUE(pumpUntil([&] { return journalled(view + "event NavigationStarting user=1 redirected=0 " + w.uri); }));
        // The host made these two calls before put_NewWindow, so they also show that the view bore
        // its number before it was handed over.
        EXPECT_TRUE(journalled(view + "add_WindowCloseRequested"));
        EXPECT_TRUE(journalled(view + "put_IsVisible 1"));
        // The page that opened it gets its answer through window.opener.
        const std::string token = "token-42";
        EXPECT_EQ(send(popup, standin::answerOpener, token.data(), token.size()), standin::commandDone);
        EXPECT_TRUE(journalled("event page got from its window: token-42"));
        // window.close() in it asks the host to close it, on its own view.
        EXPECT_EQ(send(popup, standin::closeWindow), standin::commandDone);
        // One request, sent by the pop-up's view and not by the page's. The pop-up stays open
        // until the host closes it below.
        EXPECT_EQ(host.closeRequests, std::vector<ICoreWebView2*>{host.popupView});
        EXPECT_TRUE(journalled(view + "event WindowCloseRequested"));
        host.popup->Close();
        EXPECT_TRUE(journalled(view + "Close"));
        EXPECT_EQ(popupPage(), nullptr);
        // The handle was saved before Close; SendMessage to a window that no longer exists returns
        // 0.
        EXPECT_EQ(send(popup, standin::answerOpener, token.data(), token.size()), 0) << "its page area is gone";
        // Moves the mark forward. Without it the next row's wait would end at once on this row's
        // put_NewWindow line, and `given` would name the old view.
        nextCase();
    }
}

TEST_F(StandInViews, PageCannotCloseAWindowNoScriptOpened) {
    // The same two commands succeed on the pop-up in the test above; the difference is that no
    // script opened this page.
    EXPECT_EQ(send(host.page, standin::closeWindow), standin::commandNotApplicable);
    EXPECT_EQ(since("event WindowCloseRequested"), std::vector<std::string>{});
    EXPECT_EQ(send(host.page, standin::answerOpener, "x", 1), standin::commandNotApplicable) << "it has no opener";
}

struct BrokenRule {
    const char* what;
    Answer answer;
    HRESULT expected;
    std::vector<std::string> faults;
};

TEST_F(StandInViews, PutNewWindowHoldsTheHostToTheRuntimesRules) {
    const BrokenRule rules[] = {
        {"a view that has navigated before", Answer::navigatedView, E_INVALIDARG,
         {"fault put_NewWindow with a web view that has navigated before"}},
        {"put_NewWindow once the handler has returned, with no deferral", Answer::lateWithoutDeferral,
         HRESULT_FROM_WIN32(ERROR_INVALID_STATE),
         {"fault NewWindowRequested args count 2 after the handlers",
          "fault put_NewWindow after the request was answered (no deferral held)"}},
    };
    // With a deferral the host may keep the arguments, so the first row expects no fault about
    // their count. Without one, the second row expects two in this order: the extra reference when
    // the handler returns, then the late put_NewWindow.
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.what);
        // Set anew for each row, before the window is opened, because nextCase puts back
        // secondView.
        host.answer = rule.answer;
        const standin::windowRequest sized{1, 0, 0, 1, 0, 0, 400, 300};
        ASSERT_EQ(openWindow(sized, "w", "https://accounts.example/late"), standin::commandDone);
        ASSERT_TRUE(pumpUntil([] { return host.putNewWindow != E_PENDING; }));
        EXPECT_EQ(host.putNewWindow, rule.expected);
        // Searches inside the lines because a load is journalled behind the new view's own prefix,
        // as in "view 2: event new window of", where a search by line start would miss it.
        for (const auto& line : since(""))
            EXPECT_EQ(line.find("event new window of"), std::string::npos) << "nothing was loaded: " << line;
        // Must be set before nextCase, which compares the list in finishCase and then clears it in
        // SetUp.
        expectedFaults = rule.faults;
        nextCase();
    }
}

}  // namespace
