// The embedded browser end to end: the real program under Wine with the
// stand-in runtime, reached both beside the program and as an installed
// runtime. What the program asks of the browser is read from the stand-in's
// journal; pages, navigations and failures are played by the stand-in on the
// test's command.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>

#include "browser_standin.h"
#include "driver.h"
#include "window_support.h"

using namespace e2e;
using browser::browserFailedText;
using browser::countStartingWith;
using browser::journal;
using browser::journalText;
using browser::linesStartingWith;
using browser::search;
using browser::stampSeconds;

namespace {

const std::string hostScript = "window.external={invoke:s=>window.chrome.webview.postMessage(s)}";
const std::string installedVersion = "121.0.2277.83";
const std::string googleHome = "https://www.google.com/";
const std::wstring loadingGoogle = baseTitle + L"  -  loading Google...";

const std::wstring slowStartText =
    L"The browser engine is taking longer than expected to start.\n\n"
    L"Please wait a little longer. If the page area stays blank, install or repair the\n"
    L"Microsoft Edge WebView2 Runtime (developer.microsoft.com/microsoft-edge/webview2)\n"
    L"and start Quorvan again. Help > View log file shows what happened.";

const char* const slowStartLine = "startup is taking longer than 45 seconds";

// What the host asks of a new controller before its scripts, sorted: the view
// and every subscription. The same at start-up and when the browser is created again.
const std::vector<std::string> browserSetUp = {
    "add_AcceleratorKeyPressed", "add_ContainsFullScreenElementChanged", "add_GotFocus", "add_LostFocus",
    "add_MoveFocusRequested",    "add_NavigationCompleted", "add_NavigationStarting", "add_NewWindowRequested",
    "add_PermissionRequested",   "add_ProcessFailed",       "add_WebMessageReceived", "add_WebResourceRequested",
    "get_CoreWebView2"};

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

ptrdiff_t indexOf(const std::vector<std::string>& lines, const std::string& line) {
    auto found = std::find(lines.begin(), lines.end(), line);
    return found == lines.end() ? -1 : found - lines.begin();
}

// The last "Navigate ..." the program asked for, or "" before any.
std::string lastNavigation(const e2e::App& app) {
    const auto navigations = linesStartingWith(journal(app), "Navigate ");
    return navigations.empty() ? "" : navigations.back();
}

// The host's standard-error lines start with the local date and time.
std::vector<std::string> stderrMessages(const App& app) {
    static const std::regex stamped(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d (.*?)\r?)");
    std::vector<std::string> messages;
    const std::string text = app.stderrText();
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::smatch match;
        const std::string line = text.substr(start, end - start);
        messages.push_back(std::regex_match(line, match, stamped) ? match[1].str() : "unstamped: " + line);
    }
    return messages;
}

std::string pageScriptText() { return readFile(buildOutput("QUORVAN_PAGE_SCRIPT")).value_or(""); }

// The first `n` code points of a UTF-8 text.
std::string firstCodePoints(const std::string& text, size_t n) {
    size_t pos = 0;
    for (size_t count = 0; pos < text.size() && count < n; ++count) {
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
    }
    return text.substr(0, pos);
}

HWND child(HWND parent, const wchar_t* className) { return FindWindowExW(parent, nullptr, className, nullptr); }

// Makes the main window's client area `width` by `height`; false when it did not come out so.
bool setClientSize(HWND window, int width, int height) {
    const RECT outer = windowRect(window);
    const RECT inner = clientRect(window);
    const int frameWidth = (outer.right - outer.left) - inner.right;
    const int frameHeight = (outer.bottom - outer.top) - inner.bottom;
    SetWindowPos(window, nullptr, 0, 0, width + frameWidth, height + frameHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT now = clientRect(window);
    return now.right == width && now.bottom == height;
}

bool moveBy(HWND window, int dx, int dy) {
    const RECT outer = windowRect(window);
    return SetWindowPos(window, nullptr, outer.left + dx, outer.top + dy, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string rectText(const RECT& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

std::vector<std::string> logOf(const App& app) { return readLog(app.logPath()).messages(); }

// Seconds between the first log lines with these messages, or nullopt when one is missing.
std::optional<double> secondsBetween(const App& app, const std::string& from, const std::string& to) {
    std::optional<double> start, end;
    for (const LogLine& line : readLog(app.logPath()).lines) {
        if (!start && line.message == from) start = stampSeconds(line.timestamp);
        if (!end && line.message == to) end = stampSeconds(line.timestamp);
    }
    if (!start || !end) return std::nullopt;
    return *end - *start;
}

// One run of the program with the stand-in's journal. Every run must leave the
// journal free of the faults the stand-in notices in the host (reference
// counts, QueryInterface, objects released too early).
struct ForwardCase;

class BrowserRun : public testing::Test {
protected:
    std::unique_ptr<App> app;
    HWND mainWnd = nullptr;

    // `waitForMain` false for runs that may end before a test could find their window.
    void launch(std::vector<std::pair<std::wstring, std::wstring>> env, bool standInBeside = true,
                bool waitForMain = true) {
        Launch options;
        options.standIn = standInBeside;
        options.journal = true;
        options.env = std::move(env);
        app = std::make_unique<App>(options);
        ASSERT_TRUE(app->start()) << app->error();
        if (!waitForMain) return;
        mainWnd = app->mainWindow();
        ASSERT_NE(mainWnd, nullptr) << "no main window; log:\n" << readFile(app->logPath()).value_or("(none)");
    }

    HWND edit() const { return child(mainWnd, L"Edit"); }
    HWND tabs() const { return child(mainWnd, L"SysTabControl32"); }
    int pageTop() const { return rectInParent(tabs()).bottom; }

    void waitForTitle(const std::wstring& title, Duration timeout = defaultWait) {
        EXPECT_TRUE(waitFor([&] { return windowText(mainWnd) == title; }, timeout))
            << "title: " << utf8(windowText(mainWnd)) << "\nwanted: " << utf8(title);
    }

    // Starts the program with navigations completed only on request and waits
    // until the browser has been sent to Google's home page, still loading.
    void launchUntilFirstNavigation(HWND& page) {
        ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_NAVIGATION", L"manual"}}));
        ASSERT_TRUE(browser::waitForJournalLine(*app, "Navigate " + googleHome));
        waitForTitle(loadingGoogle);
        page = browser::pageWindow(mainWnd);
        ASSERT_NE(page, nullptr);
    }

    // One round of a page that forwards the browser (defined beside its tests).
    void forwardRound(HWND page, const ForwardCase& c, const std::string& query);

    // Closes the main window after start-up: "exit" is the last line and the exit code 0.
    void closeNormally() {
        ASSERT_TRUE(closeWindow(mainWnd));
        EXPECT_EQ(app->waitExit(), 0u);
        const auto log = logOf(*app);
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], "window closed");
        EXPECT_EQ(log.back(), "exit");
    }

    void TearDown() override {
        if (!app) return;
        EXPECT_EQ(linesStartingWith(journal(*app), "fault "), std::vector<std::string>{});
        const LogFile log = readLog(app->logPath());
        EXPECT_EQ(log.faults, std::vector<std::string>{});
    }
};

// ---- a normal run, through both ways of reaching the runtime ------------------------------------

struct NormalCase {
    const char* name;
    bool installed;      // the stand-in as an installed runtime instead of beside the program
    const wchar_t* mode;  // QUORVAN_STANDIN_MODE
};

class NormalRun : public BrowserRun, public testing::WithParamInterface<NormalCase> {};

TEST_P(NormalRun, EmbedsTheBrowserAndShowsTheFirstEngine) {
    const NormalCase& c = GetParam();
    std::unique_ptr<browser::InstalledRuntime> runtime;
    if (c.installed) {
        runtime = std::make_unique<browser::InstalledRuntime>(wide(installedVersion));
        ASSERT_EQ(runtime->error(), "");
    }
    ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_MODE", c.mode}}, !c.installed));
    ASSERT_TRUE(waitForLogLine(app->logPath(), "navigation completed")) << utf8(windowText(mainWnd));
    waitForTitle(baseTitle);

    const RECT client = clientRect(mainWnd);
    const int top = pageTop();
    const std::string version = c.installed ? installedVersion : utf8(standin::defaultVersion);
    const auto log = logOf(*app);
    ASSERT_GE(log.size(), 9u);
    EXPECT_EQ(log[0], "---- Quorvan v3 starting");
    EXPECT_EQ(log[1], "screen dpi " + std::to_string(screenDpi()));
    EXPECT_EQ(log[2], "WebView2 runtime version \"" + version + "\" (err=<nil>)");
    EXPECT_EQ(log[3], "main window shown");
    EXPECT_EQ(log[4], "embed: starting browser (data folder " + utf8(app->dataDir()) + ")");
    const std::string ready = "embed: browser ready after ";
    ASSERT_EQ(log[5].substr(0, ready.size()), ready);
    EXPECT_TRUE(browser::durationSeconds(log[5].substr(ready.size()))) << log[5];
    EXPECT_EQ(log[6], "browser bounds &{Left:0 Top:" + std::to_string(top) + " Right:" + std::to_string(client.right) +
                          " Bottom:" + std::to_string(client.bottom) + "} (err=<nil>); page area top=" +
                          std::to_string(top) + " width=" + std::to_string(client.right) +
                          " height=" + std::to_string(client.bottom - top));
    EXPECT_EQ(log[7], "show tab Google -> " + googleHome);
    EXPECT_FALSE(has(log, slowStartLine));

    // Creation: the loader's export beside the program, the runtime's own when installed.
    // (What the stand-in saw of the main window's creation is the start-up tests' business.)
    auto lines = journal(*app);
    std::erase_if(lines, [](const std::string& line) { return line.rfind("event main window ", 0) == 0; });
    const std::string folder = "folder=" + journalText(utf8(app->dataDir()));
    const std::vector<std::string> creation =
        c.installed ? std::vector<std::string>{"CreateWebViewEnvironmentWithOptionsInternal check=1 type=0 " + folder}
                    : std::vector<std::string>{"GetAvailableCoreWebView2BrowserVersionString",
                                               "CreateCoreWebView2EnvironmentWithOptions " + folder};
    const std::vector<std::string> controller = {"event EnvironmentCompleted 0x00000000",
                                                 "CreateCoreWebView2Controller",
                                                 "event ControllerCompleted 0x00000000"};
    ASSERT_GE(lines.size(), creation.size() + controller.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + creation.size()), creation);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + creation.size(),
                                       lines.begin() + creation.size() + controller.size()),
              controller);

    // Once the controller is there: the view and the ten subscriptions, in any order...
    const ptrdiff_t firstScript = indexOf(lines, "AddScriptToExecuteOnDocumentCreated " + journalText(hostScript));
    ASSERT_GT(firstScript, 0) << "the host's own script was never added";
    std::vector<std::string> setUp(lines.begin() + creation.size() + controller.size(), lines.begin() + firstScript);
    std::sort(setUp.begin(), setUp.end());
    EXPECT_EQ(setUp, browserSetUp);
    // ...then the two scripts, their completions, the page area, and only then the first navigation.
    const std::vector<std::string> afterReady = {
        "AddScriptToExecuteOnDocumentCreated " + journalText(hostScript),
        "AddScriptToExecuteOnDocumentCreated " + journalText(pageScriptText()),
        "event ScriptCompleted 1",
        "event ScriptCompleted 2",
        "put_Bounds 0 " + std::to_string(top) + " " + std::to_string(client.right) + " " +
            std::to_string(client.bottom),
        "put_IsVisible 1",
        "get_Bounds",
        "Navigate " + googleHome,
        browser::navigationStartingLine(googleHome, true),
        "event NavigationCompleted id=1 success=1",
    };
    ASSERT_GE(lines.size(), firstScript + afterReady.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + firstScript, lines.begin() + firstScript + afterReady.size()),
              afterReady);
    EXPECT_NE(pageScriptText(), "") << "QUORVAN_PAGE_SCRIPT does not name the page script";
    EXPECT_EQ(countStartingWith(lines, "AddWebResourceRequestedFilter"), 0u) << "no resource filter is added";
    EXPECT_EQ(countStartingWith(lines, "get_Settings"), 0u) << "no browser setting is changed";

    // The page area shows the first engine where the bounds say.
    HWND page = browser::pageWindow(mainWnd);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(IsWindowVisible(page));
    EXPECT_EQ(utf8(windowText(page)), googleHome);
    EXPECT_EQ(rectText(rectInParent(page)), rectText(RECT{0, top, client.right, client.bottom}));

    // Permissions are answered Default; keys are left to the browser.
    EXPECT_EQ(browser::command(page, standin::requestPermission, "https://www.google.com/", 23), standin::commandDone);
    const UINT key = 'F';
    EXPECT_EQ(browser::command(page, standin::pressAcceleratorKey, &key, sizeof key), standin::commandDone);
    const auto answers = journal(*app);
    EXPECT_TRUE(has(answers, "event PermissionRequested state=0"));
    EXPECT_TRUE(has(answers, "event AcceleratorKeyPressed key=70 kind=0 handled=0"));

    // The watchdog has nothing to say once the browser is ready: a late timer
    // message shows nothing. The About command posted after it proves it was handled.
    ASSERT_TRUE(PostMessageW(mainWnd, WM_TIMER, 1, 0));
    ASSERT_TRUE(PostMessageW(mainWnd, WM_COMMAND, 2001, 0));
    ASSERT_TRUE(waitFor([&] {
        const auto boxes = messageBoxes(app->pid());
        return std::any_of(boxes.begin(), boxes.end(),
                           [](HWND box) { return windowText(box) == L"About Quorvan v3"; });
    }));
    const auto boxes = messageBoxes(app->pid());
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(has(logOf(*app), slowStartLine));
    for (HWND box : boxes) ASSERT_TRUE(pressButton(box));
    ASSERT_TRUE(waitFor([&] { return messageBoxes(app->pid()).empty(); }));

    closeNormally();
}

