// The page area's life through the orders of events that broke it: the
// browser exiting while start-up waits for its page scripts, a hang that comes
// back after the page answered, the session's end asked for and called off, a
// creation the runtime aborts while the window stays open; and the clock that
// the program's timed decisions run on, which setting the wall clock back
// must not move. The real program under Wine with the stand-in runtime, driven
// as a user and the system would drive it; what it asks of the browser is read
// from the stand-in's journal, what it decided from its log.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "browser_standin.h"
#include "driver.h"

using namespace e2e;
using browser::browserFailedText;
using browser::countStartingWith;
using browser::journal;
using browser::search;

namespace {

const std::string googleHome = "https://www.google.com/";
const std::string environmentCreated = "CreateCoreWebView2EnvironmentWithOptions ";
const std::string controllerCreated = "event ControllerCompleted 0x00000000";

const std::string givenUpAfterAttempts = "embed: browser not restarted after 3 attempts: giving up until the next request";
const std::string restartedOnRequest = "embed: restarting browser on request";
const std::string exitedAtSessionEnd = "browser process exited: the session is ending, not starting it again";
const std::string sessionEndsLine = "the session is ending: closing the program";

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

ptrdiff_t indexOf(const std::vector<std::string>& lines, const std::string& line) {
    const auto found = std::find(lines.begin(), lines.end(), line);
    return found == lines.end() ? -1 : found - lines.begin();
}

size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

std::vector<std::string> logOf(const App& app) { return readLog(app.logPath()).messages(); }

class PageLife : public testing::Test {
protected:
    std::unique_ptr<App> app;
    HWND mainWnd = nullptr;

    void launch(std::vector<std::pair<std::wstring, std::wstring>> env) {
        Launch options;
        options.journal = true;
        options.env = std::move(env);
        app = std::make_unique<App>(options);
        ASSERT_TRUE(app->start()) << app->error();
        mainWnd = app->mainWindow();
        ASSERT_NE(mainWnd, nullptr) << "no main window; log:\n" << readFile(app->logPath()).value_or("(none)");
    }

    HWND edit() const { return FindWindowExW(mainWnd, nullptr, L"Edit", nullptr); }
    std::string logText() const { return readFile(app->logPath()).value_or("(none)"); }

    size_t journalCount(std::string_view prefix) const { return countStartingWith(journal(*app), prefix); }

    // Waits until the journal holds `count` lines beginning with `prefix`.
    bool waitForJournalCount(std::string_view prefix, size_t count, Duration timeout = defaultWait) const {
        return browser::waitForJournal(
            *app, [&](const std::vector<std::string>& lines) { return countStartingWith(lines, prefix) >= count; },
            timeout);
    }

    bool waitForLogCount(const std::string& line, size_t count, Duration timeout = defaultWait) const {
        return waitForLog(
            app->logPath(), [&](const std::vector<std::string>& lines) { return countOf(lines, line) >= count; },
            timeout);
    }

    // The failure box, dismissed; the program still runs with its window.
    void dismissFailureBox() {
        const auto box = waitForMessageBox(app->pid());
        ASSERT_TRUE(box) << "no box; the program " << (app->running() ? "runs" : "has ended") << "; log:\n"
                         << logText();
        EXPECT_EQ(box->text, browserFailedText);
        EXPECT_EQ(box->owner, mainWnd);
        ASSERT_TRUE(pressButton(box->window));
        ASSERT_TRUE(waitFor([&] { return messageBoxes(app->pid()).empty(); }));
        ASSERT_TRUE(app->running());
        ASSERT_TRUE(IsWindow(mainWnd));
    }

    // No box is up, nor posted to come up.
    void expectNoBox() {
        ASSERT_TRUE(browser::postedMessagesHandled(edit()));
        EXPECT_TRUE(messageBoxes(app->pid()).empty()) << "the box comes once in a run";
    }

