// Start-up of the real program under Wine: without a browser runtime it
// explains itself in a box and ends; with one it opens the whole main window;
// closing that window ends the program cleanly.
#include "driver.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

#include "standin_protocol.h"

using namespace e2e;

namespace {

// The box's text is compared with this string as a whole, so a changed word, quote mark or line
// break in the program has to be repeated here.
const std::wstring runtimeMissingText =
    L"Quorvan needs the Microsoft Edge WebView2 Runtime, which was not found on this PC.\n\n"
    L"Download the free \"Evergreen Standalone Installer\" from:\n"
    L"https://developer.microsoft.com/microsoft-edge/webview2/\n\n"
    L"Install it, then start Quorvan again.";

// Built while the test runs, because the expected number depends on the screen; at 96 DPI the line
// is "screen dpi 96".
std::string dpiLine() { return "screen dpi " + std::to_string(screenDpi()); }

// The version stands in quotes so that an empty one still shows: no runtime and no error gives
// `version "" (err=<nil>)`.
std::string versionLine(const std::string& version, const std::string& error) {
    return "WebView2 runtime version \"" + version + "\" (err=" + error + ")";
}

// The installed-runtime registry entries that the program's own discovery reads.
bool runtimeRegistered() {
    // Being able to open the key counts as registered; no value in it is read. Both hives are
    // tried in both registry views, since a 32-bit and a 64-bit installer can write to different
    // places, which makes up to four attempts.
    const wchar_t* key = L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            HKEY opened;
            if (RegOpenKeyExW(root, key, 0, KEY_READ | view, &opened) == ERROR_SUCCESS) {
                RegCloseKey(opened);
                return true;
            }
        }
    }
    return false;
}

// One way of having no runtime. `versionError` is what the log shows after "err=", and it is the
// only expected result that differs between the cases, because the box is the same for all of
// them.
struct NoRuntimeCase {
    const char* name;
    bool standIn;
    const wchar_t* runtimeSetting;  // QUORVAN_STANDIN_RUNTIME, or none
    std::string versionError;
};

class WithoutRuntime : public testing::TestWithParam<NoRuntimeCase> {};

TEST_P(WithoutRuntime, ExplainsInAnOwnerlessBoxAndEnds) {
    const auto& c = GetParam();
    ASSERT_FALSE(runtimeRegistered()) << "this Wine prefix has a runtime registered; a test left it behind";
    Launch launch;
    launch.standIn = c.standIn;
    // A null setting leaves the variable out of the environment altogether, which is a different
    // case from setting it to some value.
    if (c.runtimeSetting) launch.env = {{L"QUORVAN_STANDIN_RUNTIME", c.runtimeSetting}};
    App app(launch);
    ASSERT_TRUE(app.start()) << app.error();

    // The box stays open until the button is pressed further down, so the checks in between see
    // the program halted at this point.
    const auto box = waitForMessageBox(app.pid());
    ASSERT_TRUE(box) << "no message box; log so far:\n" << readFile(app.logPath()).value_or("(none)");
    EXPECT_EQ(box->caption, L"Quorvan v3");
    EXPECT_EQ(box->text, runtimeMissingText);
    EXPECT_EQ(box->owner, nullptr);
    EXPECT_EQ(messageBoxIcon(app, box->window), "information");
    ASSERT_EQ(box->buttons.size(), 1u);
    EXPECT_EQ(box->buttons[0].first, IDOK);
    // Together with the null owner this shows that the runtime is looked for before a main window
    // is made.
    EXPECT_TRUE(topWindows(app.pid(), L"QuorvanMain").empty());

    const std::vector<std::string> expected = {"---- Quorvan v3 starting", dpiLine(), versionLine("", c.versionError)};
    // The log is compared as a whole, so an extra line fails as surely as a missing one. The same
    // list is compared again after the exit.
    EXPECT_EQ(readLog(app.logPath()).messages(), expected);

    ASSERT_TRUE(pressButton(box->window));
    // A missing runtime counts as an ordinary end, so the exit code is 0 and not an error code.
    EXPECT_EQ(app.waitExit(), 0u);
    const LogFile log = readLog(app.logPath());
    EXPECT_EQ(log.faults, std::vector<std::string>{});
    EXPECT_EQ(log.messages(), expected) << "nothing may be logged after the box";
}

