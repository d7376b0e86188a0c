// The stand-in browser runtime: a DLL of ours that behaves as the browser
// runtime's public contract says, so the program's browser side can be
// driven end to end where no real runtime exists.
//
// One file serves both ways the program reaches a runtime:
// - beside the program as WebView2Loader.dll: the loader's two exports,
//   CreateCoreWebView2EnvironmentWithOptions and
//   GetAvailableCoreWebView2BrowserVersionString;
// - installed as <runtime folder>\EBWebView\x64\EmbeddedBrowserWebView.dll:
//   the runtime client's CreateWebViewEnvironmentWithOptionsInternal.
//
// Settings (environment variables, read only here; names in standin_protocol.h):
//   QUORVAN_STANDIN_RUNTIME    present (default) | absent: the version query and
//                              environment creation return 0x80070002 |
//                              failing: they return 0x80004005
//   QUORVAN_STANDIN_VERSION    the version text (default 120.0.2210.91; may be empty)
//   QUORVAN_STANDIN_MODE       ready (default): each completion is posted to the
//                              thread's queue and arrives soon after the call |
//                              delay:<ms>: the environment completes after <ms>,
//                              from a timer dispatched by the host's message loop |
//                              never: the environment never completes |
//                              hold: it completes when a test sends releaseEnvironment |
//                              refuse: environment creation returns 0x80070005 at once |
//                              env-fail: the environment completes with 0x8007139f |
//                              controller-fail: the controller completes with 0x80004005 |
//                              close-before-controller: the parent window's close is
//                              posted just before the controller's completion, which
//                              then finds the window gone and fails with 0x80070578 |
//                              abort-while-closing: the close is posted and the controller
//                              completes with 0x80004004 (E_ABORT) inside the window's
//                              WM_DESTROY
//                              chromium: as ready, but the web view is a real headless
//                              Chromium page behind the bridge (tests/live/bridge.js) on
//                              the 127.0.0.1 port in QUORVAN_BRIDGE_PORT: navigations,
//                              scripts, messages, new windows, bounds and visibility go
//                              to it, and the page area paints it and passes input to it
//                              (standin_chromium.cpp)
//   QUORVAN_STANDIN_NAVIGATION auto (default): each Navigate completes successfully
//                              through the queue | manual: navigations complete only
//                              when a test asks (oldest first)
//   QUORVAN_STANDIN_SCRIPT_DELAY <ms>: each document script's completion arrives that
//                              long after AddScriptToExecuteOnDocumentCreated (default: at once)
//   QUORVAN_STANDIN_FAILING_SCRIPT <id>: the document script with that id ("1" is
//                              a view's first) is not added; its completion reports
//                              0x80004005 ("event ScriptCompleted <id> 0x80004005")
//   QUORVAN_STANDIN_RECREATION env-fail | controller-fail | hold: after a browser process
//                              exit (command 30, kind 0), creating the browser again fails
//                              at the environment (0x8007139f) or the controller
//                              (0x80004005), or its environment completes only when a test
//                              sends releaseEnvironment
//   QUORVAN_STANDIN_JOURNAL    path of the journal file
//   QUORVAN_STANDIN_MAIN_WINDOW refuse: the program's main window (class QuorvanMain)
//                              cannot be created on the thread that first calls in
//
// Journal: one UTF-8 line per call the program makes (method name, then its
// arguments: in-strings with backslash, CR and LF escaped as \\, \r and \n;
// BOOLs as 0/1; put_Bounds as left top right bottom), for example
//   GetAvailableCoreWebView2BrowserVersionString
//   CreateCoreWebView2EnvironmentWithOptions folder=C:\users\me\Belmoth\Quorvan3
//   CreateWebViewEnvironmentWithOptionsInternal check=1 type=0 folder=...
//   CreateCoreWebView2Controller
//   add_WebMessageReceived
//   AddScriptToExecuteOnDocumentCreated <script>
//   Navigate https://www.google.com/
//   put_IsVisible 1
//   put_Bounds 0 74 800 600
//   NotifyParentWindowPositionChanged
//   MoveFocus 0
//   PostWebMessageAsString <text>
// plus what the stand-in itself does, as "event ..." lines (for example
// "event EnvironmentCompleted 0x00000000", "event NavigationCompleted id=1 success=1",
// "event WebMessageReceived", "event PermissionRequested state=0",
// "event NavigationStarting user=1 redirected=0 <uri>" (raised, posted, for each
// Navigate before its completion, and for the page's own navigations),
// "event AcceleratorKeyPressed key=<vk> kind=<k> handled=<0|1>" for each key offered to the host
// (the virtual key in decimal; kind 0 key down, 1 key up, 2 system key down, 3 system key up),
// "event MoveFocusRequested reason=<1|2> handled=<0|1>" when Tab leaves the page past its last
// element (1) or Shift+Tab before its first (2), "event page element <n>" whenever the page's
// focused element is set (see Page area), "event GotFocus" and "event LostFocus" when the
// page area gains or loses the keyboard focus, "event ScriptCompleted <id>" when a document
// script's completion arrives, "event ProcessFailed kind=<k>", "event main window created
// style=0x02cf0000" and "event main window visible children=<class> <left> <top> <right>
// <bottom>;..." for the program's main window, the second at the first message it gets once
// visible (both only when the loader's exports are used, which are called before the window
// exists); in chromium mode also "event bridge
// connected", "event NewWindowRequested handled=0 <uri>" and "event picture
// <width>x<height>" when a picture of the page arrives), and any misbehaviour it sees in
// the host as "fault ..." lines: handlers whose QueryInterface or reference
// count is wrong, event arguments released too often or kept, runtime objects
// released for good; and, at process exit, every string handed out that was
// never freed with CoTaskMemFree, every handler of the host still registered
// that the host did not release, and every runtime object the host holds
// other than once, and every object of an exited browser still held. Each
// line is one WriteFile on a file shared for reading, so a test can read it
// while the program runs.
//
// Page area: a child window of class QuorvanStandInPage of the controller's
// parent, at the bounds given, shown while put_IsVisible(TRUE) holds; its
// window text is the current address, which it also paints. A click puts the
// keyboard focus there, and so does MoveFocus.
//
// Keys in the page area: a key message arriving there (WM_KEYDOWN, WM_KEYUP,
// WM_SYSKEYDOWN, WM_SYSKEYUP, real input dispatched by the host's loop) while
// Ctrl or Alt is down, or for a key that makes no character
// (MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR) == 0: function keys, arrows, PageUp,
// the modifier keys themselves, ...), raises the controller's
// AcceleratorKeyPressed first, with the message's kind, virtual key and
// lParam (PhysicalKeyStatus is that lParam taken apart). A key the host
// handles goes no further: not to the page (Tab), not to Chromium, not to
// DefWindowProc, and neither does the character TranslateMessage made from it
// nor, when Alt was held, the Alt key's release (which would open the menu).
// Keys the host leaves alone go on as before: in chromium mode to the real
// page, else to DefWindowProc.
//
// The page's elements: the page has standin::pageElements focusable elements,
// numbered from 1, and keeps which has the focus (none in a new page area).
// MoveFocus(1) puts the focus on the first, MoveFocus(2) on the last,
// MoveFocus(0) leaves the element it had; each journals "event page element
// <n>" (MoveFocus(0) only when an element has it); another reason is answered
// E_INVALIDARG. A plain Tab (WM_KEYDOWN
// VK_TAB without Ctrl or Alt) moves to the next element, with Shift to the
// previous one (from none: the first, or the last); past the last (before the
// first) it raises MoveFocusRequested with reason 1 (2) instead, and when no
// handler sets Handled the focus stays in the page, on the first (the last)
// element, as a browser wraps around. In chromium mode Tab goes to the real page,
// and when Chromium lets it leave the page's last element (Shift+Tab its
// first), so that none of the page's elements has the focus,
// MoveFocusRequested is raised likewise; left unhandled, the next Tab enters
// the page again, as Chromium does.
//
// Test control: a test sends WM_COPYDATA (SendMessageTimeout) to the page
// window, or, before it exists, to the message-only window of class
// QuorvanStandInControl. dwData is a command of standin_protocol.h:
//   1  deliver a web message: the UTF-8 payload (invalid bytes become U+FFFD)
//      is what TryGetWebMessageAsString returns; the host's handlers run
//      inside this WM_COPYDATA, on the program's UI thread
//   2  complete the oldest pending navigation successfully
//   3  complete it as failed
//   4  deliver a web message given as UTF-16LE code units, taken exactly
//   5  deliver a non-string (JSON) message: TryGetWebMessageAsString fails
//   6  raise PermissionRequested for the UTF-8 address in the payload
//   7  raise AcceleratorKeyPressed for the 4-byte virtual key in the payload, as a
//      key down (kind 0) with repeat count 1 and the key's scan code; the key goes
//      nowhere else
//   8  deliver a web message read from a file (UTF-8 bytes) whose UTF-16LE path
//      is the payload: for messages larger than Wine carries in one window message
//   9  raise NewWindowRequested for the UTF-8 address in the payload
//   10 hold mode (or a held re-creation): deliver the environment's completion now
//   11 hold mode: post WM_CLOSE to the window in the payload, then the
//      environment's completion with the payload's result (closeThenReleaseRequest)
//   12 the page reloads itself as often as the 4-byte payload says: each reload
//      is a navigation of the current address that completes at once
//   13 deliver a web message from the document whose address precedes the text
//   20 raise NavigationStarting for a navigation the page starts itself:
//      navigationStartRequest (IsUserInitiated, IsRedirected, the navigation's kind),
//      then the UTF-8 address; the arguments tell the kind through their third
//      version unless QUORVAN_STANDIN_NAVIGATION_KIND=absent
//   30 raise ProcessFailed with the 4-byte kind in the payload. 0: the browser
//      process exits: the page area goes and the environment, controller and
//      view fail every call with 0x8007139f, which the host must release; a new
//      environment can be created. 1, 2: the page's renderer exits or hangs: the
//      page area shows "error page: ..." until Reload, which navigates to the
//      page's address again (chromium mode: 1 crashes the real page, and its crash
//      raises the event). Other kinds: the event alone. Kind 0 does not apply in
//      chromium mode.
//   40 raise MoveFocusRequested with the 4-byte reason in the payload (1 next, 2
//      previous), as Tab leaving the page does, without moving the page's focus
// The reply is 1 when done, 2 when there was nothing to act on.
//
// Everything runs on the thread that called the export (the program's UI
// thread); one browser per process.
#include <windows.h>