    // Closes the main window: "exit" is the last line and the exit code 0.
    void closeNormally() {
        ASSERT_TRUE(closeWindow(mainWnd));
        EXPECT_EQ(app->waitExit(), 0u) << "log:\n" << logText();
        const auto log = logOf(*app);
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], "window closed");
        EXPECT_EQ(log.back(), "exit");
    }

    // The system ends the session: the program ends by itself, in order, with code 0.
    void expectEndsWithTheSession(size_t logBefore) {
        EXPECT_EQ(app->waitExit(15s), 0u) << "the program goes on after the session ended; log:\n" << logText();
        const auto log = logOf(*app);
        const std::vector<std::string> since(log.begin() + static_cast<ptrdiff_t>(std::min(logBefore, log.size())),
                                             log.end());
        const ptrdiff_t ending = indexOf(since, sessionEndsLine);
        ASSERT_GE(ending, 0) << "log:\n" << logText();
        EXPECT_GT(indexOf(since, "window closed"), ending);
        ASSERT_FALSE(since.empty());
        EXPECT_EQ(since.back(), "exit");
    }

    // Waits for the program's `creation`th browser (from 1) and ends its
    // process before the completions of its document scripts arrive.
    void exitWhileScriptsPending(size_t creation) {
        ASSERT_TRUE(waitForJournalCount(controllerCreated, creation)) << "log:\n" << logText();
        ASSERT_EQ(browser::processFailure(*app, 0), standin::commandDone);
        // The order the test is about: created, exited, and no script confirmed between.
        const auto lines = journal(*app);
        ptrdiff_t created = -1;
        for (size_t i = 0, seen = 0; i < lines.size() && created < 0; ++i)
            if (lines[i] == controllerCreated && ++seen == creation) created = static_cast<ptrdiff_t>(i);
        ASSERT_GE(created, 0);
        const std::vector<std::string> since(lines.begin() + created, lines.end());
        const ptrdiff_t exited = indexOf(since, "event ProcessFailed kind=0");
        ASSERT_GE(exited, 0);
        const auto script = std::find_if(since.begin(), since.end(), [](const std::string& line) {
            return line.starts_with("event ScriptCompleted ");
        });
        ASSERT_TRUE(script == since.end() || script - since.begin() > exited) << "a script was confirmed first";
    }

    // Start-up is over: the title no longer says the browser is starting.
    void waitForStartupOver() {
        EXPECT_TRUE(waitFor([&] { return windowText(mainWnd) != startingBrowserTitle; }))
            << "start-up goes on waiting; log:\n" << logText();
    }

    void TearDown() override {
        if (!app) return;
        EXPECT_EQ(browser::linesStartingWith(journal(*app), "fault "), std::vector<std::string>{});
        EXPECT_EQ(readLog(app->logPath()).faults, std::vector<std::string>{});
    }
};


// Where `expected` appears in `lines` in this order; the first line missing,
// or "" when all are there.
std::string missingInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    auto at = lines.begin();
    for (const std::string& line : expected) {
        at = std::find(at, lines.end(), line);
        if (at == lines.end()) return line;
        ++at;
    }
    return "";
}

// ---- the browser exits while start-up waits for its page scripts -----------------------------------

// The scripts' completions come this late, so that the test can end each
// browser between its creation and their arrival.
const std::pair<std::wstring, std::wstring> slowScripts{standin::scriptDelayVariable, L"3000"};

// The browser's process ends after its creation and before its scripts are
// confirmed, and creating it again fails, in each of the ways a creation
// fails: the attempts are made, then the box comes once over a window that
// works, start-up ends, and a later search tries once more (and, the runtime
// working again by then, brings the browser back).
struct FailedRestartCase {
    const char* name;
    const wchar_t* recreation;  // the first three creations after the exit fail so
    std::string failure;        // the host's line for each
};

class ExitWhileStartUpWaits : public PageLife, public testing::WithParamInterface<FailedRestartCase> {};

TEST_P(ExitWhileStartUpWaits, ThenTheRestartsFailAndTheProgramGoesOn) {
    const FailedRestartCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(launch({slowScripts, {standin::recreationVariable, c.recreation}}));
    ASSERT_NO_FATAL_FAILURE(exitWhileScriptsPending(1));
    ASSERT_TRUE(waitForLogLine(app->logPath(), givenUpAfterAttempts)) << "log:\n" << logText();
    ASSERT_NO_FATAL_FAILURE(dismissFailureBox());
    waitForStartupOver();
    EXPECT_EQ(missingInOrder(logOf(*app), {"browser process exited: starting the browser again",
                                           "embed: restarting browser", c.failure,
                                           "embed: restarting browser, attempt 2 of 3", c.failure,
                                           "embed: restarting browser, attempt 3 of 3", c.failure,
                                           givenUpAfterAttempts}),
              "");
    EXPECT_EQ(journalCount(environmentCreated), 4u) << "start-up's creation and three attempts";

    ASSERT_TRUE(search(edit(), L"later"));
    EXPECT_TRUE(browser::waitForJournalLine(*app, "Navigate https://www.google.com/search?q=later"))
        << "log:\n" << logText();
    EXPECT_EQ(countOf(logOf(*app), restartedOnRequest), 1u);
    EXPECT_EQ(journalCount(environmentCreated), 5u);
    ASSERT_NO_FATAL_FAILURE(expectNoBox());
    closeNormally();
}

