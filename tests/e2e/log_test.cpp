// The diagnostic log of the real program under Wine: where it goes when
// LOCALAPPDATA is missing or unusable, the size rule at start, and two
// copies of the program writing to one log at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "driver.h"

using namespace e2e;

namespace {

const std::string startLine = "---- Quorvan v3 starting";

// Runs the program without a runtime: it logs its first lines, shows its box and
// ends when the box is answered. The quickest complete run there is.
void runToRuntimeBox(App& app) {
    ASSERT_TRUE(app.start()) << app.error();
    const auto box = waitForMessageBox(app.pid());
    ASSERT_TRUE(box) << "no message box";
    ASSERT_TRUE(pressButton(box->window));
    EXPECT_EQ(app.waitExit(), 0u);
}

size_t count(const std::vector<std::string>& messages, const std::string& message) {
    return static_cast<size_t>(std::count(messages.begin(), messages.end(), message));
}

class MissingLocalAppData : public testing::TestWithParam<LocalAppData> {};

TEST_P(MissingLocalAppData, LogIsUnderTheCurrentFolder) {
    Launch launch;
    launch.standIn = false;
    launch.localAppData = GetParam();
    App app(launch);
    runToRuntimeBox(app);

    const std::wstring expected = joinPath(app.workDir(), L"Belmoth\\Quorvan3\\quorvan.log");
    EXPECT_EQ(findFiles(app.root(), L"quorvan.log"), std::vector<std::wstring>{expected});
    const LogFile log = readLog(expected);
    EXPECT_EQ(log.faults, std::vector<std::string>{});
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0].message, startLine);
}

INSTANTIATE_TEST_SUITE_P(Log, MissingLocalAppData, testing::Values(LocalAppData::Unset, LocalAppData::Empty),
                         [](const testing::TestParamInfo<LocalAppData>& info) {
                             return info.param == LocalAppData::Unset ? "Unset" : "Empty";
                         });

// A process that was not running before and whose executable has this name.
std::optional<ProcessEntry> newProcess(const std::set<DWORD>& before, const wchar_t* exeName) {
    for (const auto& p : processes()) {
        if (!before.count(p.pid) && CompareStringOrdinal(p.exeName.c_str(), -1, exeName, -1, TRUE) == CSTR_EQUAL)
            return p;
    }
    return std::nullopt;
}

TEST(Log, DataFolderThatCannotBeCreatedLeavesNoLogButViewLogStillOpensNotepad) {
    TempDir place;
    const std::wstring notAFolder = place / L"not-a-folder";
    ASSERT_TRUE(writeFile(notAFolder, "a file, not a folder"));
    Launch launch;
    launch.localAppData = LocalAppData::Given;
    launch.localAppDataValue = notAFolder;
    App app(launch);
    ASSERT_TRUE(app.start()) << app.error();
    HWND main = app.mainWindow();
    ASSERT_NE(main, nullptr) << "stderr:\n" << app.stderrText();
    ASSERT_TRUE(waitFor([&] { return IsWindowVisible(main) != FALSE; }));

    std::set<DWORD> before;
    for (const auto& p : processes()) before.insert(p.pid);
    ASSERT_TRUE(command(main, 2003));  // Help > View log file
    std::optional<ProcessEntry> notepad;
    ASSERT_TRUE(waitFor([&] { return (notepad = newProcess(before, L"notepad.exe")).has_value(); }))
        << "View log file started no Notepad";
    const auto commandLine = commandLineOf(notepad->pid);
    killProcess(notepad->pid);
    ASSERT_TRUE(commandLine);
    // The log's path is passed as it is, without quotes.
    const std::wstring logPath = notAFolder + L"\\Belmoth\\Quorvan3\\quorvan.log";
    EXPECT_TRUE(commandLine->size() > logPath.size() &&
                commandLine->compare(commandLine->size() - logPath.size() - 1, std::wstring::npos, L" " + logPath) == 0)
        << utf8(*commandLine);

    EXPECT_TRUE(app.running());
    EXPECT_EQ(readFile(notAFolder), "a file, not a folder");
    EXPECT_EQ(findFiles(app.root(), L"quorvan.log"), std::vector<std::wstring>{});
    EXPECT_EQ(findFiles(place.path(), L"quorvan.log"), std::vector<std::wstring>{});
    ASSERT_TRUE(closeWindow(main));
    EXPECT_EQ(app.waitExit(), 0u);
}

