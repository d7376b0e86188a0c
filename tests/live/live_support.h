// What the live tests share: the program started with the stand-in in
// chromium mode, the fixture page's controls by their fixed places, and the
// program's memory and responsiveness read from outside.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "browser_standin.h"
#include "driver.h"
#include "window_support.h"

namespace live {

// The controls of the test sites' result page (tests/live/sites/results.html):
// rows 32 pixels apart, each clicked 24 pixels from its left and in its middle.
enum class Row : int {
    countrySite = 80,
    otherSite = 112,
    lookAlike = 144,
    blankTarget = 176,
    windowOpen = 208,
    pushState = 240,
    flood = 272,
    reload = 304,
    refused = 336,
    typedField = 440,  // below the frame
    // Look-alike hosts whose registrable domain is not the engine's.
    googleContinued = 472,    // google.com-account.example
    googleUnder = 504,        // www.google.com.evil.example
    arxivUnder = 536,         // arxiv.org.evil.example
    arxivContinued = 568,     // arxiv.organic.example
    // Results linked through a click-through page on the engine's own host.
    forwardByScript = 600,
    forwardByRefresh = 632,
    forwardTwice = 664,  // through the script's page, then the refresh's
};

enum class Click { left, ctrlLeft, middle };

// The program's private bytes, read inside it by the probe; nullopt when they cannot be read.
std::optional<size_t> privateBytes(const e2e::App& app);

// How long `window` took to answer a message; nullopt when it did not within `limit`.
std::optional<e2e::Duration> answerTime(HWND window, e2e::Duration limit);

// A "page info: ..." line of the results page for `query` on `host`, with any
// text length and the given viewport.
std::regex resultsInfo(const std::string& query, const std::string& host, int width, int height);

// One run of the program with the stand-in in chromium mode; every run must
// end with a journal free of faults and a well-formed log.
class LiveRun : public testing::Test {
protected:
    std::unique_ptr<e2e::App> app;
    e2e::MainWindow window;
    HWND page = nullptr;

    // Starts the program and waits until its first page has loaded.
    void start();
    void TearDown() override;

    std::vector<std::string> log() const;
    // Waits until a log line matches; `after` skips the first lines. A failure shows the log.
    testing::AssertionResult waitForLogMatch(const std::regex& pattern, size_t after = 0,
                                             e2e::Duration timeout = e2e::defaultWait) const;
    testing::AssertionResult waitForLogLine(const std::string& line, size_t after = 0,
                                            e2e::Duration timeout = e2e::defaultWait) const;
    // Whether a log line after the first `after` matches now.
    bool logMatches(const std::regex& pattern, size_t after = 0) const;
    // How many navigations the stand-in has completed as failed.
    size_t failedNavigations() const;

    // Types the query and presses Enter.
    bool search(const std::wstring& query);
    // Searches (ASCII) on the selected first engine and waits until its result page has loaded.
    testing::AssertionResult searchAndLoad(const std::string& query);
    // Sends the main window a message about four times a second until `done`;
    // the slowest answer, or a failure when one took over 5 s or `done` did not come within `limit`.
    testing::AssertionResult answersUntil(const std::function<bool()>& done, e2e::Duration limit,
                                          e2e::Duration& slowest);
    // Clicks a row of the result page in the page area, as a user would.
    bool clickRow(Row row, Click how = Click::left);
    // The last "Navigate ..." line of the journal, or "".
    std::string lastNavigation() const;
    // The page area's size in pixels.
    SIZE pageSize() const;
    // The visible top-level windows of the program other than its main window.
    std::vector<HWND> otherWindows() const;
};

}  // namespace live