// Formats the code as upper-case hexadecimal without leading zeros: 0x80004005 gives "0x80004005",
// while 5 would give "0x5". The longest result is ten characters and a terminator, which fits the
// buffer of 16.
std::string hresultError(uint32_t code) {
    char text[16];
    snprintf(text, sizeof text, "0x%X", code);
    return std::string("GetAvailableCoreWebView2BrowserVersionString returned HRESULT ") + text;
}

// The lambda turns each case's name into part of the test's name, so the names must be unique and
// made of letters and digits, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Startup, WithoutRuntime,
    testing::Values(NoRuntimeCase{"NoLoaderAtAll", false, nullptr, "<nil>"},
                    NoRuntimeCase{"StandInReportsNoRuntime", true, L"absent", "<nil>"},
                    NoRuntimeCase{"VersionQueryFails", true, L"failing", hresultError(standin::runtimeFailingCode)}),
    [](const testing::TestParamInfo<NoRuntimeCase>& info) { return std::string(info.param.name); });

// The system refuses the main window (the stand-in hooks its creation): the
// program says so in an ownerless error box and ends with code 0.
TEST(Startup, MainWindowThatCannotBeCreatedIsReportedAndEnds) {
    Launch launch;
    launch.env = {{standin::mainWindowVariable, standin::refuseMainWindow}};
    App app(launch);
    ASSERT_TRUE(app.start()) << app.error();

    const auto box = waitForMessageBox(app.pid());
    ASSERT_TRUE(box) << "no message box; log so far:\n" << readFile(app.logPath()).value_or("(none)");
    EXPECT_EQ(box->caption, L"Quorvan v3");
    EXPECT_EQ(box->text, L"Could not create the main window.");
    EXPECT_EQ(box->owner, nullptr);
    EXPECT_EQ(messageBoxIcon(app, box->window), "error");
    EXPECT_TRUE(topWindows(app.pid(), L"QuorvanMain").empty());

    ASSERT_TRUE(pressButton(box->window));
    EXPECT_EQ(app.waitExit(), 0u);
    // The version line comes before the failure, which fixes the order: the runtime is asked for
    // first and the window created after it. No "exit" line follows on this path.
    const std::vector<std::string> expected = {"---- Quorvan v3 starting", dpiLine(),
                                               versionLine(utf8(standin::defaultVersion), "<nil>"),
                                               "could not create the main window"};
    EXPECT_EQ(readLog(app.logPath()).messages(), expected);
}

// What one control must look like from outside the process. Both styles are compared for equality,
// not as masks, so a single extra bit fails the test.
struct ControlCase {
    const wchar_t* className;
    int id;
    const wchar_t* text;
    LONG_PTR style;
    LONG_PTR exStyle;
};

// The four controls in creation order, which is their order among the main window's children.
const ControlCase controls[] = {
    {L"Static", 1004, L"Search:", 0x50000200, 0},
    {L"Edit", 1002, L"", 0x50010080, WS_EX_CLIENTEDGE},
    {L"Button", 1001, L"Search", 0x50010001, 0},
    {L"SysTabControl32", 1003, L"", 0x54010000, 0},
};

