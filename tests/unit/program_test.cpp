// The program's steps that both front ends share: the exact text of every
// start-up, window, tab and embedding line (the end-to-end suites of both
// platforms read them), the decisions that hang on the start-up flags, and
// the menu labels in GTK's mnemonic form.
#include "app/program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/layout.h"
#include "fresh_run.h"

using namespace std::chrono_literals;

namespace {

// Drives the shared program steps and compares the exact log lines and decisions that come out.
// The steps take part of their input from globals (the start-up flags, the layout sizes, the
// current tab and the engines), so a test sets those, calls one step and reads loggedMessages().
// The fixture resets the flags and sizes around each test, and tests that don't call clearLog()
// first rely on it to leave the log empty. Loops over several cases clear the log for each row.
// The two tests of texts at the end only compare returned strings and need no fixture.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        startFreshRun();
        startupDone = false;
        windowClosed = false;
        // The row without bounds in the first test expects top, width and height of 0, which holds
        // only because of this reset.
        pageTop = clientWidth = clientHeight = 0;
    }
    // The same reset runs afterwards, so a flag such as windowClosed left true can't reach a later
    // test in the same process.
    void TearDown() override { SetUp(); }
};

// The step is a std::function so that a plain function and a lambda that supplies arguments fit in
// the same table.
struct LineCase {
    const char* name;
    std::function<void()> step;
    std::string want;
};

TEST_F(ProgramTest, EachStepWritesItsLine) {
    // Static, so the lambdas below can use it without a capture.
    static const Error failure = Error::of("the data folder is not writable");
    // The two durations show how the unit is picked: 1250ms is written as 1.25s, while 850500us
    // stays below a second and is written as 850.5ms.
    const LineCase cases[] = {
        {"start", logStarting, "---- Quorvan v3 starting"},
        {"dpi", [] { logScreenDpi(144); }, "screen dpi 144"},
        {"main window failed", logMainWindowFailed, "could not create the main window"},
        {"main window shown", logMainWindowShown, "main window shown"},
        {"exit", logExit, "exit"},
        {"embed starting", [] { logEmbedStarting("/home/u/.local/state/Belmoth/Quorvan3"); },
         "embed: starting browser (data folder /home/u/.local/state/Belmoth/Quorvan3)"},
        {"embed ready", [] { logEmbedReady(1250ms); }, "embed: browser ready after 1.25s"},
        {"embed failed", [] { logEmbedFailed(850500us); }, "embed: failed after 850.5ms"},
        {"embed panic", [] { logEmbedPanic("the main window was closed"); },
         "embed: panic: the main window was closed"},
        {"resize failed", [] { logResizeFailed(failure); }, "resize: PutBounds failed: the data folder is not writable"},
        {"no bounds", [] { logBrowserBounds(nullptr, failure); },
         "browser bounds <nil> (err=the data folder is not writable); page area top=0 width=0 height=0"},
    };
    for (const auto& c : cases) {
        clearLog();
        c.step();
        // Comparing the whole list also fails a step that writes an additional line.
        EXPECT_EQ(loggedMessages(), std::vector<std::string>{c.want}) << c.name;
    }
}

// The page area's height is what the last layout left below the tab strip.
TEST_F(ProgramTest, BrowserBoundsCarryTheLastLayout) {
    // The height is worked out from these globals, not from the bounds passed in: 600 - 74 = 526.
    pageTop = 74;
    clientWidth = 800;
    clientHeight = 600;
    const rect bounds{0, 74, 800, 600};
    logBrowserBounds(&bounds, Error::none());
    EXPECT_EQ(loggedMessages(),
              std::vector<std::string>{
                  "browser bounds &{Left:0 Top:74 Right:800 Bottom:600} (err=<nil>); page area top=74 width=800 height=526"});
}

TEST_F(ProgramTest, RuntimeIsFoundOnlyWithAVersionAndNoError) {
    struct row {
        const char* runtime;
        std::string version;
        Error err;
        bool found;
        std::string line;
    };
    // The fourth row has both a version and an error: the error wins and the runtime counts as not
    // found, though the version is still logged.
    const row cases[] = {
        {"WebView2", "120.0.2210.91", Error::none(), true, R"(WebView2 runtime version "120.0.2210.91" (err=<nil>))"},
        {"WebView2", "", Error::none(), false, R"(WebView2 runtime version "" (err=<nil>))"},
        {"WebView2", "", Error::of("no loader"), false, R"(WebView2 runtime version "" (err=no loader))"},
        {"WebView2", "1.0", Error::of("odd"), false, R"(WebView2 runtime version "1.0" (err=odd))"},
        {"WebKitGTK", "2.50.6", Error::none(), true, R"(WebKitGTK runtime version "2.50.6" (err=<nil>))"},
    };
    for (const auto& c : cases) {
        clearLog();
        EXPECT_EQ(runtimeFound(c.runtime, c.version, c.err), c.found) << c.line;
        EXPECT_EQ(loggedMessages(), std::vector<std::string>{c.line});
    }
}