INSTANTIATE_TEST_SUITE_P(
    PageLife, ExitWhileStartUpWaits,
    testing::Values(
        FailedRestartCase{"EnvironmentFails", L"env-fail:3", "Creating environment failed with 8007139f"},
        FailedRestartCase{"ControllerFails", L"controller-fail:3", "Creating controller failed with 80004005"},
        FailedRestartCase{"ControllerAborted", L"controller-abort:3", "Creating controller failed with 80004004"}),
    [](const testing::TestParamInfo<FailedRestartCase>& info) { return std::string(info.param.name); });

// Each browser created again while start-up waits ends in its turn, until
// the restart limit gives up: start-up stops waiting, the box comes once, and
// a later search brings the browser back.
TEST_F(PageLife, TheRestartLimitReachedWhileStartUpWaitsEndsTheWait) {
    ASSERT_NO_FATAL_FAILURE(launch({slowScripts}));
    for (size_t creation = 1; creation <= 4; ++creation) {
        SCOPED_TRACE(creation);
        ASSERT_NO_FATAL_FAILURE(exitWhileScriptsPending(creation));
    }
    ASSERT_TRUE(waitForLogLine(app->logPath(),
                               "browser process exited: restarted 3 times within 5m0s, not starting it again"))
        << "log:\n" << logText();
    ASSERT_NO_FATAL_FAILURE(dismissFailureBox());
    waitForStartupOver();
    EXPECT_EQ(journalCount(environmentCreated), 4u);

    ASSERT_TRUE(search(edit(), L"later"));
    EXPECT_TRUE(browser::waitForJournalLine(*app, "Navigate https://www.google.com/search?q=later"))
        << "log:\n" << logText();
    EXPECT_EQ(countOf(logOf(*app), restartedOnRequest), 1u);
    ASSERT_NO_FATAL_FAILURE(expectNoBox());
    closeNormally();
}

// ---- a hang that comes back ---------------------------------------------------------------------------

// "page still not responding after 2.003s: waiting": how long, in seconds.
std::optional<double> stillHangingFor(const std::string& line) {
    const std::string prefix = "page still not responding after ", suffix = ": waiting";
    if (!line.starts_with(prefix) || !line.ends_with(suffix)) return std::nullopt;
    return browser::durationSeconds(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()));
}

// A page hangs, answers, and after longer than twice the runtime's pace of
// reports (15 s) without one hangs again: a new hang, waited for from its own
// start, not reloaded at its first report as the old one's long overdue
// reload. No navigation completes in between (a single-page site). About 40 s:
// the gap is the program's own constant.
TEST_F(PageLife, AHangAfterThePageAnsweredIsWaitedForAgain) {
    ASSERT_NO_FATAL_FAILURE(launch({{standin::navigationVariable, L"manual"}}));
    ASSERT_TRUE(browser::waitForJournalLine(*app, "Navigate " + googleHome));
    HWND page = browser::pageWindow(mainWnd);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(browser::command(page, standin::completeNavigation), standin::commandDone);
    ASSERT_TRUE(waitForLogLine(app->logPath(), "navigation completed"));
    const size_t logBefore = logOf(*app).size();
    const std::string report = "event ProcessFailed kind=2";

    const uint32_t intervalMs = 2000;
    ASSERT_EQ(browser::command(page, standin::unresponsiveRepeatedly, &intervalMs, sizeof intervalMs),
              standin::commandDone);
    ASSERT_TRUE(waitForJournalCount(report, 2));
    ASSERT_EQ(browser::command(page, standin::pageAnswers), standin::commandDone);
    ASSERT_EQ(journalCount(report), 2u) << "the first hang is two reports";

    const uint32_t hangsAgain[2] = {intervalMs, 31500};  // ms between reports; ms of answering before
    ASSERT_EQ(browser::command(page, standin::unresponsiveRepeatedly, hangsAgain, sizeof hangsAgain),
              standin::commandDone);
    ASSERT_TRUE(waitForJournalCount(report, 4, 60s));
    ASSERT_EQ(browser::command(page, standin::pageAnswers), standin::commandDone);

    EXPECT_EQ(journalCount("Reload"), 0u) << "the page was reloaded; log:\n" << logText();
    const auto log = logOf(*app);
    const std::vector<std::string> logged(log.begin() + static_cast<ptrdiff_t>(logBefore), log.end());
    ASSERT_EQ(logged.size(), 4u) << logText();
    for (const size_t hang : {size_t{0}, size_t{2}}) {
        SCOPED_TRACE(hang / 2 + 1);
        EXPECT_EQ(logged[hang], "page not responding: waiting for it to answer");
        const auto lasted = stillHangingFor(logged[hang + 1]);
        ASSERT_TRUE(lasted) << logged[hang + 1];
        EXPECT_LT(*lasted, 10.0) << "counted from the hang's own start";
    }
    EXPECT_EQ(utf8(windowText(page)).substr(0, 12), "error page: ") << "the hung page is left as it is";
    closeNormally();
}