INSTANTIATE_TEST_SUITE_P(Browser, NormalRun,
                         testing::Values(NormalCase{"LoaderBesideTheProgram", false, L"ready"},
                                         NormalCase{"InstalledRuntime", true, L"ready"},
                                         NormalCase{"ReadyAfterADelay", false, L"delay:1500"}),
                         [](const testing::TestParamInfo<NormalCase>& info) { return std::string(info.param.name); });

// ---- titles ---------------------------------------------------------------------------------------

TEST_F(BrowserRun, TitleShowsStartingLoadingAndTheQuery) {
    ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_MODE", L"hold"}, {L"QUORVAN_STANDIN_NAVIGATION", L"manual"}}));
    waitForTitle(startingBrowserTitle);

    ASSERT_TRUE(browser::releaseEnvironment(*app));
    waitForTitle(loadingGoogle);
    HWND page = browser::pageWindow(mainWnd);
    ASSERT_NE(page, nullptr);

    ASSERT_EQ(browser::command(page, standin::completeNavigation), standin::commandDone);
    EXPECT_EQ(windowText(mainWnd), baseTitle);

    ASSERT_TRUE(search(edit(), L"rock & roll"));
    EXPECT_EQ(lastNavigation(*app), "Navigate https://www.google.com/search?q=rock+%26+roll");
    EXPECT_EQ(windowText(mainWnd), baseTitle + L"  |  rock & roll  -  loading Google...");

    // A failed navigation still completes and takes the loading note away.
    ASSERT_EQ(browser::command(page, standin::failNavigation), standin::commandDone);
    EXPECT_EQ(windowText(mainWnd), baseTitle + L"  |  rock & roll");
    const auto log = logOf(*app);
    EXPECT_EQ(std::count(log.begin(), log.end(), "navigation completed"), 2);

    closeNormally();
}

// ---- what the user does while the browser starts ---------------------------------------------------

struct StartupCase {
    const char* name;
    // Done while the browser starts; `app` and the main window's tab control are given.
    bool (*act)(const App& app, HWND mainWnd);
    std::string firstNavigation;
    std::wstring readyTitle;
};

class WhileStarting : public BrowserRun, public testing::WithParamInterface<StartupCase> {};

TEST_P(WhileStarting, TheLatestChoiceIsTheFirstPageShown) {
    const StartupCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_MODE", L"hold"}, {L"QUORVAN_STANDIN_NAVIGATION", L"manual"}}));
    waitForTitle(startingBrowserTitle);

    ASSERT_TRUE(c.act(*app, mainWnd));
    // A new size and a move before the browser is ready reach nobody...
    ASSERT_TRUE(setClientSize(mainWnd, 720, 540));
    ASSERT_TRUE(moveBy(mainWnd, 12, 8));
    EXPECT_EQ(windowText(mainWnd), startingBrowserTitle);
    EXPECT_EQ(lastNavigation(*app), "");

    ASSERT_TRUE(browser::releaseEnvironment(*app));
    waitForTitle(c.readyTitle);
    const auto lines = journal(*app);
    const auto navigations = linesStartingWith(lines, "Navigate ");
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0], "Navigate " + c.firstNavigation);
    // ...and the browser starts in the page area of the latest layout.
    EXPECT_EQ(linesStartingWith(lines, "put_Bounds "),
              std::vector<std::string>{"put_Bounds 0 " + std::to_string(pageTop()) + " 720 540"});
    EXPECT_EQ(countStartingWith(lines, "NotifyParentWindowPositionChanged"), 0u);

    closeNormally();
}

