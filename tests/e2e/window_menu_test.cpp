// The menu bar's commands in the real program under Wine: the About box, which
// leaves the window working behind it, the log opened in Notepad, and the two
// ways out, File > Exit and the window's close button.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "window_support.h"

using namespace e2e;

namespace {

using Lines = std::vector<std::string>;

class Menu : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startProgram(app, w)); }

    // Menu commands reach the window through its message queue, as a menu
    // click's do; the About box would not let a sent message return.
    bool choose(WORD id) { return PostMessageW(w.main, WM_COMMAND, id, 0) != FALSE; }

    App app{standInLaunch()};
    MainWindow w;
    LogTail log{app.logPath()};
};

TEST_F(Menu, AboutShowsItsBoxAndTheWindowKeepsWorkingBehindIt) {
    log.skip();
    ASSERT_TRUE(choose(2001));
    const auto box = waitForMessageBox(app.pid());
    ASSERT_TRUE(box) << "no About box";
    EXPECT_EQ(box->caption, L"About Quorvan v3");
    EXPECT_EQ(box->text,
              L"Quorvan v3\nMulti-engine search: Google, Yahoo, Bing and arXiv\n\n"
              L"Made by the Quorvan developers at Belmoth.");
    EXPECT_EQ(box->owner, w.main);
    EXPECT_EQ(messageBoxIcon(app, box->window), "information");
    ASSERT_EQ(box->buttons.size(), 1u);
    EXPECT_EQ(box->buttons[0].first, IDOK);

    // The box is modal, but its message loop still runs the main window.
    ASSERT_TRUE(setText(w.edit, L"behind the box"));
    ASSERT_TRUE(pressEnter(w.edit));
    EXPECT_EQ(log.fresh(), searchLines("\"behind the box\"", 0, "behind+the+box"));
    ASSERT_TRUE(selectTabFromInside(app, w.tabs, 3));
    EXPECT_EQ(log.fresh(), Lines{showTabLine(3, "https://arxiv.org/search/?searchtype=all&query=behind+the+box")});
    EXPECT_EQ(messageBoxes(app.pid()), std::vector<HWND>{box->window});

    ASSERT_TRUE(pressButton(box->window));
    EXPECT_TRUE(waitFor([&] { return messageBoxes(app.pid()).empty(); })) << "the About box stays open";
    EXPECT_TRUE(app.running());
    EXPECT_EQ(log.fresh(), Lines{}) << "the About box logs nothing";
}

TEST(MenuViewLog, OpensNotepadOnTheLogsPathAsItIs) {
    // A space in the path shows whether anything was put around it.
    TempDir place;
    const std::wstring localAppData = place / L"local app data";
    ASSERT_TRUE(CreateDirectoryW(localAppData.c_str(), nullptr));
    Launch launch = standInLaunch();
    launch.localAppData = LocalAppData::Given;
    launch.localAppDataValue = localAppData;
    App app(launch);
    MainWindow w;
    ASSERT_TRUE(startProgram(app, w));
    LogTail log(app.logPath());
    log.skip();

    std::set<DWORD> before;
    for (const auto& p : processes()) before.insert(p.pid);
    ASSERT_TRUE(PostMessageW(w.main, WM_COMMAND, 2003, 0));
    std::optional<ProcessEntry> notepad;
    ASSERT_TRUE(waitFor([&] { return (notepad = newChild(before, app.pid(), L"notepad.exe")).has_value(); }))
        << "View log file started no Notepad";
    // A process just made may not have its parameters in place yet.
    std::optional<std::wstring> commandLine;
    EXPECT_TRUE(waitFor([&] { return (commandLine = commandLineOf(notepad->pid)) && !commandLine->empty(); }));
    EXPECT_TRUE(killProcess(notepad->pid));
    ASSERT_TRUE(commandLine);
    const std::wstring tail = L" " + localAppData + L"\\Belmoth\\Quorvan3\\quorvan.log";
    EXPECT_TRUE(commandLine->size() > tail.size() &&
                commandLine->compare(commandLine->size() - tail.size(), std::wstring::npos, tail) == 0)
        << utf8(*commandLine);

    EXPECT_TRUE(app.running());
    EXPECT_EQ(messageBoxes(app.pid()), std::vector<HWND>{});
    EXPECT_EQ(log.fresh(), Lines{});
}

struct WayOut {
    const char* name;
    std::function<bool(HWND)> take;
};

class Closing : public Menu, public testing::WithParamInterface<WayOut> {};

TEST_P(Closing, EndsWithWindowClosedExitAndCodeZero) {
    log.skip();
    ASSERT_TRUE(GetParam().take(w.main));
    EXPECT_EQ(app.waitExit(), 0u) << "stderr:\n" << app.stderrText();
    EXPECT_EQ(log.fresh(), (Lines{"window closed", "exit"}));
    EXPECT_EQ(readLog(app.logPath()).faults, std::vector<std::string>{});
}

void PrintTo(const WayOut& way, std::ostream* os) { *os << way.name; }

INSTANTIATE_TEST_SUITE_P(
    Menu, Closing,
    testing::Values(WayOut{"FileExit", [](HWND main) { return PostMessageW(main, WM_COMMAND, 2002, 0) != FALSE; }},
                    WayOut{"CloseButton",
                           [](HWND main) { return PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0) != FALSE; }}),
    [](const testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

}  // namespace
