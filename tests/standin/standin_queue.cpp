// The stand-in's windows: the message-only control window that carries its
// deferred work (so every completion arrives through the host's own message
// dispatching, never from inside the call that started it), and the page
// area window. Both take a test's commands as WM_COPYDATA.
#include <windows.h>

#include <map>

#include "standin.h"

static constexpr UINT runWorkMessage = WM_APP + 1;  // lParam: a std::function<void()>* to run and free

static HWND controlWnd = nullptr;
static std::map<UINT_PTR, std::function<void()>> timers;
// Ids count up from 1, so a late WM_TIMER cannot be taken for a newer timer's.
static UINT_PTR lastTimer = 0;
static std::function<void()> held;

static LRESULT commandFrom(HWND page, LPARAM lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!data) return 0;
    return runCommand(page, data->dwData, data->lpData, data->cbData);
}

static LRESULT CALLBACK controlProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case runWorkMessage: {
            // The box belongs to this handler once it is posted; post frees it itself when
            // PostMessageW fails.
            auto* work = reinterpret_cast<std::function<void()>*>(lParam);
            (*work)();
            delete work;
            return 0;
        }
        case WM_TIMER: {
            auto found = timers.find(wParam);
            // KillTimer does not take back a WM_TIMER already in the queue, so a message may come
            // for an entry that is gone.
            if (found == timers.end()) return 0;
            // A Windows timer repeats until it is killed, while each entry here is meant to run
            // once.
            KillTimer(wnd, wParam);
            // Moved out and erased before it runs, because the work may call after, or pump
            // messages, and so change the map.
            std::function<void()> work = std::move(found->second);
            timers.erase(found);
            work();
            return 0;
        }
        case WM_COPYDATA:
            return commandFrom(nullptr, lParam);
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

static LRESULT CALLBACK pageProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The runtime tells the host when its page gains or loses the keyboard focus.
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) pageFocusChanged(wnd, message == WM_SETFOCUS);
    if (pageKeyMessage(wnd, message, wParam, lParam)) return 0;
    if (chromiumMode() && chromiumPageMessage(wnd, message, wParam, lParam)) return 0;
    switch (message) {
        case WM_LBUTTONDOWN:
            SetFocus(wnd);  // a click into a page puts the focus there, as into a form field
            return 0;
        case WM_COPYDATA:
            return commandFrom(wnd, lParam);
        case WM_ERASEBKGND:
            // WM_PAINT fills the whole client area, so erasing first would just flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(wnd, &ps);
            RECT area;
            GetClientRect(wnd, &area);
            FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            int length = GetWindowTextLengthW(wnd);
            std::wstring text = L"Stand-in browser page\n\n";
            size_t start = text.size();
            // GetWindowTextW also writes a terminating NUL. The heading takes 23 characters, so a
            // 5-character address needs 29 here and is cut back to 28 below.
            text.resize(start + static_cast<size_t>(length) + 1);
            GetWindowTextW(wnd, text.data() + start, length + 1);
            text.resize(start + static_cast<size_t>(length));
            InflateRect(&area, -8, -8);
            SetBkMode(dc, TRANSPARENT);
            SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
                      DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
            EndPaint(wnd, &ps);
            return 0;
        }
    }
    return DefWindowProcW(wnd, message, wParam, lParam);
}

static void registerClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.hInstance = standinModule;
    wc.lpfnWndProc = controlProc;
    wc.lpszClassName = standin::controlClass;
    RegisterClassExW(&wc);
    wc.lpfnWndProc = pageProc;
    wc.lpszClassName = standin::pageClass;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    RegisterClassExW(&wc);
}

void ensureControlWindow() {
    if (controlWnd) return;
    registerClasses();
    // The window belongs to the thread that gets here first, and the deferred work runs on that
    // thread.
    controlWnd = CreateWindowExW(0, standin::controlClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 standinModule, nullptr);
}

void post(std::function<void()> work) {
    ensureControlWindow();
    auto* boxed = new std::function<void()>(std::move(work));
    if (!PostMessageW(controlWnd, runWorkMessage, 0, reinterpret_cast<LPARAM>(boxed))) {
        journal("fault stand-in could not post its work: error " + std::to_string(GetLastError()));
        delete boxed;
    }
}

void after(UINT ms, std::function<void()> work) {
    ensureControlWindow();
    UINT_PTR id = ++lastTimer;
    timers[id] = std::move(work);
    SetTimer(controlWnd, id, ms, nullptr);
}

void hold(std::function<void()> work) {
    ensureControlWindow();
    // There is one slot: holding again replaces the work held before.
    held = std::move(work);
}

bool releaseHeld() {
    if (!held) return false;
    post(std::move(held));
    // A moved-from std::function has an unspecified state; without this reset a second release
    // could seem to have work.
    held = nullptr;
    return true;
}

HWND createPageWindow(HWND parent) {
    registerClasses();
    return CreateWindowExW(0, standin::pageClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                           standinModule, nullptr);
}

void showAddress(HWND page, const std::wstring& address) {
    SetWindowTextW(page, address.c_str());
    InvalidateRect(page, nullptr, TRUE);
}

LRESULT runCommand(HWND page, ULONG_PTR command, const void* data, DWORD size) {
    // This command and the ones down to pageAnswers are handled before a view is looked up, so
    // they reach their handlers while no view exists yet.
    if (command == standin::releaseEnvironment) {
        journal("event release requested");
        return releaseHeld() ? standin::commandDone : standin::commandNotApplicable;
    }
    if (command == standin::closeThenRelease) return closeThenReleaseCommand(data, size);
    if (command == standin::pressAcceleratorKey) return acceleratorCommand(page, data, size);
    if (command == standin::requestMoveFocus) return moveFocusRequestCommand(page, data, size);
    if (command == standin::processFailure) return processFailureCommand(data, size);
    if (command == standin::unresponsiveRepeatedly) return unresponsiveCommand(data, size);
    if (command == standin::pageAnswers) return pageAnswersCommand();
    // The control window passes no page and means currentView. A page window whose view is closed
    // finds none, and the command is not applicable.
    viewObject* view = page ? viewOfPage(page) : currentView;
    if (!view) return standin::commandNotApplicable;
    return viewCommand(view, command, data, size);
}
