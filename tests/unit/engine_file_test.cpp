// The user's engines file: which lines give engines and which are refused and
// why, the file as a whole, what start-up makes of it, and the text it is
// first written with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fresh_run.h"
#include "log_sink.h"
#include "search/engine_file.h"
#include "search/engines.h"
#include "search/search.h"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// Checks how engine-list text becomes search tabs, at three levels that build on each other. A
// single line is parsed onto a copy of the built-in table, a whole file is parsed into engines
// plus refused lines, and start-up installs the result, logs it and returns the message for the
// user. The last level changes global state (the engine table, the tabs' addresses, the current
// tab and the log), so the fixture resets before and after each test. Expected texts are compared
// word for word, so a changed wording in the parser or at start-up must be changed here too.
class EnginesFile : public ::testing::Test {
protected:
    void SetUp() override {
        useBuiltInEngines();
        startFreshRun();
    }
    // The same reset runs again at the end, so that engines installed by a start-up test are not
    // left in the global table for tests of other fixtures in the same program.
    void TearDown() override { SetUp(); }
};

// Repeats a whole string, since std::string(n, c) can repeat just one byte. "ж" takes two bytes in
// UTF-8, so 41 of them make 82 bytes but 41 characters.
std::string repeated(const char* text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// One line on its own: the engine it gives, or why it gives none.
TEST_F(EnginesFile, EachLineGivesAnEngineOrItsReason) {
    // A refused line's row stops after the reason; the remaining fields then keep their empty
    // defaults and are not compared.
    struct row {
        const char* what;
        std::string line;
        const char* reason;  // "" when the line gives an engine
        const char* name = "";
        const char* home = "";
        const char* prefix = "";
        const char* suffix = "";
        const char* site = "";
    };
    // The name limit counts characters, not bytes: 38 n's with é and € make 40 characters in 43
    // bytes and still pass. The home address gets its host in lower case, while the search prefix
    // keeps the letters as typed. When a line has several faults the row fixes which reason wins:
    // an empty address also lacks %s, but is refused for its scheme.
    const row table[] = {
        {"the query at the end", "Google Scholar = https://scholar.google.com/scholar?q=%s", "", "Google Scholar",
         "https://scholar.google.com/", "https://scholar.google.com/scholar?q=", "", "google.com"},
        {"white space trimmed", " \t PubMed\t=  https://pubmed.ncbi.nlm.nih.gov/?term=%s \t", "", "PubMed",
         "https://pubmed.ncbi.nlm.nih.gov/", "https://pubmed.ncbi.nlm.nih.gov/?term=", "", "nih.gov"},
        {"the query in the path", "Wiki = https://en.wikipedia.org/wiki/Special:Search/%s?go=Go", "", "Wiki",
         "https://en.wikipedia.org/", "https://en.wikipedia.org/wiki/Special:Search/", "?go=Go", "wikipedia.org"},
        {"the query before other keys", "Code = http://Code.Example.co.uk:8080/s?q=%s&lang=en", "", "Code",
         "http://code.example.co.uk:8080/", "http://Code.Example.co.uk:8080/s?q=", "&lang=en", "example.co.uk"},
        {"an address with '=' in it", "DDG = https://duckduckgo.com/?q=%s&ia=web", "", "DDG",
         "https://duckduckgo.com/", "https://duckduckgo.com/?q=", "&ia=web", "duckduckgo.com"},
        {"a name outside ASCII", "Яндекс Поиск = https://yandex.ru/search/?text=%s", "", "Яндекс Поиск",
         "https://yandex.ru/", "https://yandex.ru/search/?text=", "", "yandex.ru"},
        {"forty characters", std::string(38, 'n') + "é€ = https://a.example/?q=%s", "",
         "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnné€", "https://a.example/", "https://a.example/?q=", "",
         "a.example"},
        {"a host without a registrable domain", "Local = http://127.0.0.1:8000/find?q=%s", "", "Local",
         "http://127.0.0.1:8000/", "http://127.0.0.1:8000/find?q=", "", "127.0.0.1"},
        {"a host that is a top-level domain", "TLD = https://intranet./?q=%s", "", "TLD", "https://intranet./",
         "https://intranet./?q=", "", "intranet"},
        {"a built-in engine's address under another name", "G = https://www.google.com/search?q=%s", "", "G",
         "https://www.google.com/", "https://www.google.com/search?q=", "", "google."},
        {"no equals sign", "Google https://www.google.com/search/%s", "no \"=\" between a name and an address"},
        {"an empty name", "  = https://a.example/?q=%s", "the name is empty"},
        {"forty-one characters", std::string(41, 'n') + " = https://a.example/?q=%s",
         "the name is longer than 40 characters"},
        {"forty-one characters outside ASCII", repeated("ж", 41) + " = https://a.example/?q=%s",
         "the name is longer than 40 characters"},
        {"a control character", "Tab\x01Name = https://a.example/?q=%s", "the name holds control characters"},
        {"a C1 control", "Na\xC2\x80me = https://a.example/?q=%s", "the name holds control characters"},
        {"a line separator", "Name\xE2\x80\xA8X = https://a.example/?q=%s", "the name holds control characters"},
        {"a duplicate name", "google = https://a.example/?q=%s", "the name is taken by an engine above it"},
        {"ftp", "F = ftp://files.example/?q=%s", "the address is not http or https"},
        {"no scheme", "F = www.example.com/?q=%s", "the address is not http or https"},
        {"javascript", "F = javascript:alert('%s')", "the address is not http or https"},
        {"no host", "F = https:///search?q=%s", "the address has no host"},
        {"no authority", "F = https:search?q=%s", "the address has no host"},
        {"a host of a dot alone", "F = https://./search?q=%s", "the address has no host"},
        {"a host with an empty label", "F = https://a..example/?q=%s", "the address has no host"},
        {"a host with two trailing dots", "F = https://a.example../?q=%s", "the address has no host"},
        {"no %s", "F = https://a.example/?q=", "the address has no %s where the query goes"},
        {"a capital %S", "F = https://a.example/?q=%S", "the address has no %s where the query goes"},
        {"two %s", "F = https://a.example/%s?q=%s", "the address has more than one %s"},
        {"a space in the address", "F = https://a.example/?q=%s&x=a b",
         "the address is not a web address (it holds spaces or characters an address cannot)"},
        {"%s in the host", "F = https://%s.example/",
         "the address is not a web address (it holds spaces or characters an address cannot)"},
        {"an empty address", "F =", "the address is not http or https"},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        // Each row gets its own copy of the four built-in engines, so an engine accepted in one
        // row cannot make a name in a later row a duplicate. The built-in names must be there for
        // "google" to be refused as taken. This vector hides the outer table inside the loop body;
        // the loop itself still walks the rows.
        std::vector<engine> table = builtInEngines();
        // A null result means the engine was appended to the table; otherwise the result is the
        // reason, and the table must still hold its four engines.
        const char* reason = parseEngineLine(r.line, table);
        EXPECT_EQ(reason == nullptr, std::string(r.reason).empty());
        if (reason) {
            EXPECT_STREQ(reason, r.reason);
            EXPECT_EQ(table.size(), 4u);
            continue;
        }
        // This has to stop the test: without a fifth engine, back() would be a built-in one and
        // the comparisons below would be about the wrong engine.
        ASSERT_EQ(table.size(), 5u);
        const engine& e = table.back();
        EXPECT_EQ(e.name, r.name);
        EXPECT_EQ(e.homeURL, r.home);
        EXPECT_EQ(e.searchPrefix, r.prefix);
        EXPECT_EQ(e.searchSuffix, r.suffix);
        EXPECT_EQ(e.hostMatch, r.site);
        // Parsing leaves the tab's address empty; the start-up test below calls resetCurrentURLs()
        // before it looks at one.
        EXPECT_EQ(e.currentURL, "");
    }
}

TEST_F(EnginesFile, NamesRepeatWhateverTheirCase) {
    // The first spelling wins and the later two are refused by line number. Beta is accepted
    // although its address equals that of the refused ALPHA line, as only names have to differ. A
    // whole file starts from an empty table, not from the built-in engines, so it may name Google
    // itself.
    const enginesFile file = parseEnginesFile("Alpha = https://a.example/?q=%s\nALPHA = https://b.example/?q=%s\n"
                                              "alPHa = https://c.example/?q=%s\nBeta = https://b.example/?q=%s\n");
    ASSERT_EQ(file.engines.size(), 2u);
    EXPECT_EQ(file.engines[0].name, "Alpha");
    EXPECT_EQ(file.engines[1].name, "Beta");
    ASSERT_EQ(file.refused.size(), 2u);
    EXPECT_EQ(file.refused[0].number, 2);
    EXPECT_STREQ(file.refused[0].reason, "the name is taken by an engine above it");
    EXPECT_EQ(file.refused[1].number, 3);
}

std::string engineLines(int count, const char* lineEnd = "\n") {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "E" + std::to_string(i) + " = https://e" + std::to_string(i) + ".example/?q=%s" + lineEnd;
    return text;
}

// Comments, blank lines, a byte-order mark and CR LF line ends give nothing and
// refuse nothing, and line numbers count every line of the file.
TEST_F(EnginesFile, CommentsBlankLinesByteOrderMarkAndLineEnds) {
    // The lines count as follows: 1 the mark and a comment, 2 empty, 3 white space, 4 the indented
    // comment, 5 One, 6 "bad line", 7 Two, 8 the commented-out Three, ended by LF alone, and 9
    // "last line", which has no line end and is still read.
    const enginesFile file = parseEnginesFile(
        "\xEF\xBB\xBF# my engines\r\n\r\n   \t\r\n  # indented comment\r\nOne = https://one.example/?q=%s\r\n"
        "bad line\r\nTwo = https://two.example/s/%s\r\n# Three = https://three.example/?q=%s\nlast line");
    ASSERT_EQ(file.engines.size(), 2u);
    EXPECT_EQ(file.engines[0].name, "One");
    EXPECT_EQ(file.engines[0].searchPrefix, "https://one.example/?q=");
    EXPECT_EQ(file.engines[1].name, "Two");
    EXPECT_EQ(file.engines[1].searchPrefix, "https://two.example/s/");
    ASSERT_EQ(file.refused.size(), 2u);
    EXPECT_EQ(file.refused[0].number, 6);
    // The line ended in CR LF, so this also checks that no CR stays in the text kept for the log.
    EXPECT_EQ(file.refused[0].text, "bad line");
    EXPECT_EQ(file.refused[1].number, 9);
    EXPECT_EQ(file.refused[1].text, "last line");
    // Refused lines alone do not make a file unusable; one accepted engine is enough.
    EXPECT_EQ(file.unusable, "");
}

// A byte-order mark counts only at the very start.
TEST_F(EnginesFile, AByteOrderMarkElsewhereIsPartOfTheName) {
    // The literal is split before B because B is a hex digit: written together, \xBFB would be
    // read as one escape.
    const enginesFile file = parseEnginesFile("A = https://a.example/?q=%s\n\xEF\xBB\xBF" "B = https://b.example/?q=%s");
    ASSERT_EQ(file.engines.size(), 2u);
    EXPECT_EQ(file.engines[1].name, "\xEF\xBB\xBF" "B");
}

TEST_F(EnginesFile, NineEnginesAtMostTheTenthAndLaterRefused) {
    const enginesFile file = parseEnginesFile(engineLines(11) + "bad\n");
    ASSERT_EQ(file.engines.size(), 9u);
    EXPECT_EQ(file.engines[8].name, "E9");
    ASSERT_EQ(file.refused.size(), 3u);
    EXPECT_EQ(file.refused[0].number, 10);
    EXPECT_STREQ(file.refused[0].reason, "a tenth engine or later (9 at most)");
    EXPECT_EQ(file.refused[1].number, 11);
    EXPECT_STREQ(file.refused[2].reason, "no \"=\" between a name and an address");
    // A refused line does not count towards the nine.
    const enginesFile mixed = parseEnginesFile("bad\n" + engineLines(9));
    EXPECT_EQ(mixed.engines.size(), 9u);
    EXPECT_EQ(mixed.refused.size(), 1u);
}

TEST_F(EnginesFile, AFileWithNothingUsableGivesTheBuiltInFour) {
    struct row {
        const char* what;
        std::string bytes;
        const char* unusable;
        size_t refused;
    };
    // Size and encoding are judged for the file as a whole: the truncated sequence follows a good
    // line, yet that line gives no engine and nothing is listed as refused. The oversized file is
    // one byte past the limit and would otherwise be a single comment, so size is the one thing
    // that rules it out.
    const row table[] = {
        {"empty", "", "it has no usable line", 0},
        {"only a byte-order mark", "\xEF\xBB\xBF", "it has no usable line", 0},
        {"only comments", "# one\n\n# two\r\n", "it has no usable line", 0},
        {"only bad lines", "x\ny = ftp://a.example/%s\n", "it has no usable line", 2},
        {"not UTF-8", "Caf\xE9 = https://a.example/?q=%s\n", "it is not UTF-8 text", 0},
        {"a truncated sequence", "A = https://a.example/?q=%s\n\xE2\x82", "it is not UTF-8 text", 0},
        {"UTF-16", "\xFF\xFE" "A\0=\0", "it is not UTF-8 text", 0},
        {"too large", std::string(maxEnginesFileSize + 1, '#'), "it is larger than 4 MB", 0},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        const enginesFile file = parseEnginesFile(r.bytes);
        EXPECT_EQ(file.unusable, r.unusable);
        // The parser hands back an empty list here; putting the built-in four in its place is left
        // to start-up, tested further down.
        EXPECT_TRUE(file.engines.empty());
        EXPECT_EQ(file.refused.size(), r.refused);
    }
}

// A file of a megabyte: many comments, many bad lines, and engines among them.
TEST_F(EnginesFile, AMegabyteFileIsReadWhole) {
    // Each round adds 83 bytes, a comment of 63 and a bad line of 20, so passing 1,048,576 bytes
    // takes 12,634 rounds with one refusal each. That is why more than 10,000 refusals are
    // expected below.
    std::string bytes;
    while (bytes.size() < 1024 * 1024) bytes += "# " + std::string(60, 'c') + "\nno equals sign here\n";
    // The engines come last and with CR LF ends, so they are found only if reading goes on to the
    // end and copes with mixed line ends.
    bytes += engineLines(3, "\r\n");
    const enginesFile file = parseEnginesFile(bytes);
    EXPECT_EQ(file.unusable, "");
    ASSERT_EQ(file.engines.size(), 3u);
    EXPECT_EQ(file.engines[2].name, "E3");
    EXPECT_GT(file.refused.size(), 10000u);
}

// Start-up with a file of six engines: six tabs, each searched with the query
// in its place, and the table's own sites.
TEST_F(EnginesFile, StartUpUsesTheFilesEnginesAndSaysSo) {
    const std::string six = "Scholar = https://scholar.google.com/scholar?q=%s\n"
                            "Google = https://www.google.com/search?q=%s\n"
                            "DDG = https://duckduckgo.com/?q=%s&ia=web\n"
                            "Wiki = https://en.wikipedia.org/wiki/Special:Search/%s?go=Go\n"
                            "arXiv = https://arxiv.org/search/?searchtype=all&query=%s\n"
                            "Sixth = https://www.sixth-engine.co.uk/find/%s/all\n";
    // The contents are passed in as an already finished read, so the path matters here for the
    // text of the log line.
    const std::string message = startWithEnginesFile("/home/ann/.config/Belmoth/Quorvan3/engines.txt",
                                                     {enginesFileRead::State::read, six, Error::none()});
    EXPECT_EQ(message, "");
    EXPECT_EQ(loggedMessages(), Lines{"engines file /home/ann/.config/Belmoth/Quorvan3/engines.txt: 6 engines"});
    // Stops the test on a wrong count, because the checks below index the table up to 5.
    ASSERT_EQ(engineCount(), 6);
    // Puts each tab on its engine's home page, since engines fresh from the parser have no current
    // address.
    resetCurrentURLs();
    EXPECT_EQ(engines[5].currentURL, "https://www.sixth-engine.co.uk/");
    // Chosen before the search: lastSearchURL and the engine named in the title are those of the
    // current tab, while the search rewrites the other tabs' addresses as well.
    currentTab = 5;
    clearLog();
    ASSERT_EQ(acceptSearch("rock & roll", 5'000'000'000), SearchOutcome::Accepted);
    // Prefix, encoded query and suffix joined: a space becomes + and & becomes %26, so the & of
    // the query cannot be taken for the start of another key. The same encoding is used when the
    // query sits in the path, as here.
    EXPECT_EQ(engines[5].currentURL, "https://www.sixth-engine.co.uk/find/rock+%26+roll/all");
    EXPECT_EQ(engines[3].currentURL, "https://en.wikipedia.org/wiki/Special:Search/rock+%26+roll?go=Go");
    EXPECT_EQ(engines[1].currentURL, "https://www.google.com/search?q=rock+%26+roll");
    EXPECT_EQ(lastSearchURL, engines[5].currentURL);
    EXPECT_EQ(titleText(true), "Quorvan v3 - Multi-Engine Search  |  rock & roll  -  loading Sixth...");
    // Each engine's own site.
    EXPECT_TRUE(onEngineSite(engines[5], "shop.sixth-engine.co.uk"));
    // The engine's site is sixth-engine.co.uk, taken from its www host. Another host under that
    // domain belongs to it, but a different name under co.uk does not.
    EXPECT_FALSE(onEngineSite(engines[5], "sixth.co.uk"));
    EXPECT_TRUE(onEngineSite(engines[0], "www.google.com"));   // scholar's domain is google.com
    EXPECT_FALSE(onEngineSite(engines[0], "www.google.de"));
    EXPECT_TRUE(onEngineSite(engines[1], "www.google.de"));    // the built-in Google's rule stays
    EXPECT_TRUE(onEngineSite(engines[4], "export.arxiv.org"));
}

TEST_F(EnginesFile, StartUpWithRefusedLinesListsThemOnce) {
    const std::string message =
        startWithEnginesFile("C:\\Users\\ann\\AppData\\Local\\Belmoth\\Quorvan3\\engines.txt",
                             {enginesFileRead::State::read,
                              "A = https://a.example/?q=%s\nno equals\nB = ftp://b.example/%s\n"
                              "\x01\x02 = https://c.example/?q=%s\nC = https://c.example/?q=%s\n",
                              Error::none()});
    EXPECT_EQ(engineCount(), 2);
    // Refusals are logged in file order and the total comes last. The refused text is quoted with
    // its control characters written out as \x01 and \x02, so the raw bytes do not reach the log.
    EXPECT_EQ(loggedMessages(),
              (Lines{"engines file line 2 refused (no \"=\" between a name and an address): \"no equals\"",
                     "engines file line 3 refused (the address is not http or https): \"B = ftp://b.example/%s\"",
                     "engines file line 4 refused (the name holds control characters): "
                     "\"\\x01\\x02 = https://c.example/?q=%s\"",
                     "engines file C:\\Users\\ann\\AppData\\Local\\Belmoth\\Quorvan3\\engines.txt: 2 engines"}));
    // The message gives line numbers and reasons but leaves out the text of the lines, which the
    // log has.
    EXPECT_EQ(message,
              "Some lines of the engines file were skipped:\n"
              "C:\\Users\\ann\\AppData\\Local\\Belmoth\\Quorvan3\\engines.txt\n\n"
              "Line 2: no \"=\" between a name and an address.\n"
              "Line 3: the address is not http or https.\n"
              "Line 4: the name holds control characters.\n\n"
              "The engines of the other lines are in the tab strip.\n"
              "File > Edit engines... opens the file; changes take effect at the next start.");
}

TEST_F(EnginesFile, StartUpWithoutAUsableFileHasTheFourAndSaysWhy) {
    struct row {
        const char* what;
        enginesFileRead read;
        Lines logged;
        const char* message;
    };
    // A missing file is an ordinary start, with no message and no log line. A file that is there
    // but cannot be used gets both, and an unreadable one carries the system's error text into
    // each. Refused lines are logged before the line that says the file was not used.
    const row table[] = {
        {"no file", {enginesFileRead::State::missing, "", Error::none()}, {}, ""},
        {"unreadable",
         {enginesFileRead::State::unreadable, "", Error::of("Permission denied")},
         {"engines file /e.txt not used (it could not be read: Permission denied): the four built-in engines"},
         "The engines file was not used: it could not be read: Permission denied.\n/e.txt\n\n"
         "The four built-in engines are in the tab strip.\n\n"
         "File > Edit engines... opens the file; changes take effect at the next start."},
        {"not UTF-8",
         {enginesFileRead::State::read, "\xFF\xFE\x00\x00", Error::none()},
         {"engines file /e.txt not used (it is not UTF-8 text): the four built-in engines"},
         "The engines file was not used: it is not UTF-8 text.\n/e.txt\n\n"
         "The four built-in engines are in the tab strip.\n\n"
         "File > Edit engines... opens the file; changes take effect at the next start."},
        {"only bad lines",
         {enginesFileRead::State::read, "# mine\nbad\n", Error::none()},
         {"engines file line 2 refused (no \"=\" between a name and an address): \"bad\"",
          "engines file /e.txt not used (it has no usable line): the four built-in engines"},
         "The engines file was not used: it has no usable line.\n/e.txt\n\n"
         "The four built-in engines are in the tab strip.\n\n"
         "Line 2: no \"=\" between a name and an address.\n\n"
         "File > Edit engines... opens the file; changes take effect at the next start."},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.what);
        // A table with one foreign engine goes in first. The fixture has already installed the
        // built-in four, so without this the checks below would pass even if start-up left the
        // table alone.
        useEngines({{"X", "https://x.example/", "https://x.example/?q=", "", "x.example", ""}});
        // Drops what earlier rows logged, as the whole log is compared with the row's lines.
        clearLog();
        EXPECT_EQ(startWithEnginesFile("/e.txt", r.read), r.message);
        EXPECT_EQ(loggedMessages(), r.logged);
        const std::vector<engine> four = builtInEngines();
        ASSERT_EQ(engineCount(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(engines[i].name, four[i].name);
            EXPECT_EQ(engines[i].searchPrefix, four[i].searchPrefix);
            EXPECT_EQ(engines[i].hostMatch, four[i].hostMatch);
        }
    }
}

// The message names twenty refused lines at most; the log has every one.
TEST_F(EnginesFile, AFileOfManyBadLinesIsListedShort) {
    std::string bytes = "A = https://a.example/?q=%s\n";
    for (int i = 0; i < 25; ++i) bytes += "bad\n";
    const std::string message = startWithEnginesFile("/e.txt", {enginesFileRead::State::read, bytes, Error::none()});
    EXPECT_EQ(loggedMessages().size(), 26u);
    EXPECT_NE(message.find("Line 21: "), std::string::npos);
    EXPECT_EQ(message.find("Line 22: "), std::string::npos);
    EXPECT_NE(message.find("\n... and 5 more lines; the log (Help > View log file) lists every one."), std::string::npos);
}

// The text File > Edit engines... first writes gives the built-in four, the
// same as no file at all, and says how the file is written.
TEST_F(EnginesFile, TheDefaultTextGivesTheBuiltInFour) {
    // Both line ends are tried, as the text is built with the one it is given and must parse to
    // the same engines either way.
    for (const char* lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
        const std::string text = defaultEnginesFileText(lineEnd);
        EXPECT_NE(text.find("%s where the query goes"), std::string::npos);
        EXPECT_NE(text.find("Changes take effect at the next start"), std::string::npos);
        const enginesFile file = parseEnginesFile(text);
        // No refusals means the explanations in the text are all written as comments or blank
        // lines; a help line that lost its # would show up here.
        EXPECT_EQ(file.refused.size(), 0u);
        const std::vector<engine> four = builtInEngines();
        ASSERT_EQ(file.engines.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(file.engines[i].name, four[i].name);
            EXPECT_EQ(file.engines[i].homeURL, four[i].homeURL);
            EXPECT_EQ(file.engines[i].searchPrefix, four[i].searchPrefix);
            EXPECT_EQ(file.engines[i].searchSuffix, four[i].searchSuffix);
            // Compared because the file has no place to write this rule: the parser must work it
            // out from the address and still reach what the built-in engine has, such as "google."
            // for Google.
            EXPECT_EQ(file.engines[i].hostMatch, four[i].hostMatch);
        }
    }
}

}  // namespace
