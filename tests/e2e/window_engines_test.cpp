// The user's engines file in the real program under Wine with the stand-in
// browser: the tabs it gives, a search on one of them, Ctrl+9, its own site
// remembered; its refused lines in one box over the window and in the log; a
// file that cannot be used; File > Edit engines... writing the built-in four
// when there is no file and never replacing one; and File > Open in browser
// (and its key) handing the page's address to a default browser of the test's own.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "browser_standin.h"
#include "window_support.h"

using namespace e2e;

namespace {

using Lines = std::vector<std::string>;

// Puts `bytes` where the program looks for its engines file, before it starts.
testing::AssertionResult writeEnginesFile(const App& app, const std::string& bytes) {
    // One call for each level, parent first, since CreateDirectoryW makes only the last part of a
    // path. The results are ignored because a folder that exists already is fine, and one that
    // could not be made shows up when the file is written.
    CreateDirectoryW(joinPath(app.localAppDataDir(), L"Belmoth").c_str(), nullptr);
    CreateDirectoryW(app.dataDir().c_str(), nullptr);
    if (!writeFile(joinPath(app.dataDir(), L"engines.txt"), bytes))
        return testing::AssertionFailure() << "cannot write the engines file";
    return testing::AssertionSuccess();
}

// In UTF-8, because the log lines and box texts that contain the path are compared in that form.
std::string enginesPath(const App& app) { return utf8(joinPath(app.dataDir(), L"engines.txt")); }

std::vector<std::string> tabNames(const App& app, HWND tabs) {
    std::vector<std::string> names;
    for (const std::wstring& text : tabTexts(app.process(), tabs)) names.push_back(utf8(text));
    return names;
}

Launch journalled() {
    Launch launch = standInLaunch();
    launch.journal = true;
    return launch;
}

// Six engines among eight lines: the comment and the blank line count for nothing. The query's
// place varies on purpose, at the end of the address, before another parameter, and inside the
// path, and the last name has a letter outside ASCII, written as its UTF-8 bytes.
const char* const sixEngines =
    "# my engines\r\n"
    "Scholar = https://scholar.google.com/scholar?q=%s\r\n"
    "Google = https://www.google.com/search?q=%s\r\n"
    "\r\n"
    "DDG = https://duckduckgo.com/?q=%s&ia=web\r\n"
    "Wiki = https://en.wikipedia.org/wiki/Special:Search/%s?go=Go\r\n"
    "arXiv = https://arxiv.org/search/?searchtype=all&query=%s\r\n"
    "Sixth \xCE\xA9 = https://www.sixth-engine.co.uk/find/%s/all\r\n";

TEST(EnginesFile, SixEnginesGiveSixTabsAndTheSixthSearchesAndKeepsItsSite) {
    App app(journalled());
    // The App is constructed first because it knows the data folder, but it is started only after
    // the file is in place, since the program reads the file at start-up.
    ASSERT_TRUE(writeEnginesFile(app, sixEngines));
    MainWindow w;
    ASSERT_TRUE(startProgram(app, w));
    HWND page = browser::pageWindow(w.main);
    ASSERT_TRUE(page);
    EXPECT_EQ(tabNames(app, w.tabs), (Lines{"Scholar", "Google", "DDG", "Wiki", "arXiv", "Sixth \xCE\xA9"}));
    const Lines all = readLog(app.logPath()).messages();
    EXPECT_NE(std::find(all.begin(), all.end(), "engines file " + enginesPath(app) + ": 6 engines"), all.end());
    // The first engine of the file is the one shown at start. With no query yet, the tab opens the
    // root of the engine's site and not its search address.
    EXPECT_NE(std::find(all.begin(), all.end(), "show tab Scholar -> https://scholar.google.com/"), all.end());
    EXPECT_TRUE(messageBoxes(app.pid()).empty()) << "no box for a file without a fault";

    LogTail log(app.logPath());
    // Passes over everything logged so far, so that the next fresh() holds only what the following
    // step causes.
    log.skip();
    // Tab indexes count from 0, so 5 is the sixth engine.
    ASSERT_TRUE(selectTabFromInside(app, w.tabs, 5));
    EXPECT_EQ(log.fresh(), Lines{"show tab Sixth \xCE\xA9 -> https://www.sixth-engine.co.uk/"});
    ASSERT_TRUE(setText(w.edit, L"rock & roll"));
    ASSERT_TRUE(pressEnter(w.edit));
    // The query is encoded before it replaces %s: spaces become "+" and "&" becomes "%26", so
    // "rock & roll" turns into "rock+%26+roll". What follows %s in the file, here "/all", is kept.
    const std::string results = "https://www.sixth-engine.co.uk/find/rock+%26+roll/all";
    EXPECT_EQ(log.fresh(), (Lines{"search \"rock & roll\"", "show tab Sixth \xCE\xA9 -> " + results}));
    EXPECT_TRUE(browser::waitForJournalLine(app, "Navigate " + results));
    EXPECT_TRUE(waitFor([&] {
        return utf8(windowText(w.main)) == "Quorvan v3 - Multi-Engine Search  |  rock & roll  -  loading Sixth \xCE\xA9...";
    })) << utf8(windowText(w.main));

    // A page on the engine's own site under another host is remembered.
    const std::string item = "https://shop.sixth-engine.co.uk/item/7?from=results";
    ASSERT_TRUE(browser::deliverMessageFrom(page, item, "quorvan-url:" + item));
    EXPECT_TRUE(waitForLogLine(app.logPath(), "page url (Sixth \xCE\xA9): " + item));
    log.skip();

    // Ctrl+9 from another tab: the last engine, back on the remembered page.
    ASSERT_TRUE(selectTabFromInside(app, w.tabs, 1));
    // The tab had not been opened before, but it goes straight to results: the current query is
    // carried over to whichever engine is chosen.
    EXPECT_EQ(log.fresh(), Lines{"show tab Google -> https://www.google.com/search?q=rock+%26+roll"});
    // The chords are real key presses and go to whatever has the focus, so the window is brought
    // forward and the edit box clicked before the first of them.
    ASSERT_TRUE(bringToForeground(w.main));
    ASSERT_TRUE(clickAt(w.edit, POINT{5, 5}));
    ASSERT_TRUE(waitFor([&] { return focusedWindow(app.threadId()) == w.edit; }));
    ASSERT_TRUE(pressChord({VK_CONTROL, '9'}));
    EXPECT_TRUE(waitFor([&] { return tabSelection(w.tabs) == 5; })) << tabSelection(w.tabs);
    // Returning goes to the remembered item page and not back to the results address of the
    // search.
    EXPECT_TRUE(waitForLogLine(app.logPath(), "show tab Sixth \xCE\xA9 -> " + item));
    // Ctrl+6 is the sixth as well; Ctrl+7 has no engine and changes nothing.
    ASSERT_TRUE(pressChord({VK_CONTROL, '7'}));
    ASSERT_TRUE(pressChord({VK_CONTROL, '2'}));
    EXPECT_TRUE(waitFor([&] { return tabSelection(w.tabs) == 1; })) << tabSelection(w.tabs);
    // Ctrl+Tab goes around six: from the sixth to the first.
    ASSERT_TRUE(pressChord({VK_CONTROL, '6'}));
    ASSERT_TRUE(waitFor([&] { return tabSelection(w.tabs) == 5; }));
    // One step on from index 5 of six tabs wraps around to index 0.
    ASSERT_TRUE(pressChord({VK_CONTROL, VK_TAB}));
    EXPECT_TRUE(waitFor([&] { return tabSelection(w.tabs) == 0; })) << tabSelection(w.tabs);
}

TEST(EnginesFile, RefusedLinesAreListedInOneBoxOverTheWindowAndLogged) {
    App app(standInLaunch());
    ASSERT_TRUE(writeEnginesFile(app, "Alpha = https://alpha.example/?q=%s\n"
                                      "no equals sign\n"
                                      "alpha = https://other.example/?q=%s\n"
                                      "Files = ftp://files.example/%s\n"
                                      "Beta = https://beta.example/search\n"
                                      "Beta = https://beta.example/search?q=%s\n"));
    MainWindow w;
    ASSERT_TRUE(startProgram(app, w));
    const auto box = waitForMessageBox(app.pid());
    ASSERT_TRUE(box) << "no box";
    // Unlike the boxes for a failed start, this one belongs to the main window, so it comes only
    // once that window exists.
    EXPECT_EQ(box->owner, w.main);
    EXPECT_EQ(box->caption, L"Quorvan v3");
    EXPECT_EQ(utf8(box->text), "Some lines of the engines file were skipped:\n" + enginesPath(app) +
                                   "\n\n"
                                   "Line 2: no \"=\" between a name and an address.\n"
                                   "Line 3: the name is taken by an engine above it.\n"
                                   "Line 4: the address is not http or https.\n"
                                   "Line 5: the address has no %s where the query goes.\n\n"
                                   "The engines of the other lines are in the tab strip.\n"
                                   "File > Edit engines... opens the file; changes take effect at the next start.");
    EXPECT_EQ(messageBoxIcon(app, box->window), "information");
    const Lines all = readLog(app.logPath()).messages();
    // Each refusal is logged with its reason and the line as written, in the order of the file,
    // and the count of usable engines comes last.
    const Lines refusals = {
        "engines file line 2 refused (no \"=\" between a name and an address): \"no equals sign\"",
        "engines file line 3 refused (the name is taken by an engine above it): "
        "\"alpha = https://other.example/?q=%s\"",
        "engines file line 4 refused (the address is not http or https): \"Files = ftp://files.example/%s\"",
        "engines file line 5 refused (the address has no %s where the query goes): "
        "\"Beta = https://beta.example/search\"",
        "engines file " + enginesPath(app) + ": 2 engines",
    };
    // Two lines come before the refusals, and at least one must come after them, so the range
    // taken below stays within the list.
    ASSERT_GE(all.size(), 3u + refusals.size());
    // Read at start-up, after the screen's DPI, before the runtime is asked for.
    EXPECT_EQ(Lines(all.begin() + 2, all.begin() + 2 + static_cast<ptrdiff_t>(refusals.size())), refusals);
    EXPECT_EQ(tabNames(app, w.tabs), (Lines{"Alpha", "Beta"}));

    // The window works behind the box; the good engines are used.
    LogTail log(app.logPath());
    log.skip();
    // The box is deliberately still open here; it is closed only after the search has been logged.
    ASSERT_TRUE(setText(w.edit, L"x"));
    ASSERT_TRUE(pressEnter(w.edit));
    EXPECT_EQ(log.fresh(), (Lines{"search \"x\"", "show tab Alpha -> https://alpha.example/?q=x"}));
    ASSERT_TRUE(pressButton(box->window));
    EXPECT_TRUE(waitFor([&] { return messageBoxes(app.pid()).empty(); }));
    // Closing the box must close nothing else: refused lines are a notice and not a reason to end.
    EXPECT_TRUE(app.running());
}

TEST(EnginesFile, AFileThatCannotBeUsedGivesTheFourAndSaysSo) {
    // `why` is the reason as the program words it; the same text is expected in the box and in the
    // log line.
    struct row {
        const char* what;
        bool folder;  // engines.txt is a folder: it cannot be read as a file
        std::string bytes;
        std::string why;
    };
    // A lone byte E9 is "é" in Latin-1 but no valid sequence in UTF-8. In the last row, opening a
    // folder as if it were a file fails with error 5, access denied.
    const row table[] = {
        {"not UTF-8", false, "Caf\xE9 = https://cafe.example/?q=%s\r\n", "it is not UTF-8 text"},
        {"no usable line", false, "# nothing yet\r\n\r\n", "it has no usable line"},
        {"unreadable", true, "", "it could not be read: CreateFileW failed with error 5"},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        // A new App for each row, so that no file, folder or log is carried over from the row
        // before.
        App app(standInLaunch());
        if (r.folder) {
            // Writing an empty file first makes the parent folders; the file is then deleted to
            // free its name for a folder.
            ASSERT_TRUE(writeEnginesFile(app, ""));
            ASSERT_TRUE(DeleteFileW(joinPath(app.dataDir(), L"engines.txt").c_str()));
            ASSERT_TRUE(CreateDirectoryW(joinPath(app.dataDir(), L"engines.txt").c_str(), nullptr));
        } else {
            ASSERT_TRUE(writeEnginesFile(app, r.bytes));
        }
        MainWindow w;
        ASSERT_TRUE(startProgram(app, w));
        const auto box = waitForMessageBox(app.pid());
        ASSERT_TRUE(box) << "no box";
        EXPECT_EQ(box->owner, w.main);
        EXPECT_EQ(utf8(box->text), "The engines file was not used: " + r.why + ".\n" + enginesPath(app) +
                                       "\n\nThe four built-in engines are in the tab strip.\n\n"
                                       "File > Edit engines... opens the file; changes take effect at the next start.");
        EXPECT_TRUE(waitForLogLine(app.logPath(), "engines file " + enginesPath(app) + " not used (" + r.why +
                                                      "): the four built-in engines"));
        EXPECT_EQ(tabNames(app, w.tabs), (Lines{"Google", "Yahoo", "Bing", "arXiv"}));
        // The box is closed before the App goes out of scope at the end of the round.
        ASSERT_TRUE(pressButton(box->window));
    }
}

// With no file, nothing of the file shows: the four tabs, no box, no log line.
TEST(EnginesFile, NoFileIsTheFourBuiltInEnginesAndNotAWord) {
    App app(standInLaunch());
    MainWindow w;
    ASSERT_TRUE(startProgram(app, w));
    EXPECT_EQ(tabNames(app, w.tabs), (Lines{"Google", "Yahoo", "Bing", "arXiv"}));
    // Looks for the bare word, so any message about the engines file fails the test, however it is
    // phrased.
    for (const std::string& line : readLog(app.logPath()).messages())
        EXPECT_EQ(line.find("engines"), std::string::npos) << line;
    EXPECT_TRUE(messageBoxes(app.pid()).empty());
    // Starting the program must not create the file; only Edit engines... does that.
    EXPECT_FALSE(fileExists(joinPath(app.dataDir(), L"engines.txt")));
}

// Chooses File > Edit engines... and waits for the Notepad it starts: its command line.
std::optional<std::wstring> editEngines(const App& app, HWND main) {
    // Notes every process that is already running, so that a Notepad opened earlier is not taken
    // for the one started here.
    std::set<DWORD> before;
    for (const auto& p : processes()) before.insert(p.pid);
    // Posted and not sent, so the call returns at once and the wait below can begin, even if the
    // command takes its time.
    if (!PostMessageW(main, WM_COMMAND, 2006, 0)) return std::nullopt;
    std::optional<ProcessEntry> notepad;
    // The lambda stores each attempt in `notepad`, so when the wait succeeds the entry it found is
    // still there for the lines below.
    if (!waitFor([&] { return (notepad = newChild(before, app.pid(), L"notepad.exe")).has_value(); }))
        return std::nullopt;
    // The command line has to be read while the process is alive, so the kill comes after it.
    // Killing it also keeps the second call of a test from leaving two editors open.
    const auto commandLine = commandLineOf(notepad->pid);
    killProcess(notepad->pid);
    return commandLine;
}

bool endsWith(const std::wstring& text, const std::wstring& tail) {
    // The length is checked first, because the subtraction is unsigned and would wrap around when
    // `text` is the shorter one.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(EditEngines, WritesTheBuiltInFourWhenThereIsNoFileAndNeverReplacesIt) {
    App app(standInLaunch());
    MainWindow w;
    ASSERT_TRUE(startProgram(app, w));
    LogTail log(app.logPath());
    log.skip();
    const std::wstring path = joinPath(app.dataDir(), L"engines.txt");

    const auto first = editEngines(app, w.main);
    ASSERT_TRUE(first) << "Edit engines... started no Notepad";
    // The path must be the last argument and stand unquoted after a space; a closing quote would
    // make the comparison fail.
    EXPECT_TRUE(endsWith(*first, L" " + path)) << utf8(*first);
    const auto written = readFile(path);
    ASSERT_TRUE(written);
    // rfind with position 0 can match only at the very beginning, so this tests how the file
    // starts.
    EXPECT_EQ(written->rfind("# Quorvan v3's search engines", 0), 0u) << *written;
    EXPECT_NE(written->find("# Changes take effect at the next start of Quorvan v3.\r\n"), std::string::npos);
    // The leading line break makes sure that the Google entry begins a line of its own, and the
    // four must follow one another without a gap.
    EXPECT_NE(written->find("\r\nGoogle = https://www.google.com/search?q=%s\r\n"
                            "Yahoo = https://search.yahoo.com/search?p=%s\r\n"
                            "Bing = https://www.bing.com/search?q=%s\r\n"
                            "arXiv = https://arxiv.org/search/?searchtype=all&query=%s\r\n"),
              std::string::npos)
        << *written;
    // Nothing may come after the arXiv line, and that line must be ended, so that a user can add
    // an engine directly below it.
    EXPECT_TRUE(written->ends_with("query=%s\r\n"));
    EXPECT_EQ(log.fresh(), Lines{"edit engines: " + utf8(path) + " written with the four built-in engines"});

    // The user's own file stays as it is.
    const std::string mine = "Mine = https://mine.example/?q=%s\r\n";
    // Replaces the file that the program wrote with one that shares no line with it, so any
    // rewriting would show in the comparison below.
    ASSERT_TRUE(writeFile(path, mine));
    const auto second = editEngines(app, w.main);
    ASSERT_TRUE(second) << "Edit engines... started no Notepad the second time";
    EXPECT_TRUE(endsWith(*second, L" " + path)) << utf8(*second);
    EXPECT_EQ(readFile(path), mine);
    // The line about writing appears only when a file was written, so the second time there is
    // nothing new in the log.
    EXPECT_EQ(log.fresh(), Lines{});
    EXPECT_TRUE(messageBoxes(app.pid()).empty());
    // The file is read at start-up only.
    EXPECT_EQ(tabNames(app, w.tabs), (Lines{"Google", "Yahoo", "Bing", "arXiv"}));
}

// The test's default browser for http and https addresses, registered as the
// machine's (Wine's shell reads the machine's classes for an address), and the
// handlers that were there put back by the destructor, so that no real
// browser is ever started.
class DefaultBrowser {
public:
    DefaultBrowser() {
        // The shell puts the address in place of %1. Both parts are quoted, so a space in the
        // program's path does not split the command.
        const std::wstring command = L"\"" + buildOutput("QUORVAN_DEFAULT_BROWSER") + L"\" \"%1\"";
        ok_ = true;
        for (int i = 0; i < 2; ++i) {
            wchar_t old[1024];
            DWORD size = sizeof old;
            // The null value name means the key's default value, which is where the shell looks
            // for the command. The size goes in and comes out in bytes, not characters.
            had_[i] = RegGetValueW(HKEY_LOCAL_MACHINE, keys[i], nullptr, RRF_RT_REG_SZ, nullptr, old, &size) ==
                      ERROR_SUCCESS;
            if (had_[i]) old_[i] = old;
            // A constructor cannot use ASSERT, so a failure is kept in `ok_` for the test to
            // check. After one failure the && skips the remaining write. The size is in bytes and
            // includes the terminating null, as REG_SZ data requires.
            ok_ = ok_ && RegSetKeyValueW(HKEY_LOCAL_MACHINE, keys[i], nullptr, REG_SZ, command.c_str(),
                                         static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        }
    }
    // Puts back what was there before, or removes the value if there was none, so later tests find
    // the machine's own setting again. It runs on a failed assertion too, because ASSERT only
    // returns from the test.
    ~DefaultBrowser() {
        for (int i = 0; i < 2; ++i) {
            if (had_[i])
                RegSetKeyValueW(HKEY_LOCAL_MACHINE, keys[i], nullptr, REG_SZ, old_[i].c_str(),
                                static_cast<DWORD>((old_[i].size() + 1) * sizeof(wchar_t)));
            else
                RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, keys[i], nullptr);
        }
    }
    bool ok() const { return ok_; }

private:
    static constexpr const wchar_t* keys[2] = {L"Software\\Classes\\http\\shell\\open\\command",
                                               L"Software\\Classes\\https\\shell\\open\\command"};
    bool ok_ = false;
    bool had_[2] = {false, false};
    std::wstring old_[2];
};

TEST(OpenInBrowser, HandsThePagesAddressToTheDefaultBrowserFromTheMenuAndTheKey) {
    // Declared first and therefore destroyed last: the program has ended before the old handlers
    // return, so it cannot reach them.
    DefaultBrowser registered;
    ASSERT_TRUE(registered.ok());
    TempDir place;
    const std::wstring out = place / L"opened.txt";
    Launch launch = journalled();
    // The path is passed in the program's environment, which the browser it starts takes over;
    // that browser writes what it was given into this file.
    launch.env.push_back({L"QUORVAN_TEST_BROWSER_OUT", out});
    App app(launch);
    MainWindow w;
    ASSERT_TRUE(startProgram(app, w));
    ASSERT_TRUE(setText(w.edit, L"cats & dogs"));
    ASSERT_TRUE(pressEnter(w.edit));
    const std::string address = "https://www.google.com/search?q=cats+%26+dogs";
    // The address handed over is that of the shown page, so the navigation must have happened
    // before the command is sent.
    ASSERT_TRUE(browser::waitForJournalLine(app, "Navigate " + address));
    LogTail log(app.logPath());
    log.skip();

    ASSERT_TRUE(PostMessageW(w.main, WM_COMMAND, 2005, 0));
    ASSERT_TRUE(waitFor([&] { return fileExists(out); })) << "no browser was started; log:\n"
                                                           << readFile(app.logPath()).value_or("");
    const auto given = readFile(out);
    ASSERT_TRUE(given);
    // Quoted or not, the address must come last and be unchanged, with "+" and "%26" as they were
    // and not encoded a second time.
    EXPECT_TRUE(given->ends_with(" \"" + address + "\"") || given->ends_with(" " + address)) << *given;
    EXPECT_EQ(log.fresh(), Lines{"open in browser: " + address});
    EXPECT_TRUE(messageBoxes(app.pid()).empty());

    // Ctrl+Shift+O, from the page as well: another tab's page this time.
    ASSERT_TRUE(DeleteFileW(out.c_str()));
    ASSERT_TRUE(selectTabFromInside(app, w.tabs, 2));
    const std::string bing = "https://www.bing.com/search?q=cats+%26+dogs";
    ASSERT_TRUE(browser::waitForJournalLine(app, "Navigate " + bing));
    log.skip();
    ASSERT_TRUE(bringToForeground(w.main));
    HWND page = browser::pageWindow(w.main);
    // The click moves the focus into the page window, so the chord is pressed where the browser
    // and not the main window receives the keys.
    ASSERT_TRUE(clickAt(page, POINT{10, 10}));
    ASSERT_TRUE(waitFor([&] { return focusedWindow(app.threadId()) == page; }));
    ASSERT_TRUE(pressChord({VK_CONTROL, VK_SHIFT, 'O'}));
    ASSERT_TRUE(waitFor([&] { return fileExists(out); })) << "Ctrl+Shift+O started no browser";
    // Waits for the content and not just for the file, which can exist for a moment before its
    // text has been written.
    EXPECT_TRUE(waitFor([&] { return readFile(out).value_or("").find(bing) != std::string::npos; }))
        << readFile(out).value_or("");
    EXPECT_EQ(log.fresh(), Lines{"open in browser: " + bing});
}

}  // namespace
