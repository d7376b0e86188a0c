// The shared steps of the window tests (see window_support.h).
#include "window_support.h"

#include <commctrl.h>
#include <tlhelp32.h>

#include <algorithm>

#include "standin_protocol.h"
#include "window_inside.h"

namespace e2e {

// The position in this table is the tab number that showTabLine and searchLines take, so the order
// matters and a tab must be 0 to 3. Each search prefix ends exactly where the escaped query
// begins, because the query is appended with nothing in between.
const EngineAddresses engineAddresses[4] = {
    {"Google", "https://www.google.com/", "https://www.google.com/search?q="},
    {"Yahoo", "https://search.yahoo.com/", "https://search.yahoo.com/search?p="},
    {"Bing", "https://www.bing.com/", "https://www.bing.com/search?q="},
    {"arXiv", "https://arxiv.org/", "https://arxiv.org/search/?searchtype=all&query="},
};

Launch standInLaunch(const wchar_t* mode) {
    Launch launch;
    launch.env = {{standin::modeVariable, mode}, {standin::navigationVariable, L"manual"}};
    return launch;
}

// Each step needs the one before it, and the first that fails ends the sequence with its own
// message. The handles in window are filled in along the way, so after a failure some may be set
// and others not.
testing::AssertionResult startProgram(App& app, MainWindow& window) {
    if (!app.start()) return testing::AssertionFailure() << "cannot start the program: " << app.error();
    window.main = app.mainWindow();
    if (!window.main) return testing::AssertionFailure() << "no main window; stderr:\n" << app.stderrText();
    if (!waitForStartupEnd(app, window.main))
        return testing::AssertionFailure() << "start-up did not end; title \"" << utf8(windowText(window.main))
                                           << "\"; log:\n"
                                           << readFile(app.logPath()).value_or("(none)");
    window.label = GetDlgItem(window.main, 1004);
    window.edit = GetDlgItem(window.main, 1002);
    window.button = GetDlgItem(window.main, 1001);
    window.tabs = GetDlgItem(window.main, 1003);
    if (!window.label || !window.edit || !window.button || !window.tabs)
        return testing::AssertionFailure() << "a control is missing";
    return testing::AssertionSuccess();
}

LogTail::LogTail(std::wstring path) : path_(std::move(path)) {}

// Rereads the whole log on each call and returns only the messages past seen_. With seen_ at 3 and
// five messages in the log, it returns those at indexes 3 and 4 and moves seen_ to 5.
std::vector<std::string> LogTail::fresh() {
    const auto messages = readLog(path_).messages();
    std::vector<std::string> added;
    for (size_t i = seen_; i < messages.size(); ++i) added.push_back(messages[i]);
    // The maximum keeps the mark from moving back when a read yields fewer messages than before,
    // which would make later calls return old messages again.
    seen_ = std::max(seen_, messages.size());
    return added;
}

std::string showTabLine(int tab, const std::string& address) {
    // Addresses are ASCII, so 150 characters are 150 bytes.
    return std::string("show tab ") + engineAddresses[tab].name + " -> " + address.substr(0, 150);
}

// The caller passes the same query in two forms: quoted as the log shows it, and escaped as it
// stands in the address. The search line comes before the tab line.
std::vector<std::string> searchLines(const std::string& quoted, int tab, const std::string& escaped) {
    return {"search " + quoted, showTabLine(tab, engineAddresses[tab].searchPrefix + escaped)};
}

namespace {

// Where a module is loaded in another process, or null.
BYTE* remoteModule(DWORD pid, const wchar_t* name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
    BYTE* base = nullptr;
    MODULEENTRY32W entry{};
    // Module32FirstW fails unless the structure's size is set beforehand.
    entry.dwSize = sizeof entry;
    for (bool more = Module32FirstW(snapshot, &entry); more && !base; more = Module32NextW(snapshot, &entry)) {
        if (CompareStringOrdinal(entry.szModule, -1, name, -1, TRUE) == CSTR_EQUAL) base = entry.modBaseAddr;
    }
    CloseHandle(snapshot);
    return base;
}

// A function of a module loaded here, at its place in the other process's copy of that module.
void* remoteFunction(DWORD pid, HMODULE local, const wchar_t* moduleName, const char* function) {
    // A function lies at the same distance from its module's base in both processes, even when the
    // bases differ. With the module at 0x10000000 here and 0x50000000 there, a function at
    // 0x10001200 here is at 0x50001200 there. This holds only if both loaded the same build of the
    // module.
    auto* here = reinterpret_cast<BYTE*>(GetProcAddress(local, function));
    BYTE* there = remoteModule(pid, moduleName);
    if (!here || !there) return nullptr;
    return there + (here - reinterpret_cast<BYTE*>(local));
}

// Runs `function(argument)` on a new thread of the program and waits for it.
bool runInside(const App& app, void* function, void* argument) {
    // Both pointers must be valid in the program's address space, not in this one.
    HANDLE thread = CreateRemoteThread(app.process(), nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(function),
                                       argument, 0, nullptr);
    if (!thread) return false;
    // True means only that the thread ended within 15 seconds; its exit code is not read, so
    // callers must check the outcome some other way.
    const bool ended = WaitForSingleObject(thread, 15000) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

const wchar_t* const insideDllName = L"window_inside.dll";

// An entry point of the inside DLL in the program, loading the DLL there first when needed.
void* insideFunction(const App& app, const char* function) {
    const std::wstring path = buildOutput("QUORVAN_WINDOW_INSIDE_DLL");
    // Loaded once and kept for the life of the test process, since remoteFunction needs a local
    // copy to measure function offsets.
    static HMODULE local = LoadLibraryW(path.c_str());
    if (!local) return nullptr;
    if (!remoteModule(app.pid(), insideDllName)) {
        void* loadLibrary = remoteFunction(app.pid(), GetModuleHandleW(L"kernel32.dll"), L"kernel32.dll", "LoadLibraryW");
        // The extra character is the terminating null that LoadLibraryW needs.
        const size_t bytes = (path.size() + 1) * sizeof(wchar_t);
        RemoteMemory name(app.process(), bytes);
        // LoadLibraryW can serve as a thread routine because it takes a single pointer. Whether
        // the load worked shows in the lookup below, which returns null if the module is still
        // absent.
        if (!loadLibrary || !name.write(path.c_str(), bytes) || !runInside(app, loadLibrary, name.address()))
            return nullptr;
    }
    return remoteFunction(app.pid(), local, insideDllName, function);
}

}  // namespace

// WM_NOTIFY carries a pointer to its header, which the receiver reads in its own address space, so
// both header and request are placed in the program's memory and sent from there. An empty result
// means the notification was not delivered; a delivered one may well answer 0.
std::optional<LRESULT> notifyFromInside(const App& app, HWND target, HWND from, UINT_PTR id, UINT code) {
    void* sender = insideFunction(app, "sendFromInside");
    if (!sender) return std::nullopt;
    // Rounds the request's size up to a multiple of 16 so that the header after it is aligned: 40
    // would become 48, while 48 stays 48.
    constexpr size_t headerAt = (sizeof(InsideRequest) + 15) & ~size_t{15};
    RemoteMemory memory(app.process(), headerAt + sizeof(NMHDR));
    const NMHDR header{from, id, code};
    const InsideRequest request{target, WM_NOTIFY, id, memory.lparam(headerAt), 10000, FALSE, 0};
    if (!memory.write(&header, sizeof header, headerAt) || !memory.write(&request, sizeof request) ||
        !runInside(app, sender, memory.address()))
        return std::nullopt;
    InsideRequest answered{};
    if (!memory.read(&answered, sizeof answered) || !answered.delivered) return std::nullopt;
    return answered.result;
}

// Empty means the call could not be run inside the program, while false means it ran but KillTimer
// failed, for instance because no such timer existed.
std::optional<bool> killTimerFromInside(const App& app, HWND window, UINT_PTR timerId) {
    void* killer = insideFunction(app, "killTimerInside");
    if (!killer) return std::nullopt;
    RemoteMemory memory(app.process(), sizeof(KillTimerRequest));
    const KillTimerRequest request{window, timerId, FALSE, FALSE};
    if (!memory.write(&request, sizeof request) || !runInside(app, killer, memory.address())) return std::nullopt;
    KillTimerRequest answered{};
    if (!memory.read(&answered, sizeof answered) || !answered.ran) return std::nullopt;
    return answered.killed != FALSE;
}

// TCM_SETCURSEL sends no notifications of its own, so the pair a user's click would cause is sent
// around it, in the same order. A nonzero answer to TCN_SELCHANGING forbids the change, and the
// tab is then left alone.
bool selectTabFromInside(const App& app, HWND tabs, int index) {
    HWND parent = GetParent(tabs);
    const auto id = static_cast<UINT_PTR>(GetDlgCtrlID(tabs));
    const auto vetoed = notifyFromInside(app, parent, tabs, id, static_cast<UINT>(TCN_SELCHANGING));
    if (!vetoed || *vetoed) return false;
    // The message answers with the previously selected index, so an answer alone proves nothing
    // about success; reading the selection back does.
    return send(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index)).has_value() &&
           tabSelection(tabs) == index &&
           notifyFromInside(app, parent, tabs, id, static_cast<UINT>(TCN_SELCHANGE)).has_value();
}

// The system copies WM_SETTEXT's string between processes, so a local pointer works here, unlike
// with WM_NOTIFY.
bool setText(HWND window, const std::wstring& text) {
    return send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())).value_or(0) == TRUE;
}

bool pressEnter(HWND edit) { return pressKey(edit, VK_RETURN, L'\r'); }

bool clickMiddle(HWND child) {
    const RECT r = clientRect(child);
    return clickAt(child, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// Searches direct children only. A null main would make FindWindowExW search the top-level windows
// instead.
HWND pageWindow(HWND main) { return FindWindowExW(main, nullptr, standin::pageClass, nullptr); }

bool completeNavigation(HWND main) {
    HWND page = pageWindow(main);
    if (!page) return false;
    // The command travels in dwData alone, so there are no bytes to copy.
    COPYDATASTRUCT data{standin::completeNavigation, 0, nullptr};
    return send(page, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)).value_or(0) == standin::commandDone;
}

}  // namespace e2e
