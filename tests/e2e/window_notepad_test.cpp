// Help > View log file where Notepad cannot be started, as on a current Windows
// that has it removed. ctest runs this program with notepad.exe disabled in
// WINEDLLOVERRIDES (QUORVAN_DLL_OVERRIDES), which Wine's loader then refuses to
// start for every process of the run. Asked through ShellExecuteExW without
// SEE_MASK_FLAG_NO_UI, Wine's shell shows an error box of its own ("Module not
// found."), as the shell on Windows does; the program shows nothing and logs why.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "window_support.h"

using namespace e2e;

namespace {

// The program's top-level windows, for a failure's message.
std::string windowList(DWORD pid) {
    std::string list;
    for (HWND window : topWindows(pid))
        list += "\n  " + utf8(className(window)) + " \"" + utf8(windowText(window)) + "\"" +
                (IsWindowVisible(window) ? "" : " (hidden)");
    return list;
}

TEST(MenuViewLogWithoutNotepad, ShowsNoBoxAndLogsTheFailure) {
    // The run really has no Notepad: the shell cannot start it for the test either.
    SHELLEXECUTEINFOW probe{};
    probe.cbSize = sizeof probe;
    probe.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    probe.lpVerb = L"open";
    probe.lpFile = L"notepad.exe";
    probe.nShow = SW_SHOW;
    const BOOL started = ShellExecuteExW(&probe);
    if (probe.hProcess) {
        TerminateProcess(probe.hProcess, 0);
        CloseHandle(probe.hProcess);
    }
    ASSERT_FALSE(started) << "Notepad can be started in this run: is notepad.exe=d in QUORVAN_DLL_OVERRIDES?";

    App app(standInLaunch());
    MainWindow w;
    ASSERT_TRUE(startProgram(app, w));
    LogTail log(app.logPath());
    log.skip();

    const std::string failed = "view log file: notepad.exe could not be started: ";
    auto logged = [&] {
        for (const auto& m : readLog(app.logPath()).messages())
            if (m.rfind(failed, 0) == 0) return true;
        return false;
    };
    ASSERT_TRUE(PostMessageW(w.main, WM_COMMAND, 2003, 0));
    // The shell's box would come before the command returns, so before the log line.
    ASSERT_TRUE(waitFor([&] { return !messageBoxes(app.pid()).empty() || logged(); }))
        << "neither a log line nor a box; windows:" << windowList(app.pid()) << "\nlog:\n"
        << readFile(app.logPath()).value_or("(none)");
    const auto boxes = messageBoxes(app.pid());
    EXPECT_EQ(boxes, std::vector<HWND>{})
        << "a box: \"" << utf8(waitForMessageBox(app.pid()).value_or(MessageBoxInfo{}).text) << "\"";
    const auto lines = log.fresh();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(failed + "ShellExecuteExW failed with error ", 0), 0u) << lines[0];
    EXPECT_TRUE(app.running());
}

}  // namespace
