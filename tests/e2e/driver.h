// Drives the real Quorvan3.exe from another Windows process, as a user and the
// operating system would: start it in fresh folders, find its windows, read
// their texts and rectangles, send keys, clicks and commands, answer message
// boxes, read its log, look inside it with an injected probe, and wait for
// each of these with a deadline. Runs under Wine through tools/wine-run.sh.
//
// Every function here reports failure by its result (false, nullopt, an empty
// list) so that GoogleTest assertions decide what a failure means.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// How long a test waits for something that the program does at once on a
// normal machine; generous, because Wine on a busy machine can be slow.
inline constexpr Duration defaultWait = 30s;

// Checks `condition` every few milliseconds until it holds (true) or the
// deadline passes (false). The last check is made at or after the deadline.
bool waitFor(const std::function<bool()>& condition, Duration timeout = defaultWait);

// ---- text and paths ---------------------------------------------------------------------------

std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& text);
// A build output named by an environment variable the test registration sets
// (QUORVAN_EXE, QUORVAN_STANDIN_DLL, QUORVAN_PROBE_DLL, QUORVAN_MARKER_DLL). Unix
// paths are turned into Windows ones on the drive that Wine maps to "/".
std::wstring buildOutput(const char* variable);
std::wstring programPath();
std::wstring standinPath();
std::wstring joinPath(const std::wstring& folder, const std::wstring& name);
bool fileExists(const std::wstring& path);
bool folderExists(const std::wstring& path);
std::optional<std::string> readFile(const std::wstring& path);  // read while others write it
bool writeFile(const std::wstring& path, const std::string& bytes);
std::optional<uint64_t> fileSize(const std::wstring& path);
// Every file named `name` below `folder`, at any depth.
std::vector<std::wstring> findFiles(const std::wstring& folder, const std::wstring& name);
bool removeTree(const std::wstring& path);

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return joinPath(path_, name); }

private:
    std::wstring path_;
};

// ---- starting the program ---------------------------------------------------------------------

enum class LocalAppData {
    Fresh,  // a new empty folder of the run
    Unset,  // the variable is not in the environment at all
    Empty,  // LOCALAPPDATA=
    Given,  // the value in Launch::localAppDataValue (a folder of another run, a file, ...)
};

struct Launch {
    std::wstring program;  // the executable to run; empty: the program under test (QUORVAN_EXE)
    bool standIn = true;   // the stand-in runtime beside the program as WebView2Loader.dll
    LocalAppData localAppData = LocalAppData::Fresh;
    std::wstring localAppDataValue;
    // Added to the program's environment, replacing inherited values of the same name.
    // Inherited QUORVAN_STANDIN_* settings are dropped first, so each run states its own.
    std::vector<std::pair<std::wstring, std::wstring>> env;
    bool journal = false;  // sets QUORVAN_STANDIN_JOURNAL to App::journalPath()
};