// ---- the end of the session ---------------------------------------------------------------------------

// The system asks to end the session, the browser's process goes (the system
// ends it first), and the log-off is called off (a program refused it): the
// browser is created again and shows the selected tab, and searches reach it.
// The end asked for and called off with no exit between changes nothing: a
// later exit is restarted as ever.
TEST_F(PageLife, ABrowserLetGoForALogOffThatIsCalledOffComesBack) {
    ASSERT_NO_FATAL_FAILURE(launch({}));
    ASSERT_TRUE(waitForLogLine(app->logPath(), "navigation completed"));
    EXPECT_EQ(send(mainWnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE) << "the session may end";
    ASSERT_EQ(browser::processFailure(*app, 0), standin::commandDone);
    ASSERT_TRUE(waitForLogLine(app->logPath(), exitedAtSessionEnd));
    ASSERT_TRUE(browser::waitForJournalLine(*app, "Close")) << "the dead browser is let go";
    EXPECT_EQ(journalCount(environmentCreated), 1u);

    ASSERT_TRUE(send(mainWnd, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF));
    ASSERT_TRUE(waitForLogLine(app->logPath(), "the session goes on: starting the browser again"))
        << "log:\n" << logText();
    ASSERT_TRUE(waitForJournalCount("Navigate " + googleHome, 2)) << "the selected tab, in the new browser";
    EXPECT_EQ(journalCount(environmentCreated), 2u);
    EXPECT_TRUE(has(logOf(*app), "embed: restarting browser"));
    const std::string afterwards = "Navigate https://www.google.com/search?q=afterwards";
    ASSERT_TRUE(search(edit(), L"afterwards"));
    ASSERT_TRUE(browser::waitForJournalLine(*app, afterwards));

    EXPECT_EQ(send(mainWnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    ASSERT_TRUE(send(mainWnd, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF));
    ASSERT_EQ(browser::processFailure(*app, 0), standin::commandDone);
    ASSERT_TRUE(waitForLogCount("browser process exited: starting the browser again", 1));
    ASSERT_TRUE(waitForJournalCount(afterwards, 2)) << "the new browser shows the search";
    EXPECT_EQ(journalCount(environmentCreated), 3u);
    EXPECT_EQ(countOf(logOf(*app), exitedAtSessionEnd), 1u);
    EXPECT_TRUE(messageBoxes(app->pid()).empty());
    closeNormally();
}

// When the session does end (a log-off or shut-down, an installer's restart
// manager closing the program to replace its files, a forced end without the
// question first), the program ends by itself, in order, with code 0.
struct SessionEndCase {
    const char* name;
    bool asked;   // WM_QUERYENDSESSION first
    LPARAM how;   // the ENDSESSION_* flags of both messages
};

class SessionEnds : public PageLife, public testing::WithParamInterface<SessionEndCase> {};

TEST_P(SessionEnds, TheProgramEndsByItself) {
    const SessionEndCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(launch({}));
    ASSERT_TRUE(waitForLogLine(app->logPath(), "navigation completed"));
    const size_t logBefore = logOf(*app).size();
    if (c.asked) {
        EXPECT_EQ(send(mainWnd, WM_QUERYENDSESSION, 0, c.how), TRUE) << "the session may end";
    }
    // The program may be gone before its answer comes back.
    send(mainWnd, WM_ENDSESSION, TRUE, c.how);
    expectEndsWithTheSession(logBefore);
    EXPECT_EQ(journalCount(environmentCreated), 1u);
}

INSTANTIATE_TEST_SUITE_P(PageLife, SessionEnds,
                         testing::Values(SessionEndCase{"RestartManager", true, ENDSESSION_CLOSEAPP},
                                         SessionEndCase{"ShutDown", true, 0},
                                         SessionEndCase{"ForcedLogOff", false, ENDSESSION_LOGOFF}),
                         [](const testing::TestParamInfo<SessionEndCase>& info) { return std::string(info.param.name); });

// The question comes while the browser starts, before it is ready: it is
// remembered, so the browser that exits while start-up waits for its scripts
// is let go, not started again, and start-up stops waiting for it.
TEST_F(PageLife, ASessionEndAskedForDuringStartUpIsRemembered) {
    ASSERT_NO_FATAL_FAILURE(launch({{standin::modeVariable, L"hold"}, {standin::scriptDelayVariable, L"60000"}}));
    ASSERT_TRUE(waitFor([&] { return windowText(mainWnd) == startingBrowserTitle; }));
    EXPECT_EQ(send(mainWnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE) << "the session may end";
    ASSERT_TRUE(browser::releaseEnvironment(*app));
    ASSERT_NO_FATAL_FAILURE(exitWhileScriptsPending(1));
    ASSERT_TRUE(waitForLogLine(app->logPath(), exitedAtSessionEnd)) << "log:\n" << logText();
    waitForStartupOver();
    ASSERT_NO_FATAL_FAILURE(expectNoBox());
    EXPECT_EQ(journalCount(environmentCreated), 1u);
    EXPECT_EQ(countStartingWith(logOf(*app), "embed: restarting browser"), 0u);

    const size_t logBefore = logOf(*app).size();
    send(mainWnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    expectEndsWithTheSession(logBefore);
}

// ---- the clock ------------------------------------------------------------------------------------------

// The same search again is taken for a repeat (a double press) only within a
// second of the last, on a clock that the wall clock's steps do not move: set
// back an hour after a search, the wall clock would make the same search a
// second and a half later look 59 minutes early, and swallow it for an hour.
TEST_F(PageLife, TheSameSearchAfterTheWallClockWentBackIsNotARepeat) {
    ASSERT_NO_FATAL_FAILURE(launch({}));
    ASSERT_TRUE(waitForLogLine(app->logPath(), "navigation completed"));
    const std::string navigation = "Navigate https://www.google.com/search?q=again";
    ASSERT_TRUE(search(edit(), L"again"));
    ASSERT_TRUE(browser::waitForJournalLine(*app, navigation));
    const ULONGLONG searched = GetTickCount64();

    const std::wstring dll = joinPath(app->root(), L"clock_back.dll");
    const std::wstring report = joinPath(app->root(), L"clock_back.txt");
    ASSERT_TRUE(CopyFileW(buildOutput("QUORVAN_CLOCK_BACK_DLL").c_str(), dll.c_str(), FALSE));
    ASSERT_TRUE(loadInside(*app, dll));
    ASSERT_TRUE(waitFor([&] { return readFile(report).value_or("").ends_with("end\n"); }));
    EXPECT_EQ(*readFile(report), "GetSystemTimeAsFileTime\nGetSystemTimePreciseAsFileTime\nGetSystemTime\n"
                                 "GetLocalTime\nend\n");

    ASSERT_TRUE(waitFor([&] { return GetTickCount64() - searched > 1500; }));
    ASSERT_TRUE(search(edit(), L"again"));
    EXPECT_TRUE(waitForJournalCount(navigation, 2, 10s)) << "taken for a repeat of the search 1.5 s before";

    std::vector<double> stamps;
    for (const LogLine& line : readLog(app->logPath()).lines)
        if (line.message == "search \"again\"") stamps.push_back(browser::stampSeconds(line.timestamp).value_or(0));
    ASSERT_EQ(stamps.size(), 2u);
    // The log's time stamps went back with the rest: the step was in effect.
    EXPECT_LT(stamps[1] - stamps[0], -3500.0) << "the program's wall clock did not go back";
    closeNormally();
}

}  // namespace