// Window class names do not depend on case, so "SysTabControl32" and "systabcontrol32" count as
// the same class. The lengths of -1 say that both strings end in a null.
bool sameClass(const std::wstring& a, const wchar_t* b) {
    return CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

// Version 6 of the common controls: it says so itself on Windows; Wine's copy
// reports 5.x, but is the one in the side-by-side folder of the version 6 assembly.
bool isCommonControls6(const ControlInfo& control) {
    // A copy is lowered in place because the folder's spelling can vary in case, while the search
    // text below is all lower case. Either sign is enough: a major version of 6 or more, or the
    // folder's name.
    std::wstring folder = control.classModule;
    CharLowerW(folder.data());
    return control.classModuleMajor >= 6 ||
           folder.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.") != std::wstring::npos;
}

// The menu bar as lines: popups end in " >", items show " = id"; children are indented.
void flattenMenu(const std::vector<MenuEntry>& items, const std::string& indent, std::vector<std::string>& out) {
    // Walks the tree depth first, a popup's line before those of its children, with two more
    // spaces for each level. An item "E&xit" with id 2002 below "&File >" becomes "  E&xit =
    // 2002".
    for (const auto& item : items) {
        std::string line = indent + utf8(item.text);
        line += item.popup ? " >" : " = " + std::to_string(item.id);
        // Type and state are written only when they differ from a plain enabled string item, so an
        // item that is unexpectedly greyed or checked shows up as a longer line.
        if (item.type != MFT_STRING) line += " type " + std::to_string(item.type);
        if (item.state != 0) line += " state " + std::to_string(item.state);
        out.push_back(line);
        flattenMenu(item.items, indent + "  ", out);
    }
}

// Starts the program with the default launch settings and hands each test a main window that is
// already shown. A failed assertion in SetUp keeps the test's body from running, so the tests can
// use `main` without checking it for null.
class WithStandIn : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app.start()) << app.error();
        // The window is looked up only after this log line, since before it the window may not
        // exist or may still be hidden.
        ASSERT_TRUE(waitForLogLine(app.logPath(), "main window shown"))
            << "log so far:\n" << readFile(app.logPath()).value_or("(none)") << "\nstderr:\n" << app.stderrText();
        main = app.mainWindow();
        ASSERT_NE(main, nullptr);
    }

    App app;
    HWND main = nullptr;
};

TEST_F(WithStandIn, MainWindowIsWholeAndShown) {
    EXPECT_TRUE(IsWindowVisible(main));
    // Only the bits of the mask are compared, so others such as WS_VISIBLE, which is set by now,
    // do not disturb the result.
    EXPECT_EQ(styleOf(main) & 0x02CF0000, 0x02CF0000) << std::hex << styleOf(main);
    EXPECT_EQ(styleOf(main) & (WS_CHILD | WS_POPUP), 0);
    EXPECT_EQ(ownerOf(main), nullptr);

    const auto children = childWindows(main);
    // At least four and not exactly four: the browser's page window may have joined the children
    // by this time or may still be on its way.
    ASSERT_GE(children.size(), std::size(controls));
    for (size_t i = 0; i < std::size(controls); ++i) {
        const auto& want = controls[i];
        HWND child = children[i];
        SCOPED_TRACE(utf8(want.className));
        EXPECT_TRUE(sameClass(className(child), want.className)) << utf8(className(child));
        EXPECT_EQ(controlId(child), want.id);
        EXPECT_EQ(windowText(child), want.text);
        EXPECT_EQ(styleOf(child), want.style) << std::hex << styleOf(child);
        EXPECT_EQ(exStyleOf(child), want.exStyle) << std::hex << exStyleOf(child);
    }
    // Anything after the controls is the browser's page area.
    for (size_t i = std::size(controls); i < children.size(); ++i)
        EXPECT_EQ(className(children[i]), standin::pageClass);

    // The index follows the order of `controls`, where the tab strip is last; the edit box below
    // is children[1] for the same reason.
    HWND tabs = children[3];
    EXPECT_EQ(tabTexts(app.process(), tabs), (std::vector<std::wstring>{L"Google", L"Yahoo", L"Bing", L"arXiv"}));
    EXPECT_EQ(tabSelection(tabs), 0);

    // Only the start of the log is compared, because the browser's start-up may already have added
    // lines after "main window shown".
    const std::vector<std::string> first = {"---- Quorvan v3 starting", dpiLine(),
                                            versionLine(utf8(standin::defaultVersion), "<nil>"), "main window shown"};
    const auto messages = readLog(app.logPath()).messages();
    ASSERT_GE(messages.size(), first.size());
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + first.size()), first);

    // After start-up the keyboard focus is in the edit box.
    EXPECT_TRUE(waitFor([&] { return focusedWindow(app.threadId()) == children[1]; }))
        << "focus is on " << utf8(className(focusedWindow(app.threadId())));
}

