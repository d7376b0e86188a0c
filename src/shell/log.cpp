// The log's message formatter. Its forms are fixed (%q quoting, %v of a
// duration, %+v of a rectangle) so that lines from different runs and
// versions compare directly.
// A bad format never fails: a verb without a value, a verb that does not fit
// its value and values left over are written as "%!" markers into the line.
#include "shell/log.h"

#include <algorithm>

#include "shell/unicode.h"

namespace {

void appendHex(std::string& out, uint32_t value, int digits) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hexDigits[(value >> shift) & 0xF];
}

// A byte that is not part of valid UTF-8: \x and its two digits.
void appendByteEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    appendHex(out, byte, 2);
}

// A character that is not written as itself: the short escapes of the C
// controls that have one, \x and two digits for the other controls and DEL,
// \u and four digits, or \U and eight above U+FFFF.
void appendEscape(std::string& out, char32_t cp) {
    switch (cp) {
        case '\a': out += "\\a"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        case '\v': out += "\\v"; return;
        default: break;
    }
    if (cp < 0x20 || cp == 0x7F) {
        out += "\\x";
        appendHex(out, cp, 2);
    } else if (cp < 0x10000) {
        out += "\\u";
        appendHex(out, cp, 4);
    } else {
        out += "\\U";
        appendHex(out, cp, 8);
    }
}

size_t countCodePoints(std::string_view utf8) {
    size_t count = 0;
    for (size_t pos = 0; pos < utf8.size(); ++count) decodeUtf8(utf8, pos);
    return count;
}

// The digits of value / 10^precision, then a point and the fraction without
// its trailing zeros (no point when the fraction is zero).
std::string decimalWithFraction(uint64_t value, int precision) {
    uint64_t scale = 1;
    for (int i = 0; i < precision; ++i) scale *= 10;
    std::string out = std::to_string(value / scale);
    uint64_t fraction = value % scale;
    if (fraction == 0) return out;
    std::string digits(precision, '0');
    for (int i = precision - 1; i >= 0; --i, fraction /= 10) digits[i] = char('0' + fraction % 10);
    digits.erase(digits.find_last_not_of('0') + 1);
    return out + "." + digits;
}

// One verb with its flags, width and precision, e.g. "%+v" or "%.150s".
struct Verb {
    char32_t letter = 0;
    bool plus = false;
    bool minus = false;
    int width = -1;
    int precision = -1;
};

// Reads a decimal number at `pos`, capped so a silly format cannot overflow.
int readNumber(std::string_view format, size_t& pos) {
    int value = 0;
    while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
        value = std::min(value * 10 + (format[pos] - '0'), 1'000'000);
        ++pos;
    }
    return value;
}

const char* typeName(const LogArg& value) {
    switch (value.kind) {
        case LogArg::Kind::Text: return "string";
        case LogArg::Kind::Int: return "int";
        case LogArg::Kind::Error: return "error";
        case LogArg::Kind::Duration: return "duration";
        case LogArg::Kind::Rect:
        case LogArg::Kind::NoRect: return "rect";
    }
    return "?";
}

bool isNil(const LogArg& value) {
    return value.kind == LogArg::Kind::NoRect ||
           (value.kind == LogArg::Kind::Error && (!value.error || !value.error->failed));
}

std::string defaultForm(const LogArg& value, bool plus) {
    if (isNil(value)) return "<nil>";
    switch (value.kind) {
        case LogArg::Kind::Text: return std::string(value.text);
        case LogArg::Kind::Int: return std::to_string(value.number);
        case LogArg::Kind::Error: return value.error->message;
        case LogArg::Kind::Duration: return formatDuration(value.duration);
        case LogArg::Kind::Rect:
            if (plus) return formatRect(&value.bounds);
            return "&{" + std::to_string(value.bounds.Left) + " " + std::to_string(value.bounds.Top) + " " +
                   std::to_string(value.bounds.Right) + " " + std::to_string(value.bounds.Bottom) + "}";
        case LogArg::Kind::NoRect: break;
    }
    return "<nil>";
}