INSTANTIATE_TEST_SUITE_P(
    Browser, WhileStarting,
    testing::Values(
        StartupCase{"Search",
                    [](const App&, HWND mainWnd) { return search(child(mainWnd, L"Edit"), L"rock & roll"); },
                    "https://www.google.com/search?q=rock+%26+roll",
                    baseTitle + L"  |  rock & roll  -  loading Google..."},
        StartupCase{"TabChange",
                    [](const App& app, HWND mainWnd) {
                        return browser::clickTab(app.process(), child(mainWnd, L"SysTabControl32"), 2);
                    },
                    "https://www.bing.com/", baseTitle + L"  -  loading Bing..."}),
    [](const testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

// ---- searches, tabs, sizes and moves once the browser runs -----------------------------------------

TEST_F(BrowserRun, SearchesTabsSizesAndMovesReachTheBrowser) {
    HWND page = nullptr;
    ASSERT_NO_FATAL_FAILURE(launchUntilFirstNavigation(page));

    ASSERT_TRUE(search(edit(), L"5+5"));
    EXPECT_EQ(lastNavigation(*app), "Navigate https://www.google.com/search?q=5%2B5");
    ASSERT_TRUE(browser::clickTab(app->process(), tabs(), 3));
    EXPECT_EQ(lastNavigation(*app), "Navigate https://arxiv.org/search/?searchtype=all&query=5%2B5");
    ASSERT_TRUE(browser::clickTab(app->process(), tabs(), 1));
    EXPECT_EQ(lastNavigation(*app), "Navigate https://search.yahoo.com/search?p=5%2B5");
    EXPECT_EQ(utf8(windowText(page)), "https://search.yahoo.com/search?p=5%2B5");

    const int top = pageTop();
    const std::string big = "put_Bounds 0 " + std::to_string(top) + " 700 500";
    ASSERT_TRUE(setClientSize(mainWnd, 700, 500));
    ASSERT_TRUE(browser::waitForJournalLine(*app, big));
    EXPECT_EQ(rectText(rectInParent(page)), rectText(RECT{0, top, 700, 500}));

    // No page area left: the browser keeps its bounds; one pixel more gives it one.
    ASSERT_TRUE(setClientSize(mainWnd, 700, top));
    const std::string thin = "put_Bounds 0 " + std::to_string(top) + " 700 " + std::to_string(top + 1);
    ASSERT_TRUE(setClientSize(mainWnd, 700, top + 1));
    ASSERT_TRUE(browser::waitForJournalLine(*app, thin));
    const auto bounds = linesStartingWith(journal(*app), "put_Bounds ");
    ASSERT_GE(bounds.size(), 2u);
    EXPECT_EQ(bounds[bounds.size() - 2], big) << "a too-short window must not move the browser";

    const size_t movesBefore = countStartingWith(journal(*app), "NotifyParentWindowPositionChanged");
    ASSERT_TRUE(moveBy(mainWnd, 15, 10));
    EXPECT_TRUE(browser::waitForJournal(*app, [&](const std::vector<std::string>& lines) {
        return countStartingWith(lines, "NotifyParentWindowPositionChanged") > movesBefore;
    }));

    closeNormally();
}

// ---- a page's full screen ------------------------------------------------------------------------------

// A page's element in full screen: the rows hide and the window covers its
// monitor, borderless, the page filling it; every way out (the page's own
// exit, Escape, the browser's process ending) gives the window back exactly.
TEST_F(BrowserRun, FullScreenCoversTheMonitorAndLeavingRestoresTheWindow) {
    HWND page = nullptr;
    ASSERT_NO_FATAL_FAILURE(launchUntilFirstNavigation(page));
    const struct {
        const char* how;
        std::function<void()> leave;
    } exits[] = {
        {"the page's own exit", [&] { browser::command(page, standin::leaveFullScreen); }},
        {"Escape in the page", [&] {
             PostMessageW(page, WM_KEYDOWN, VK_ESCAPE, 1 | (MapVirtualKeyW(VK_ESCAPE, MAPVK_VK_TO_VSC) << 16));
         }},
        // Last: the browser's process ends, and the page with it, without a word of full screen.
        {"the browser's process ending", [&] { browser::processFailure(*app, 0); }},
    };
    RECT window{};
    ASSERT_TRUE(GetWindowRect(mainWnd, &window));
    const LONG style = GetWindowLongW(mainWnd, GWL_STYLE);
    const int top = pageTop();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(mainWnd, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT screen = monitor.rcMonitor;
    const std::string whole = "put_Bounds 0 0 " + std::to_string(screen.right - screen.left) + " " +
                              std::to_string(screen.bottom - screen.top);
    auto windowRect = [&] {
        RECT r{};
        GetWindowRect(mainWnd, &r);
        return rectText(r);
    };
    for (const auto& exit : exits) {
        SCOPED_TRACE(exit.how);
        ASSERT_EQ(browser::command(page, standin::enterFullScreen), standin::commandDone);
        ASSERT_TRUE(waitFor([&] { return windowRect() == rectText(screen) && !IsWindowVisible(tabs()); }))
            << windowRect();
        EXPECT_EQ(GetWindowLongW(mainWnd, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
        for (HWND row : {edit(), tabs(), child(mainWnd, L"Button")}) EXPECT_FALSE(IsWindowVisible(row));
        RECT client{};
        GetClientRect(mainWnd, &client);
        EXPECT_EQ(rectText(client), rectText(RECT{0, 0, screen.right - screen.left, screen.bottom - screen.top}))
            << "no menu bar, no frame";
        EXPECT_TRUE(browser::waitForJournalLine(*app, whole));
        EXPECT_EQ(rectText(rectInParent(page)), rectText(client));

        const size_t before = journal(*app).size();
        exit.leave();
        // The program does it all in one go; this process sees it a piece at a time.
        ASSERT_TRUE(waitFor([&] { return windowRect() == rectText(window) && IsWindowVisible(tabs()); }))
            << windowRect();
        EXPECT_EQ(GetWindowLongW(mainWnd, GWL_STYLE), style);
        for (HWND row : {edit(), tabs(), child(mainWnd, L"Button")}) EXPECT_TRUE(IsWindowVisible(row));
        EXPECT_EQ(pageTop(), top);
        EXPECT_TRUE(browser::waitForJournal(*app, [&](const std::vector<std::string>& lines) {
            return lines.size() > before &&
                   !linesStartingWith({lines.begin() + before, lines.end()}, "put_Bounds 0 " + std::to_string(top))
                        .empty();
        }));
    }
    closeNormally();
}

// ---- pages that open windows of their own ------------------------------------------------------------

// Every request is handled, so the runtime opens no window outside the
// program; an address to show is shown in the same view.
TEST_F(BrowserRun, NewWindowsStayInThePageArea) {
    HWND page = nullptr;
    ASSERT_NO_FATAL_FAILURE(launchUntilFirstNavigation(page));
    const struct {
        std::string requested;
        bool shown;
    } requests[] = {
        {"https://www.bing.com/search?q=pop+up", true},
        {"", false},
        {"about:blank", false},
        {"About:Blank", false},
        {"https://arxiv.org/abs/1234.5678", true},
        {"HTTP://search.yahoo.com/search?p=x", true},
        // Addresses a page may not open itself, which the program must not open for it.
        {"data:text/html,<h1>Sign in</h1>", false},
        {"file:///C:/Windows/win.ini", false},
        {"javascript:alert(1)", false},
        {"https:///no-host", false},
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.requested);
        const auto before = journal(*app);
        ASSERT_EQ(browser::command(page, standin::requestNewWindow, r.requested.data(), r.requested.size()),
                  standin::commandDone);
        std::vector<std::string> expected = {"get_Uri", "put_Handled 1",
                                             "event NewWindowRequested handled=1 " + r.requested};
        if (r.shown) {
            // The navigation starts after the request has been answered, as any Navigate does.
            expected.insert(expected.begin() + 2, "Navigate " + r.requested);
            expected.push_back(browser::navigationStartingLine(r.requested, true));
            ASSERT_TRUE(browser::waitForJournalLine(*app, expected.back()));
        }
        const auto after = journal(*app);
        const std::vector<std::string> added(after.begin() + before.size(), after.end());
        EXPECT_EQ(added, expected);
    }
    EXPECT_EQ(topWindows(app->pid(), L"QuorvanMain"), std::vector<HWND>{mainWnd});
    closeNormally();
}

// ---- memory ----------------------------------------------------------------------------------------

// A page that reloads itself completes navigation after navigation, and each
// one sets the title again. The program must not keep a copy of every title.
TEST_F(BrowserRun, ReloadingAPageDoesNotGrowTheProgram) {
    HWND page = nullptr;
    ASSERT_NO_FATAL_FAILURE(launchUntilFirstNavigation(page));
    ASSERT_EQ(browser::command(page, standin::completeNavigation), standin::commandDone);
    const std::wstring query(200, L'q');
    ASSERT_TRUE(search(edit(), query));
    ASSERT_EQ(browser::command(page, standin::completeNavigation), standin::commandDone);
    const std::wstring title = baseTitle + L"  |  " + query;
    ASSERT_EQ(windowText(mainWnd), title);

    auto reload = [&](uint32_t times) {
        for (const uint32_t chunk = 2000; times > 0; times -= std::min(times, chunk)) {
            const uint32_t now = std::min(times, chunk);
            if (browser::command(page, standin::reloadRepeatedly, &now, sizeof now) != standin::commandDone)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(reload(2000)) << "warming up";
    const auto before = probe(*app);
    ASSERT_TRUE(before && before->heapBytes) << "the probe read no memory figures";
    ASSERT_TRUE(reload(20000));
    const auto after = probe(*app);
    ASSERT_TRUE(after && after->heapBytes);

    const auto log = logOf(*app);
    EXPECT_GE(std::count(log.begin(), log.end(), "navigation completed"), 22002);
    EXPECT_EQ(windowText(mainWnd), title);
    // The heaps' bytes in use: what the program keeps. Its private bytes also
    // count pages held in reserve, which vary by megabytes between readings.
    const int64_t grown = static_cast<int64_t>(*after->heapBytes) - static_cast<int64_t>(*before->heapBytes);
    EXPECT_LT(grown, 1 << 20) << "heap bytes in use " << *before->heapBytes << " before, " << *after->heapBytes
                              << " after (private bytes " << *before->privateBytes << ", " << *after->privateBytes
                              << ")";
    closeNormally();
}

// ---- page messages ---------------------------------------------------------------------------------

// How the stand-in hands the message over; FromSource sends it from the
// document at `source` instead of the page shown.
enum class Via { Utf8, Utf16, Json, File, FromSource };

struct MessageCase {
    const char* name;
    Via via;
    std::string text;       // UTF-8 (Utf8, Json, File)
    std::u16string text16;  // Utf16
    bool stored;            // the address becomes Google's current address
    std::vector<std::string> logged;
    std::string echo;       // what the host posts back to the page
    std::string source;     // FromSource: the address of the sending document
};

const std::string longAddress = "https://www.google.com/search?q=" + std::string(200, 'x');
const std::string longSummary = [] {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "a\xC3\xA9\xE5\xAD\x97";  // a, é, 字: 300 code points
    return text;
}();
const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD
// One character longer than the browser takes in an address (2 MiB).
const std::string overLongReport = "quorvan-url:https://www.google.com/?q=" +
                                   std::string(2 * 1024 * 1024 - std::string("https://www.google.com/?q=").size() + 1, 'x');

MessageCase url(const char* name, const std::string& address, bool stored) {
    const std::string text = "quorvan-url:" + address;
    std::vector<std::string> logged;
    if (stored) logged.push_back("page url (Google): " + firstCodePoints(address, 150));
    return {name, Via::Utf8, text, {}, stored, logged, text, ""};
}

// An address report from the document at `source`.
MessageCase reportFrom(const char* name, const std::string& source, const std::string& address, bool stored) {
    MessageCase c = url(name, address, stored);
    c.via = Via::FromSource;
    c.source = source;
    return c;
}

MessageCase other(const char* name, Via via, const std::string& text, std::vector<std::string> logged,
                  const std::string& echo) {
    return {name, via, text, {}, false, std::move(logged), echo, ""};
}

const std::vector<MessageCase> messageCases = {
    url("OwnSite", "https://www.google.com/search?q=a", true),
    url("WithPort", "https://www.google.com:8443/x?y=1", true),
    url("WithUserInformation", "https://user:secret@www.google.com/z", true),
    url("KeptExactlyAsReceived", "HTTPS://WWW.Google.COM/Path?Q=%4a#Frag", true),
    url("LongAddressLoggedShort", longAddress, true),
    url("OtherEngine", "https://www.bing.com/search?q=a", false),
    reportFrom("ForgedByAnotherSite", "https://example.com/", "https://www.google.com/search?q=forged", false),
    reportFrom("ForgedByAnotherGoogleHost", "https://news.google.com/", "https://www.google.com/search?q=forged", false),
    reportFrom("LookAlikeHost", "https://www.notgoogle.com/", "https://www.notgoogle.com/search?q=a", false),
    // Hosts that begin like Google's but whose registrable domain is someone else's.
    reportFrom("LookAlikeDomainContinued", "https://google.com-account.example/",
               "https://google.com-account.example/signin", false),
    reportFrom("LookAlikeDomainUnderAnother", "https://www.google.com.evil.example/",
               "https://www.google.com.evil.example/search?q=a", false),
    reportFrom("LookAlikeUnderAHostingCompany", "https://google.netlify.app/", "https://google.netlify.app/", false),
    reportFrom("HostIsAnIPAddress", "https://142.250.1.1/", "https://142.250.1.1/search?q=a", false),
    url("LookAlikeScheme", "httpx://www.google.com/", false),
    url("OtherSite", "https://example.com/www.google.com/", false),
    url("AboutScheme", "about:blank", false),
    url("DataScheme", "data:text/html,www.google.com", false),
    url("FileScheme", "file://www.google.com/c/x", false),
    url("JavascriptScheme", "javascript:location='https://www.google.com/'", false),
    url("BarePrefix", "", false),
    other("CapitalisedUrlPrefix", Via::Utf8, "Quorvan-url:https://www.google.com/cap", {},
          "Quorvan-url:https://www.google.com/cap"),
    other("CapitalisedInfoPrefix", Via::Utf8, "Quorvan-info:x", {}, "Quorvan-info:x"),
    other("EmptySummary", Via::Utf8, "quorvan-info:", {"page info: "}, "quorvan-info:"),
    other("LongSummaryCut", Via::Utf8, "quorvan-info:" + longSummary,
          {"page info: " + firstCodePoints(longSummary, 220)}, "quorvan-info:" + longSummary),
    other("InvalidUtf8", Via::Utf8, "quorvan-info:\xFF\xFE", {"page info: " + replacement + replacement},
          "quorvan-info:" + replacement + replacement),
    {"LoneSurrogate", Via::Utf16, "", u"quorvan-info:a\xD800z", false, {"page info: a" + replacement + "z"},
     "quorvan-info:a" + replacement + "z", ""},
    {"EmbeddedNul", Via::Utf16, "", std::u16string(u"quorvan-info:ab\0cd", 17), false, {"page info: ab"},
     "quorvan-info:ab", ""},
    other("SummaryWithLineBreaks", Via::Utf8, "quorvan-info:a\r\n2024-01-01 00:00:00.000  exit\x1b\xE2\x80\xA8",
          {"page info: a\\r\\n2024-01-01 00:00:00.000  exit\\x1b\\u2028"},
          "quorvan-info:a\r\n2024-01-01 00:00:00.000  exit\x1b\xE2\x80\xA8"),
    other("NotAString", Via::Json, "{\"quorvan-url\":1}", {}, ""),
    other("TenMegabytes", Via::File, "quorvan-info:" + std::string(10 * 1024 * 1024, 'm'),
          {"page info: " + std::string(220, 'm')}, "quorvan-info:" + std::string(10 * 1024 * 1024, 'm')),
    other("AddressOverTheLimit", Via::File, overLongReport, {}, overLongReport),
    // Last: once taken, the page shown is on that other host, and it would send the messages after it.
    reportFrom("OtherCountryDomain", "https://www.google.co.uk/", "https://www.google.co.uk/webhp", true),
    reportFrom("GenuineFromItsOwnHost", "https://news.google.com/", "https://news.google.com/stories", true),
};

// One program takes every message in turn, as a page would send them; after
// each, showing another tab and then Google again reveals Google's current address.
TEST_F(BrowserRun, PageMessagesFollowTheSelectedEnginesSiteOnly) {
    HWND page = nullptr;
    ASSERT_NO_FATAL_FAILURE(launchUntilFirstNavigation(page));
    TempDir files;

    std::string current = googleHome;
    for (const MessageCase& c : messageCases) {
        SCOPED_TRACE(c.name);
        const size_t logBefore = logOf(*app).size();
        std::optional<LRESULT> reply;
        switch (c.via) {
            case Via::Utf8: reply = browser::deliverMessage(page, c.text); break;
            case Via::Utf16: reply = browser::deliverMessage(page, c.text16); break;
            case Via::Json: reply = browser::command(page, standin::deliverJsonMessage, c.text.data(), c.text.size()); break;
            case Via::File:
                ASSERT_TRUE(writeFile(files / L"message.txt", c.text));
                reply = browser::deliverMessageFile(page, files / L"message.txt");
                break;
            case Via::FromSource: reply = browser::deliverMessageFrom(page, c.source, c.text); break;
        }
        ASSERT_EQ(reply, standin::commandDone) << "the program did not take the message";

        const auto log = logOf(*app);
        EXPECT_EQ(std::vector<std::string>(log.begin() + std::min(logBefore, log.size()), log.end()), c.logged);
        const auto echoes = linesStartingWith(journal(*app), "PostWebMessageAsString ");
        ASSERT_FALSE(echoes.empty());
        EXPECT_TRUE(echoes.back() == "PostWebMessageAsString " + journalText(c.echo))
            << "echoed: " << echoes.back().substr(0, 200);

        if (c.stored) current = c.text.substr(std::string("quorvan-url:").size());
        ASSERT_TRUE(browser::clickTab(app->process(), tabs(), 2));
        ASSERT_TRUE(browser::clickTab(app->process(), tabs(), 0));
        EXPECT_EQ(lastNavigation(*app), "Navigate " + journalText(current));
    }
    EXPECT_TRUE(app->running());
    closeNormally();
}

// ---- pages that forward the browser by themselves -------------------------------------------------

struct ForwardCase {
    const char* name;
    bool userInitiated;  // how the navigation leaving the click-through page starts
    bool redirected;
    uint8_t kind;        // the runtime's navigation kind: 0 reload, 1 back or forward, 2 a new document
    bool backToResults;  // the tab forgets the click-through page
    bool siteForwards;   // the site the browser left for then sends it on by itself
};

// A result's click-through page on the engine's own host reports itself and
// then the browser leaves it as `c` says. Leaving the tab and coming back
// shows what the tab kept.
void BrowserRun::forwardRound(HWND page, const ForwardCase& c, const std::string& query) {
    const std::string results = "https://www.google.com/search?q=" + query;
    const std::string elsewhere = "https://example.org/article.html";
    const std::string clickThrough = "https://www.google.com/url?q=" + elsewhere + "&round=" + query;
    ASSERT_TRUE(search(edit(), wide(query)));
    // Every navigation the program asked for so far has started.
    ASSERT_TRUE(browser::waitForJournalLine(*app, browser::navigationStartingLine(results, true)));
    ASSERT_EQ(browser::deliverMessageFrom(page, results, "quorvan-url:" + results), standin::commandDone);

    // The user clicks a result: the click-through page loads and reports itself.
    ASSERT_EQ(browser::startNavigation(page, clickThrough, true, false), standin::commandDone);
    ASSERT_EQ(browser::deliverMessageFrom(page, clickThrough, "quorvan-url:" + clickThrough), standin::commandDone);
    const size_t logBefore = logOf(*app).size();
    ASSERT_EQ(browser::startNavigation(page, elsewhere, c.userInitiated, c.redirected, c.kind), standin::commandDone);
    const auto log = logOf(*app);
    const std::vector<std::string> logged(log.begin() + std::min(logBefore, log.size()), log.end());
    EXPECT_EQ(logged, c.backToResults ? std::vector<std::string>{"page url (Google) not kept: the page went on "
                                                                 "by itself to " + elsewhere + "; back to " + results}
                                      : std::vector<std::string>{});
    EXPECT_TRUE(has(journal(*app), browser::navigationStartingLine(elsewhere, c.userInitiated, c.redirected)));
    if (c.siteForwards) {
        // Off the engine's site: what that site does by itself is none of the tab's business.
        const size_t forwardedBefore = logOf(*app).size();
        ASSERT_EQ(browser::startNavigation(page, "https://example.org/forwarded.html", false, false),
                  standin::commandDone);
        const auto after = logOf(*app);
        EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<ptrdiff_t>(std::min(forwardedBefore, after.size())),
                                           after.end()),
                  std::vector<std::string>{});
    }

    ASSERT_TRUE(browser::clickTab(app->process(), tabs(), 2));
    ASSERT_TRUE(browser::clickTab(app->process(), tabs(), 0));
    EXPECT_EQ(lastNavigation(*app), "Navigate " + (c.backToResults ? results : clickThrough));
}

// Only when the page went on by itself (a script, a meta refresh) does
// Google's tab come back to the results instead. A step back through history
// and a reload also start without the user's flag, but the runtime says what
// they are: the page the user went back to is kept.
TEST_F(BrowserRun, APageThatForwardsByItselfIsNotRemembered) {
    HWND page = nullptr;
    ASSERT_NO_FATAL_FAILURE(launchUntilFirstNavigation(page));
    const ForwardCase cases[] = {
        {"ByAScriptOrARefresh", false, false, 2, true, false},
        {"ByTheUsersClick", true, false, 2, false, false},
        {"ByTheUsersClickAndThenTheSiteForwards", true, false, 2, false, true},
        {"ByTheServerRedirectingTheClick", false, true, 2, false, false},
        {"BackOrForwardThroughHistory", false, false, 1, false, false},
        {"Reload", false, false, 0, false, false},
    };
    int round = 0;
    for (const ForwardCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(forwardRound(page, c, "forward" + std::to_string(++round)));
    }
    closeNormally();
}

// An older runtime does not say a navigation's kind: a navigation the page
// starts without the user's flag is the page's own, whatever it was.
TEST_F(BrowserRun, WithoutTheNavigationKindEveryPageStartedNavigationCounts) {
    ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_NAVIGATION", L"manual"},
                                    {standin::navigationKindVariable, standin::navigationKindAbsent}}));
    ASSERT_TRUE(browser::waitForJournalLine(*app, "Navigate " + googleHome));
    HWND page = browser::pageWindow(mainWnd);
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(forwardRound(page, {"BackWithoutKind", false, false, 1, true, false}, "older"));
    ASSERT_NO_FATAL_FAILURE(forwardRound(page, {"ClickWithoutKind", true, false, 1, false, false}, "older2"));
    closeNormally();
}

// ---- failures --------------------------------------------------------------------------------------

struct RefusedCase {
    const char* name;
    bool installedWithoutClient;  // a runtime registered whose client DLL is missing
    const wchar_t* mode;
    std::string stderrStart;
};

class Refused : public BrowserRun, public testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, ReportsInABoxOverAUsableWindow) {
    const RefusedCase& c = GetParam();
    std::unique_ptr<browser::InstalledRuntime> runtime;
    if (c.installedWithoutClient) {
        runtime = std::make_unique<browser::InstalledRuntime>(wide(installedVersion), false);
        ASSERT_EQ(runtime->error(), "");
    }
    ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_MODE", c.mode}}, !c.installedWithoutClient));

