// The log's message formatter: every verb the program's log lines use, the
// timestamp, and the guarantees that keep a bad format from breaking a line.
#include "shell/log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "log_sink.h"

using namespace std::chrono_literals;

namespace {

// Returns piece written times over, or an empty string for 0; the long inputs of the cutting cases
// are made with it.
std::string repeat(std::string_view piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

struct DurationCase {
    std::chrono::nanoseconds value;
    const char* want;
};

// The largest fitting unit is chosen first, then the fraction is written without trailing zeros:
// 1250us becomes 1.25ms. From a minute up the smaller units are always written, even as zero, so
// an hour is 1h0m0s, and hours are not gathered into days.
TEST(LogFormat, DurationIsShortestExactDecimalWithUnit) {
    // The values on both sides of a change of unit stand together, such as 999ns and 1000ns, or
    // 59s and 60s. INT64_MIN has no positive counterpart in 64 bits, so a formatter that simply
    // negated it would overflow; its last digit must be 8 where INT64_MAX has 7.
    const DurationCase cases[] = {
        {0ns, "0s"},
        {1ns, "1ns"},
        {12ns, "12ns"},
        {999ns, "999ns"},
        {1000ns, "1\u00b5s"},
        {1500ns, "1.5\u00b5s"},
        {1001ns, "1.001\u00b5s"},
        {999999ns, "999.999\u00b5s"},
        {1ms, "1ms"},
        {1250us, "1.25ms"},
        {350ms, "350ms"},
        {850500us, "850.5ms"},
        {999999999ns, "999.999999ms"},
        {1s, "1s"},
        {1500ms, "1.5s"},
        {2034500us, "2.0345s"},
        {1000000001ns, "1.000000001s"},
        {59s, "59s"},
        {60s, "1m0s"},
        {65250ms, "1m5.25s"},
        {123500ms, "2m3.5s"},
        {3599s, "59m59s"},
        {1h, "1h0m0s"},
        {3603s, "1h0m3s"},
        {26h + 3min + 4s + 5ms, "26h3m4.005s"},
        {-1500ms, "-1.5s"},
        {-350ms, "-350ms"},
        {-12ns, "-12ns"},
        {std::chrono::nanoseconds(INT64_MAX), "2562047h47m16.854775807s"},
        {std::chrono::nanoseconds(INT64_MIN), "-2562047h47m16.854775808s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDuration(c.value), c.want) << c.value.count() << "ns";
    }
}

// input is a std::string and not a plain pointer because one case holds a zero byte in the middle.
struct QuoteCase {
    std::string input;
    std::string want;
};

TEST(LogFormat, QuoteEscapesWhatIsNotPrintable) {
    // Bytes that are not valid UTF-8 are escaped one at a time: after the broken sequence E4 B8
    // the x must survive as itself. That also keeps a bad byte apart from a real U+FFFD, which is
    // a valid character and stays. The length 3 is passed for the text with a zero byte, as a
    // plain literal would end at it.
    const QuoteCase cases[] = {
        {"", R"("")"},
        {"plain query", R"("plain query")"},
        {"100% sure", R"("100% sure")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\dir\file)", R"("C:\\dir\\file")"},
        {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
        {std::string("a\0b", 3), R"("a\x00b")"},
        {"\x1b[0m", R"("\x1b[0m")"},
        {"\x7f", R"("\x7f")"},
        {"caf\u00e9 na\u00efve", "\"caf\u00e9 na\u00efve\""},
        {"\u641c\u7d22", "\"\u641c\u7d22\""},
        {"e\u0301", "\"e\u0301\""},                                // a combining mark is printable
        {"no\u00a0break", R"("no\u00a0break")"},                  // no-break space
        {"\u2028", R"("\u2028")"},                                // line separator
        {"\u0085", R"("\u0085")"},                                // a C1 control
        {"zero\u200bwidth", R"("zero\u200bwidth")"},              // format character
        {"\ue000", R"("\ue000")"},                                // private use
        {"\U0001F600", "\"\U0001F600\""},                         // printable above U+FFFF
        {"\U000E0001", R"("\U000e0001")"},                        // non-printable above U+FFFF
        {"\xff", R"("\xff")"},
        {"a\xc3", R"("a\xc3")"},                                  // truncated sequence
        {"\xe4\xb8" "x", R"("\xe4\xb8x")"},
        {"\xc0\xaf", R"("\xc0\xaf")"},                            // overlong '/'
        {"\xed\xa0\x80", R"("\xed\xa0\x80")"},                    // an encoded surrogate
        {"\xef\xbf\xbd", "\"\ufffd\""},                           // a real U+FFFD stays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoteText(c.input), c.want) << "input: " << c.input;
    }
}

// A page's text keeps its line: the C0 controls, DEL, U+0085, U+2028, U+2029
// and bytes that are not UTF-8 become escapes; everything else, backslashes
// included, stays as it is.
TEST(LogFormat, UntrustedTextEscapesLineBreaksOnly) {
    struct row {
        std::string input, want;
    };
    const row cases[] = {
        {"", ""},
        {"plain text, 100% \"quoted\" \\ caf\u00e9 \u641c \U0001F600", "plain text, 100% \"quoted\" \\ caf\u00e9 \u641c \U0001F600"},
        {"a\r\nb", R"(a\r\nb)"},
        {"\a\b\t\n\v\f\r", R"(\a\b\t\n\v\f\r)"},
        {std::string("\0\x01\x1b\x1f\x7f", 5), R"(\x00\x01\x1b\x1f\x7f)"},
        {"\u0085\u2028\u2029", R"(\u0085\u2028\u2029)"},
        {"\u0084\u0086\u2027\u202a\u00a0", "\u0084\u0086\u2027\u202a\u00a0"},  // neighbours are not line breaks
        {"\xff\xe2\x80\xa8\xe2\x80", R"(\xff\u2028\xe2\x80)"},
    };
    for (const auto& c : cases) {
        // The input is printed in escaped form, because the raw control characters would break up
        // the failure message itself.
        EXPECT_EQ(escapeLineBreaks(c.input), c.want) << ::testing::PrintToString(c.input);
    }
}

// n is the largest number of code points to keep, and a text that has fewer comes back whole.
struct TruncateCase {
    std::string input;
    size_t n;
    std::string want;
};

// The cut falls between code points and never inside a valid one: three é cut to 2 leave four
// bytes. An invalid byte counts as one, so broken input still moves forward and can be cut between
// its bytes, as E4 B8 is in the last case.
TEST(LogFormat, TruncateCountsCodePoints) {
    // The literal "\xff\xfe" "ab" is written in two pieces because a and b are hex digits and
    // would otherwise be read as part of the escape.
    const TruncateCase cases[] = {
        {"abcdef", 3, "abc"},
        {"abc", 3, "abc"},
        {"abc", 10, "abc"},
        {"abc", 0, ""},
        {"", 5, ""},
        {"\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9"},
        {"\u641c\u7d22\u5f15\u64ce", 1, "\u641c"},
        {"\U0001F600\U0001F601", 1, "\U0001F600"},
        {"\xff\xfe" "ab", 3, "\xff\xfe" "a"},  // each invalid byte counts once
        {"a\xe4\xb8", 2, "a\xe4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(truncateCodePoints(c.input, c.n), c.want) << c.input << " to " << c.n;
    }
}

// formatRect takes a pointer so that a missing rectangle can be logged too: null is written as
// <nil> and not followed. Right and Bottom are edges, not sizes, so 74 to 600 is a height of 526.
TEST(LogFormat, RectWritesNamedFieldsOrNil) {
    const rect bounds{0, 74, 800, 600};
    EXPECT_EQ(formatRect(&bounds), "&{Left:0 Top:74 Right:800 Bottom:600}");
    const rect negative{-8, -31, 1928, 1048};
    EXPECT_EQ(formatRect(&negative), "&{Left:-8 Top:-31 Right:1928 Bottom:1048}");
    EXPECT_EQ(formatRect(nullptr), "<nil>");
}

// The time is given as year, month, day, hour, minute, second and millisecond.
struct TimestampCase {
    LocalTime time;
    const char* want;
};

// Each field has a fixed width, so all timestamps are equally long and the messages line up: 42
// milliseconds are 042 and the year 999 is 0999.
TEST(LogFormat, TimestampIsZeroPadded) {
    const TimestampCase cases[] = {
        {{2024, 3, 7, 9, 5, 1, 42}, "2024-03-07 09:05:01.042"},
        {{2024, 12, 31, 23, 59, 59, 999}, "2024-12-31 23:59:59.999"},
        {{2025, 1, 1, 0, 0, 0, 0}, "2025-01-01 00:00:00.000"},
        {{999, 10, 10, 12, 30, 30, 5}, "0999-10-10 12:30:30.005"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatTimestamp(c.time), c.want);
    }
}

// Every platform's sink writes the same whole line.
TEST(LogFormat, LineIsTimestampTwoSpacesMessageAndCrLf) {
    EXPECT_EQ(logLine({2024, 3, 7, 9, 5, 1, 42}, "search \"a b\""), "2024-03-07 09:05:01.042  search \"a b\"\r\n");
    // An empty message still gets the two spaces and the line end.
    EXPECT_EQ(logLine({2025, 1, 1, 0, 0, 0, 0}, ""), "2025-01-01 00:00:00.000  \r\n");
}

// A log of exactly the limit stays at start-up; one byte more is deleted.
TEST(LogFormat, SizeRuleAtStartUp) {
    EXPECT_FALSE(logTooLargeAtStart(0));
    // 262144 is 256 * 1024 bytes; the comparison has to be strictly greater.
    EXPECT_FALSE(logTooLargeAtStart(262144));
    EXPECT_TRUE(logTooLargeAtStart(262145));
    // The size must be held in 64 bits: cut to 32, this value would be 0 and the log would be
    // kept. The cast also matters in the test, since an int can't be shifted by 40.
    EXPECT_TRUE(logTooLargeAtStart(uint64_t(1) << 40));
}

// values holds the arguments in the order the verbs use them; LogArg lets texts, numbers, errors,
// durations and rectangles share one list.
struct MessageCase {
    const char* name;
    std::string format;
    std::vector<LogArg> values;
    std::string want;
};

// formatLogMessage must always give a line. A verb without a value, a value without a verb, an
// unknown verb or a value of the wrong kind leaves a marker beginning with %! in the text, and the
// rest of the message is still written.
TEST(LogFormat, MessageVerbs) {
    static const Error failure = Error::of("0x80070002: the system cannot find the file");
    // The absence of an error is a value of its own: %v writes it as <nil>, while %s has no text
    // to show and gives the marker %!s(<nil>).
    static const Error noError = Error::none();
    static const rect bounds{0, 74, 800, 600};
    // The address is 20 characters and 131 more, 151 in all, just one above the cut at 150.
    static const std::string address151 = "https://example.com/" + repeat("a", 131);
    // 300 characters of two bytes each, which shows that %.220s counts characters: the result is
    // 440 bytes long.
    static const std::string details300 = repeat("\u00e9", 300);

    // Text marked as untrustedText is cut first and escaped afterwards. With %.3s the text a, CR,
    // LF, b keeps three characters, which then take five in the line, so an escape is never cut in
    // half. Under %q it is escaped once, by the quoting, and inside a marker it is escaped as
    // well. Text without that mark keeps its line breaks. A percent sign inside a value is not
    // read as a verb, since values are not scanned again.
    const MessageCase cases[] = {
        {"no verbs", "main window shown", {}, "main window shown"},
        {"text", "show tab %s -> x", {"Bing"}, "show tab Bing -> x"},
        {"negative int", "screen dpi %d", {-96}, "screen dpi -96"},
        {"int with plus", "%+d %+d", {5, -5}, "+5 -5"},
        {"long long", "%d", {9000000000LL}, "9000000000"},
        {"percent sign", "100%% %s", {"done"}, "100% done"},
        {"verbs in values are not expanded", "search %q", {"50%d %s"}, R"(search "50%d %s")"},
        {"text with %v", "%v", {"plain"}, "plain"},
        {"cut to 150", "%.150s", {address151}, address151.substr(0, 150)},
        {"cut to 220 code points", "page info: %.220s", {details300}, "page info: " + repeat("\u00e9", 220)},
        {"short text not cut", "%.150s", {"short"}, "short"},
        {"quoted version", "WebView2 runtime version %q (err=%v)", {"120.0.2210.91", noError},
         R"(WebView2 runtime version "120.0.2210.91" (err=<nil>))"},
        {"empty version and error", "WebView2 runtime version %q (err=%v)", {"", failure},
         R"(WebView2 runtime version "" (err=0x80070002: the system cannot find the file))"},
        {"error with %s", "%s", {failure}, "0x80070002: the system cannot find the file"},
        {"duration", "embed: browser ready after %v", {std::chrono::nanoseconds(1250ms)},
         "embed: browser ready after 1.25s"},
        {"bounds line", "browser bounds %+v (err=%v); page area top=%d width=%d height=%d",
         {&bounds, noError, 74, 800, 526},
         "browser bounds &{Left:0 Top:74 Right:800 Bottom:600} (err=<nil>); page area top=74 width=800 height=526"},
        {"nil rect", "%+v", {static_cast<const rect*>(nullptr)}, "<nil>"},
        {"rect without names", "%v", {bounds}, "&{0 74 800 600}"},
        {"width pads", "[%5s|%-5s|%3d]", {"ab", "cd", 7}, "[   ab|cd   |  7]"},
        {"missing value", "a %s b %d", {"x"}, "a x b %!d(MISSING)"},
        {"extra values", "only %s", {"one", 2, failure},
         "only one%!(EXTRA int=2, error=0x80070002: the system cannot find the file)"},
        {"verb that does not fit", "%d", {"text"}, "%!d(string=text)"},
        {"unknown verb", "%z", {3}, "%!z(int=3)"},
        {"nil with a text verb", "%s", {noError}, "%!s(<nil>)"},
        {"lone percent at end", "50%", {}, "50%!(NOVERB)"},
        {"percent then flags at end", "x%-5", {}, "x%!(NOVERB)"},
        {"page text escaped after the cut", "page info: %.3s", {untrustedText{"a\r\nb"}}, R"(page info: a\r\n)"},
        {"page text whole", "page url (%s): %.150s", {"Google", untrustedText{"x\u2028y"}},
         R"(page url (Google): x\u2028y)"},
        {"page text quoted as any text", "%q", {untrustedText{"a\nb"}}, R"("a\nb")"},
        {"page text in a marker", "%d", {untrustedText{"a\nb"}}, R"(%!d(string=a\nb))"},
        // A lone lead byte would make U+0085 with the line's next byte.
        {"page text ending inside a character", "%s%s", {untrustedText{"a\xC2"}, untrustedText{"\x85" "b"}},
         R"(a\xc2\x85b)"},
        {"other texts unchanged", "%s|%.5s|%v", {"a\nb", "c\rd", "e\tf"}, "a\nb|c\rd|e\tf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatLogMessage(c.format, c.values), c.want) << c.name;
    }
}

// The recorded messages and the open state are shared by the whole process, so each test starts
// with an open, empty log.
class LogSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogOpen(true);
        clearLog();
    }
    // Opens the log again for the tests that follow, even if a check failed while it was closed.
    void TearDown() override {
        setLogOpen(true);
        clearLog();
    }
};

// Each call to logf adds exactly one entry, in the order of the calls. The entry is the bare
// message: the timestamp and the line end are not part of what the sink receives.
TEST_F(LogSinkTest, LogfWritesOneFormattedMessage) {
    logf("show tab %s -> %.150s", "arXiv", "https://arxiv.org/");
    logf("exit");
    EXPECT_EQ(loggedMessages(), (std::vector<std::string>{"show tab arXiv -> https://arxiv.org/", "exit"}));
}

// The message takes the viewer's name as the caller gives it and ends with the error's own text.
TEST_F(LogSinkTest, ViewerThatCannotStartIsLoggedWithWhy) {
    logViewerNotStarted("notepad.exe", Error::of("ShellExecuteExW failed with error 2"));
    logViewerNotStarted("the text editor", Error::of("no application is set for text/plain"));
    EXPECT_EQ(loggedMessages(),
              (std::vector<std::string>{
                  "view log file: notepad.exe could not be started: ShellExecuteExW failed with error 2",
                  "view log file: the text editor could not be started: no application is set for text/plain"}));
}

// A message logged while the log is closed is dropped and not held back: after reopening, the list
// has the later message alone.
TEST_F(LogSinkTest, LogfDoesNothingWhileTheLogIsClosed) {
    setLogOpen(false);
    logf("search %q", "ignored");
    EXPECT_TRUE(loggedMessages().empty());
    setLogOpen(true);
    logf("search %q", "kept");
    EXPECT_EQ(loggedMessages(), (std::vector<std::string>{R"(search "kept")"}));
}

}  // namespace
