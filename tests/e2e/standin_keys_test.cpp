// The stand-in runtime's keyboard and focus, seen from a host of the test's
// own: this process loads the stand-in, puts its page area in a window of its
// own and answers the page's events as each case says (handled or not), so
// every answer a host can give is tried, with real keys typed through the
// system's input queue and this thread's own message loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "driver.h"
#include "host_handler.h"
#include "host_loop.h"
#include "standin_protocol.h"
#include "standin_webview2.h"

using namespace e2e;

namespace {

template <class Interface, const IID& interfaceId, class... Params>
using Handler = HostHandler<Interface, interfaceId, Params...>;

using EnvironmentCompleted = Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                     IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                                     ICoreWebView2Environment*>;
using ControllerCompleted = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                    IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                                    ICoreWebView2Controller*>;
using KeyHandler = Handler<ICoreWebView2AcceleratorKeyPressedEventHandler,
                           IID_ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
                           ICoreWebView2AcceleratorKeyPressedEventArgs*>;
using MoveFocusHandler = Handler<ICoreWebView2MoveFocusRequestedEventHandler,
                                 IID_ICoreWebView2MoveFocusRequestedEventHandler, ICoreWebView2Controller*,
                                 ICoreWebView2MoveFocusRequestedEventArgs*>;

// What the host's key handler read of one key.
struct SeenKey {
    int kind = -1;
    UINT key = 0;
    INT lParam = 0;
    physicalKeyStatus status{};
};

// The host: its window, its own control beside the page, and how it answers.
struct Host {
    HWND window = nullptr;
    HWND box = nullptr;  // where the host puts the focus when it takes it from the page
    HWND page = nullptr;
    ICoreWebView2Controller* controller = nullptr;
    std::function<bool(const SeenKey&)> handlesKey = [](const SeenKey&) { return false; };
    bool takesFocus = false;
    bool keepsArgs = false;
    std::vector<SeenKey> keys;
    std::vector<IUnknown*> kept;
    std::vector<LPARAM> keyMenus;  // SC_KEYMENU commands that reached the window: the menu would open
};

Host host;
TempDir folder;

std::wstring journalPath() { return folder / L"journal.txt"; }

std::vector<std::string> journalLines() { return journalLinesAt(journalPath()); }

// Whether the menu is asked for: DefWindowProc sends SC_KEYMENU for a system
// character to the window that got it (the page) and for Alt's release to the
// top-level window. Both are kept from DefWindowProc, which would start the
// menu's modal loop on this thread.
bool keptMenuRequest(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_SYSCOMMAND || (wParam & 0xFFF0) != SC_KEYMENU) return false;
    host.keyMenus.push_back(lParam);
    return true;
}

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (keptMenuRequest(message, wParam, lParam)) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

WNDPROC pageProc = nullptr;

LRESULT CALLBACK watchedPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (keptMenuRequest(message, wParam, lParam)) return 0;
    return CallWindowProcW(pageProc, window, message, wParam, lParam);
}

void onKey(ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    SeenKey seen;
    args->get_KeyEventKind(&seen.kind);
    args->get_VirtualKey(&seen.key);
    args->get_KeyEventLParam(&seen.lParam);
    args->get_PhysicalKeyStatus(&seen.status);
    host.keys.push_back(seen);
    if (host.handlesKey(seen)) args->put_Handled(TRUE);
    if (host.keepsArgs) {
        args->AddRef();
        host.kept.push_back(args);
    }
}

void onMoveFocus(ICoreWebView2Controller*, ICoreWebView2MoveFocusRequestedEventArgs* args) {
    if (host.takesFocus) {
        args->put_Handled(TRUE);
        SetFocus(host.box);
    }
    if (host.keepsArgs) {
        args->AddRef();
        host.kept.push_back(args);
    }
}