    const auto box = waitForMessageBox(app->pid());
    ASSERT_TRUE(box) << "no box; log:\n" << readFile(app->logPath()).value_or("(none)");
    EXPECT_EQ(box->caption, L"Quorvan v3");
    EXPECT_EQ(box->text, browserFailedText);
    EXPECT_EQ(box->owner, mainWnd);
    EXPECT_EQ(messageBoxIcon(*app, box->window), "error");
    EXPECT_EQ(windowText(mainWnd), baseTitle) << "the title is reset before the box";

    const auto log = logOf(*app);
    EXPECT_EQ(countStartingWith(log, "embed: failed after "), 1u);
    EXPECT_EQ(countStartingWith(log, "embed: browser ready after "), 0u);
    EXPECT_EQ(countStartingWith(log, "embed: panic: "), 0u);
    const auto errors = stderrMessages(*app);
    ASSERT_EQ(errors.size(), 1u) << app->stderrText();
    EXPECT_EQ(errors[0].substr(0, c.stderrStart.size()), c.stderrStart) << errors[0];
    // The host's line reaches the log too, just before embedding gives up.
    const auto failed = std::find_if(log.begin(), log.end(),
                                     [](const std::string& line) { return line.starts_with("embed: failed after "); });
    ASSERT_NE(failed, log.begin());
    ASSERT_NE(failed, log.end());
    EXPECT_EQ(*(failed - 1), errors[0]);