// An earlier run's log of exactly `size` bytes, made of whole lines.
std::string earlierLog(size_t size) {
    const std::string line = "2024-03-07 09:05:01.042  an earlier run's line\r\n";
    std::string bytes;
    while (size - bytes.size() >= 2 * line.size()) bytes += line;
    const size_t rest = size - bytes.size();  // one line, padded to the exact size
    std::string last = "2024-03-07 09:05:01.042  the earlier run's last line ";
    last += std::string(rest - last.size() - 2, 'x') + "\r\n";
    return bytes + last;
}

struct SizeCase {
    const char* name;
    size_t size;
    bool kept;
};

class SizeAtStart : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeAtStart, KeepsUpTo256KiBAndReplacesLarger) {
    const auto& c = GetParam();
    Launch launch;
    launch.standIn = false;
    App app(launch);
    ASSERT_TRUE(CreateDirectoryW(joinPath(app.localAppDataDir(), L"Belmoth").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(app.dataDir().c_str(), nullptr));
    const std::string earlier = earlierLog(c.size);
    ASSERT_EQ(earlier.size(), c.size);
    ASSERT_TRUE(writeFile(app.logPath(), earlier));
    runToRuntimeBox(app);

    const auto bytes = readFile(app.logPath());
    ASSERT_TRUE(bytes);
    const LogFile log = parseLog(*bytes);
    EXPECT_EQ(log.faults, std::vector<std::string>{});
    const auto messages = log.messages();
    if (c.kept) {
        EXPECT_EQ(bytes->compare(0, earlier.size(), earlier), 0) << "the earlier content was not kept";
        ASSERT_GT(bytes->size(), earlier.size());
        EXPECT_EQ(parseLog(bytes->substr(earlier.size())).messages().at(0), startLine);
    } else {
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0], startLine);
        EXPECT_LT(bytes->size(), earlier.size());
    }
    EXPECT_EQ(count(messages, startLine), 1u);
}

INSTANTIATE_TEST_SUITE_P(Log, SizeAtStart,
                         testing::Values(SizeCase{"Exactly256KiB", 262144, true},
                                         SizeCase{"OneByteMore", 262145, false}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// The log is opened without delete sharing: it cannot vanish under a running program.
TEST(Log, CannotBeDeletedWhileTheProgramRuns) {
    App app;
    ASSERT_TRUE(app.start()) << app.error();
    HWND main = app.mainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(waitForStartupEnd(app, main));

    const BOOL deleted = DeleteFileW(app.logPath().c_str());
    const DWORD error = GetLastError();
    EXPECT_FALSE(deleted) << "the running program's log was deleted";
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    ASSERT_TRUE(closeWindow(main));
    EXPECT_EQ(app.waitExit(), 0u);
    const auto messages = readLog(app.logPath()).messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], startLine);
    EXPECT_EQ(messages.back(), "exit");
}

TEST(Log, TwoCopiesAtOnceAppendWholeLines) {
    App first;
    ASSERT_TRUE(first.start()) << first.error();
    HWND firstMain = first.mainWindow();
    ASSERT_NE(firstMain, nullptr);
    ASSERT_TRUE(waitForStartupEnd(first, firstMain));

    Launch launch;
    launch.localAppData = LocalAppData::Given;
    launch.localAppDataValue = first.localAppDataDir();
    App second(launch);
    ASSERT_EQ(second.logPath(), first.logPath());
    ASSERT_TRUE(second.start()) << second.error();
    HWND secondMain = second.mainWindow();
    ASSERT_NE(secondMain, nullptr);
    ASSERT_TRUE(waitForStartupEnd(second, secondMain, 2)) << readFile(first.logPath()).value_or("(no log)");
    ASSERT_TRUE(first.running()) << "the two copies must overlap";

    ASSERT_TRUE(closeWindow(firstMain));
    ASSERT_TRUE(closeWindow(secondMain));
    EXPECT_EQ(first.waitExit(), 0u);
    EXPECT_EQ(second.waitExit(), 0u);

    const LogFile log = readLog(first.logPath());
    EXPECT_EQ(log.faults, std::vector<std::string>{});
    const auto messages = log.messages();
    for (const char* line : {"---- Quorvan v3 starting", "main window shown", "window closed", "exit"})
        EXPECT_EQ(count(messages, line), 2u) << line;
}

}  // namespace