class StandInKeys : public testing::Test {
protected:
    // One browser per process, as the stand-in serves: made once for every case
    // (gtest calls this for each suite derived from this one).
    static void SetUpTestSuite() {
        if (host.controller) return;
        SetEnvironmentVariableW(standin::journalVariable, journalPath().c_str());
        SetEnvironmentVariableW(standin::modeVariable, standin::modeReady);
        HMODULE runtime = LoadLibraryW(standinPath().c_str());
        ASSERT_NE(runtime, nullptr) << "cannot load " << utf8(standinPath());
        using Create = HRESULT(STDMETHODCALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
        auto create = reinterpret_cast<Create>(
            reinterpret_cast<void*>(GetProcAddress(runtime, "CreateCoreWebView2EnvironmentWithOptions")));
        ASSERT_NE(create, nullptr);

        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = hostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorvanStandInKeysHost";
        RegisterClassExW(&wc);
        host.window = CreateWindowExW(0, wc.lpszClassName, L"stand-in host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                                      40, 640, 480, nullptr, nullptr, wc.hInstance, nullptr);
        host.box = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 200, 24, host.window,
                                   nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(host.window && host.box);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));

        ICoreWebView2Environment* environment = nullptr;
        auto* envDone = new EnvironmentCompleted([&](HRESULT, ICoreWebView2Environment* env) {
            if (env) (environment = env)->AddRef();
        });
        ASSERT_EQ(create(nullptr, folder.path().c_str(), nullptr, envDone), S_OK);
        envDone->Release();
        ASSERT_TRUE(pumpUntil([&] { return environment != nullptr; }));
        auto* controllerDone = new ControllerCompleted([](HRESULT, ICoreWebView2Controller* controller) {
            if (controller) (host.controller = controller)->AddRef();
        });
        ASSERT_EQ(environment->CreateCoreWebView2Controller(host.window, controllerDone), S_OK);
        controllerDone->Release();
        environment->Release();
        ASSERT_TRUE(pumpUntil([&] { return host.controller != nullptr; }));

        EventRegistrationToken token;
        auto* keys = new KeyHandler(onKey);
        auto* focus = new MoveFocusHandler(onMoveFocus);
        ASSERT_EQ(host.controller->add_AcceleratorKeyPressed(keys, &token), S_OK);
        ASSERT_EQ(host.controller->add_MoveFocusRequested(focus, &token), S_OK);
        keys->Release();
        focus->Release();
        ASSERT_EQ(host.controller->put_Bounds(RECT{0, 30, 640, 440}), S_OK);
        ASSERT_EQ(host.controller->put_IsVisible(TRUE), S_OK);
        host.page = FindWindowExW(host.window, nullptr, standin::pageClass, nullptr);
        ASSERT_NE(host.page, nullptr);
        pageProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(host.page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watchedPageProc)));
        ASSERT_NE(pageProc, nullptr);
    }

    void SetUp() override {
        ASSERT_NE(host.controller, nullptr);
        host.handlesKey = [](const SeenKey&) { return false; };
        host.takesFocus = false;
        host.keepsArgs = false;
        host.keys.clear();
        host.keyMenus.clear();
        ASSERT_TRUE(bringToForeground(host.window));
        ASSERT_EQ(host.controller->MoveFocus(moveFocusReasonNext), S_OK);
        ASSERT_TRUE(pumpUntil([] { return GetFocus() == host.page; }));
        from = journalLines().size();
    }

    void TearDown() override {
        for (IUnknown* args : host.kept) args->Release();
        host.kept.clear();
        EXPECT_EQ(since("fault "), expectedFaults);
    }

    // The journal's lines since the case began that start with `prefix`.
    std::vector<std::string> since(std::string_view prefix) const {
        const auto lines = journalLines();
        std::vector<std::string> found;
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0) found.push_back(lines[i]);
        return found;
    }

    // Presses a chord and runs this thread's messages until the page has seen
    // its last release (offered to the host, or for a plain key, F24 after it).
    testing::AssertionResult press(const std::vector<UINT>& keys) {
        const std::vector<UINT> closing = {VK_F24};
        if (!pressChord(keys) || !pressChord(closing)) return testing::AssertionFailure() << "SendInput refused";
        if (!pumpUntil([] {
                return std::any_of(host.keys.begin(), host.keys.end(),
                                   [](const SeenKey& k) { return k.key == VK_F24 && k.kind == keyEventKindKeyUp; });
            }))
            return testing::AssertionFailure() << "the page did not get the keys";
        std::erase_if(host.keys, [](const SeenKey& k) { return k.key == VK_F24; });
        return testing::AssertionSuccess();
    }

    size_t from = 0;
    std::vector<std::string> expectedFaults;
};