    ASSERT_TRUE(pressButton(box->window));
    ASSERT_TRUE(waitFor([&] { return messageBoxes(app->pid()).empty(); }));
    // The window still works, and a search tries the browser once more: the
    // same failure, written again, but no second box, and nothing loads.
    const size_t created = countStartingWith(journal(*app), "CreateCoreWebView2EnvironmentWithOptions ");
    ASSERT_TRUE(search(edit(), L"usable"));
    EXPECT_TRUE(has(logOf(*app), "show tab Google -> https://www.google.com/search?q=usable"));
    ASSERT_TRUE(waitForLogLine(app->logPath(), "embed: browser not restarted on request: giving up until the next request"))
        << "the search did not try again; log:\n" << readFile(app->logPath()).value_or("(none)");
    EXPECT_EQ(countStartingWith(logOf(*app), "embed: restarting browser on request"), 1u);
    EXPECT_EQ(stderrMessages(*app).size(), 2u) << app->stderrText();
    if (!c.installedWithoutClient) {
        EXPECT_EQ(countStartingWith(journal(*app), "CreateCoreWebView2EnvironmentWithOptions "), created + 1);
    }
    ASSERT_TRUE(browser::postedMessagesHandled(edit()));
    EXPECT_TRUE(messageBoxes(app->pid()).empty()) << "the box comes once";
    EXPECT_TRUE(waitFor([&] { return windowText(mainWnd) == baseTitle + L"  |  usable"; }))
        << "no loading note is left behind: " << utf8(windowText(mainWnd));
    EXPECT_EQ(lastNavigation(*app), "");
    EXPECT_EQ(FindWindowExW(mainWnd, nullptr, standin::pageClass, nullptr), nullptr);

    closeNormally();
}