TEST_F(WithStandIn, InsideTheProcess) {
    // Class data, menu and fonts are taken from a report made inside the program. Window handles
    // are valid across processes, so `main` and the child handles found from here serve as keys
    // into that report.
    const auto report = probe(app);
    ASSERT_TRUE(report) << "the probe did not report";
    EXPECT_TRUE(report->dpiAware);
    const ProbedWindow* window = report->find(main);
    ASSERT_NE(window, nullptr);

    EXPECT_EQ(window->classInfo.style, 0u);
    // A class background given as a system colour is the colour's index plus one, so that index 0
    // is not mistaken for a null brush.
    EXPECT_EQ(window->classInfo.background, uintptr_t{COLOR_BTNFACE + 1});
    EXPECT_TRUE(window->classInfo.stockIcon);
    EXPECT_TRUE(window->classInfo.stockSmallIcon);
    EXPECT_TRUE(window->classInfo.stockArrow);
    EXPECT_FALSE(window->classInfo.hasMenuName);

    ASSERT_TRUE(window->hasMenu);
    std::vector<std::string> menu;
    flattenMenu(window->menu, "", menu);
    EXPECT_EQ(menu, (std::vector<std::string>{"&File >", "  Open in &browser = 2005", "  &Edit engines... = 2006",
                                              "   = 0 type 2048 state 3", "  E&xit = 2002", "&Help >",
                                              "  &View log file = 2003", "  &About Quorvan... = 2001"}));

    // Nine points in pixels, with 72 points to the inch: 96 DPI gives -12 and 144 DPI gives -18.
    // The minus sign asks for the height of the characters rather than of the whole cell, and the
    // division drops fractions just as integer arithmetic does.
    const LONG fontHeight = -(screenDpi() * 9 / 72);
    const auto children = childWindows(main);
    ASSERT_GE(children.size(), std::size(controls));
    for (size_t i = 0; i < std::size(controls); ++i) {
        SCOPED_TRACE(utf8(controls[i].className));
        const auto found = window->controls.find(children[i]);
        ASSERT_NE(found, window->controls.end());
        const ControlInfo& control = found->second;
        ASSERT_TRUE(control.font) << "the control has no font";
        EXPECT_EQ(control.font->height, fontHeight);
        EXPECT_EQ(control.font->face, L"Segoe UI");
        EXPECT_EQ(control.font->weight, FW_NORMAL);
        EXPECT_EQ(control.font->charSet, DEFAULT_CHARSET);
        EXPECT_EQ(control.font->quality, CLEARTYPE_QUALITY);
        EXPECT_EQ(control.font->pitchAndFamily, DEFAULT_PITCH | FF_DONTCARE);
    }
    // The manifest selects version 6 of the common controls for the tab strip and the button.
    for (HWND control : {children[2], children[3]}) {
        const ControlInfo& info = window->controls.at(control);
        EXPECT_TRUE(isCommonControls6(info)) << utf8(className(control)) << " comes from " << utf8(info.classModule)
                                             << ", version " << info.classModuleMajor << "." << info.classModuleMinor;
    }
}