// One run of the program in its own folders under a TempDir:
//   app\Quorvan3.exe (+ app\WebView2Loader.dll), work\ (its current folder),
//   local\ (LOCALAPPDATA when Fresh), stderr.txt (its standard error).
// The folders exist once the App is constructed, so a test can put files there
// before start(). The destructor ends the program if it still runs.
class App {
public:
    explicit App(Launch options = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    bool start();                                   // false with error() saying why
    const std::string& error() const { return error_; }

    const std::wstring& root() const { return temp_.path(); }
    std::wstring appDir() const { return temp_ / L"app"; }
    std::wstring workDir() const { return temp_ / L"work"; }
    std::wstring localAppDataDir() const { return temp_ / L"local"; }
    std::wstring exePath() const;
    std::wstring journalPath() const { return temp_ / L"journal.txt"; }
    // Where the program keeps its data and its log for this launch's LOCALAPPDATA.
    std::wstring dataDir() const;
    std::wstring logPath() const { return joinPath(dataDir(), L"quorvan.log"); }
    std::string stderrText() const;

    DWORD pid() const { return pid_; }
    DWORD threadId() const { return threadId_; }
    HANDLE process() const { return process_; }
    bool running() const;
    // The exit code once the program has ended within `timeout`.
    std::optional<DWORD> waitExit(Duration timeout = defaultWait);
    void kill();

    // The main window ("QuorvanMain") once it exists.
    HWND mainWindow(Duration timeout = defaultWait) const;

private:
    Launch options_;
    TempDir temp_;
    std::string error_;
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
    DWORD threadId_ = 0;
};

// ---- the program's milestones -----------------------------------------------------------------

inline const std::wstring baseTitle = L"Quorvan v3 - Multi-Engine Search";
inline const std::wstring startingBrowserTitle = baseTitle + L"  -  starting browser...";
// Waits until start-up has run past the browser's start: the log read through
// `app` holds an ending line of the embedding ("embed: browser ready after",
// "embed: failed after" or "embed: panic: ") for each of `runs` runs sharing that
// log, and the main window's title no longer reads "starting browser...". After
// that, closing the window leads to the "exit" line.
bool waitForStartupEnd(const App& app, HWND mainWindow, int runs = 1, Duration timeout = defaultWait);

// ---- windows ----------------------------------------------------------------------------------

// Top-level windows of a process (in z order), optionally of one class.
std::vector<HWND> topWindows(DWORD pid, const wchar_t* className = nullptr);
HWND waitForWindow(DWORD pid, const wchar_t* className, Duration timeout = defaultWait);
// Message-only windows of a process of one class.
std::vector<HWND> messageWindows(DWORD pid, const wchar_t* className);
// Direct children of a window in z order (for controls: creation order).
std::vector<HWND> childWindows(HWND parent);
std::wstring className(HWND window);
std::wstring windowText(HWND window);  // WM_GETTEXT, across processes
HWND ownerOf(HWND window);
LONG_PTR styleOf(HWND window);
LONG_PTR exStyleOf(HWND window);
int controlId(HWND window);
RECT windowRect(HWND window);  // screen coordinates
RECT clientRect(HWND window);  // 0, 0, width, height
// A child's rectangle in its parent's client coordinates.
RECT rectInParent(HWND child);
// The window with the keyboard focus in the given GUI thread, or 0.
HWND focusedWindow(DWORD threadId);

// ---- messages ---------------------------------------------------------------------------------

// SendMessageTimeout: the result, or nullopt when the receiver did not answer in time.
std::optional<LRESULT> send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                            Duration timeout = 10s);
// Keys as the message loop would deliver them after TranslateMessage: WM_KEYDOWN
// (bit 30 set for an auto-repeat), WM_CHAR, WM_KEYUP, each with repeat count 1
// and the key's scan code.
bool keyDown(HWND window, UINT virtualKey, bool repeat = false);
bool keyUp(HWND window, UINT virtualKey);
bool sendChar(HWND window, wchar_t ch, UINT virtualKey = 0);
// Key down, its character when `ch` is not 0, key up.
bool pressKey(HWND window, UINT virtualKey, wchar_t ch = 0);
bool typeText(HWND window, const std::wstring& text);
bool click(HWND button);  // BM_CLICK
// WM_COMMAND with the command id and notification code; `from` goes in lParam.
bool command(HWND window, WORD id, WORD code = 0, HWND from = nullptr);
// A left click at a point in the window's client coordinates.
bool clickAt(HWND window, POINT point);
bool closeWindow(HWND window);  // WM_CLOSE