INSTANTIATE_TEST_SUITE_P(
    Browser, Refused,
    testing::Values(RefusedCase{"CreationRefusedAtOnce", false, L"refuse", "Result: 80070005"},
                    RefusedCase{"InstalledRuntimeWithoutItsClient", true, L"ready", "Error calling Webview2Loader: "}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A creation step that completes with a failure code while the window is
// open (an unwritable data folder, a folder held by a closing instance, a
// runtime updated underneath) is reported like a refusal at once; so is one
// when the browser is created again after its process ended.
const auto failedCompletions =
    testing::Values(RefusedCase{"Environment", false, L"env-fail", "Creating environment failed with 8007139f"},
                    RefusedCase{"Controller", false, L"controller-fail", "Creating controller failed with 80004005"});

INSTANTIATE_TEST_SUITE_P(
    FailedCompletion, Refused, failedCompletions,
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// ---- the first page and the document scripts -------------------------------------------------------

// The runtime promises a document script only to navigations after its
// completion: the first navigation waits for both, however late they come.
TEST_F(BrowserRun, TheFirstNavigationWaitsForTheScriptsCompletions) {
    ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_SCRIPT_DELAY", L"1500"}}));
    ASSERT_TRUE(browser::waitForJournalLine(*app, "Navigate " + googleHome, 30s));
    const auto lines = journal(*app);
    const ptrdiff_t navigation = indexOf(lines, "Navigate " + googleHome);
    const ptrdiff_t pageScript = indexOf(lines, "AddScriptToExecuteOnDocumentCreated " + journalText(pageScriptText()));
    ASSERT_GE(pageScript, 0);
    for (const char* completion : {"event ScriptCompleted 1", "event ScriptCompleted 2"}) {
        SCOPED_TRACE(completion);
        const ptrdiff_t completed = indexOf(lines, completion);
        ASSERT_GE(completed, 0);
        EXPECT_GT(completed, pageScript);
        EXPECT_LT(completed, navigation);
    }
    // The wait is part of getting ready: the browser is shown once the scripts are in place.
    EXPECT_LT(indexOf(lines, "event ScriptCompleted 2"), indexOf(lines, "put_IsVisible 1"));
    waitForTitle(baseTitle);
    closeNormally();
}

// The wait for the scripts is part of start-up: closing the window during it
// interrupts start-up quietly, before any navigation.
TEST_F(BrowserRun, ClosingWhileTheScriptsAreAddedEndsQuietly) {
    ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_SCRIPT_DELAY", L"60000"}}));
    ASSERT_TRUE(browser::waitForJournalLine(
        *app, "AddScriptToExecuteOnDocumentCreated " + journalText(pageScriptText())));
    ASSERT_TRUE(closeWindow(mainWnd));
    EXPECT_EQ(app->waitExit(), 0u) << "stderr:\n" << app->stderrText();
    const auto log = logOf(*app);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "window closed");
    EXPECT_TRUE(log.back().starts_with("embed: panic: ")) << log.back();
    EXPECT_NE(log.back().find("the window was closed"), std::string::npos) << log.back();
    EXPECT_FALSE(has(log, "exit"));
    EXPECT_EQ(countStartingWith(journal(*app), "Navigate "), 0u);
    EXPECT_EQ(stderrMessages(*app), std::vector<std::string>{});
}

// A script the runtime does not take is logged and left out: the browser is
// more use without it than not at all.
TEST_F(BrowserRun, AScriptTheRuntimeRefusesIsLoggedAndLeftOut) {
    ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_FAILING_SCRIPT", L"2"}}));
    ASSERT_TRUE(waitForLogLine(app->logPath(), "navigation completed"));
    waitForTitle(baseTitle);
    const auto log = logOf(*app);
    EXPECT_EQ(std::count(log.begin(), log.end(), "embed: a document script could not be added: 80004005"), 1);
    EXPECT_EQ(countStartingWith(log, "embed: failed after "), 0u);
    const auto lines = journal(*app);
    const ptrdiff_t refused = indexOf(lines, "event ScriptCompleted 2 0x80004005");
    ASSERT_GE(refused, 0);
    EXPECT_LT(refused, indexOf(lines, "Navigate " + googleHome));
    EXPECT_TRUE(messageBoxes(app->pid()).empty());
    closeNormally();
}

// ---- failures after start-up -------------------------------------------------------------------------

// Where `expected` first appears in `lines` in this order, from `from` on;
// the first line missing, or "" when all are there.
std::string missingInOrder(const std::vector<std::string>& lines, size_t from,
                           const std::vector<std::string>& expected) {
    size_t at = from;
    for (const std::string& line : expected) {
        const auto found = std::find(lines.begin() + std::min(at, lines.size()), lines.end(), line);
        if (found == lines.end()) return line;
        at = static_cast<size_t>(found - lines.begin()) + 1;
    }
    return "";
}

// The browser's process ends (ended in the task manager, a crash, an update):
// the program creates the browser again, with the same steps as at start-up,
// without blocking the window, and shows what the user chose meanwhile.
TEST_F(BrowserRun, ABrowserProcessThatEndsIsCreatedAgain) {
    // The new environment waits for the test's word, and the scripts come late.
    ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_NAVIGATION", L"manual"},
                                    {L"QUORVAN_STANDIN_RECREATION", L"hold"},
                                    {L"QUORVAN_STANDIN_SCRIPT_DELAY", L"300"}}));
    ASSERT_TRUE(browser::waitForJournalLine(*app, "Navigate " + googleHome, 30s));
    HWND oldPage = browser::pageWindow(mainWnd);
    ASSERT_NE(oldPage, nullptr);
    ASSERT_EQ(browser::command(oldPage, standin::completeNavigation), standin::commandDone);
    waitForTitle(baseTitle);

    const size_t before = journal(*app).size();
    ASSERT_EQ(browser::processFailure(*app, 0), standin::commandDone);
    EXPECT_FALSE(IsWindow(oldPage)) << "the dead browser's page area is gone";
    const std::string folder = "folder=" + journalText(utf8(app->dataDir()));
    ASSERT_TRUE(browser::waitForJournal(*app, [&](const std::vector<std::string>& lines) {
        return std::count(lines.begin() + before, lines.end(), "CreateCoreWebView2EnvironmentWithOptions " + folder) == 1;
    }));

    // Meanwhile the window works: a search, another tab and a new size.
    ASSERT_TRUE(search(edit(), L"after the crash"));
    ASSERT_TRUE(browser::clickTab(app->process(), tabs(), 2));
    ASSERT_TRUE(setClientSize(mainWnd, 700, 500));
    EXPECT_EQ(windowText(mainWnd), baseTitle + L"  |  after the crash  -  loading Bing...");
    {
        const auto now = journal(*app);
        const std::vector<std::string> since(now.begin() + before, now.end());
        EXPECT_EQ(countStartingWith(since, "Navigate "), 0u) << "nothing reaches a browser that is not there yet";
        EXPECT_EQ(countStartingWith(since, "put_Bounds "), 0u);
    }
    EXPECT_EQ(countStartingWith(logOf(*app), "resize: PutBounds failed"), 0u);
    ASSERT_TRUE(browser::releaseEnvironment(*app));

    const std::string bing = "https://www.bing.com/search?q=after+the+crash";
    ASSERT_TRUE(browser::waitForJournalLine(*app, "Navigate " + bing, 30s));
    const auto lines = journal(*app);
    EXPECT_EQ(missingInOrder(lines, before,
                             {"event ProcessFailed kind=0", "get_ProcessFailedKind", "Close",
                              "CreateCoreWebView2EnvironmentWithOptions " + folder,
                              "event EnvironmentCompleted 0x00000000", "CreateCoreWebView2Controller",
                              "event ControllerCompleted 0x00000000"}),
              "");
    // The same set-up as at start-up: the view and every subscription, then
    // the two scripts, their completions, the page area of the latest layout,
    // visibility, and the selected tab's address.
    const ptrdiff_t created = std::find(lines.begin() + before, lines.end(), "event ControllerCompleted 0x00000000") -
                              lines.begin();
    const ptrdiff_t firstScript =
        std::find(lines.begin() + created, lines.end(), "AddScriptToExecuteOnDocumentCreated " + journalText(hostScript)) -
        lines.begin();
    ASSERT_LT(firstScript, static_cast<ptrdiff_t>(lines.size()));
    std::vector<std::string> setUp(lines.begin() + created + 1, lines.begin() + firstScript);
    std::sort(setUp.begin(), setUp.end());
    EXPECT_EQ(setUp, browserSetUp);
    const std::vector<std::string> afterReady = {
        "AddScriptToExecuteOnDocumentCreated " + journalText(hostScript),
        "AddScriptToExecuteOnDocumentCreated " + journalText(pageScriptText()),
        "event ScriptCompleted 1",
        "event ScriptCompleted 2",
        "put_Bounds 0 " + std::to_string(pageTop()) + " 700 500",
        "put_IsVisible 1",
        "get_Bounds",
        "Navigate " + bing,
    };
    ASSERT_GE(lines.size(), firstScript + afterReady.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + firstScript, lines.begin() + firstScript + afterReady.size()),
              afterReady);

    HWND page = browser::pageWindow(mainWnd);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(IsWindowVisible(page));
    EXPECT_EQ(utf8(windowText(page)), bing);
    EXPECT_EQ(rectText(rectInParent(page)), rectText(RECT{0, pageTop(), 700, 500}));
    ASSERT_EQ(browser::command(page, standin::completeNavigation), standin::commandDone);
    EXPECT_EQ(windowText(mainWnd), baseTitle + L"  |  after the crash");

    // The new browser is the program's: searches reach it.
    ASSERT_TRUE(search(edit(), L"works"));
    EXPECT_EQ(lastNavigation(*app), "Navigate https://www.bing.com/search?q=works");

    const auto log = logOf(*app);
    const ptrdiff_t exited = indexOf(log, "browser process exited: starting the browser again");
    ASSERT_GE(exited, 0);
    EXPECT_EQ(log[exited + 1], "embed: restarting browser");
    EXPECT_EQ(countStartingWith(log, "embed: browser restarted after "), 1u);
    EXPECT_EQ(countStartingWith(log, "resize: PutBounds failed"), 0u);
    EXPECT_TRUE(messageBoxes(app->pid()).empty());
    closeNormally();
}