// "string=abc", or "<nil>": a value inside a marker.
std::string describe(const LogArg& value) {
    if (isNil(value)) return "<nil>";
    const std::string form = defaultForm(value, false);
    return std::string(typeName(value)) + "=" + (value.untrusted ? escapeLineBreaks(form) : form);
}

// "%!d(string=abc)": the verb does not apply to the value.
std::string badVerb(const Verb& verb, const LogArg& value) {
    std::string out = "%!";
    appendUtf8(out, verb.letter);
    return out + "(" + describe(value) + ")";
}

std::string formatOne(const Verb& verb, const LogArg& value) {
    const bool stringVerb = verb.letter == 's' || verb.letter == 'q' || verb.letter == 'v';
    const bool textual = value.kind == LogArg::Kind::Text || value.kind == LogArg::Kind::Duration ||
                         (value.kind == LogArg::Kind::Error && !isNil(value));
    if (textual && stringVerb) {
        // A text is cut where it lies, so a long one costs only what is written.
        std::string text;
        if (verb.precision < 0) {
            text = defaultForm(value, false);
        } else if (value.kind == LogArg::Kind::Text) {
            text = truncateCodePoints(value.text, size_t(verb.precision));
        } else {
            text = truncateCodePoints(defaultForm(value, false), size_t(verb.precision));
        }
        if (verb.letter == 'q') return quoteText(text);
        return value.untrusted ? escapeLineBreaks(text) : text;
    }
    if (verb.letter == 'd' && value.kind == LogArg::Kind::Int) {
        std::string digits = std::to_string(value.number);
        if (verb.plus && value.number >= 0) digits.insert(digits.begin(), '+');
        return digits;
    }
    if (verb.letter == 'd' && value.kind == LogArg::Kind::Duration) return std::to_string(value.duration.count());
    if (verb.letter == 'v') return defaultForm(value, verb.plus);
    return badVerb(verb, value);
}

void appendPadded(std::string& out, const std::string& text, const Verb& verb) {
    const size_t length = countCodePoints(text);
    const size_t padding = verb.width > 0 && size_t(verb.width) > length ? size_t(verb.width) - length : 0;
    if (!verb.minus) out.append(padding, ' ');
    out += text;
    if (verb.minus) out.append(padding, ' ');
}

}  // namespace

std::string quoteText(std::string_view utf8) {
    std::string out = "\"";
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t start = pos;
        const char32_t cp = decodeUtf8(utf8, pos);
        if (cp == invalidCodePoint) {
            appendByteEscape(out, static_cast<unsigned char>(utf8[start]));
        } else if (cp == '"' || cp == '\\') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (isPrintable(cp)) {
            out.append(utf8.substr(start, pos - start));
        } else {
            appendEscape(out, cp);
        }
    }
    return out + "\"";
}

// A byte that is not UTF-8 is escaped as well: left raw, a lone lead byte at
// the end of the text would pair with the byte that follows it in the line and
// could make U+0085, U+2028 or U+2029 there.
std::string escapeLineBreaks(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t start = pos;
        const char32_t cp = decodeUtf8(utf8, pos);
        if (cp == invalidCodePoint) {
            appendByteEscape(out, static_cast<unsigned char>(utf8[start]));
        } else if (cp < 0x20 || cp == 0x7F || cp == 0x85 || cp == 0x2028 || cp == 0x2029) {
            appendEscape(out, cp);
        } else {
            out.append(utf8.substr(start, pos - start));
        }
    }
    return out;
}

