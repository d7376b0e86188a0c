// The diagnostic log of the real program under Wine: where it goes when
// LOCALAPPDATA is missing or unusable, the size rule at start, and two
// copies of the program writing to one log at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "driver.h"
#include "standin_protocol.h"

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

// LOCALAPPDATA missing, empty or relative (a scheduled task, a launcher with a
// stripped environment): the data folder is taken against the current folder
// (workDir) and made full, so the log and the browser's profile share it.
struct PartialLocalAppData {
    const char* name;
    LocalAppData kind;
    const wchar_t* value;          // for LocalAppData::Given
    const wchar_t* underRoot;      // where the data folder must be, below the run's root folder
};

const PartialLocalAppData partialLocalAppData[] = {
    {"Unset", LocalAppData::Unset, L"", L"work\\Belmoth\\Quorvan3"},
    {"Empty", LocalAppData::Empty, L"", L"work\\Belmoth\\Quorvan3"},
    {"Relative", LocalAppData::Given, L"profiles\\me", L"work\\profiles\\me\\Belmoth\\Quorvan3"},
    {"RelativeAboveTheCurrentFolder", LocalAppData::Given, L".\\..\\up", L"up\\Belmoth\\Quorvan3"},
};

Launch launchWith(const PartialLocalAppData& c, bool standIn) {
    Launch launch;
    launch.standIn = standIn;
    launch.localAppData = c.kind;
    launch.localAppDataValue = c.value;
    launch.journal = standIn;
    return launch;
}

class NotAbsoluteLocalAppData : public testing::TestWithParam<PartialLocalAppData> {};

TEST_P(NotAbsoluteLocalAppData, LogIsUnderTheCurrentFolder) {
    App app(launchWith(GetParam(), false));
    runToRuntimeBox(app);

    const std::wstring expected = joinPath(joinPath(app.root(), GetParam().underRoot), L"quorvan.log");
    EXPECT_EQ(app.logPath(), expected) << "the driver places the log elsewhere";
    EXPECT_EQ(findFiles(app.root(), L"quorvan.log"), std::vector<std::wstring>{expected});
    const LogFile log = readLog(expected);
    EXPECT_EQ(log.faults, std::vector<std::string>{});
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0].message, startLine);
}

// The runtime would take a relative folder against the executable's folder
// (app\), the log against the current one (work\): both must get the one
// full path. The stand-in journals the folder it was given.
TEST_P(NotAbsoluteLocalAppData, BrowserProfileAndLogShareOneFullFolder) {
    App app(launchWith(GetParam(), true));
    ASSERT_TRUE(app.start()) << app.error();
    HWND main = app.mainWindow();
    ASSERT_NE(main, nullptr) << "stderr:\n" << app.stderrText();
    ASSERT_TRUE(waitForStartupEnd(app, main)) << readFile(app.logPath()).value_or("(no log)");

    const std::wstring folder = joinPath(app.root(), GetParam().underRoot);
    ASSERT_EQ(app.dataDir(), folder) << "the driver places the data folder elsewhere";
    EXPECT_EQ(findFiles(app.root(), L"quorvan.log"), std::vector<std::wstring>{joinPath(folder, L"quorvan.log")});
    const auto messages = readLog(app.logPath()).messages();
    EXPECT_EQ(count(messages, "embed: starting browser (data folder " + utf8(folder) + ")"), 1u);
    std::vector<std::string> created;
    const std::string journal = readFile(app.journalPath()).value_or("");
    for (size_t start = 0, end; (end = journal.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = journal.substr(start, end - start);
        if (line.rfind("CreateCoreWebView2EnvironmentWithOptions ", 0) == 0) created.push_back(line);
    }
    EXPECT_EQ(created, std::vector<std::string>{"CreateCoreWebView2EnvironmentWithOptions folder=" +
                                                standin::escapeJournalText(utf8(folder))});

    ASSERT_TRUE(closeWindow(main));
    EXPECT_EQ(app.waitExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Log, NotAbsoluteLocalAppData, testing::ValuesIn(partialLocalAppData),
                         [](const testing::TestParamInfo<PartialLocalAppData>& info) {
                             return std::string(info.param.name);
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