#include "standin.h"

HINSTANCE standinModule = nullptr;

// At the process's end (reserved is set), what the host never gave back is reported.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        standinModule = instance;
    } else if (reason == DLL_PROCESS_DETACH && reserved) {
        reportLeftovers();
    }
    return TRUE;
}

static bool refusingMainWindow = false;

// A message box's window, of the dialog class, named by its atom or its name.
static bool isDialogClass(LPCWSTR cls) {
    if (IS_INTRESOURCE(cls)) return reinterpret_cast<ULONG_PTR>(cls) == 32770;
    return CompareStringOrdinal(cls, -1, L"#32770", -1, FALSE) == CSTR_EQUAL;
}

static LRESULT CALLBACK windowCreationHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        const LPCWSTR cls = create->lpcs->lpszClass;
        // A class may be named by its atom (a value below 0x10000) instead of a string.
        if (refusingMainWindow && !IS_INTRESOURCE(cls) &&
            CompareStringOrdinal(cls, -1, standin::mainClass, -1, TRUE) == CSTR_EQUAL) {
            journal("event main window refused");
            return 1;
        }
        if (hostHandlerRunning() && isDialogClass(cls)) journal("fault a box opened inside a runtime handler");
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The main window's birth, for the tests of its creation: the style it is
// created with, and where its children are at the first message it gets once
// visible (a window created visible, or shown before its controls are laid
// out, gives itself away here).
static HWND watchedMainWindow = nullptr;
static bool mainWindowSeenVisible = false;
static HHOOK mainWindowWatch = nullptr;