// ---- real keyboard input ----------------------------------------------------------------------
// Keys as a user types them, through the system's input queue (SendInput).
// Checked under Wine 8 with Xvfb (page_keys_test.cpp, standin_keys_test.cpp):
// they reach whichever window has the keyboard focus in the foreground
// window's thread, in the program's process too; they go through that
// thread's own message loop, where TranslateMessage makes WM_CHAR (a letter
// typed into the edit box, capital with Shift) and WM_SYSCHAR (Alt+H opens
// the Help menu); GetKeyState there reports the modifiers held; keys with Alt
// come as WM_SYSKEYDOWN / WM_SYSKEYUP, but Alt's own release after another key
// as WM_KEYUP; lParam carries repeat count 1, the scan code, the extended-key
// bit, Alt's context bit, the previous state and the transition, as on Windows.

// Makes `window` the foreground window (SetForegroundWindow) and waits until
// it is, and until its thread has activated it.
bool bringToForeground(HWND window, Duration timeout = defaultWait);
// Presses the keys in order and releases them in reverse order: a chord such
// as {VK_CONTROL, VK_SHIFT, VK_TAB} is Ctrl down, Shift down, Tab down, Tab up,
// Shift up, Ctrl up. Each event carries the key's scan code
// (MapVirtualKeyW) and KEYEVENTF_EXTENDEDKEY for the extended keys (arrows,
// Home, End, PageUp, PageDown, Insert, Delete, right Ctrl and Alt, ...). True
// when the system took every event; that they have been handled is for the
// test to wait for.
bool pressChord(std::initializer_list<UINT> keys);
bool pressChord(const std::vector<UINT>& keys);
// The same chord with its last key held: it goes down `repeats` more times
// before the release, as the keyboard's auto-repeat sends it (the system marks
// each such press as a repeat: the key was down already).
bool holdChord(const std::vector<UINT>& keys, int repeats);

// Memory inside another process, for messages that carry pointers.
class RemoteMemory {
public:
    RemoteMemory(HANDLE process, size_t size);
    ~RemoteMemory();
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;
    explicit operator bool() const { return address_ != nullptr; }
    void* address() const { return address_; }
    LPARAM lparam(size_t offset = 0) const {
        return reinterpret_cast<LPARAM>(static_cast<char*>(address_) + offset);
    }
    bool write(const void* data, size_t size, size_t offset = 0);
    bool read(void* data, size_t size, size_t offset = 0) const;

private:
    HANDLE process_;
    void* address_ = nullptr;
    size_t size_;
};

int tabCount(HWND tabs);
int tabSelection(HWND tabs);
std::optional<std::wstring> tabText(HANDLE process, HWND tabs, int index);
std::vector<std::wstring> tabTexts(HANDLE process, HWND tabs);
std::optional<RECT> tabItemRect(HANDLE process, HWND tabs, int index);
// Wine does not deliver WM_NOTIFY sent from another process: notifications are
// sent from inside the program (window_support.h) or caused by real clicks.

// ---- message boxes ----------------------------------------------------------------------------

struct MessageBoxInfo {
    HWND window = nullptr;
    HWND owner = nullptr;
    std::wstring caption;
    std::wstring text;  // the longest Static child's text
    std::vector<std::pair<int, std::wstring>> buttons;  // control id, label
};
std::vector<HWND> messageBoxes(DWORD pid);
MessageBoxInfo readMessageBox(HWND box);
std::optional<MessageBoxInfo> waitForMessageBox(DWORD pid, Duration timeout = defaultWait);
// Presses the button with that control id (IDOK by default) as a click would.
bool pressButton(HWND box, int id = IDOK);

// ---- the log ----------------------------------------------------------------------------------

struct LogLine {
    std::string timestamp;  // "2024-03-07 09:05:01.042"
    std::string message;
};
struct LogFile {
    bool exists = false;
    std::vector<LogLine> lines;
    // Each line that is not "timestamp, two spaces, message, CR LF", described.
    std::vector<std::string> faults;
    std::vector<std::string> messages() const;
};
// Parses a log's bytes; an unfinished last line is a fault.
LogFile parseLog(const std::string& bytes);
LogFile readLog(const std::wstring& path);
// Waits until the log holds a complete line with exactly this message.
bool waitForLogLine(const std::wstring& path, const std::string& message, Duration timeout = defaultWait);
// Waits until the messages so far satisfy `condition`.
bool waitForLog(const std::wstring& path, const std::function<bool(const std::vector<std::string>&)>& condition,
                Duration timeout = defaultWait);

