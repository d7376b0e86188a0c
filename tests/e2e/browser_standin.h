// What the browser's end-to-end tests need beyond the driver: the stand-in
// runtime's journal, its test commands, and installing it as the machine's
// browser runtime for the program's own discovery.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver.h"
#include "standin_protocol.h"

namespace browser {

// The box's text when the browser could not be started.
inline const std::wstring browserFailedText =
    L"The browser engine could not be started.\n\n"
    L"Please install or repair the Microsoft Edge WebView2 Runtime and start Quorvan again.\n"
    L"Help > View log file shows what happened.";

// The stand-in's journal of the run, one entry per line.
std::vector<std::string> journal(const e2e::App& app);
// Waits until the journal satisfies `condition`.
bool waitForJournal(const e2e::App& app, const std::function<bool(const std::vector<std::string>&)>& condition,
                    e2e::Duration timeout = e2e::defaultWait);
// Waits until the journal holds this exact line.
bool waitForJournalLine(const e2e::App& app, const std::string& line, e2e::Duration timeout = e2e::defaultWait);
// A text as the journal writes it: backslash, CR and LF escaped.
std::string journalText(std::string_view utf8);
// The journal lines that begin with `prefix`, in order.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, std::string_view prefix);

// The stand-in's page area window inside the main window, once it exists.
HWND pageWindow(HWND mainWindow, e2e::Duration timeout = e2e::defaultWait);
// Sends a command (WM_COPYDATA) to the page or control window; the reply, or
// nullopt when the program did not answer in time.
std::optional<LRESULT> command(HWND target, standin::command which, const void* data = nullptr, size_t size = 0);
std::optional<LRESULT> deliverMessage(HWND page, std::string_view utf8);
std::optional<LRESULT> deliverMessage(HWND page, std::u16string_view utf16);
// From the document at `source` rather than the page shown.
std::optional<LRESULT> deliverMessageFrom(HWND page, std::string_view source, std::string_view utf8);
// Has the stand-in raise NavigationStarting for a navigation of the page's own,
// of the runtime's navigation `kind` (2, a new document, unless it says otherwise).
std::optional<LRESULT> startNavigation(HWND page, std::string_view uri, bool userInitiated, bool redirected,
                                       uint8_t kind = 2);
// The journal line of a NavigationStarting the stand-in raised.
std::string navigationStartingLine(std::string_view uri, bool userInitiated, bool redirected = false);
// Through a file, for messages larger than a window message carries across processes.
std::optional<LRESULT> deliverMessageFile(HWND page, const std::wstring& path);
// Hold mode: lets the environment's completion arrive.
bool releaseEnvironment(const e2e::App& app);
// Hold mode: has the stand-in post `window`'s close and then the environment's
// completion with `environmentResult`, so the program handles the close first.
bool closeThenRelease(const e2e::App& app, HWND window, uint32_t environmentResult);

// Raises ProcessFailed of `kind` on the browser, with what the stand-in does
// for that kind (through the control window, which outlives the page area).
std::optional<LRESULT> processFailure(const e2e::App& app, int kind);

// Types `text` into the edit box (replacing what was there) and presses Enter.
bool search(HWND edit, const std::wstring& text);
// How many of `lines` begin with `prefix`.
size_t countStartingWith(const std::vector<std::string>& lines, std::string_view prefix);
// Waits until the program has handled every message posted to its thread so
// far (a box it posted to itself is up by then): a character posted to the
// end of the edit box goes in, and a backspace posted after it takes it out
// again. The caret is left at the end.
bool postedMessagesHandled(HWND edit);

// Selects a tab as the user does, with a click on it: the tab control then
// notifies the program itself (WM_NOTIFY is not carried across processes by Wine).
bool clickTab(HANDLE process, HWND tabs, int index);

// A log time stamp ("2024-03-07 09:05:01.042") in seconds since 1970, or nullopt.
std::optional<double> stampSeconds(const std::string& stamp);

// A duration as the log writes it ("850.5ms", "1m5.25s"), in seconds.
std::optional<double> durationSeconds(std::string_view text);

// The stand-in installed as the machine's browser runtime for this user:
// <folder>\EBWebView\x64\EmbeddedBrowserWebView.dll and the registry values
// that point to it. Removed again by the destructor.
class InstalledRuntime {
public:
    // `withClient` false leaves the client DLL out: a runtime registered but broken.
    InstalledRuntime(const std::wstring& version, bool withClient = true);
    ~InstalledRuntime();
    InstalledRuntime(const InstalledRuntime&) = delete;
    InstalledRuntime& operator=(const InstalledRuntime&) = delete;
    // Empty when everything is in place, else what went wrong.
    const std::string& error() const { return error_; }

private:
    e2e::TempDir temp_;
    std::string error_;
};

}  // namespace browser
