// The log's message formatter, given any text as a value and any format: the
// verbs that write outside text (%s, %.Ns, %q, %v and page text) keep every
// line one line, never cut inside a character, and %q can be read back.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <string>

#include "fuzz_check.h"
#include "shell/log.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads `digits` lower-case hex digits at `pos`; -1 when they are not there.
long readHex(const std::string& text, size_t pos, int digits) {
    if (pos + digits > text.size()) return -1;
    long value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = hexValue(text[pos + i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The text that a %q form stands for, or "\x01unreadable" when it is not one.
std::string unquote(const std::string& quoted) {
    const std::string unreadable = "\x01unreadable";
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return unreadable;
    std::string out;
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '"') return unreadable;
        if (quoted[i] != '\\') {
            out += quoted[i];
            continue;
        }
        if (++i + 1 >= quoted.size()) return unreadable;
        const char kind = quoted[i];
        const std::string shortForms = "abfnrtv", shortValues = "\a\b\f\n\r\t\v";
        if (kind == '"' || kind == '\\') {
            out += kind;
        } else if (shortForms.find(kind) != std::string::npos) {
            out += shortValues[shortForms.find(kind)];
        } else {
            const int digits = kind == 'x' ? 2 : kind == 'u' ? 4 : kind == 'U' ? 8 : 0;
            const long value = digits ? readHex(quoted, i + 1, digits) : -1;
            if (value < 0) return unreadable;
            if (kind == 'x') {
                out += static_cast<char>(value);
            } else {
                appendUtf8(out, static_cast<char32_t>(value));
            }
            i += digits;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const size_t cut = input.ConsumeIntegralInRange<size_t>(0, 300);
    const int64_t number = input.ConsumeIntegral<int64_t>();
    const std::string text = input.ConsumeRandomLengthString();
    const std::string other = input.ConsumeRandomLengthString();
    const std::string format = input.ConsumeRemainingBytesAsString();
    // Formats are the program's own: a width of five digits or more (padding
    // of up to a million spaces, as capped) would only slow the search down.
    if (format.find_first_of("0123456789") != std::string::npos) {
        size_t run = 0;
        for (const char c : format) {
            run = c >= '0' && c <= '9' ? run + 1 : 0;
            if (run >= 5) return 0;
        }
    }

    // %q: one line of printable text and escapes that give the text back.
    const std::string quoted = quoteText(text);
    require(isValidUtf8(quoted), "%q writes UTF-8");
    require(!breaksLine(quoted), "%q writes one line");
    require(unquote(quoted) == text, "%q can be read back");

    // %.Ns: a prefix of whole characters, as many as asked for or all there are.
    const std::string head = truncateCodePoints(text, cut);
    require(text.starts_with(head), "%.Ns keeps the start of the text");
    require(isBoundary(text, head.size()), "%.Ns never cuts inside a character");
    require(codePointCount(head) == std::min(cut, codePointCount(text)), "%.Ns keeps N characters");

    // Page text: line breaks become escapes; anything else stays as it is.
    const std::string escaped = escapeLineBreaks(text);
    require(!breaksLine(escaped), "page text never breaks a line");
    require(isValidUtf8(escaped), "page text comes out as UTF-8");
    require(breaksLine(text) || !isValidUtf8(text) || escaped == text, "page text without line breaks is unchanged");
    require(escapeLineBreaks(escaped) == escaped, "escaped page text needs no more escapes");

    // Other texts are written unchanged, whatever verbs they hold.
    const LogArg plain[] = {LogArg(text)};
    require(formatLogMessage("%s", plain) == text, "%s writes a text unchanged");
    require(formatLogMessage("%.150s", plain) == truncateCodePoints(text, 150), "%.150s cuts to 150");

    // Whatever the format does with page texts and numbers, a format that is
    // one line gives one line: markers for verbs that do not fit included.
    // The program's formats are its own UTF-8 (ASCII in fact); bytes that are
    // not could make a line break of their own around a verb that writes nothing.
    const rect bounds{static_cast<int32_t>(number), 0, -1, static_cast<int32_t>(number >> 32)};
    const LogArg values[] = {LogArg(untrustedText{text}), LogArg(untrustedText{other}),
                             LogArg(static_cast<long long>(number)), LogArg(std::chrono::nanoseconds(number)),
                             LogArg(bounds), LogArg(untrustedText{format})};
    const std::string line = formatLogMessage(format, values);
    if (isValidUtf8(format) && !breaksLine(format)) require(!breaksLine(line), "page text in any format stays on one line");
    require(!formatDuration(std::chrono::nanoseconds(number)).empty(), "a duration is written");
    return 0;
}
