// The diagnostic log: one time-stamped line per logf call, appended to
// quorvan.log in the data folder. The formatting, the size rule and the lines
// about the log itself are portable; the file (openLog, the sink, openLogFile)
// is each platform's, in log_win.cpp and log_gtk.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/error.h"

// A rectangle as %+v writes it, field for field like the window system's.
struct rect {
    int32_t Left, Top, Right, Bottom;
};

// Text that a web page wrote. It is logged like any other text, except that
// the characters that end a line or steer a terminal (the C0 controls, DEL,
// U+0085, U+2028 and U+2029) and any byte that is not UTF-8 are written as
// visible escapes, as %q writes them, so that a page cannot start what looks
// like a line of ours. A precision cuts the text before it is escaped.
struct untrustedText {
    std::string_view text;
};

// One value handed to logf. The verbs decide how it is written:
// %s and %v write texts unchanged, %d integers, %q quoted texts, %v errors and
// durations, %+v a rectangle (or "<nil>" for a null one).
struct LogArg {
    enum class Kind { Text, Int, Error, Duration, Rect, NoRect };
    Kind kind = Kind::Text;
    std::string_view text;
    int64_t number = 0;
    const Error* error = nullptr;
    std::chrono::nanoseconds duration{0};
    rect bounds{};
    bool untrusted = false;  // a text from an untrustedText

    LogArg() = default;
    LogArg(std::string_view t) : kind(Kind::Text), text(t) {}
    LogArg(const std::string& t) : kind(Kind::Text), text(t) {}
    LogArg(const char* t) : kind(Kind::Text), text(t) {}
    LogArg(untrustedText t) : kind(Kind::Text), text(t.text), untrusted(true) {}
    LogArg(int v) : kind(Kind::Int), number(v) {}
    LogArg(long v) : kind(Kind::Int), number(v) {}
    LogArg(long long v) : kind(Kind::Int), number(v) {}
    LogArg(const Error& e) : kind(Kind::Error), error(&e) {}
    LogArg(std::chrono::nanoseconds d) : kind(Kind::Duration), duration(d) {}
    LogArg(const rect& r) : kind(Kind::Rect), bounds(r) {}
    LogArg(const rect* r) : kind(r ? Kind::Rect : Kind::NoRect), bounds(r ? *r : rect{}) {}
};

// Formats a message from a printf-style format and its values. Verbs are
// %s %d %.Ns %q %v %+v and %%; a value is never scanned for verbs again.
std::string formatLogMessage(std::string_view format, std::span<const LogArg> values);

// The pieces of the message formatter, exposed for the tests.
std::string quoteText(std::string_view utf8);                 // %q
std::string formatDuration(std::chrono::nanoseconds d);       // %v of a duration
std::string formatRect(const rect* r);                        // %+v of a rectangle
std::string truncateCodePoints(std::string_view utf8, size_t n);  // %.Ns
std::string escapeLineBreaks(std::string_view utf8);              // an untrustedText

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};
// "2024-03-07 09:05:01.042"
std::string formatTimestamp(const LocalTime& t);
// One whole line of the file: the timestamp, two spaces, the message and CR LF
// (on every platform, so that the file reads the same wherever it was written).
std::string logLine(const LocalTime& t, std::string_view message);

// A log larger than this at start-up is deleted, so the file never grows past
// one run's worth of lines on top of it. A log of exactly this size stays.
inline constexpr uint64_t maxLogSizeAtStart = 262144;
inline bool logTooLargeAtStart(uint64_t size) { return size > maxLogSizeAtStart; }

// "View log file" could not start the viewer (`viewer`, as the user would
// know it); nothing is shown, and the log says why.
void logViewerNotStarted(std::string_view viewer, const Error& failure);

// The sink. The program's is in log_win.cpp or log_gtk.cpp; the unit tests bring their own.
bool logIsOpen();
void logWrite(std::string_view message);  // timestamp, two spaces, message, CR LF, in one write

template <class... Values>
void logf(std::string_view format, const Values&... values) {
    if (!logIsOpen()) return;
    const LogArg args[sizeof...(Values) + 1] = {LogArg(values)...};
    logWrite(formatLogMessage(format, std::span<const LogArg>(args, sizeof...(Values))));
}

// Each platform's (log_win.cpp, log_gtk.cpp): the path is set before opening is tried.
extern std::string logPath;
void openLog(const std::string& folder);
void openLogFile();
