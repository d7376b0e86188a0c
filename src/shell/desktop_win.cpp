// Starting the desktop's programs with ShellExecuteExW.
#include <windows.h>
#include <shellapi.h>

#include "shell/desktop_win.h"
#include "shell/ui_win.h"

namespace {

// The shell library is large and only these menu commands need it, so it is
// loaded (from the system folder only) when one is first used rather than
// with the program.
decltype(&ShellExecuteExW) shellExecuteEx() {
    static decltype(&ShellExecuteExW) fn = [] {
        HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return shell ? reinterpret_cast<decltype(&ShellExecuteExW)>(
                           reinterpret_cast<void*>(GetProcAddress(shell, "ShellExecuteExW")))
                     : nullptr;
    }();
    return fn;
}

// The program may be missing (Notepad can be removed from current Windows,
// a browser uninstalled): the shell would then show an error box of its own,
// which the program does not want.
Error shellOpen(const wchar_t* file, const wchar_t* parameters) {
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_FLAG_NO_UI;
    run.lpVerb = L"open";
    run.lpFile = file;
    run.lpParameters = parameters;
    run.nShow = SW_SHOW;
    auto open = shellExecuteEx();
    if (!open) return Error::of("shell32.dll could not be loaded");
    if (!open(&run)) return Error::of("ShellExecuteExW failed with error " + std::to_string(GetLastError()));
    return Error::none();
}

}  // namespace

Error startNotepad(const std::string& path) { return shellOpen(L"notepad.exe", wideText(path).c_str()); }

// The address itself is what the shell opens: its scheme's handler, the
// user's default browser.
Error openInDefaultBrowser(const std::string& address) { return shellOpen(wideText(address).c_str(), nullptr); }