// The journal's lines that begin with `prefix`.
std::vector<std::string> journalLines(const App& app, const std::string& prefix) {
    std::vector<std::string> found;
    const std::string text = readFile(app.journalPath()).value_or("");
    // Only lines ended by a newline are taken, so a last line that is still being written is left
    // out. A journal that cannot be read counts as empty and gives an empty list.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        if (text.compare(start, prefix.size(), prefix) == 0) found.push_back(text.substr(start, end - start));
    }
    return found;
}

// The main window is created hidden and shown only once its controls are in
// their places: the stand-in, loaded before the window exists, journals the
// style it is created with and where its children are when it first becomes
// visible. Nothing moves them after start-up here, so that is where they are now.
TEST(Startup, MainWindowIsCreatedHiddenAndShownWithItsControlsInPlace) {
    Launch launch;
    launch.journal = true;
    App app(launch);
    ASSERT_TRUE(app.start()) << app.error();
    HWND main = app.mainWindow();
    ASSERT_NE(main, nullptr);
    // The children are measured below, so start-up has to be over first; otherwise a late layout
    // could move them between the journal's entry and the measurement.
    ASSERT_TRUE(waitForStartupEnd(app, main)) << readFile(app.logPath()).value_or("(no log)");

    // The expected list has one entry, so a second creation event would fail too. The style lacks
    // WS_VISIBLE (0x10000000), which is what proves that the window starts out hidden.
    EXPECT_EQ(journalLines(app, "event main window created "),
              std::vector<std::string>{"event main window created style=0x02cf0000"});
    std::string places;
    const auto children = childWindows(main);
    ASSERT_GE(children.size(), std::size(controls));
    for (size_t i = 0; i < std::size(controls); ++i) {
        // Positions are relative to the parent, so they do not depend on where the main window
        // stands on the screen.
        const RECT r = rectInParent(children[i]);
        // Has to match the journal's format character for character: class, left, top, right,
        // bottom, with a semicolon between controls, as in "Static 8 10 60 30;Edit 64 8 300 32".
        places += (i ? ";" : "") + utf8(className(children[i])) + " " + std::to_string(r.left) + " " +
                  std::to_string(r.top) + " " + std::to_string(r.right) + " " + std::to_string(r.bottom);
    }
    // Only the four controls are expected in this entry, so the page area must not yet be a child
    // when the window first becomes visible.
    EXPECT_EQ(journalLines(app, "event main window visible "),
              std::vector<std::string>{"event main window visible children=" + places});
}

// One way of ending the program; `close` returns false when the request could not be made, which
// stops the test before it waits for an exit.
struct CloseCase {
    const char* name;
    std::function<bool(HWND)> close;
};

// Takes WithParamInterface and not TestWithParam, because WithStandIn already derives from
// testing::Test and a second such base would be ambiguous.
class Closing : public WithStandIn, public testing::WithParamInterface<CloseCase> {};

TEST_P(Closing, LogsAndEndsWithCodeZero) {
    // Closing earlier could mix start-up lines with the two closing lines, which must be the last
    // in the log.
    ASSERT_TRUE(waitForStartupEnd(app, main)) << readFile(app.logPath()).value_or("(no log)");
    ASSERT_TRUE(GetParam().close(main));
    EXPECT_EQ(app.waitExit(), 0u) << "stderr:\n" << app.stderrText();
    const LogFile log = readLog(app.logPath());
    EXPECT_EQ(log.faults, std::vector<std::string>{});
    const auto messages = log.messages();
    // Guards the iterator arithmetic below, which would step before the beginning of a shorter
    // list.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(messages.end() - 2, messages.end()),
              (std::vector<std::string>{"window closed", "exit"}));
}

// Both ways must leave the same trace. 2002 is the id of File > Exit in the menu checked above.
INSTANTIATE_TEST_SUITE_P(Startup, Closing,
                         testing::Values(CloseCase{"CloseMessage", [](HWND w) { return closeWindow(w); }},
                                         CloseCase{"FileExit", [](HWND w) { return command(w, 2002); }}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