// A test's command to the page, from the page's own thread.
LRESULT sendCommand(standin::command which, const void* data, DWORD size) {
    COPYDATASTRUCT copy{which, size, const_cast<void*>(data)};
    return SendMessageW(host.page, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

std::string element(int n) { return "event page element " + std::to_string(n); }

// ---- MoveFocus: where the focus lands in the page -------------------------------------------

TEST_F(StandInKeys, MoveFocusLandsOnTheFirstOrLastElementOrStaysWhereItWas) {
    // SetUp's MoveFocus(next) is on the first element.
    EXPECT_EQ(host.controller->MoveFocus(moveFocusReasonPrevious), S_OK);
    EXPECT_EQ(host.controller->MoveFocus(moveFocusReasonProgrammatic), S_OK);
    EXPECT_EQ(host.controller->MoveFocus(moveFocusReasonNext), S_OK);
    EXPECT_EQ(host.controller->MoveFocus(moveFocusReasonProgrammatic), S_OK);
    EXPECT_EQ(host.controller->MoveFocus(3), E_INVALIDARG);
    EXPECT_EQ(since("event page element "), (std::vector<std::string>{element(3), element(3), element(1), element(1)}));
    EXPECT_EQ(since("MoveFocus "), (std::vector<std::string>{"MoveFocus 2", "MoveFocus 0", "MoveFocus 1", "MoveFocus 0",
                                                             "MoveFocus 3"}));
}

// ---- Tab out of the page ---------------------------------------------------------------------

struct TabCase {
    const char* name;
    int moveFocus;  // where the focus is put in the page first
    std::vector<UINT> keys;
    int reason;
};

void PrintTo(const TabCase& c, std::ostream* os) { *os << c.name; }

class TabOut : public StandInKeys, public testing::WithParamInterface<TabCase> {};

// The host takes the focus: it goes to the host's control, and the page's element stays.
TEST_P(TabOut, GoesToTheHostWhenItTakesTheFocus) {
    const TabCase& c = GetParam();
    ASSERT_EQ(host.controller->MoveFocus(c.moveFocus), S_OK);
    host.takesFocus = true;
    from = journalLines().size();
    // The keys after it go to the host's control: the page's answer is the last thing to wait for.
    ASSERT_TRUE(pressChord(c.keys));
    ASSERT_TRUE(pumpUntil([&] { return !since("event MoveFocusRequested ").empty(); }));
    EXPECT_EQ(since("event MoveFocusRequested "),
              std::vector<std::string>{"event MoveFocusRequested reason=" + std::to_string(c.reason) + " handled=1"});
    EXPECT_EQ(since("event page element "), std::vector<std::string>{});
    EXPECT_EQ(GetFocus(), host.box);
}

// The host leaves it: the focus wraps around inside the page.
TEST_P(TabOut, WrapsAroundInThePageOtherwise) {
    const TabCase& c = GetParam();
    ASSERT_EQ(host.controller->MoveFocus(c.moveFocus), S_OK);
    from = journalLines().size();
    ASSERT_TRUE(press(c.keys));
    EXPECT_EQ(since("event MoveFocusRequested "),
              std::vector<std::string>{"event MoveFocusRequested reason=" + std::to_string(c.reason) + " handled=0"});
    EXPECT_EQ(since("event page element "),
              std::vector<std::string>{element(c.reason == moveFocusReasonNext ? 1 : standin::pageElements)});
    EXPECT_EQ(GetFocus(), host.page);
}

INSTANTIATE_TEST_SUITE_P(StandInKeys, TabOut,
                         testing::Values(TabCase{"TabAfterTheLast", moveFocusReasonPrevious, {VK_TAB}, 1},
                                         TabCase{"ShiftTabBeforeTheFirst", moveFocusReasonNext, {VK_SHIFT, VK_TAB}, 2}),
                         [](const testing::TestParamInfo<TabCase>& info) { return std::string(info.param.name); });

// ---- what the host reads of a key ------------------------------------------------------------

// The key message's lParam: repeat count 1, the scan code, the extended-key
// bit, Alt (context code), previous state and transition.
LPARAM expectedLParam(UINT vk, bool extended, bool alt, bool up) {
    uint32_t bits = 1 | (MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) & 0xFF) << 16;
    if (extended) bits |= 1u << 24;
    if (alt) bits |= 1u << 29;
    if (up) bits |= 3u << 30;
    return static_cast<INT>(bits);
}

struct ReadCase {
    const char* name;
    std::vector<UINT> keys;
    UINT key;           // the chord's last key, whose down and up are checked
    int downKind, upKind;
    bool extended, alt;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class KeyRead : public StandInKeys, public testing::WithParamInterface<ReadCase> {};

TEST_P(KeyRead, TellsTheKindTheKeyAndItsPhysicalState) {
    const ReadCase& c = GetParam();
    ASSERT_TRUE(press(c.keys));
    std::vector<SeenKey> seen;
    std::copy_if(host.keys.begin(), host.keys.end(), std::back_inserter(seen),
                 [&](const SeenKey& k) { return k.key == c.key; });
    ASSERT_EQ(seen.size(), 2u);
    for (const bool up : {false, true}) {
        const SeenKey& k = seen[up ? 1 : 0];
        const LPARAM bits = expectedLParam(c.key, c.extended, c.alt, up);
        SCOPED_TRACE(up ? "key up" : "key down");
        EXPECT_EQ(k.kind, up ? c.upKind : c.downKind);
        EXPECT_EQ(static_cast<uint32_t>(k.lParam), static_cast<uint32_t>(bits));
        EXPECT_EQ(k.status.RepeatCount, 1u);
        EXPECT_EQ(k.status.ScanCode, MapVirtualKeyW(c.key, MAPVK_VK_TO_VSC) & 0xFF);
        EXPECT_EQ(k.status.IsExtendedKey, c.extended ? TRUE : FALSE);
        EXPECT_EQ(k.status.IsMenuKeyDown, c.alt ? TRUE : FALSE);
        EXPECT_EQ(k.status.WasKeyDown, up ? TRUE : FALSE);
        EXPECT_EQ(k.status.IsKeyReleased, up ? TRUE : FALSE);
    }
    EXPECT_EQ(since("event AcceleratorKeyPressed key=" + std::to_string(c.key) + " ").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    StandInKeys, KeyRead,
    testing::Values(ReadCase{"CtrlPageDown", {VK_CONTROL, VK_NEXT}, VK_NEXT, 0, 1, true, false},
                    ReadCase{"F6", {VK_F6}, VK_F6, 0, 1, false, false},
                    ReadCase{"AltD", {VK_MENU, 'D'}, 'D', 2, 3, false, true}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// ---- a handled key goes no further -----------------------------------------------------------

// Alt+H left to the page reaches DefWindowProc: its system character asks for the menu of H.
TEST_F(StandInKeys, UnhandledAltLetterAsksForTheMenu) {
    ASSERT_TRUE(press({VK_MENU, 'H'}));
    EXPECT_EQ(host.keyMenus, std::vector<LPARAM>{'h'});
}

struct HandledCase {
    const char* name;
    bool keyUpToo;  // the host handles the letter's release as well as its press
};

void PrintTo(const HandledCase& c, std::ostream* os) { *os << c.name; }

class HandledAltLetter : public StandInKeys, public testing::WithParamInterface<HandledCase> {};

// Neither the letter's character nor Alt's release (which would open the menu bar) gets through.
TEST_P(HandledAltLetter, OpensNoMenu) {
    const bool upToo = GetParam().keyUpToo;
    host.handlesKey = [upToo](const SeenKey& k) {
        return k.key == 'H' && (k.kind == keyEventKindSystemKeyDown || (upToo && k.kind == keyEventKindSystemKeyUp));
    };
    ASSERT_TRUE(press({VK_MENU, 'H'}));
    EXPECT_EQ(since("event AcceleratorKeyPressed key=72 "),
              (std::vector<std::string>{"event AcceleratorKeyPressed key=72 kind=2 handled=1",
                                        std::string("event AcceleratorKeyPressed key=72 kind=3 handled=") +
                                            (upToo ? "1" : "0")}));
    EXPECT_EQ(host.keyMenus, std::vector<LPARAM>{});
    // The next Alt on its own is the menu bar's again.
    ASSERT_TRUE(press({VK_MENU}));
    EXPECT_EQ(host.keyMenus, std::vector<LPARAM>{0});
}

INSTANTIATE_TEST_SUITE_P(StandInKeys, HandledAltLetter,
                         testing::Values(HandledCase{"PressOnly", false}, HandledCase{"PressAndRelease", true}),
                         [](const testing::TestParamInfo<HandledCase>& info) { return std::string(info.param.name); });

// ---- the arguments' lifetime -----------------------------------------------------------------

// A host that keeps the arguments past its handler is reported for each event.
TEST_F(StandInKeys, ArgumentsKeptByTheHostAreReported) {
    host.keepsArgs = true;
    const UINT key = VK_F6;
    EXPECT_EQ(sendCommand(standin::pressAcceleratorKey, &key, sizeof key), standin::commandDone);
    const int reason = moveFocusReasonNext;
    EXPECT_EQ(sendCommand(standin::requestMoveFocus, &reason, sizeof reason), standin::commandDone);
    expectedFaults = {"fault AcceleratorKeyPressed args count 2 after the handlers",
                      "fault MoveFocusRequested args count 2 after the handlers"};
    EXPECT_EQ(since("event "), (std::vector<std::string>{"event AcceleratorKeyPressed key=117 kind=0 handled=0",
                                                          "event MoveFocusRequested reason=1 handled=0"}));
}

}  // namespace