// When the system ends the session it may end the browser's processes before
// the program's: a browser that goes then is not started again, and the
// program ends by itself when the session does.
TEST_F(BrowserRun, ABrowserThatEndsWithTheSessionIsNotStartedAgain) {
    ASSERT_NO_FATAL_FAILURE(launch({}));
    ASSERT_TRUE(waitForLogLine(app->logPath(), "navigation completed"));
    const size_t before = journal(*app).size();
    EXPECT_EQ(send(mainWnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE) << "the session may end";
    ASSERT_EQ(browser::processFailure(*app, 0), standin::commandDone);
    ASSERT_TRUE(waitForLogLine(app->logPath(), "browser process exited: the session is ending, not starting it again"));
    // The dead browser is let go all the same.
    ASSERT_TRUE(browser::waitForJournal(*app, [&](const std::vector<std::string>& lines) {
        return std::find(lines.begin() + static_cast<ptrdiff_t>(before), lines.end(), "Close") != lines.end();
    }));
    // The program may be gone before its answer comes back.
    send(mainWnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(app->waitExit(15s), 0u) << "the program goes on after the session ended";
    const auto log = logOf(*app);
    const ptrdiff_t ending = indexOf(log, "the session is ending: closing the program");
    ASSERT_GE(ending, 0);
    EXPECT_GT(indexOf(log, "window closed"), ending);
    EXPECT_EQ(log.back(), "exit");
    const auto lines = journal(*app);
    EXPECT_EQ(countStartingWith(std::vector<std::string>(lines.begin() + static_cast<ptrdiff_t>(before), lines.end()),
                                "CreateCoreWebView2EnvironmentWithOptions"),
              0u);
    EXPECT_EQ(countStartingWith(logOf(*app), "embed: restarting browser"), 0u);
}

// Creating the browser again can fail like the first creation. It is tried
// three times from a new environment, then given up on: the same box, once,
// over a window that stays usable; the next search tries once more.
class RecreationFails : public BrowserRun, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RecreationFails, ShowsTheFailureBoxOnce) {
    const RefusedCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_RECREATION", c.mode}}));
    ASSERT_TRUE(waitForLogLine(app->logPath(), "navigation completed"));
    waitForTitle(baseTitle);
    ASSERT_TRUE(search(edit(), L"before"));
    ASSERT_EQ(browser::processFailure(*app, 0), standin::commandDone);

    const auto box = waitForMessageBox(app->pid());
    ASSERT_TRUE(box) << "no box; log:\n" << readFile(app->logPath()).value_or("(none)");
    EXPECT_EQ(box->caption, L"Quorvan v3");
    EXPECT_EQ(box->text, browserFailedText);
    EXPECT_EQ(box->owner, mainWnd);
    EXPECT_EQ(messageBoxIcon(*app, box->window), "error");
    EXPECT_EQ(windowText(mainWnd), baseTitle + L"  |  before") << "no loading note is left behind";
    EXPECT_EQ(stderrMessages(*app), std::vector<std::string>(3, c.stderrStart)) << "three attempts";
    const auto log = logOf(*app);
    const ptrdiff_t failed = indexOf(log, c.stderrStart);
    ASSERT_GE(failed, 0);
    ASSERT_LT(static_cast<size_t>(failed) + 1, log.size());
    EXPECT_TRUE(log[failed + 1].starts_with("embed: restart failed after ")) << log[failed + 1];

    ASSERT_TRUE(pressButton(box->window));
    ASSERT_TRUE(waitFor([&] { return messageBoxes(app->pid()).empty(); }));
    const size_t before = journal(*app).size();
    ASSERT_TRUE(search(edit(), L"usable"));
    EXPECT_TRUE(has(logOf(*app), "show tab Google -> https://www.google.com/search?q=usable"));
    ASSERT_TRUE(waitForLogLine(app->logPath(), "embed: browser not restarted on request: giving up until the next request"));
    EXPECT_TRUE(waitFor([&] { return windowText(mainWnd) == baseTitle + L"  |  usable"; }))
        << "nothing loads once the browser is given up on again: " << utf8(windowText(mainWnd));
    ASSERT_TRUE(setClientSize(mainWnd, 640, 480));
    const auto lines = journal(*app);
    const std::vector<std::string> since(lines.begin() + before, lines.end());
    EXPECT_EQ(countStartingWith(since, "CreateCoreWebView2EnvironmentWithOptions "), 1u) << "the search tries once more";
    EXPECT_EQ(countStartingWith(since, "Navigate "), 0u) << "nothing is asked of a browser that is gone";
    EXPECT_EQ(countStartingWith(since, "put_Bounds "), 0u);
    EXPECT_EQ(countStartingWith(logOf(*app), "embed: restarting browser on request"), 1u);
    EXPECT_TRUE(messageBoxes(app->pid()).empty()) << "the box comes once";
    EXPECT_EQ(countStartingWith(logOf(*app), "resize: PutBounds failed"), 0u);
    closeNormally();
}

INSTANTIATE_TEST_SUITE_P(
    Browser, RecreationFails, failedCompletions,
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The runtime aborts the controller's creation (E_ABORT) while the window
// stays open: a failure like the others, not the interrupted start-up that it
// is only while the window is being destroyed.
INSTANTIATE_TEST_SUITE_P(
    Aborted, RecreationFails,
    testing::Values(RefusedCase{"Controller", false, L"controller-abort", "Creating controller failed with 80004004"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Right after the browser's exit a new one may fail to start while the old
// processes go: the attempts are spaced 0.5 s, 2 s and 5 s apart, and a later
// one that works brings the browser back without a box.
TEST_F(BrowserRun, ARestartThatFailsIsTriedAgainAfterAWhile) {
    ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_RECREATION", L"env-fail:2"}}));
    ASSERT_TRUE(waitForLogLine(app->logPath(), "navigation completed"));
    const size_t before = journal(*app).size();
    const size_t logBefore = logOf(*app).size();
    ASSERT_EQ(browser::processFailure(*app, 0), standin::commandDone);
    ASSERT_TRUE(waitForLog(app->logPath(), [](const std::vector<std::string>& lines) {
        return countStartingWith(lines, "embed: browser restarted after ") == 1;
    }));
    const auto lines = journal(*app);
    EXPECT_EQ(countStartingWith(std::vector<std::string>(lines.begin() + static_cast<ptrdiff_t>(before), lines.end()),
                                "CreateCoreWebView2EnvironmentWithOptions "),
              3u)
        << "each attempt from a new environment";
    const auto log = logOf(*app);
    std::vector<std::string> logged(log.begin() + static_cast<ptrdiff_t>(logBefore), log.end());
    const auto restartedAt = std::find_if(logged.begin(), logged.end(), [](const std::string& line) {
        return line.starts_with("embed: browser restarted after ");
    });
    ASSERT_NE(restartedAt, logged.end());
    const std::string restarted = *restartedAt;
    logged.erase(restartedAt + 1, logged.end());
    const auto took = browser::durationSeconds(restarted.substr(std::string("embed: browser restarted after ").size()));
    ASSERT_TRUE(took);
    EXPECT_GE(*took, 6.9) << "2 s and 5 s between the attempts";
    logged.pop_back();
    const std::string failed = "Creating environment failed with 8007139f";
    for (std::string& line : logged)
        if (line.starts_with("embed: restart failed after ")) line = "embed: restart failed after ...";
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "browser process exited: starting the browser again",
                          "embed: restarting browser", failed, "embed: restart failed after ...",
                          "embed: restarting browser, attempt 2 of 3", failed, "embed: restart failed after ...",
                          "embed: restarting browser, attempt 3 of 3"}));
    EXPECT_TRUE(messageBoxes(app->pid()).empty());
    // The new browser's first page completes before the window closes, so
    // that its line does not come between "window closed" and "exit".
    ASSERT_TRUE(waitForLog(app->logPath(), [](const std::vector<std::string>& lines) {
        return countStartingWith(lines, "navigation completed") == 2;
    }));
    closeNormally();
}

// A dead browser's late report (its renderer, its hang, its own exit once
// more) is old news: no reload, no count against the new page's limit, no
// second re-creation.
TEST_F(BrowserRun, ADeadBrowsersLateFailureIsIgnored) {
    for (const wchar_t* kind : {L"0", L"1", L"2"}) {
        SCOPED_TRACE(utf8(kind));
        ASSERT_NO_FATAL_FAILURE(launch({{standin::lateFailureVariable, kind}}));
        ASSERT_TRUE(waitForLogLine(app->logPath(), "navigation completed"));
        const size_t before = journal(*app).size();
        ASSERT_EQ(browser::processFailure(*app, 0), standin::commandDone);
        // The new browser is back and has shown its page.
        ASSERT_TRUE(waitForLog(app->logPath(), [](const std::vector<std::string>& lines) {
            return countStartingWith(lines, "embed: browser restarted after ") == 1 &&
                   countStartingWith(lines, "navigation completed") == 2;
        }));
        const auto lines = journal(*app);
        const std::vector<std::string> since(lines.begin() + static_cast<ptrdiff_t>(before), lines.end());
        EXPECT_EQ(countStartingWith(since, "event ProcessFailed kind=" + utf8(kind)), kind == std::wstring(L"0") ? 2u : 1u)
            << "the late report was raised";
        EXPECT_EQ(countStartingWith(since, "Reload"), 0u);
        EXPECT_EQ(countStartingWith(since, "CreateCoreWebView2EnvironmentWithOptions "), 1u);
        const auto log = logOf(*app);
        EXPECT_EQ(countStartingWith(log, "browser process exited"), 1u);
        EXPECT_EQ(countStartingWith(log, "page "), 0u) << "no renderer failure counted";
        closeNormally();
        EXPECT_EQ(linesStartingWith(journal(*app), "fault "), std::vector<std::string>{});
    }
}

// A browser that dies again and again is restarted three times within five
// minutes; the fourth exit is final: the box says the browser stopped, once,
// and the window stays usable. The next search starts it once more.
TEST_F(BrowserRun, ABrowserThatKeepsDyingIsGivenUpOnUntilTheNextSearch) {
    ASSERT_NO_FATAL_FAILURE(launch({}));
    ASSERT_TRUE(waitForLogLine(app->logPath(), "navigation completed"));
    for (size_t restart = 1; restart <= 3; ++restart) {
        SCOPED_TRACE(restart);
        ASSERT_EQ(browser::processFailure(*app, 0), standin::commandDone);
        ASSERT_TRUE(waitForLog(app->logPath(), [&](const std::vector<std::string>& lines) {
            return countStartingWith(lines, "embed: browser restarted after ") == restart;
        }));
    }
    const size_t before = journal(*app).size();
    ASSERT_EQ(browser::processFailure(*app, 0), standin::commandDone);
    ASSERT_TRUE(waitForLogLine(app->logPath(),
                               "browser process exited: restarted 3 times within 5m0s, not starting it again"));
    const auto box = waitForMessageBox(app->pid());
    ASSERT_TRUE(box) << "no box; log:\n" << readFile(app->logPath()).value_or("(none)");
    EXPECT_EQ(box->text, browserFailedText);
    EXPECT_EQ(box->owner, mainWnd);
    ASSERT_TRUE(pressButton(box->window));
    ASSERT_TRUE(waitFor([&] { return messageBoxes(app->pid()).empty(); }));
    {
        const auto lines = journal(*app);
        const std::vector<std::string> since(lines.begin() + static_cast<ptrdiff_t>(before), lines.end());
        EXPECT_EQ(countStartingWith(since, "CreateCoreWebView2EnvironmentWithOptions "), 0u) << "not restarted";
        EXPECT_EQ(countStartingWith(since, "Close"), 1u) << "the dead browser is let go";
    }

    ASSERT_TRUE(search(edit(), L"once more"));
    ASSERT_TRUE(browser::waitForJournalLine(*app, "Navigate https://www.google.com/search?q=once+more"));
    EXPECT_EQ(countStartingWith(logOf(*app), "embed: restarting browser on request"), 1u);
    EXPECT_EQ(countStartingWith(logOf(*app), "embed: browser restarted after "), 4u);
    EXPECT_TRUE(messageBoxes(app->pid()).empty()) << "the box comes once";
    closeNormally();
}

// A page whose renderer exits is reloaded from the runtime's error page; one
// that keeps failing is left there after the third failure within a minute,
// and a frame's renderer needs nothing. A page that stops answering is waited
// for: the first report reloads nothing.
TEST_F(BrowserRun, FailedRenderersAreReloadedAFewTimes) {
    HWND page = nullptr;
    ASSERT_NO_FATAL_FAILURE(launchUntilFirstNavigation(page));
    ASSERT_EQ(browser::command(page, standin::completeNavigation), standin::commandDone);
    const struct {
        int kind;
        bool reloaded;
        std::string logged;
    } failures[] = {
        {1, true, "page renderer exited: reloading the page"},
        {3, false, "frame renderer exited: the page goes on"},
        {1, true, "page renderer exited: reloading the page"},
        {1, false, "page renderer exited: 3 renderer failures within 1m0s, leaving the error page"},
        {2, false, "page not responding: waiting for it to answer"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.kind);
        const size_t logBefore = logOf(*app).size();
        const size_t before = journal(*app).size();
        ASSERT_EQ(browser::processFailure(*app, f.kind), standin::commandDone);
        const auto log = logOf(*app);
        EXPECT_EQ(std::vector<std::string>(log.begin() + logBefore, log.end()), std::vector<std::string>{f.logged});
        std::vector<std::string> expected = {"event ProcessFailed kind=" + std::to_string(f.kind),
                                             "get_ProcessFailedKind"};
        if (f.reloaded) {
            // A reload is a navigation: the runtime announces it after Reload has returned.
            expected.push_back("Reload");
            expected.push_back(browser::navigationStartingLine(googleHome, true));
            EXPECT_TRUE(browser::waitForJournal(
                *app, [&](const std::vector<std::string>& l) { return l.size() >= before + expected.size(); }));
        }
        const auto lines = journal(*app);
        const std::vector<std::string> added(lines.begin() + before, lines.end());
        EXPECT_EQ(added, expected);
        const std::string shown = utf8(windowText(page));
        if (f.reloaded) {
            EXPECT_EQ(shown, googleHome) << "the reload takes the error page away";
            ASSERT_EQ(browser::command(page, standin::completeNavigation), standin::commandDone);
        } else if (f.kind == 3) {
            EXPECT_EQ(shown, googleHome);
        } else {
            EXPECT_EQ(shown.substr(0, 12), "error page: ");
        }
    }
    EXPECT_EQ(windowText(mainWnd), baseTitle);
    // The error page goes with the user's next page.
    ASSERT_TRUE(search(edit(), L"next"));
    EXPECT_EQ(utf8(windowText(page)), "https://www.google.com/search?q=next");
    closeNormally();
}

// A page that hangs, reported again and again as the runtime does, is waited
// for about 30 seconds (a busy page may answer yet), then reloaded once; when
// it hangs again as it loads it is left as it is, however long it goes on.
// Takes about 45 s: the waiting is the program's own, on its own clock.
TEST_F(BrowserRun, AHungPageIsReloadedOnceAfterAWhile) {
    HWND page = nullptr;
    ASSERT_NO_FATAL_FAILURE(launchUntilFirstNavigation(page));
    ASSERT_EQ(browser::command(page, standin::completeNavigation), standin::commandDone);
    const size_t logBefore = logOf(*app).size();
    const uint32_t intervalMs = 9000;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(browser::command(page, standin::unresponsiveRepeatedly, &intervalMs, sizeof intervalMs),
              standin::commandDone);
    const std::string left = "page still not responding after its reload: leaving it as it is";
    ASSERT_TRUE(waitForLog(app->logPath(), [&](const std::vector<std::string>& lines) { return has(lines, left); },
                           120s));
    // One report more after the page was left: still only the one reload.
    const auto reports = [&] { return linesStartingWith(journal(*app), "event ProcessFailed kind=2").size(); };
    const size_t reported = reports();
    ASSERT_TRUE(waitFor([&] { return reports() > reported; }, 60s));
    ASSERT_EQ(browser::command(page, standin::pageAnswers), standin::commandDone);

    const auto journalLines = journal(*app);
    EXPECT_EQ(linesStartingWith(journalLines, "Reload"), std::vector<std::string>{"Reload"});
    const auto log = logOf(*app);
    const std::vector<std::string> logged(log.begin() + static_cast<ptrdiff_t>(logBefore), log.end());
    ASSERT_GE(logged.size(), 5u);
    EXPECT_EQ(logged[0], "page not responding: waiting for it to answer");
    auto startsWith = [](const std::string& line, const std::string& start) { return line.rfind(start, 0) == 0; };
    EXPECT_TRUE(startsWith(logged[1], "page still not responding after ")) << logged[1];
    EXPECT_TRUE(startsWith(logged[2], "page still not responding after ")) << logged[2];
    // 27 s at the stand-in's pace.
    EXPECT_TRUE(startsWith(logged[3], "page not responding for 2")) << logged[3];
    EXPECT_TRUE(logged[3].ends_with(": reloading the page")) << logged[3];
    EXPECT_EQ(logged[4], left);
    EXPECT_EQ(logged.size(), 5u) << "the page left as it is logs nothing more";
    // The reload came no sooner than the patience allows.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 25s);
    closeNormally();
}

// Closing the window while the browser starts interrupts the start-up: the
// program ends with code 0 after "window closed" and the panic line, with no
// box, no "exit" line and nothing on standard error.
void expectInterruptedStartup(App& app) {
    EXPECT_EQ(app.waitExit(), 0u) << "a box would keep the program from ending; stderr:\n" << app.stderrText();
    const auto log = logOf(app);
    const ptrdiff_t closed = indexOf(log, "window closed");
    ASSERT_GE(closed, 0);
    ASSERT_EQ(static_cast<size_t>(closed) + 2, log.size()) << "only the panic line may follow";
    EXPECT_EQ(log.back().substr(0, 14), "embed: panic: ");
    EXPECT_NE(log.back().find("the window was closed"), std::string::npos) << log.back();
    EXPECT_EQ(countStartingWith(log, "embed: failed after "), 0u);
    EXPECT_EQ(countStartingWith(log, "embed: browser ready after "), 0u);
    EXPECT_FALSE(has(log, "exit"));
    EXPECT_EQ(stderrMessages(app), std::vector<std::string>{});
}

TEST_F(BrowserRun, ClosingWhileTheBrowserStartsEndsQuietly) {
    ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_MODE", L"never"}}));
    waitForTitle(startingBrowserTitle);
    ASSERT_TRUE(closeWindow(mainWnd));
    expectInterruptedStartup(*app);
}

// The close is dispatched just before a completion of the runtime, which then
// finds the window gone: its failure is the interrupted start-up, not a
// broken runtime (no exit status 1).
struct LateCloseCase {
    const char* name;
    const wchar_t* mode;
    std::optional<uint32_t> environmentResult;  // hold mode: the close, then the environment with this result
    std::vector<std::string> journalled;        // the runtime's side of it, in order
};

class ClosedBeforeACompletion : public BrowserRun, public testing::WithParamInterface<LateCloseCase> {};

TEST_P(ClosedBeforeACompletion, EndsQuietly) {
    const LateCloseCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_MODE", c.mode}}, true, !!c.environmentResult));
    if (c.environmentResult) {
        waitForTitle(startingBrowserTitle);
        ASSERT_TRUE(browser::closeThenRelease(*app, mainWnd, *c.environmentResult));
    }
    expectInterruptedStartup(*app);
    const auto lines = journal(*app);
    const ptrdiff_t closed = indexOf(lines, "event close posted");
    ASSERT_GE(closed, 0);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + closed, lines.end()), c.journalled);
}

