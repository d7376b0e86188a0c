// What the stand-in browser runtime and the tests that drive it agree on: the
// settings it reads from the environment, the names of its windows, the
// commands a test sends it and the failure codes it reports. No windows.h here,
// so the tests and the stand-in share one definition.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace standin {

// Settings, read by the stand-in only (the program never looks at them).
inline constexpr const wchar_t* runtimeVariable = L"QUORVAN_STANDIN_RUNTIME";        // present | absent | failing
inline constexpr const wchar_t* versionVariable = L"QUORVAN_STANDIN_VERSION";        // version text
inline constexpr const wchar_t* modeVariable = L"QUORVAN_STANDIN_MODE";              // see below
inline constexpr const wchar_t* navigationVariable = L"QUORVAN_STANDIN_NAVIGATION";  // auto | manual
inline constexpr const wchar_t* journalVariable = L"QUORVAN_STANDIN_JOURNAL";        // journal file path
inline constexpr const wchar_t* mainWindowVariable = L"QUORVAN_STANDIN_MAIN_WINDOW";  // refuse: see below
inline constexpr const wchar_t* scriptDelayVariable = L"QUORVAN_STANDIN_SCRIPT_DELAY";  // milliseconds
inline constexpr const wchar_t* recreationVariable = L"QUORVAN_STANDIN_RECREATION";     // see below
inline constexpr const wchar_t* failingScriptVariable = L"QUORVAN_STANDIN_FAILING_SCRIPT";  // a script id
inline constexpr const wchar_t* navigationKindVariable = L"QUORVAN_STANDIN_NAVIGATION_KIND";  // absent
inline constexpr const wchar_t* focusEventsVariable = L"QUORVAN_STANDIN_FOCUS_EVENTS";  // withheld
// QUORVAN_STANDIN_LATE_FAILURE=<kind>: after the browser process exits, its
// dead view raises ProcessFailed of that kind once more, a moment later (from
// the queue), as a dying browser's late report does.
inline constexpr const wchar_t* lateFailureVariable = L"QUORVAN_STANDIN_LATE_FAILURE";

// QUORVAN_STANDIN_MODE values. "delay:<ms>" delays the environment's completion.
inline constexpr const wchar_t* modeReady = L"ready";
inline constexpr const wchar_t* modeDelayPrefix = L"delay:";
inline constexpr const wchar_t* modeNever = L"never";
inline constexpr const wchar_t* modeHold = L"hold";
inline constexpr const wchar_t* modeRefuse = L"refuse";
inline constexpr const wchar_t* modeEnvironmentFails = L"env-fail";
inline constexpr const wchar_t* modeControllerFails = L"controller-fail";
// The parent window's close is posted just before the controller's completion,
// which then finds the window gone and fails with invalidWindowCode.
inline constexpr const wchar_t* modeCloseBeforeController = L"close-before-controller";
// The parent window's close is posted after the controller's creation starts,
// and the controller completes with abortedCode while the window is being
// destroyed (in its WM_DESTROY, when IsWindow still says yes), as the runtime does.
inline constexpr const wchar_t* modeAbortWhileClosing = L"abort-while-closing";

// QUORVAN_STANDIN_MAIN_WINDOW=refuse: from the first call into the stand-in on,
// the creation of a window of class mainClass on that thread is refused (a
// CBT hook), as when the system cannot create the program's main window.
inline constexpr const wchar_t* refuseMainWindow = L"refuse";
inline constexpr const wchar_t* mainClass = L"QuorvanMain";