static std::string childPlaces(HWND parent) {
    std::string places;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = L"";
        GetClassNameW(child, name, 64);
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
        places += (places.empty() ? "" : ";") + narrow(name) + " " + std::to_string(r.left) + " " +
                  std::to_string(r.top) + " " + std::to_string(r.right) + " " + std::to_string(r.bottom);
    }
    return places;
}

static LRESULT CALLBACK watchMainWindowHook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && !mainWindowSeenVisible) {
        if (call->message == WM_NCCREATE && !watchedMainWindow) {
            wchar_t name[64] = L"";
            GetClassNameW(call->hwnd, name, 64);
            if (CompareStringOrdinal(name, -1, standin::mainClass, -1, TRUE) == CSTR_EQUAL) {
                watchedMainWindow = call->hwnd;
                const auto* create = reinterpret_cast<const CREATESTRUCTW*>(call->lParam);
                journal("event main window created style=" + hex(static_cast<uint32_t>(create->style)));
            }
        } else if (call->hwnd == watchedMainWindow && IsWindowVisible(call->hwnd)) {
            mainWindowSeenVisible = true;
            journal("event main window visible children=" + childPlaces(call->hwnd));
            // Nothing more to see: every message after this one goes straight to its window.
            UnhookWindowsHookEx(mainWindowWatch);
            mainWindowWatch = nullptr;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Only a run with a journal has anyone to tell; the others keep their messages unhooked.
static void watchMainWindow() {
    if (setting(standin::journalVariable).empty()) return;
    mainWindowWatch = SetWindowsHookExW(WH_CALLWNDPROC, watchMainWindowHook, nullptr, GetCurrentThreadId());
    if (!mainWindowWatch)
        journal("fault stand-in could not watch window creation: error " + std::to_string(GetLastError()));
}

void watchMainWindowBirth() {
    static bool done = false;
    if (done) return;
    done = true;
    watchMainWindow();
    refusingMainWindow = setting(standin::mainWindowVariable) == standin::refuseMainWindow;
    if (!refusingMainWindow && setting(standin::journalVariable).empty()) return;
    if (!SetWindowsHookExW(WH_CBT, windowCreationHook, nullptr, GetCurrentThreadId()))
        journal("fault stand-in could not hook window creation: error " + std::to_string(GetLastError()));
}

// " browser=<folder>" when the caller names a browser folder, which the program never does.
static std::string browserFolderNote(PCWSTR browserExecutableFolder) {
    return browserExecutableFolder ? " browser=" + journalText(browserExecutableFolder) : "";
}

extern "C" HRESULT STDMETHODCALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR browserExecutableFolder,
                                                                                  LPWSTR* versionInfo) {
    journal("GetAvailableCoreWebView2BrowserVersionString" + browserFolderNote(browserExecutableFolder));
    ensureControlWindow();
    startAccounting();
    watchMainWindowBirth();
    if (!versionInfo) return E_POINTER;
    *versionInfo = nullptr;
    HRESULT availability = runtimeAvailability();
    if (FAILED(availability)) return availability;
    return outString(runtimeVersion(), versionInfo);
}

extern "C" HRESULT STDMETHODCALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    journal("CreateCoreWebView2EnvironmentWithOptions folder=" + journalText(userDataFolder) +
            browserFolderNote(browserExecutableFolder) + (options ? " options=given" : ""));
    return startEnvironment(handler);
}

extern "C" HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool checkRunningInstance, int runtimeType, PCWSTR userDataFolder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    journal("CreateWebViewEnvironmentWithOptionsInternal check=" + std::to_string(checkRunningInstance ? 1 : 0) +
            " type=" + std::to_string(runtimeType) + " folder=" + journalText(userDataFolder) +
            (options ? " options=given" : ""));
    return startEnvironment(handler);
}