// What `want` stands for depends on the test: that the loading note may be cleared, or that the
// watchdog warns. Both tables hold the four combinations of the two flags.
struct FlagCase {
    bool startupDone, windowClosed;
    bool want;
};

// The loading note goes only after start-up, while the window is there; the
// line is written whatever the flags.
TEST_F(ProgramTest, NavigationCompletedClearsTheNoteOnlyAfterStartUpWithTheWindowOpen) {
    const FlagCase cases[] = {{false, false, false}, {true, false, true}, {true, true, false}, {false, true, false}};
    for (const auto& c : cases) {
        startupDone = c.startupDone;
        windowClosed = c.windowClosed;
        clearLog();
        EXPECT_EQ(navigationCompleted(), c.want) << c.startupDone << c.windowClosed;
        EXPECT_EQ(loggedMessages(), std::vector<std::string>{"navigation completed"});
    }
}

// The watchdog warns, with its line, only while the browser is still starting
// and the window is open; otherwise it says nothing at all.
TEST_F(ProgramTest, WatchdogWarnsOnlyWhileStartingWithTheWindowOpen) {
    const FlagCase cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
    for (const auto& c : cases) {
        startupDone = c.startupDone;
        windowClosed = c.windowClosed;
        clearLog();
        EXPECT_EQ(startupWatchdogWarns(), c.want) << c.startupDone << c.windowClosed;
        // The silent rows expect an empty list, so a line written without a warning fails too.
        const std::vector<std::string> want =
            c.want ? std::vector<std::string>{"startup is taking longer than 45 seconds"} : std::vector<std::string>{};
        EXPECT_EQ(loggedMessages(), want);
    }
}

TEST_F(ProgramTest, DestroyingTheWindowSetsTheFlagAndSaysSo) {
    mainWindowDestroyed();
    EXPECT_TRUE(windowClosed);
    EXPECT_EQ(loggedMessages(), std::vector<std::string>{"window closed"});
}

// The selected engine's address is shown whole, and logged cut to 150 code points.
TEST_F(ProgramTest, TabToShowIsTheSelectedEnginesAddress) {
    currentTab = 3;
    const std::string& shown = tabToShow();
    // Comparing addresses shows that the result refers to the engine's own string, not to a copy
    // of it.
    EXPECT_EQ(&shown, &engines[3].currentURL);
    EXPECT_EQ(loggedMessages(), std::vector<std::string>{"show tab arXiv -> https://arxiv.org/"});

    std::string accented = "https://www.bing.com/search?q=";
    // This makes 30 + 130 = 160 code points but 30 + 260 = 290 bytes, so a cut counted in bytes
    // would end at a different place from one counted in code points.
    for (int i = 0; i < 130; ++i) accented += "\u00e9";
    engines[2].currentURL = accented;
    currentTab = 2;
    clearLog();
    EXPECT_EQ(tabToShow(), accented);
    // 30 ASCII characters of the prefix and 120 two-byte characters.
    EXPECT_EQ(loggedMessages(), std::vector<std::string>{"show tab Bing -> " + accented.substr(0, 30 + 120 * 2)});
}

TEST(Texts, StartingTitleExtendsTheBaseTitle) {
    EXPECT_EQ(startingBrowserTitle(), "Quorvan v3 - Multi-Engine Search  -  starting browser...");
}

TEST(Texts, MnemonicLabelsInGtkForm) {
    struct row {
        const char* windows;
        const char* gtk;
    };
    // A single & becomes _, a doubled && becomes a plain &, and an underscore already in the text
    // is doubled, because GTK would otherwise take it as the mark of a mnemonic. An & with nothing
    // after it is still converted.
    const row cases[] = {
        {menuFileLabel, "_File"},
        {menuExitLabel, "E_xit"},
        {menuHelpLabel, "_Help"},
        {menuViewLogLabel, "_View log file"},
        {menuAboutLabel, "_About Quorvan..."},
        {"Salt && pepper", "Salt & pepper"},
        {"snake_case &now", "snake__case _now"},
        {"trailing &", "trailing _"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(mnemonicLabel(c.windows), c.gtk) << c.windows;
}

}  // namespace