// QUORVAN_STANDIN_SCRIPT_DELAY=<ms>: each document script's completion arrives
// that long after AddScriptToExecuteOnDocumentCreated, from a timer.
// QUORVAN_STANDIN_FAILING_SCRIPT=<id>: the document script given that id (the
// view's first is "1") is not added: its completion reports runtimeFailingCode.
// QUORVAN_STANDIN_RECREATION: how creating the browser again after its
// process exited (processFailure kind 0) goes: unset, it succeeds; env-fail:
// the environment completes with environmentFailedCode; controller-fail: the
// controller completes with controllerFailedCode; controller-abort: the
// controller completes with abortedCode while its parent window stays open
// (the runtime aborting a creation of its own accord); hold: the environment
// completes when a test sends releaseEnvironment. env-fail:<n>,
// controller-fail:<n> and controller-abort:<n> fail only the first n
// creations after the exit.
// QUORVAN_STANDIN_NAVIGATION_KIND=absent: an older runtime, whose
// NavigationStarting arguments do not tell the navigation's kind (no
// ICoreWebView2NavigationStartingEventArgs3).
inline constexpr const wchar_t* navigationKindAbsent = L"absent";
// QUORVAN_STANDIN_FOCUS_EVENTS=withheld: GotFocus and LostFocus are never
// raised, as when they come late: the host must tell the page's focus itself.
inline constexpr const wchar_t* focusEventsWithheld = L"withheld";
inline constexpr const wchar_t* recreationEnvironmentFails = L"env-fail";
inline constexpr const wchar_t* recreationControllerFails = L"controller-fail";
inline constexpr const wchar_t* recreationControllerAborts = L"controller-abort";
inline constexpr const wchar_t* recreationHeld = L"hold";
// The web view is a page of a real headless Chromium behind the bridge
// (tests/live/bridge.js), whose port on 127.0.0.1 the harness sets in
// QUORVAN_BRIDGE_PORT. Not a QUORVAN_STANDIN_* setting: a harness gives it
// once for every program a test starts.
inline constexpr const wchar_t* modeChromium = L"chromium";
inline constexpr const wchar_t* bridgePortVariable = L"QUORVAN_BRIDGE_PORT";

inline constexpr const wchar_t* defaultVersion = L"120.0.2210.91";

// HRESULTs the stand-in reports, as unsigned values for printing.
inline constexpr uint32_t runtimeAbsentCode = 0x80070002;       // the loader's "no runtime installed"
inline constexpr uint32_t runtimeFailingCode = 0x80004005;      // version query failing otherwise
inline constexpr uint32_t refusedCode = 0x80070005;             // environment creation refused at once
inline constexpr uint32_t environmentFailedCode = 0x8007139F;   // environment completion failing
inline constexpr uint32_t controllerFailedCode = 0x80004005;    // controller completion failing
inline constexpr uint32_t abortedCode = 0x80004004;             // E_ABORT: the parent is being destroyed
inline constexpr uint32_t invalidWindowCode = 0x80070578;       // creation on a window that no longer exists
inline constexpr uint32_t exitedBrowserCode = 0x8007139F;       // any call on an object of an exited browser
inline constexpr int failedNavigationStatus = 2;                // web error status of a failed navigation

// The page area: a child window of the controller's parent showing the address.
inline constexpr const wchar_t* pageClass = L"QuorvanStandInPage";
// The page area's text while it shows the runtime's error page for a page
// whose renderer exited or hangs; Reload shows the page again.
inline constexpr const wchar_t* errorPagePrefix = L"error page: ";
// A message-only window that carries the stand-in's deferred work; it takes
// the same commands as the page window and exists from the first export call.
inline constexpr const wchar_t* controlClass = L"QuorvanStandInControl";
// Chromium mode: the top-level window the runtime opens for a page's new
// window that the host did not handle.
inline constexpr const wchar_t* popupClass = L"QuorvanStandInPopup";

// The stand-in page's focusable elements, numbered from 1 in tab order in
// the journal's "event page element <n>" lines: MoveFocus(next) lands on 1,
// MoveFocus(previous) on pageElements.
inline constexpr int pageElements = 3;