// ---- processes --------------------------------------------------------------------------------

struct ProcessEntry {
    DWORD pid = 0;
    DWORD parentPid = 0;
    std::wstring exeName;
};
std::vector<ProcessEntry> processes();
// A process that was not running `before`, of the executable `exeName`, started by `parent`.
std::optional<ProcessEntry> newChild(const std::set<DWORD>& before, DWORD parent, const wchar_t* exeName);
std::optional<std::wstring> commandLineOf(DWORD pid);
bool killProcess(DWORD pid);

// ---- inside the program: the probe ------------------------------------------------------------
// Menus and GDI objects cannot be read from another process under Wine, so a
// small DLL is loaded into the program (CreateRemoteThread + LoadLibraryW); it
// writes what it finds about every top-level window of the program to a file.

struct MenuEntry {
    std::wstring text;
    UINT id = 0;
    UINT type = 0;   // MFT_* bits
    UINT state = 0;  // MFS_* bits
    bool popup = false;
    std::vector<MenuEntry> items;  // a popup's items
};
struct FontInfo {
    LONG height = 0;
    LONG weight = 0;
    BYTE charSet = 0;
    BYTE quality = 0;
    BYTE pitchAndFamily = 0;
    std::wstring face;
};
struct ClassInfo {
    UINT style = 0;
    uintptr_t background = 0;
    bool stockIcon = false;     // Icon is the system's IDI_APPLICATION
    bool stockSmallIcon = false;
    bool stockArrow = false;    // Cursor is the system's IDC_ARROW
    bool hasMenuName = false;
};
struct ControlInfo {
    std::optional<FontInfo> font;  // from WM_GETFONT; nullopt when the control has none
    // The module holding the control's class window procedure (for the common
    // controls: which comctl32 the manifest selected) and its DllGetVersion, 0.0 when it has none.
    std::wstring classModule;
    DWORD classModuleMajor = 0;
    DWORD classModuleMinor = 0;
    // For a static control showing an icon, which of the system's icons:
    // "information", "error", "warning", "question", "none" or "other"; else empty.
    std::string icon;
};
struct ProbedWindow {
    HWND window = nullptr;
    std::wstring className;
    ClassInfo classInfo;
    bool hasMenu = false;
    std::vector<MenuEntry> menu;            // the menu bar's items
    std::map<HWND, ControlInfo> controls;  // every descendant window
};
struct ProbeReport {
    bool dpiAware = false;  // IsProcessDPIAware inside the program
    // Read inside the process: its committed private memory (what Windows
    // calls private bytes), and the bytes in use in its heaps.
    std::optional<uint64_t> privateBytes;
    std::optional<uint64_t> heapBytes;
    std::vector<ProbedWindow> windows;
    const ProbedWindow* find(HWND window) const;
};
std::optional<ProbeReport> probe(const App& app, Duration timeout = defaultWait);
// Loads the DLL at `dll` into the program from a thread of its own, and waits
// for that thread; true when the thread ran to its end (whether the DLL loaded
// shows by what it does).
bool loadInside(const App& app, const std::wstring& dll, Duration timeout = defaultWait);
// The icon of an open message box of the program (ControlInfo::icon), read inside it; empty when unknown.
std::string messageBoxIcon(const App& app, HWND box);
// The report's text form, as the probe writes it (exposed for its parser's sake).
std::optional<ProbeReport> parseProbeReport(const std::string& text);

// ---- this machine -----------------------------------------------------------------------------

int screenDpi();  // the logical DPI that the program also reads
SIZE screenSize();

}  // namespace e2e