std::string formatDuration(std::chrono::nanoseconds d) {
    constexpr uint64_t microsecond = 1'000, millisecond = 1'000'000, second = 1'000'000'000;
    const int64_t count = d.count();
    // Through unsigned arithmetic so that the most negative duration has a magnitude too.
    const uint64_t u = count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
    std::string out = count < 0 ? "-" : "";
    if (u == 0) return "0s";
    if (u < microsecond) return out + std::to_string(u) + "ns";
    if (u < millisecond) return out + decimalWithFraction(u, 3) + "\u00b5s";
    if (u < second) return out + decimalWithFraction(u, 6) + "ms";
    const uint64_t minutes = u / second / 60;
    const std::string seconds = decimalWithFraction(u % (60 * second), 9) + "s";
    if (minutes == 0) return out + seconds;
    if (minutes < 60) return out + std::to_string(minutes) + "m" + seconds;
    return out + std::to_string(minutes / 60) + "h" + std::to_string(minutes % 60) + "m" + seconds;
}

std::string formatRect(const rect* r) {
    if (!r) return "<nil>";
    return "&{Left:" + std::to_string(r->Left) + " Top:" + std::to_string(r->Top) +
           " Right:" + std::to_string(r->Right) + " Bottom:" + std::to_string(r->Bottom) + "}";
}

std::string truncateCodePoints(std::string_view utf8, size_t n) {
    size_t pos = 0;
    for (size_t count = 0; count < n && pos < utf8.size(); ++count) decodeUtf8(utf8, pos);
    return std::string(utf8.substr(0, pos));
}

// `value` in decimal, at least `width` digits with leading zeros. By hand
// rather than with snprintf, whose static implementation in the Windows build
// would cost the executable far more than the program's own code.
static void appendPadded(std::string& out, int value, size_t width, char after) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
    if (after) out += after;
}

std::string formatTimestamp(const LocalTime& t) {
    std::string text;
    appendPadded(text, t.year, 4, '-');
    appendPadded(text, t.month, 2, '-');
    appendPadded(text, t.day, 2, ' ');
    appendPadded(text, t.hour, 2, ':');
    appendPadded(text, t.minute, 2, ':');
    appendPadded(text, t.second, 2, '.');
    appendPadded(text, t.millisecond, 3, 0);
    return text;
}

std::string logLine(const LocalTime& t, std::string_view message) {
    std::string line = formatTimestamp(t);
    line += "  ";
    line += message;
    line += "\r\n";
    return line;
}

void logViewerNotStarted(std::string_view viewer, const Error& failure) {
    logf("view log file: %s could not be started: %v", viewer, failure);
}

std::string formatLogMessage(std::string_view format, std::span<const LogArg> values) {
    std::string out;
    out.reserve(format.size());
    size_t next = 0;
    for (size_t pos = 0; pos < format.size();) {
        const size_t percent = format.find('%', pos);
        out.append(format.substr(pos, percent == std::string_view::npos ? std::string_view::npos : percent - pos));
        if (percent == std::string_view::npos) break;
        pos = percent + 1;

        Verb verb;
        for (; pos < format.size(); ++pos) {
            const char flag = format[pos];
            if (flag == '+') {
                verb.plus = true;
            } else if (flag == '-') {
                verb.minus = true;
            } else if (flag != '#' && flag != ' ' && flag != '0') {
                break;
            }
        }
        verb.width = readNumber(format, pos);
        if (pos < format.size() && format[pos] == '.') {
            ++pos;
            verb.precision = readNumber(format, pos);
        }
        if (pos >= format.size()) {
            out += "%!(NOVERB)";
            break;
        }
        verb.letter = decodeUtf8(format, pos);
        if (verb.letter == '%') {
            out += '%';
            continue;
        }
        if (verb.letter == invalidCodePoint) verb.letter = 0xFFFD;
        if (next >= values.size()) {
            out += "%!";
            appendUtf8(out, verb.letter);
            out += "(MISSING)";
            continue;
        }
        appendPadded(out, formatOne(verb, values[next++]), verb);
    }
    if (next < values.size()) {
        out += "%!(EXTRA ";
        for (size_t i = next; i < values.size(); ++i) {
            if (i > next) out += ", ";
            out += describe(values[i]);
        }
        out += ")";
    }
    return out;
}