// Commands: WM_COPYDATA's dwData, sent to the page or control window with
// SendMessageTimeout. The reply is commandDone, or commandNotApplicable when
// there is nothing to act on (no web view yet, no pending navigation, ...).
enum command : uint32_t {
    deliverMessageUtf8 = 1,      // payload: UTF-8 text (invalid bytes become U+FFFD)
    completeNavigation = 2,      // complete the oldest pending navigation successfully
    failNavigation = 3,          // complete it as failed
    deliverMessageUtf16 = 4,     // payload: UTF-16LE code units, taken exactly (lone surrogates, NULs)
    deliverJsonMessage = 5,      // payload: UTF-8 JSON; not a string, so TryGetWebMessageAsString fails
    requestPermission = 6,       // payload: UTF-8 address asking for a permission
    pressAcceleratorKey = 7,     // payload: 4-byte virtual key code
    deliverMessageFile = 8,      // payload: UTF-16LE path of a file whose bytes are the UTF-8 text
                                 // (for messages larger than a window message carries across processes)
    requestNewWindow = 9,        // payload: UTF-8 address the page asks to open in a new window
    releaseEnvironment = 10,     // hold mode: deliver the environment's completion now
    closeThenRelease = 11,       // hold mode: payload closeThenReleaseRequest; posts WM_CLOSE to the
                                 // window, then the environment's completion, so the close comes first
    reloadRepeatedly = 12,       // payload: 4-byte count; the page reloads itself that many times,
                                 // each reload completing (NavigationCompleted) before the next
    deliverMessageFromSource = 13,  // payload: UTF-8 address of the sending document, a NUL byte, then
                                    // the UTF-8 text; the other deliveries come from the page shown
    startNavigation = 20,        // payload: navigationStartRequest, then the UTF-8 address; raises
                                 // NavigationStarting for a navigation the page starts itself
                                 // (the runtime raises it for every Navigate on its own)
    processFailure = 30,         // payload: 4-byte ProcessFailed kind, raised on the view. 0: the browser
                                 // process exits: the page area goes, and the environment, controller and
                                 // view fail every call with exitedBrowserCode from then on, while a new
                                 // environment can be created; 1, 2: the page's renderer exits or hangs:
                                 // the page area shows an error page until Reload (chromium mode: 1
                                 // crashes the real page, whose crash raises the event); 3 and more: only
                                 // the event
    unresponsiveRepeatedly = 31,  // payload: 4-byte interval in milliseconds; ProcessFailed kind 2 is raised
                                  // now and again at that interval, as the runtime repeats it for a page
                                  // that does not answer, until pageAnswers (a Reload does not end it: the
                                  // page hangs again as it loads), the next unresponsiveRepeatedly or the
                                  // browser process exits. A second 4-byte number delays the first report
                                  // by that many milliseconds: a page that answers until then and hangs
                                  // again, as long after its last hang as the test says
    pageAnswers = 32,            // the page answers again: the repeated kind 2 stops (a delayed hang too)
    requestMoveFocus = 40,       // payload: 4-byte reason (1 next, 2 previous); raises MoveFocusRequested
                                 // as Tab past the page's last element (Shift+Tab before its first) does
    // The commands below act on the view whose page area gets them (sent to the
    // control window: the page's own view, the first one).
    enterFullScreen = 50,        // an element of the page goes full screen (a video's button):
                                 // ContainsFullScreenElementChanged, get_ContainsFullScreenElement TRUE
    leaveFullScreen = 51,        // the page leaves full screen by itself (its own exit button)
    openWindow = 52,             // payload: windowRequest, the UTF-8 window name, a NUL byte, the UTF-8
                                 // address: the page opens a window (window.open with features, or a
                                 // form posted to a new window): NewWindowRequested with those features
    closeWindow = 53,            // the page calls window.close(): WindowCloseRequested, for a view that a
                                 // script opened (handed over with put_NewWindow) only; otherwise nothing
                                 // happens, as browsers ignore it, and the reply is commandNotApplicable
    answerOpener = 54,           // payload: UTF-8 text the page hands to window.opener (a sign-in's
                                 // result); commandNotApplicable when the view has no opener
};

// What a page asks of the window it opens (openWindow's payload).
struct windowRequest {
    uint8_t hasSize;         // window.open gave width and height
    uint8_t hasPosition;     // and left and top
    uint8_t posted;          // a form posted to the new window: the runtime loads it with its body
    uint8_t userInitiated;   // opened from a click or a key
    uint32_t left, top, width, height;
};

struct navigationStartRequest {
    uint8_t userInitiated;  // 1 for a click, 0 for a script or a meta refresh
    uint8_t redirected;     // 1 for a server's redirect of a navigation already started
    uint8_t kind;           // the runtime's navigation kind: 0 reload, 1 back or forward, 2 a new document
};

struct closeThenReleaseRequest {
    uint64_t window;             // the window to close (an HWND)
    uint32_t environmentResult;  // the HRESULT the environment's completion then reports
};
inline constexpr intptr_t commandDone = 1;
inline constexpr intptr_t commandNotApplicable = 2;

// How the journal writes a text argument: one line per call, so backslash, CR
// and LF are escaped.
inline std::string escapeJournalText(std::string_view utf8) {
    std::string out;
    for (char c : utf8) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace standin