INSTANTIATE_TEST_SUITE_P(
    Browser, ClosedBeforeACompletion,
    testing::Values(
        LateCloseCase{"ControllerRefusedAtOnce", L"hold", 0,
                      {"event close posted", "event EnvironmentCompleted 0x00000000", "CreateCoreWebView2Controller"}},
        LateCloseCase{"EnvironmentCompletionFails", L"hold", standin::environmentFailedCode,
                      {"event close posted", "event EnvironmentCompleted 0x8007139f"}},
        LateCloseCase{"ControllerCompletionFails", L"close-before-controller", std::nullopt,
                      {"event close posted", "event ControllerCompleted 0x80070578"}},
        // The runtime aborts the creation while the window is being destroyed, IsWindow still true.
        LateCloseCase{"ControllerAbortedWhileTheWindowCloses", L"abort-while-closing", std::nullopt,
                      {"event close posted", "event ControllerCompleted 0x80004004"}}),
    [](const testing::TestParamInfo<LateCloseCase>& info) { return std::string(info.param.name); });

// The one slow test: the 45-second watchdog. The browser becomes ready while
// the warning is open, and start-up goes on only once it is dismissed.
TEST_F(BrowserRun, WarnsOnceAfter45SecondsAndGoesOnWhenDismissed) {
    ASSERT_NO_FATAL_FAILURE(launch({{L"QUORVAN_STANDIN_MODE", L"hold"}}));
    waitForTitle(startingBrowserTitle);

    const auto box = waitForMessageBox(app->pid(), 90s);
    ASSERT_TRUE(box) << "no warning; log:\n" << readFile(app->logPath()).value_or("(none)");
    EXPECT_EQ(box->caption, L"Quorvan v3");
    EXPECT_EQ(box->text, slowStartText);
    EXPECT_EQ(box->owner, mainWnd);
    EXPECT_EQ(messageBoxIcon(*app, box->window), "information");
    const auto warned = logOf(*app);
    EXPECT_EQ(std::count(warned.begin(), warned.end(), slowStartLine), 1);
    // The watchdog is armed just after "main window shown" and warns 45 s later,
    // not at some other period (the log's stamps are whole milliseconds).
    const auto period = secondsBetween(*app, "main window shown", slowStartLine);
    ASSERT_TRUE(period);
    EXPECT_GE(*period, 44.99);
    EXPECT_LT(*period, 52.0);
    // It fires once: its timer is gone after the first warning.
    EXPECT_EQ(killTimerFromInside(*app, mainWnd, 1), false) << "the watchdog's timer is still set";

    ASSERT_TRUE(browser::releaseEnvironment(*app));
    ASSERT_TRUE(browser::waitForJournalLine(*app, "event ControllerCompleted 0x00000000"));
    EXPECT_EQ(countStartingWith(logOf(*app), "embed: browser ready after "), 0u)
        << "start-up goes on only after the box is closed";

    ASSERT_TRUE(pressButton(box->window));
    ASSERT_TRUE(waitForStartupEnd(*app, mainWnd));
    const auto log = logOf(*app);
    const auto ready = linesStartingWith(log, "embed: browser ready after ");
    ASSERT_EQ(ready.size(), 1u);
    const auto seconds = browser::durationSeconds(ready[0].substr(std::string("embed: browser ready after ").size()));
    ASSERT_TRUE(seconds) << ready[0];
    EXPECT_GE(*seconds, 45.0) << "the wait includes the time the warning was open";
    EXPECT_EQ(std::count(log.begin(), log.end(), slowStartLine), 1);
    EXPECT_TRUE(messageBoxes(app->pid()).empty());

    closeNormally();
}

}  // namespace
