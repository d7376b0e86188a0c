// The shared steps of the live tests (see live_support.h).
#include "live_support.h"

#include "standin_protocol.h"

using namespace e2e;

namespace live {

// A count of zero is treated like a missing answer, so a caller that gets a value can divide by it
// or compare with it.
std::optional<size_t> privateBytes(const App& app) {
    const auto report = probe(app);
    if (!report || !report->privateBytes || *report->privateBytes == 0) return std::nullopt;
    return static_cast<size_t>(*report->privateBytes);
}

// WM_NULL asks nothing of the window, so the time taken is how long its thread needs to get round
// to a message. A timeout and a failed send both give nullopt, and the count of the limit is
// passed on as milliseconds.
std::optional<Duration> answerTime(HWND window, Duration limit) {
    const auto before = std::chrono::steady_clock::now();
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(limit.count()), &result))
        return std::nullopt;
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - before);
}

std::regex resultsInfo(const std::string& query, const std::string& host, int width, int height) {
    return std::regex("page info: " + query + " - results on " + host + R"( \| text=[1-9][0-9]* \| viewport=)" +
                      std::to_string(width) + "x" + std::to_string(height));
}

// A failed ASSERT returns from this function only, so the caller has to check for a fatal failure
// before going on. The app is stored before the first check, so TearDown also looks at a start
// that failed.
void LiveRun::start() {
    Launch options;
    options.journal = true;
    options.env = {{standin::modeVariable, standin::modeChromium}};
    app = std::make_unique<App>(options);
    ASSERT_TRUE(startProgram(*app, window));
    page = browser::pageWindow(window.main);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitForLogLine("navigation completed"));
}

void LiveRun::TearDown() {
    if (!app) return;
    // Comparing with an empty list, not just testing for emptiness, makes a failure print the
    // fault lines themselves.
    EXPECT_EQ(browser::linesStartingWith(browser::journal(*app), "fault "), std::vector<std::string>{});
    EXPECT_EQ(readLog(app->logPath()).faults, std::vector<std::string>{});
    // A program that showed no window or has already ended is not asked to close, and its exit
    // code is not checked.
    if (window.main && app->running()) {
        EXPECT_TRUE(closeWindow(window.main));
        EXPECT_EQ(app->waitExit(), 0u);
    }
}

std::vector<std::string> LiveRun::log() const { return readLog(app->logPath()).messages(); }

// The pattern must match a whole line. Lines before index `after` are passed over: with after=3
// the fourth line is the first one tried, so a log size noted before an action leaves out what was
// logged earlier.
static bool anyMatch(const std::vector<std::string>& lines, const std::regex& pattern, size_t after) {
    for (size_t i = after; i < lines.size(); ++i)
        if (std::regex_match(lines[i], pattern)) return true;
    return false;
}

static testing::AssertionResult withLog(bool found, const std::vector<std::string>& lines) {
    if (found) return testing::AssertionSuccess();
    auto failure = testing::AssertionFailure() << "not in the log:";
    for (const std::string& line : lines) failure << "\n  " << line;
    return failure;
}

testing::AssertionResult LiveRun::waitForLogMatch(const std::regex& pattern, size_t after, Duration timeout) const {
    return withLog(e2e::waitForLog(
                       app->logPath(),
                       [&](const std::vector<std::string>& lines) { return anyMatch(lines, pattern, after); }, timeout),
                   log());
}

bool LiveRun::logMatches(const std::regex& pattern, size_t after) const { return anyMatch(log(), pattern, after); }

// Counts over the whole journal, so the failures of one step are the difference between two calls.
size_t LiveRun::failedNavigations() const {
    static const std::regex failed(R"(event NavigationCompleted id=[0-9]+ success=0)");
    const auto lines = browser::journal(*app);
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return std::regex_match(l, failed); }));
}

testing::AssertionResult LiveRun::waitForLogLine(const std::string& line, size_t after, Duration timeout) const {
    return withLog(e2e::waitForLog(
                       app->logPath(),
                       [&](const std::vector<std::string>& lines) {
                           // The size check comes first because begin() + after must not pass the
                           // end: with after=5 and three lines the answer is false and the wait
                           // goes on.
                           return lines.size() > after &&
                                  std::find(lines.begin() + static_cast<ptrdiff_t>(after), lines.end(), line) !=
                                      lines.end();
                       },
                       timeout),
                   log());
}

bool LiveRun::search(const std::wstring& query) { return setText(window.edit, query) && pressEnter(window.edit); }

testing::AssertionResult LiveRun::searchAndLoad(const std::string& query) {
    if (!search(wide(query))) return testing::AssertionFailure() << "the search could not be typed";
    return waitForLogMatch(resultsInfo(query, "www.google.com", pageSize().cx, pageSize().cy));
}

// `slowest` is set anew on each call and stays zero if `done` holds at once. The deadline is
// looked at only after an answer, so a call can outlast `limit` by the wait for that answer.
testing::AssertionResult LiveRun::answersUntil(const std::function<bool()>& done, Duration limit, Duration& slowest) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    slowest = Duration{0};
    while (!done()) {
        const auto took = answerTime(window.main, 5s);
        if (!took) return testing::AssertionFailure() << "the main window did not answer within 5 s";
        slowest = std::max(slowest, *took);
        if (std::chrono::steady_clock::now() > deadline) return testing::AssertionFailure() << "still waiting";
        // The result can be dropped, because the loop condition asks `done` again.
        waitFor(done, 250ms);
    }
    return testing::AssertionSuccess();
}

bool LiveRun::clickRow(Row row, Click how) {
    // The value of a row is its vertical offset in the page's client area, so a row of 100 is
    // clicked at x=40, y=112.
    const LPARAM at = MAKELPARAM(40, static_cast<int>(row) + 12);
    if (how == Click::middle)
        return send(page, WM_MBUTTONDOWN, MK_MBUTTON, at).has_value() && send(page, WM_MBUTTONUP, 0, at).has_value();
    // Control is set on both press and release, while the release leaves out MK_LBUTTON because
    // the button is then no longer down.
    const WPARAM ctrl = how == Click::ctrlLeft ? MK_CONTROL : 0;
    return send(page, WM_LBUTTONDOWN, MK_LBUTTON | ctrl, at).has_value() &&
           send(page, WM_LBUTTONUP, ctrl, at).has_value();
}

std::string LiveRun::lastNavigation() const {
    const auto navigations = browser::linesStartingWith(browser::journal(*app), "Navigate ");
    return navigations.empty() ? "" : navigations.back();
}

SIZE LiveRun::pageSize() const {
    // A client rectangle starts at 0,0, so its right and bottom edges are the width and height.
    const RECT area = clientRect(page);
    return {area.right, area.bottom};
}

std::vector<HWND> LiveRun::otherWindows() const {
    std::vector<HWND> others;
    for (HWND w : topWindows(app->pid()))
        if (w != window.main && IsWindowVisible(w)) others.push_back(w);
    return others;
}

}  // namespace live
